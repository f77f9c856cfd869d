/*
 * Checks that SystemErrorText gives every error code the port layer uses its own one-line
 * sentence, and gives an empty string to codes outside that set.
 */
#include "serial/SystemErrorText.h"

#include "serial/platform/ErrorCodes.h"

#include <gtest/gtest.h>

#include <set>

TEST(SystemErrorText, EveryCodeOfThePortLayerHasItsOwnLine)
{
    const uint32_t codes[] = {ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
        ERROR_INVALID_HANDLE, ERROR_GEN_FAILURE, ERROR_INVALID_PARAMETER, ERROR_OPERATION_ABORTED,
        ERROR_IO_PENDING, ERROR_DEVICE_NOT_CONNECTED, ERROR_ALREADY_INITIALIZED,
        ERROR_PRIVILEGE_NOT_HELD, ERROR_TIMEOUT, E_INVALIDARG};
    std::set<std::string> texts;
    for (uint32_t code : codes) {
        const std::string text = SystemErrorText(code);
        EXPECT_TRUE(texts.insert(text).second) << code << " says the same as another code";
        ASSERT_GE(text.size(), 2u) << code;
        // find returns the first line feed, so matching the last index proves the text has exactly
        // one, at its end; the size check above keeps size() - 2 in range.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << code << ": " << text;
        EXPECT_EQ(text[text.size() - 2], '.') << code << ": " << text;
    }
}

TEST(SystemErrorText, UnknownCodeHasNoText)
{
    for (uint32_t code : {1u, 3u, 996u, 1461u, 0x80070056u, 0xFFFFFFFFu})
        EXPECT_EQ(SystemErrorText(code), "") << code;
}
