#pragma once

#include <cstdint>
#include <string>

// The system's message text for an error code of the port layer, as the port error report and
// the upload show it beside the code. Each text is one sentence ending in a line feed, so that
// it closes the status line it is put in. A code the layer never produces has no text: empty.
std::string SystemErrorText(uint32_t code);
