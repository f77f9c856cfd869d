#pragma once

#include <cstdint>
#include <string>

class CComPort;
class CounterDisplay;
class DisplaySink;
class ElapsedTime;
class MessageSink;
class UploadProgress;
struct ByteCounters;
struct TerminalOptions;

// What an upload works with, all the caller's; the delays are taken when the upload starts.
struct UploadTarget
{
    CComPort& port;
    DisplaySink& display; // the duration stamp
    ElapsedTime& timing; // reset at the start: the duration stamp measures from it
    ByteCounters& counters; // the transmitted-byte counter grows with every block
    CounterDisplay& counterDisplay; // shown once the upload is over
    UploadProgress& progress; // open while the upload runs
    MessageSink& messages; // files that are not sent, and a read that fails
    uint32_t charDelay; // ms after each byte (signed); not 0: the file goes one byte at a time
    uint32_t blockDelay; // ms after each block (signed)
    const TerminalOptions& options; // the write time-out and the block size
};

// Sends the whole file at path to the port in blocks of the transfer options' block size, each
// written under the write time-out and followed by the block delay, while the progress shows
// the transfer speed and write errors. Runs on the user-interface thread and processes
// events at each progress step; returns when the file is sent, the user cancelled or the program
// is asked to end (TerminationSignal.h). A failed block is reported in the progress, counted as
// sent and not repeated. Files that cannot be opened, are not regular files or are larger than
// 4 GiB - 1 are refused with a message; an empty file is not sent.
void UploadFile(const std::string& path, const UploadTarget& target);
