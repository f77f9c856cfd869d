#pragma once

#include <cstdint>
#include <string>

class CComPort;
class CaptureFile;
class DataDisplay;

// Bytes that went over the line since the last Clear, as the counter display shows them.
struct ByteCounters
{
    uint32_t tx = 0;
    uint32_t rx = 0;
};

// What the receive handler needs of the main window.
class ReceiveWindow
{
public:
    virtual ~ReceiveWindow() = default;
    virtual void RefreshModemLines() = 0;
    virtual void ShowCounters() = 0;
};

// The main window's handler of the port notification: status lines for line events, then the
// reception loop that reads the port in 100-byte chunks and shows, captures, counts, stamps and
// echoes each. Runs on the user-interface thread.
class ReceivePath
{
public:
    ReceivePath(CComPort& port, DataDisplay& display, CaptureFile& capture, ByteCounters& counters,
        ReceiveWindow& window);

    // ASCII filter of the Data menu: control bytes shown as ".".
    void SetAsciiFilter(bool on) { asciiFilter_ = on; }
    bool AsciiFilter() const { return asciiFilter_; }

    // Handles one notification: events in the low 16 bits of wParam, line-error flags in the
    // high 16.
    void HandleNotification(uint32_t wParam);

private:
    void ShowChunk(const char* data, int size);

    CComPort& port_;
    DataDisplay& display_;
    CaptureFile& capture_;
    ByteCounters& counters_;
    ReceiveWindow& window_;
    bool asciiFilter_ = false;
    std::string text_; // formatting buffer, kept to avoid an allocation per chunk
};
