#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CComPort;
class CounterDisplay;
class DisplaySink;
class ElapsedTime;
class QWidget;
struct ByteCounters;
struct TerminalOptions;

// What an upload uses of the main window; the delays are taken when the upload starts.
struct UploadTarget
{
    CComPort& port;
    DisplaySink& display; // the duration stamp
    ElapsedTime& timing; // reset at the start: the duration stamp measures from it
    ByteCounters& counters; // the transmitted-byte counter grows with every block
    CounterDisplay& counterDisplay; // shown once the upload is over
    QWidget* owner; // disabled while the upload runs; may be null
    uint32_t charDelay; // ms after each byte (signed); not 0: the file goes one byte at a time
    uint32_t blockDelay; // ms after each block (signed)
    const TerminalOptions& options; // the write time-out and the block size
};

// The open dialog of "Upload File": the chosen file's path, nothing when the user cancels.
std::optional<std::string> ChooseUploadFile(QWidget* parent);

// Sends the whole file at path to the port in blocks of the transfer options' block size, each
// written under the write time-out and followed by the block delay, while the "Progress" window
// shows the transfer speed and write errors. Runs on the user-interface thread and processes
// events at each progress step; returns when the file is sent, the user cancelled or the program
// is asked to end (TerminationSignal.h). A failed block is reported in the window, counted as
// sent and not repeated. Files that cannot be opened, are not regular files or are larger than
// 4 GiB - 1 are refused with a message; an empty file is not sent.
void UploadFile(const std::string& path, const UploadTarget& target);
