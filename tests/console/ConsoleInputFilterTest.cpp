/*
 * Tests ConsoleInputFilter, which takes received bytes and appends to an output string what is
 * handed on to the terminal library. Each table case runs twice, once as one call and once byte by
 * byte, and both runs must give the same output, so the filter's held state must not depend on
 * where reads end. The other tests check that sequences come out only whole, that a UTF-8
 * character cut between calls is held back, that Reset drops a sequence begun, and what the static
 * EndOfCursorRestore returns for filtered text.
 */
#include "console/ConsoleInputFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fresh filter per call, so no state carries over from another case.
std::string Filtered(const std::string& bytes)
{
    ConsoleInputFilter filter;
    std::string out;
    filter.Filter(bytes, out);
    return out;
}

// One filter sees every byte as a call of its own, so each byte boundary becomes a read boundary;
// output is appended to the same string across calls.
std::string FilteredByteByByte(const std::string& bytes)
{
    ConsoleInputFilter filter;
    std::string out;
    for (const char byte : bytes)
        filter.Filter(std::string_view(&byte, 1), out);
    return out;
}

// The separator goes only between pieces, e.g. Repeated("1", 3, ";") is "1;1;1"; a count of zero
// gives an empty string.
std::string Repeated(const std::string& piece, int count, const std::string& separator = "")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? separator : "") + piece;
    return text;
}

} // namespace

// The name becomes the test's name in the instantiation below, so each must be unique and a valid
// identifier.
struct FilterCase
{
    const char* name;
    std::string in;
    std::string out;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const FilterCase& filterCase, std::ostream* out)
{
    *out << filterCase.name;
}

class ConsoleInputFilterCases : public ::testing::TestWithParam<FilterCase>
{ };

// What the library is given, whether the bytes come in one piece or byte by byte.
TEST_P(ConsoleInputFilterCases, HandsOnWhatTheLibraryHandles)
{
    // Both runs are held to the same expected output.
    EXPECT_EQ(Filtered(GetParam().in), GetParam().out);
    EXPECT_EQ(FilteredByteByByte(GetParam().in), GetParam().out);
}

// Cases as expected: 17 parameters come out as 16; leading zeros go, so "0007" becomes "7" and
// "00" becomes "0", and a huge value becomes 65535; a CR LF met inside a CSI comes out before the
// finished sequence; CAN (0x18) or SUB (0x1A) drops the open sequence and a new ESC starts over; a
// DCS status request whose setting is not answered is dropped whole; and a repeat (CSI b) survives
// only after a printable ASCII character, a CR LF, a combining mark or DEL.
INSTANTIATE_TEST_SUITE_P(Console, ConsoleInputFilterCases,
    ::testing::Values(
        // C1 controls are text in UTF-8, encoded or not.
        FilterCase {"TextControlsAndSequencesPass",
            "ab\r\n\x07\x08\xc3\xa9\xc2\x9b\x9b\x1b[1;38;2;1;2;3m\x1b(0q\x1b[?1049h\x1b]2;t\x07"
            "\x1bP$qm\x1b\\\x1b"
            "7",
            "ab\r\n\x07\x08\xc3\xa9\xc2\x9b\x9b\x1b[1;38;2;1;2;3m\x1b(0q\x1b[?1049h\x1b]2;t\x07"
            "\x1bP$qm\x1b\\\x1b"
            "7"},
        FilterCase {"SixteenParametersAtMost", "\x1b[" + Repeated("1", 17, ";") + "mhi",
            "\x1b[" + Repeated("1", 16, ";") + "mhi"},
        FilterCase {"ParameterValuesBounded", "\x1b[0007;99999999999999999999H\x1b[00;0m",
            "\x1b[7;65535H\x1b[0;0m"},
        FilterCase {"ControlAmidSequenceGoesFirst", "\x1b[1\r\n;2H", "\r\n\x1b[1;2H"},
        FilterCase {
            "CancelledAndRestartedSequences", "\x1b[1\x18X\x1b[2\x1b[3mY\x1b]2;a\x1a", "X\x1b[3mY"},
        // The library drops a byte that cannot go on a sequence, along with the sequence.
        FilterCase {
            "MalformedSequencesDropped", "\x1b[1\xc3;2HX\x1b[1!2pY\x1b\xc3\xa9Z", ";2HXpY\xa9Z"},
        FilterCase {"MarkersAndIntermediatesBounded",
            "\x1b[" + Repeated("?", 20) + "1h\x1b" + Repeated("!", 20) + "A",
            "\x1b[" + Repeated("?", 16) + "1h\x1b" + Repeated("!", 16) + "A"},
        FilterCase {"OverlongStringDropped", "\x1b]2;" + std::string(5000, 'A') + "\x07X", "X"},
        FilterCase {"UnansweredStatusRequestsDropped",
            "\x1bP$qx\x1b\\\x1bP$q\x1b\\\x1bP$q q\x1b\\\x1bPxyz\x1b\\",
            "\x1bP$q q\x1b\\\x1bPxyz\x1b\\"},
        FilterCase {"StringCancelledByAnotherEscape",
            "\x1b]2;abc\x1b"
            "xdef",
            "\x1b"
            "xdef"},
        // The library starts a command string or a control sequence at these whatever came
        // between ESC and them.
        FilterCase {"IntroducersAfterIntermediates", "\x1b(P$qx\x1b\\\x1b([1m", "\x1b[1m"},
        FilterCase {"RepeatNeedsAnAsciiCharacterBefore",
            "\x1b[3ba\x1b[3b\r\n\x1b[2b\xcc\x81\x1b[3b\x7f\x1b[3b",
            "a\x1b[3b\r\n\x1b[2b\xcc\x81\x7f"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Output is collected per one-byte call, so each entry shows what one byte released.
TEST(ConsoleInputFilter, SequencesAreHandedOnWhole)
{
    ConsoleInputFilter filter;
    // The OSC ends with ESC \, and the terminator must come out with the string in one piece.
    const std::string stream = "x\x1b[1;31my\x1b]2;title\x1b\\z";
    std::vector<std::string> outputs;
    for (const char byte : stream) {
        std::string out;
        filter.Filter(std::string_view(&byte, 1), out);
        // Bytes inside a sequence release nothing, so their empty outputs are skipped.
        if (!out.empty())
            outputs.push_back(out);
    }
    EXPECT_EQ(
        outputs, (std::vector<std::string> {"x", "\x1b[1;31m", "y", "\x1b]2;title\x1b\\", "z"}));
}

TEST(ConsoleInputFilter, CharacterOfUtf8CutByAReadWaitsForTheRest)
{
    // Characters of two, three and four bytes, each cut at every inner position.
    for (const std::string character : {"\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80"}) {
        for (std::size_t cut = 1; cut < character.size(); ++cut) {
            ConsoleInputFilter filter;
            std::string first;
            // Only "x" may come out of the first call: the started character is held.
            filter.Filter("x" + character.substr(0, cut), first);
            EXPECT_EQ(first, "x") << character.size() << " bytes cut after " << cut;
            std::string second;
            // The rest of the character plus a CSI must release the whole character before the
            // sequence.
            filter.Filter(character.substr(cut) + "\x1b[m", second);
            EXPECT_EQ(second, character + "\x1b[m")
                << character.size() << " bytes cut after " << cut;
        }
    }
}

TEST(ConsoleInputFilter, ResetForgetsASequenceBegun)
{
    ConsoleInputFilter filter;
    std::string out;
    // A CSI left open after "\x1b[1;3".
    filter.Filter("\x1b[1;3", out);
    // After Reset no sequence is open, so "1mx" passes as plain text instead of finishing the CSI.
    filter.Reset();
    filter.Filter("1mx", out);
    EXPECT_EQ(out, "1mx");
}

// Each case pairs filtered text with the offset EndOfCursorRestore must give; the '8' after ESC #,
// after ESC ( and inside the OSC belongs to those sequences, and the empty text gives 0.
TEST(ConsoleInputFilter, EndOfCursorRestore)
{
    const struct
    {
        std::string filtered;
        std::size_t end;
    } cases[] = {
        {"text\x1b[1mmore", 12},
        {"ab\x1b"
         "8cd",
            4},
        {"\x1b#8\x1b(8x\x1b[?1049lx\x1b"
         "8",
            15},
        {"\x1b]2;8\x07\x1b[4lx", 10},
        {"", 0},
    };
    // Called on the class itself: the function is static and needs no filter state.
    for (const auto& [filtered, end] : cases)
        EXPECT_EQ(ConsoleInputFilter::EndOfCursorRestore(filtered), end) << filtered;
}
