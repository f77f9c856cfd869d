#include "serial/platform/LineSettingsCheck.h"

#include "serial/platform/CommTypes.h"

std::string LineSettingsRefusal(uint32_t rate, uint8_t dataBits, uint8_t parity, uint8_t stopBits)
{
    if (rate == 0)
        return "the baud rate must be above 0";
    if (dataBits < 5 || dataBits > 8)
        return "data bits must be 5 to 8";
    if (parity > SPACEPARITY)
        return "the parity is none of none, odd, even, mark and space";
    if (stopBits > TWOSTOPBITS)
        return "stop bits must be 1, 1.5 or 2";
    // One and a half stop bits exist only with 5 data bits, two only with 6 to 8.
    if (stopBits == ONE5STOPBITS && dataBits != 5)
        return "1.5 stop bits need 5 data bits";
    if (stopBits == TWOSTOPBITS && dataBits == 5)
        return "2 stop bits cannot be used with 5 data bits";
    return {};
}
