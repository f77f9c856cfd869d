#pragma once

#include <cstdint>

class CComPort;
class DataDisplay;
struct ByteCounters;

// Sends one character typed into the data view: writes it within the write time-out, shows it
// when typed data is shown, reports a failed write as a status line and counts a sent byte.
// The Shift and Control keys themselves (16, 17) send nothing. Always returns 0.
uint32_t SendTypedChar(CComPort& port, DataDisplay& display, ByteCounters& counters, uint8_t c);
