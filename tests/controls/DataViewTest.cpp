#include "controls/DataView.h"

#include <gtest/gtest.h>

TEST(DataView, AppendsReadBackAsLines)
{
    DataView view;
    view.AppendText("abc");
    view.AppendText("def\n");
    ASSERT_EQ(view.LineCount(), 2);
    EXPECT_EQ(view.LineText(0), "abcdef");
    EXPECT_EQ(view.LineText(1), "");
}
