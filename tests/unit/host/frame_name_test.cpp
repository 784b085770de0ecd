#include "host/outputs/frame_name.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace morvo::host {
namespace {

// A name as a locale's collation (en_US.UTF-8 and the like) compares it
// first: its punctuation passed over, digits before letters.
std::string collated(const std::string& name) {
  std::string key;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) key += c;
  }
  return key;
}

// What a listing of the frames shows first must be what came first: frames
// of one millisecond, the next millisecond's, and the next ten's, by the
// names' bytes and by a locale's collation alike.
TEST(FrameName, SortedNamesAreInTimeOrder) {
  const std::vector<std::pair<int64_t, int>> in_time_order = {
      {0, 0},     {0, 1},       {0, 2},        {0, 9},        {1, 0},       {1, 1},     {9, 0},
      {9, 3},     {10, 0},      {99, 1},       {100, 0},      {13846, 0},   {13846, 1}, {13847, 0},
      {99999, 0}, {1234567, 4}, {10000000, 0}, {99999999, 0}, {99999999, 1}};
  std::vector<std::string> names;
  for (const auto& [ms, later] : in_time_order) names.push_back(frameFileName(ms, later));
  std::vector<std::string> by_bytes = names;
  std::sort(by_bytes.begin(), by_bytes.end());
  EXPECT_EQ(by_bytes, names);
  std::vector<std::string> by_collation = names;
  std::sort(by_collation.begin(), by_collation.end(),
            [](const std::string& a, const std::string& b) { return collated(a) < collated(b); });
  EXPECT_EQ(by_collation, names);
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two frames, one name";
}

TEST(FrameName, TheFirstFrameOfAMillisecondHasTheTimeAlone) {
  EXPECT_EQ(frameFileName(0, 0), "00000000.png");
  EXPECT_EQ(frameFileName(13846, 0), "00013846.png");
  EXPECT_EQ(frameFileName(13846, 1), "00013846then1.png");
}

}  // namespace
}  // namespace morvo::host
