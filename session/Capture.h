#pragma once

#include "settings/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The capture file of "Store Rx Data": the received byte stream exactly as read from the
// port, without labels or stamps. Each Write goes to the file with write(2) and no buffer of
// ours; the receive handler writes what a visit read before it returns to the event loop, so the
// file holds every byte received by then, and a program that is killed between visits loses
// nothing. A capture that could not be created writes nothing at all; one whose write failed
// stops.
class CaptureFile
{
public:
    // Starts a new capture at path, emptying the file, or, with append, writing after what the
    // file holds. False when it cannot be created (also for a symbolic link, a FIFO or a device
    // at path); Error() then tells why.
    bool Open(const std::string& path, bool append = false);

    // Ends the capture.
    void Close();

    bool IsOpen() const { return fd_.IsValid(); }

    // Appends size bytes; does nothing when no capture is open. False when the write failed:
    // the capture is then closed, and Error() and Size() tell why and what the file holds.
    bool Write(const char* data, std::size_t size);

    const std::string& Path() const { return path_; }
    // Why the last Open or Write failed: an error code of settings/SafeFile.h.
    int Error() const { return error_; }
    // Bytes the file holds: those written by the latest capture, after what an appended file
    // held before.
    uint64_t Size() const { return size_; }

private:
    UniqueFd fd_;
    std::string path_;
    int error_ = 0;
    uint64_t size_ = 0;
};

// The status line for a file of what whose write failed ("Store Rx Data stopped: ..."): the
// file, the reason and its size.
std::string WriteStoppedText(const std::string& what, const CaptureFile& file);
// The same for the capture of Store Rx Data.
std::string CaptureStoppedText(const CaptureFile& capture);

enum class LogFileResult {
    Written,
    NotCreated, // nothing was written
    NotWritten, // a write failed; the file at path is as it was
};

// Writes the data view's lines to a log file at path, replacing it safely: each line as it
// stands (cut at 8000 bytes), followed by one line feed.
LogFileResult WriteLogFile(const std::string& path, const std::vector<std::string>& lines);
