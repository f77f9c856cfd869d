/*
 * Hands out one options record and one handshaking value, each created at first use.
 */
#include "settings/TerminalOptions.h"

TerminalOptions& Options()
{
    static TerminalOptions options;
    return options;
}

int32_t& CurrentHandshaking()
{
    static int32_t handshaking = 0;
    return handshaking;
}
