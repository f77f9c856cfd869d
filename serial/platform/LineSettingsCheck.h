#pragma once

#include <cstdint>
#include <string>

// Why a line cannot carry these settings, for the user: "1.5 stop bits need 5 data bits",
// "2 stop bits cannot be used with 5 data bits", "data bits must be 5 to 8", ...; empty when it
// can. Stop bits and parity are the port's numbers (0 one, 1 one and a half, 2 two; 0 none to 4
// space).
std::string LineSettingsRefusal(uint32_t rate, uint8_t dataBits, uint8_t parity, uint8_t stopBits);
