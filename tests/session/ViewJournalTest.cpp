#include "session/ViewJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct KeptRun
{
    ViewJournal::Kind kind;
    COLORREF color;
    std::string data;
    bool operator==(const KeptRun& other) const
    {
        return kind == other.kind && color == other.color && data == other.data;
    }
};

std::vector<KeptRun> KeptRuns(const ViewJournal& journal)
{
    std::vector<KeptRun> runs;
    journal.ForEach(
        [&](ViewJournal::Kind kind, COLORREF color, const char* data, std::size_t size) {
            runs.push_back({kind, color, std::string(data, size)});
        });
    return runs;
}

} // namespace

// Runs come back in arrival order; one joins the run before it only when kind and colour match,
// and the colour counts for coloured text only.
TEST(ViewJournal, KeepsRunsInOrderAndJoinsLikeOnes)
{
    using Kind = ViewJournal::Kind;
    ViewJournal journal;
    EXPECT_TRUE(journal.IsEmpty());
    journal.Add(Kind::Bytes, 7, "ab", 2);
    journal.Add(Kind::Bytes, 0, "c", 1);
    journal.Add(Kind::Status, 0, "Break\n", 6);
    journal.Add(Kind::Bytes, 0, "d", 1);
    journal.Add(Kind::ColoredText, 1, "RX: ", 4);
    journal.Add(Kind::ColoredText, 2, "x", 1);
    journal.Add(Kind::ColoredText, 2, "y", 1);
    journal.Add(Kind::Text, 3, "z", 1);
    journal.Add(Kind::Text, 0, "", 0);
    const std::vector<KeptRun> expected {{Kind::Bytes, 0, "abc"}, {Kind::Status, 0, "Break\n"},
        {Kind::Bytes, 0, "d"}, {Kind::ColoredText, 1, "RX: "}, {Kind::ColoredText, 2, "xy"},
        {Kind::Text, 0, "z"}};
    EXPECT_EQ(KeptRuns(journal), expected);
    EXPECT_EQ(journal.Size(), 17u);
    EXPECT_FALSE(journal.Dropped());
    journal.Clear();
    EXPECT_TRUE(journal.IsEmpty());
    EXPECT_EQ(journal.Size(), 0u);
}

// More than the bound: the oldest go first, what is kept is the newest without a gap, and the
// journal remembers the drop until it is emptied.
TEST(ViewJournal, DropsTheOldestBeyondItsBound)
{
    constexpr std::size_t kBound = 1000;
    ViewJournal journal(kBound);
    std::string all;
    for (int i = 0; i < 500; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        all += line;
        // Alternating kinds, so that runs do not all join into one.
        journal.Add(i % 2 ? ViewJournal::Kind::Text : ViewJournal::Kind::Status, 0, line.data(),
            line.size());
    }
    EXPECT_TRUE(journal.Dropped());
    EXPECT_LE(journal.Size(), kBound);
    EXPECT_GE(journal.Size(), kBound / 2);
    std::string kept;
    for (const KeptRun& run : KeptRuns(journal))
        kept += run.data;
    EXPECT_EQ(kept.size(), journal.Size());
    EXPECT_EQ(all.substr(all.size() - kept.size()), kept);

    journal.Clear();
    EXPECT_FALSE(journal.Dropped());
    journal.Add(ViewJournal::Kind::Bytes, 0, all.data(), all.size());
    EXPECT_EQ(journal.Size(), all.size()) << "one run larger than the bound stays whole";
    EXPECT_FALSE(journal.Dropped());
}
