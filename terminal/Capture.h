#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The capture file of "Store Rx Data": the received byte stream exactly as read from the
// port, without labels or stamps. A capture that could not be created writes nothing at all.
class CaptureFile
{
public:
    // Starts a new capture at path, emptying the file; false when it cannot be created.
    bool Open(const std::string& path);

    // Ends the capture; every byte written so far is in the file afterwards.
    void Close();

    bool IsOpen() const { return file_ != nullptr; }

    // Appends size bytes; does nothing when no capture is open.
    void Write(const char* data, std::size_t size);

private:
    struct Closer
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

enum class LogFileResult
{
    Written,
    NotCreated, // nothing was written
    NotWritten, // a write failed; the file at path is as it was
};

// Writes the data view's lines to a log file at path, replacing it safely: each line as it
// stands (cut at 8000 bytes), followed by one line feed.
LogFileResult WriteLogFile(const std::string& path, const std::vector<std::string>& lines);
