#include "session/ElapsedTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;

double Seconds(const std::string& text)
{
    double value = -1;
    EXPECT_EQ(std::sscanf(text.c_str(), " [%lf]", &value), 1) << text;
    EXPECT_EQ(text.back(), '\n');
    return value;
}

} // namespace

// The stamps are taken at given times, so that they are exact on any machine.
TEST(ElapsedTime, RelativeMeasuresFromThePreviousStampAbsoluteFromTheReset)
{
    ElapsedTime timing;
    const ElapsedTime::Clock::time_point start = ElapsedTime::Clock::now();
    timing.Reset(start);
    EXPECT_EQ(timing.Text(MeasureDelays::Absolute, start + 30ms), " [0.030000]\n");
    EXPECT_EQ(
        timing.Text(MeasureDelays::Relative, start + 50ms), " [0.050000]\n"); // moves the reference
    EXPECT_EQ(timing.Text(MeasureDelays::Relative, start + 70ms), " [0.020000]\n");
    EXPECT_EQ(timing.Text(MeasureDelays::FromTx, start + 1500ms), " [1.430000]\n");
    EXPECT_EQ(timing.Text(MeasureDelays::Absolute, start + 60ms), " [-0.010000]\n")
        << "before the reference";

    timing.Reset(start + 2s);
    EXPECT_EQ(timing.Text(MeasureDelays::FromTx, start + 2s), " [0.000000]\n");
}

// "From Tx" measures from the last send before the data arrived: from its end, or from its start
// when the data came while it ran (an echo read after the send), never below zero.
TEST(ElapsedTime, FromTxMeasuresFromTheSendBeforeTheArrival)
{
    ElapsedTime timing;
    const ElapsedTime::Clock::time_point start = ElapsedTime::Clock::now();
    timing.Reset(start);
    timing.Transmitted(start + 1s, start + 3s);
    timing.Transmitted(start + 4s, start + 4500ms);
    const struct
    {
        const char* name;
        ElapsedTime::Clock::duration arrival;
        const char* stamp;
    } cases[] = {
        {"after the last send", 4700ms, " [0.200000]\n"},
        {"during the last send", 4100ms, " [0.100000]\n"},
        {"between the sends", 3200ms, " [0.200000]\n"},
        {"during the first send", 1200ms, " [0.200000]\n"},
        {"before the sends", 500ms, " [0.500000]\n"},
        {"before the reset", -100ms, " [0.000000]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timing.Text(MeasureDelays::FromTx, start + c.arrival), c.stamp) << c.name;
    // Absolute counts from the end of the last send, the reference it left.
    EXPECT_EQ(timing.Text(MeasureDelays::Absolute, start + 5s), " [0.500000]\n");

    // A reset forgets the sends.
    timing.Reset(start + 10s);
    EXPECT_EQ(timing.Text(MeasureDelays::FromTx, start + 10200ms), " [0.200000]\n");
    EXPECT_EQ(timing.Text(MeasureDelays::FromTx, start + 4100ms), " [0.000000]\n");
}

TEST(ElapsedTime, ResetAndTextWithoutATimeTakeNow)
{
    ElapsedTime timing;
    const ElapsedTime::Clock::time_point before = ElapsedTime::Clock::now();
    timing.Reset();
    const ElapsedTime::Clock::time_point after = ElapsedTime::Clock::now();
    EXPECT_LE(Seconds(timing.Text(MeasureDelays::Absolute, before)), 0.0);
    EXPECT_GE(Seconds(timing.Text(MeasureDelays::Absolute, after)), 0.0);
    EXPECT_GE(Seconds(timing.Text(MeasureDelays::Relative)), 0.0);
    EXPECT_LE(Seconds(timing.Text(MeasureDelays::Absolute, after)), 0.0)
        << "the relative stamp moved the reference";
}

TEST(ElapsedTime, OffIsEmptyAndUnknownModeRepeatsTheLastStamp)
{
    ElapsedTime timing;
    EXPECT_EQ(timing.Text(MeasureDelays::Off), "");
    EXPECT_EQ(timing.Text(static_cast<MeasureDelays>(4)), "");
    const std::string last = timing.Text(MeasureDelays::Absolute);
    EXPECT_EQ(timing.Text(static_cast<MeasureDelays>(7)), last);
    EXPECT_EQ(timing.Text(MeasureDelays::Off), "");
}

// The stamps read as printf writes the seconds, rounding included, halfway cases and times
// before the reference too.
TEST(ElapsedTime, StampsReadAsPrintfWritesTheSeconds)
{
    std::vector<long long> nanoseconds = {0, 1, 499, 500, 501, 999, 1500, 2500, 7'812'500,
        999'999'499, 999'999'500, 999'999'501, 1'000'000'000, 123'456'789'012, -1, -500, -1'234'567,
        999'999'999'999'999, 1'000'000'000'000'000, 4'000'000'000'000'500};
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i)
        nanoseconds.push_back(static_cast<long long>(random() % 100'000'000'000'000));
    ElapsedTime timing;
    const ElapsedTime::Clock::time_point start = ElapsedTime::Clock::now();
    timing.Reset(start);
    for (const long long ns : nanoseconds) {
        const std::chrono::nanoseconds elapsed(ns);
        char expected[64];
        std::snprintf(
            expected, sizeof expected, " [%f]\n", std::chrono::duration<double>(elapsed).count());
        ASSERT_EQ(timing.Text(MeasureDelays::Absolute, start + elapsed), expected) << ns << " ns";
    }
}
