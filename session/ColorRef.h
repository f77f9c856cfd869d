#pragma once

#include <cstdint>

// A colour as 0x00BBGGRR: what the session's appends are coloured with, and what the data view's
// character formats hold.
using COLORREF = std::uint32_t;
