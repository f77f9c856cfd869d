// Received bytes as UTF-8 text: what is shown for well-formed, ill-formed and split sequences.
#include "commands/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Decoded(const std::string& bytes)
{
    Utf8Text text;
    std::string out;
    text.Decode(bytes.data(), bytes.size(), out);
    return out;
}

TEST(Utf8Text, WellFormedPassesEveryIllFormedByteIsADotAndSplitsMakeNoDifference)
{
    const struct
    {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"gr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\r\n",
            "gr\xC3\xBC\xC3\x9F"
            "e \xE2\x82\xAC\r\n"},
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"}, // four bytes
        {"a\xFF"
         "b",
            "a.b"}, // no lead byte
        {"\xC3(", ".("}, // broken off: the breaking byte is looked at afresh
        {"\xE2\x82x", "..x"}, {"\xC0\xAF", ".."}, // overlong
        {"\xED\xA0\x80", "..."}, // a surrogate
        {"\xF4\x90\x80\x80", "...."}, // past U+10FFFF
        {"\x80\xBF", ".."}, // continuation bytes alone
        {std::string("a\0b\x01", 4), "ab\x01"}, // zero left out, controls kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Decoded(c.bytes), c.shown) << c.bytes;
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            Utf8Text text;
            std::string out;
            text.Decode(c.bytes.data(), split, out);
            text.Decode(c.bytes.data() + split, c.bytes.size() - split, out);
            EXPECT_EQ(out, c.shown) << c.bytes << " split at " << split;
        }
    }
}

TEST(Utf8Text, ASequenceStillOpenAtTheEndIsHeldUntilItsRestOrAReset)
{
    Utf8Text text;
    std::string out;
    text.Decode("ok \xE2\x82", 5, out);
    EXPECT_EQ(out, "ok ");
    text.Decode("\xAC", 1, out);
    EXPECT_EQ(out, "ok \xE2\x82\xAC");

    out.clear();
    text.Decode("\xC3", 1, out);
    text.Reset();
    text.Decode("\xBC", 1, out);
    EXPECT_EQ(out, ".") << "after a reset the held byte is gone";
}

} // namespace
