#pragma once

#include <string>

// Received bytes as UTF-8 text for the data view: well-formed sequences pass unchanged, every
// byte of an ill-formed one becomes '.', as the ASCII filter shows a control byte, and a zero
// byte is left out, as in the 8-bit text. A sequence split between two reads is held back until
// its last byte comes, so a character is never cut in two.
class Utf8Text
{
public:
    // Appends what bytes completes to out (which it does not clear).
    void Decode(const char* bytes, std::size_t length, std::string& out);
    // Forgets a sequence held back (the view was cleared, or the text form changed).
    void Reset() { pendingLength_ = 0; }

private:
    char pending_[3] = {};
    std::size_t pendingLength_ = 0;
};
