#include "machine/recent_port_accesses.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace morvo::machine {
namespace {

using Access = RecentPortAccesses::Access;

// The newest accesses stay, oldest first; reads of one port with one value
// fold into one with their count, runs of reads included, so that a busy
// wait is one access; other events are no accesses.
TEST(RecentPortAccesses, KeepsTheNewestWithRepeatedReadsFolded) {
  RecentPortAccesses recent(3);
  recent.event({10, TraceEvent::Out{0x22C, 0x14}});
  recent.event({20, TraceEvent::In{.port = 0x08, .value = 0}});
  recent.event({21, TraceEvent::In{.port = 0x08, .value = 0, .count = 1000, .every_ns = 1}});
  recent.event({22, TraceEvent::Print{1, 1, 7, "x", true}});
  recent.event({1100, TraceEvent::In{.port = 0x08, .value = 2}});
  EXPECT_EQ(recent.accesses(), (std::vector<Access>{
                                   {10, true, 0x22C, 0x14, 1},
                                   {20, false, 0x08, 0, 1001},
                                   {1100, false, 0x08, 2, 1},
                               }));
  recent.event({1200, TraceEvent::Out{0x0A, 0x01}});
  recent.event({1300, TraceEvent::In{.port = 0x0A, .value = 0x01}});
  EXPECT_EQ(recent.accesses(), (std::vector<Access>{
                                   {1100, false, 0x08, 2, 1},
                                   {1200, true, 0x0A, 0x01, 1},
                                   {1300, false, 0x0A, 0x01, 1},
                               }));
  recent.event({1400, TraceEvent::In{.port = 0x0A, .value = 0x01, .count = 0}});
  EXPECT_EQ(recent.accesses().back().count, 1u);
  recent.clear();
  EXPECT_TRUE(recent.accesses().empty());
}

}  // namespace
}  // namespace morvo::machine
