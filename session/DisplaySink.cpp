/*
 * Builds the port error status line for every DisplaySink in a 1024-byte buffer, which snprintf
 * cuts and terminates, then passes it to AppendStatus.
 */
#include "session/DisplaySink.h"

#include "serial/SystemErrorText.h"

#include <array>
#include <cstdio>
#include <string>

void DisplaySink::ReportPortError(uint32_t code, const char* portErrorText)
{
    std::array<char, 1024> line {};
    const std::string systemText = SystemErrorText(code);
    if (!systemText.empty()) {
        std::snprintf(
            line.data(), line.size(), "Serial port error %u: %s", code, systemText.c_str());
    } else {
        std::snprintf(line.data(), line.size(), "Serial port error %u %s!\n", code, portErrorText);
    }
    AppendStatus(line.data());
}
