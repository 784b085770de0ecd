#include "app/random_source.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace morvo::app {
namespace {

class RandomSourceTest : public ::testing::Test {
 protected:
  void SetUp() override { randomState() = kRandomStartState; }
};

TEST_F(RandomSourceTest, AdvancesByItsCongruenceFromTheStartState) {
  // S := (S * 16598013 + 12820163) mod 2^24, from 327680.
  const uint32_t expected[] = {0xB49EC3, 0x888E7A, 0x945B55};
  for (const uint32_t s : expected) {
    const float r = nextRandom();
    EXPECT_EQ(randomState(), s);
    EXPECT_EQ(r, static_cast<float>(s) / 16777216.0f);
  }
}

TEST_F(RandomSourceTest, ClockReadingReplacesBitsEightToTwentyThree) {
  // 43200.0 is 40E5180000000000h: 40E5h XOR 1800h = 58E5h.
  randomState() = 0x1234AB;
  setRandomState(43200.0);
  EXPECT_EQ(randomState(), 0x58E5ABu);
  nextRandom();
  EXPECT_EQ(randomState(), 0xB959C2u);
}

TEST_F(RandomSourceTest, PositionsRepeatEvery128StepsWhileTheClockStands) {
  const double clock = 45296.5;
  std::vector<std::pair<int, int>> positions;
  for (int step = 0; step < 300; ++step) {
    setRandomState(clock);
    const int x = static_cast<int>(std::floor(static_cast<double>(nextRandom()) * 271));
    setRandomState(clock);
    const int y = static_cast<int>(std::floor(static_cast<double>(nextRandom()) * 150));
    ASSERT_LE(x, 270);
    ASSERT_LE(y, 149);
    positions.emplace_back(x, y);
  }
  for (std::size_t i = 0; i + 128 < 300; ++i) EXPECT_EQ(positions[i], positions[i + 128]) << i;
  const std::set<std::pair<int, int>> distinct(positions.begin(), positions.begin() + 128);
  EXPECT_GT(distinct.size(), 100u);
}

}  // namespace
}  // namespace morvo::app
