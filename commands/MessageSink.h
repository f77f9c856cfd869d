#pragma once

#include <string>

// Shows a modal message with an OK button: how the command file's loader and the session's
// engines tell the user something, without knowing of message boxes. The text is the program's
// 8-bit bytes (Latin-1).
class MessageSink
{
public:
    virtual ~MessageSink() = default;
    virtual void ShowMessage(const std::string& text) = 0;
};
