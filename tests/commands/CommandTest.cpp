/*
 * Tests Command's name limit, the list line built by CommandLineText, the text-or-hex choice made
 * by ComputeListShowsText, and CommandList. CommandList is checked for keeping order through
 * Append, Remove and Replace, for ignoring indexes outside the list, and for handing out shared
 * pointers. Those pointers follow later Replace calls on their slot, yet outlive Remove and Clear.
 */
#include "commands/Command.h"
#include "tests/support/CommandBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CommandName, KeepsFirst63Characters)
{
    Command command;
    // Only the first 63 characters are kept, and an empty name stays empty.
    command.SetName(std::string(63, 'a') + "bcdefg");
    EXPECT_EQ(command.name, std::string(63, 'a'));
    command.SetName("");
    EXPECT_EQ(command.name, "");
}

TEST(CommandLine, BuildsNumberNameAndData)
{
    const Command reset = MakeCommand("Reset", "1B 40");
    const Command unnamed = MakeCommand("", "1B 40");
    const Command version = MakeCommand("Version", "56 45 52 3F");
    const Command longData = MakeCommand("", "01 02 03 04 05 06 07");
    // Numbering shows index + 1 and a period, so index 99 gives "100."; the data follows in
    // parentheses, as text when listShowsText is set and as hex otherwise. Long data is cut with
    // "..", and in the seven-byte text case each byte shows as a dot.
    const struct
    {
        const Command& command;
        int index;
        bool listShowsText, numbers, data;
        const char* line;
    } cases[] = {
        {reset, 0, false, true, false, "1. Reset"},
        {reset, 0, false, true, true, "1. Reset (1B 40)"},
        {unnamed, 0, false, true, false, "1.  (1B 40)"},
        {unnamed, 0, false, false, false, " (1B 40)"},
        {reset, 41, false, false, false, "Reset"},
        {version, 99, true, true, true, "100. Version (VER?)"},
        {version, 2, false, false, true, "Version (56 45 52 3F)"},
        {longData, 6, false, true, true, "7.  (01 02 03 04 05 06..)"},
        {longData, 0, true, false, true, " (.......)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineText(c.command, c.index, c.listShowsText, c.numbers, c.data), c.line);
}

TEST(CommandList, ShowsTextOnlyWhenEveryCommandIsTextAndHexModeIsOff)
{
    CommandList list;
    // An empty list counts as text unless hex mode is on.
    EXPECT_TRUE(ComputeListShowsText(list, false));
    EXPECT_FALSE(ComputeListShowsText(list, true));
    list.Append(MakeCommand("a", "41 42"));
    EXPECT_TRUE(ComputeListShowsText(list, false));
    EXPECT_FALSE(ComputeListShowsText(list, true));
    // A single command with 0D turns the text view off for the whole list, and removing it turns
    // the text view back on.
    list.Append(MakeCommand("b", "41 0D"));
    EXPECT_FALSE(ComputeListShowsText(list, false));
    list.Remove(1);
    EXPECT_TRUE(ComputeListShowsText(list, false));
}

TEST(CommandList, KeepsOrderThroughEditsAndIgnoresBadIndexes)
{
    CommandList list;
    for (const char* name : {"one", "two", "three"})
        list.Append(MakeCommand(name, "01"));
    list.Remove(1);
    list.Append(MakeCommand("four", "02"));
    list.Replace(0, MakeCommand("uno", "03"));
    // Remove and Replace at -1 or at the count change nothing, and Share returns null for such
    // indexes.
    list.Remove(-1);
    list.Remove(3);
    list.Replace(3, MakeCommand("bad", "04"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0).name, "uno");
    EXPECT_EQ(list.At(0).tokens[0], 3u);
    EXPECT_EQ(list.At(1).name, "three");
    EXPECT_EQ(list.At(2).name, "four");
    EXPECT_EQ(list.Share(3), nullptr);
    EXPECT_EQ(list.Share(-1), nullptr);
}

// A sender sees an edit of its command at once and keeps the command alive after the list
// drops it.
TEST(CommandList, SharedCommandFollowsEditsAndOutlivesRemoveAndClear)
{
    CommandList list;
    list.Append(MakeCommand("first", "41 42", 3));
    list.Append(MakeCommand("second", "43"));
    const std::shared_ptr<const Command> sending = list.Share(0);
    const std::shared_ptr<const Command> other = list.Share(1);

    // Replace changes the shared slot in place, so the pointer taken before it sees the new name,
    // the data FF and a repeat of 0.
    list.Replace(0, MakeCommand("edited", "FF"));
    EXPECT_EQ(list.At(0).name, "edited");
    list.Remove(1);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());

    EXPECT_EQ(sending->name, "edited");
    EXPECT_EQ(sending->count, 1);
    EXPECT_EQ(sending->tokens[0], 0xFFu);
    EXPECT_EQ(sending->repeat, 0u);
    EXPECT_EQ(other->name, "second");
}

} // namespace
