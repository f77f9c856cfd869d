/*
 * Checks ElapsedTime's stamp text for each mode: relative stamps move the reference, absolute ones
 * measure from construction or Reset, and mode 0 is empty.
 */
#include "terminal/ElapsedTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

double Seconds(const std::string& text)
{
    double value = -1;
    // Expects "[seconds]" with optional leading space; a stamp that does not parse leaves -1 and
    // fails here.
    EXPECT_EQ(std::sscanf(text.c_str(), " [%lf]", &value), 1) << text;
    EXPECT_EQ(text.back(), '\n');
    return value;
}

} // namespace

TEST(ElapsedTime, RelativeMeasuresFromThePreviousStampAbsoluteFromTheReset)
{
    ElapsedTime timing;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const double absolute1 = Seconds(timing.Text(2));
    const double relative1 = Seconds(timing.Text(1)); // moves the reference
    const double relative2 = Seconds(timing.Text(1));
    EXPECT_GE(absolute1, 0.03);
    // relative1 measures from construction because the absolute stamp did not move the reference;
    // relative2 then starts from relative1.
    EXPECT_GE(relative1, absolute1);
    EXPECT_LT(relative2, relative1);

    timing.Reset();
    EXPECT_LT(Seconds(timing.Text(3)), 0.03);
}

TEST(ElapsedTime, OffIsEmptyAndUnknownModeRepeatsTheLastStamp)
{
    ElapsedTime timing;
    // Mode 4 gives empty text here, before any stamp has been made.
    EXPECT_EQ(timing.Text(0), "");
    EXPECT_EQ(timing.Text(4), "");
    const std::string last = timing.Text(2);
    EXPECT_EQ(timing.Text(7), last);
    EXPECT_EQ(timing.Text(0), "");
}
