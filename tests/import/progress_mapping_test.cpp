/*
 * ProgressMapping turns each phase's value into a percentage of one bar. Start sets the phase
 * total, and Update clamps the value to that total and places it in the phase's share. Update
 * returns true only when the percentage differs from lastPercentage, and it can also give the
 * signed step. Shown feeds a phase's values and keeps only what Update reports.
 */
#include "import/ProgressMapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds one phase's values and collects the percentages that would reach the bar.
std::vector<uint32_t> Shown(ProgressMapping *mapping, uint32_t phase, uint32_t total,
                            const std::vector<uint32_t> &values) {
  mapping->Start(total);
  std::vector<uint32_t> shown;
  for (uint32_t v : values) {
    // p is pushed only when Update returns true, so 999 never reaches the list; the step pointer
    // is null because only the percentage is wanted.
    uint32_t p = 999;
    if (mapping->Update(phase, v, &p, nullptr)) shown.push_back(p);
  }
  return shown;
}

}  // namespace

// Each phase has its own share of the bar: phase 0 0–10, 1 10–34, 2 34–46, 3 46–50, 4 50–90 and 5
// 90–100. A value maps to start + value * width / total, truncated; for example phase 1 at 12 of
// 24 gives 10 + 12 * 24 / 24 = 22.
TEST(ProgressMapping, PhasesMapOntoTheirShareOfTheBar) {
  struct Case { uint32_t phase, total, value, expected; };
  const Case cases[] = {
      {0, 100, 50, 5},   {0, 100, 100, 10}, {1, 24, 12, 22},  {1, 5, 9, 34},  // clamped to total
      {2, 3, 1, 38},     {3, 4, 4, 50},     {4, 40, 1, 51},   {5, 10, 10, 100},
      {5, 3, 2, 96},     // 90 + 20 / 3, truncated
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " value " << c.value);
    ProgressMapping mapping{};
    mapping.lastPercentage = 999;  // so that even 0 % counts as a change
    EXPECT_EQ(Shown(&mapping, c.phase, c.total, {c.value}).at(0), c.expected);
    // value keeps the clamped value, not the one passed in.
    EXPECT_EQ(mapping.value, c.value < c.total ? c.value : c.total);
  }
}

TEST(ProgressMapping, GeometryPhaseEndsAtNinety) {
  ProgressMapping mapping{};
  EXPECT_EQ(Shown(&mapping, 4, 40, {37, 38, 39, 40}), (std::vector<uint32_t>{87, 88, 89, 90}));
}

TEST(ProgressMapping, RepeatedPercentageSendsNothing) {
  ProgressMapping mapping{};
  // 10 + v * 24 / 100: 0..4 all give 10, 5 gives 11.
  EXPECT_EQ(Shown(&mapping, 1, 100, {0, 1, 2, 3, 4, 5, 5}), (std::vector<uint32_t>{10, 11}));
  EXPECT_EQ(mapping.lastPercentage, 11u);
}

// The step is the new percentage minus the last one, so it can be negative.
TEST(ProgressMapping, StepIsTheSignedDifference) {
  ProgressMapping mapping{};
  mapping.Start(10);
  uint32_t p = 0;
  int32_t step = 0;
  ASSERT_TRUE(mapping.Update(5, 10, &p, &step));
  EXPECT_EQ(p, 100u);
  EXPECT_EQ(step, 100);
  ASSERT_TRUE(mapping.Update(0, 10, &p, &step));  // a later, lower phase moves the bar back
  EXPECT_EQ(p, 10u);
  EXPECT_EQ(step, -90);
  mapping.ResetLastPercentage();
  // After the reset the last percentage is 0, so phase 0 at 5 of 10 shows 5 with a step of 5.
  ASSERT_TRUE(mapping.Update(0, 5, &p, &step));
  EXPECT_EQ(step, 5);
}

TEST(ProgressMapping, UnknownPhaseKeepsTheLastPercentage) {
  ProgressMapping mapping{};
  EXPECT_EQ(Shown(&mapping, 2, 2, {1}), (std::vector<uint32_t>{40}));
  uint32_t p = 7;
  int32_t step = 7;
  // Phases past 5 return false and write neither output.
  EXPECT_FALSE(mapping.Update(6, 2, &p, &step));
  EXPECT_FALSE(mapping.Update(0xFFFFFFFFu, 2, &p, &step));
  EXPECT_EQ(p, 7u);
  EXPECT_EQ(step, 7);
  EXPECT_EQ(mapping.lastPercentage, 40u);
}

// Values above the total clamp to it, so 0xFFFFFFFF after 200000000 gives 90 again and is not
// reported.
TEST(ProgressMapping, ZeroAndHugeTotalsStayInTheirShare) {
  ProgressMapping mapping{};
  // With a total of 0, value 0 shows the phase's start and 5 shows its end.
  EXPECT_EQ(Shown(&mapping, 4, 0, {0, 5}), (std::vector<uint32_t>{50, 90}));
  // 150e6 * 40 does not fit 32 bits; the bar still shows 50 + 40 * 3 / 4.
  EXPECT_EQ(Shown(&mapping, 4, 200000000u, {150000000u, 200000000u, 0xFFFFFFFFu}),
            (std::vector<uint32_t>{80, 90}));
}

TEST(ProgressMapping, FormatsPercentSign) {
  // kPercentageTextCapacity holds the longest text, "100%", and its terminating zero.
  char text[kPercentageTextCapacity];
  EXPECT_STREQ(FormatPercentage(0, text), "0%");
  EXPECT_STREQ(FormatPercentage(87, text), "87%");
  EXPECT_STREQ(FormatPercentage(100, text), "100%");
}
