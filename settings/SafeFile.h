#pragma once

#include "settings/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// The program's own files (settings, command files, logs, the capture file) are opened so that
// no FIFO or device is ever opened or waited on, and replaced so that a failed write never costs
// the old content.

// Error code of a path that names something other than a regular file (a directory gets
// EISDIR); other codes are errno values.
constexpr int kNotRegularFile = -1;

// The text of an error code of this file: the system's text, or "not a regular file".
std::string FileErrorText(int error);

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens path for reading when it is a regular file (a symbolic link is followed). Anything else
// is refused without being opened, and the open never waits. nullptr with error set on failure
// (ENOENT for a missing file). size, when given, receives the size of the file opened.
FilePtr OpenRegularFile(const std::string& path, int& error, uint64_t* size = nullptr);

// Creates path, or empties it when it is a regular file, for writing; a symbolic link at its
// last component, a FIFO or a device is refused without being opened. Returns its descriptor,
// or none with error set.
UniqueFd CreateRegularFile(const std::string& path, int& error);

// The same, but a file that exists keeps its content and every write goes to its end. size,
// when given, receives the size of the file opened.
UniqueFd OpenRegularFileToAppend(const std::string& path, int& error, uint64_t* size = nullptr);

// A new content for a file, written so that the file holds either its old content or the whole
// new one: the data goes to a temporary file created exclusively, under a name nobody can
// predict, in the target's folder, and Commit() flushes it to the disk and renames it over the
// target. A symbolic link at path is followed: its target gets the new content and the link
// stays. A new file gets the mode the umask gives; a replaced one keeps its mode. A target that
// is not a regular file is never replaced.
class FileReplacement
{
public:
    explicit FileReplacement(const std::string& path);
    // Removes the temporary file unless Commit() succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False when the temporary file could not be created (nothing can be written then).
    bool IsOpen() const { return fd_.IsValid(); }

    // Appends data; false after any failure so far.
    bool Write(std::string_view data);

    // Makes the new content the file's; false, leaving the old file as it was, when anything
    // failed since the start.
    bool Commit();

    // The first failure: 0, or an error code of this file.
    int Error() const { return error_; }

private:
    void Fail(int error);

    std::string target_;
    std::string temp_;
    UniqueFd fd_;
    int error_ = 0;
};
