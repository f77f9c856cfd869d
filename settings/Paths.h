#pragma once

#include <string>

// Helpers for the program's own paths (settings file, command file title, capture file).
// They split at "/", the only separator a Linux path has.

// The part of a path after its last "/" (the first character is never taken as a separator);
// the whole path when there is none.
std::string PathFileName(const std::string& path);

// The path cut at its last "/"; empty when it has none.
std::string PathDirectory(const std::string& path);
