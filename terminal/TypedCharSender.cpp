/*
 * Writes one typed byte to the port, echoes it to the data view as hex or as the character, and
 * then either reports the write error or counts the byte. When stamps are measured from the last
 * transmission, it also restarts the elapsed-time reference.
 */
#include "terminal/TypedCharSender.h"

#include "app/TerminalOptions.h"
#include "serial/ComPort.h"
#include "terminal/DataDisplay.h"
#include "terminal/ReceivePath.h"

#include <array>
#include <cstdio>

uint32_t SendTypedChar(CComPort& port, DataDisplay& display, ByteCounters& counters, uint8_t c)
{
    constexpr uint8_t kShiftKey = 16;
    constexpr uint8_t kControlKey = 17;
    constexpr uint8_t kCarriageReturn = 13;
    if (c == kShiftKey || c == kControlKey)
        return 0;
    const TerminalOptions& options = Options();
    port.Write(&c, 1, nullptr, nullptr, options.txTimeout);
    // The error is read right after the write, before any display call.
    const uint32_t error = port.LastError();
    if (options.showTxData) {
        // Four bytes hold "%02X " and its terminator, for example "0D " for a carriage return; in
        // text mode the zeroed array ends the single character.
        std::array<char, 4> text {};
        if (options.hexMode)
            std::snprintf(text.data(), text.size(), "%02X ", c);
        else
            text[0] = static_cast<char>(c);
        display.Append(text.data(), kTransmittedColor);
        if (c == kCarriageReturn)
            display.AppendLineFeed();
    }
    if (error != 0)
        display.ReportPortError(error, port.GetErrorText(error));
    else
        counters.tx += 1;
    // Mode 3 measures from the last send, so each typed byte becomes the new reference.
    if (options.measureDelays == 3)
        display.Timing().Reset();
    return 0;
}
