#include "host/outputs/trace_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/harness.hpp"

namespace morvo::host {
namespace {

using machine::TraceEvent;

std::vector<std::string> lines(const std::filesystem::path& path) {
  std::ifstream f(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(f, line);) out.push_back(line);
  return out;
}

TEST(TraceWriter, WritesOneJsonObjectPerEvent) {
  test::ScratchDirectory dir;
  TraceWriter w;
  ASSERT_TRUE(w.open((dir / "t.jsonl").string()));
  w.event({0, TraceEvent::Start{"12:00:00.00"}});
  w.event({1'500'000, TraceEvent::Mode{0x13}});
  w.event({2'000'000'123, TraceEvent::Print{5, 4, 8, "he said \"hi\"\x01\xE9", true}});
  w.event({2'500'000'000, TraceEvent::Clear{}});
  w.event({3'000'000'000, TraceEvent::Out{0x22C, 0x14}});
  w.event({3'500'000'000, TraceEvent::Open{"vok^49.gif", 1}});
  w.event({4'000'000'000, TraceEvent::Block{7, 100, 20, 43200.0546875f, 0.1f}});
  w.event({5'000'000'000, TraceEvent::Key{{0, 59}}});
  w.event({6'000'000'000, TraceEvent::Message{"Bad Wave File Format"}});
  w.event({7'000'000'000, TraceEvent::End{"normal"}});
  w.close();
  const auto l = lines(dir / "t.jsonl");
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[0], R"({"t":0.000000,"ev":"start","time_of_day":"12:00:00.00"})");
  EXPECT_EQ(l[1], R"({"t":0.001500,"ev":"mode","mode":"13h"})");
  EXPECT_EQ(
      l[2],
      R"({"t":2.000000,"ev":"print","row":5,"col":4,"colour":8,"text":"he said \"hi\"\u0001\u00E9","line_end":true})");
  EXPECT_EQ(l[3], R"({"t":2.500000,"ev":"clear"})");
  EXPECT_EQ(l[4], R"({"t":3.000000,"ev":"out","port":"0x22C","value":"0x14"})");
  EXPECT_EQ(l[5], R"({"t":3.500000,"ev":"open","name":"vok^49.gif","number":1})");
  EXPECT_EQ(
      l[6],
      R"({"t":4.000000,"ev":"block","step":7,"x":100,"y":20,"clock":[43200.0547,0.100000001]})");
  EXPECT_EQ(l[7], R"({"t":5.000000,"ev":"key","key":[0,59]})");
  EXPECT_EQ(l[8], R"({"t":6.000000,"ev":"message","text":"Bad Wave File Format"})");
  EXPECT_EQ(l[9], R"({"t":7.000000,"ev":"end","reason":"normal"})");
}

TEST(TraceWriter, ClockValuesRoundTripInSinglePrecision) {
  const float values[] = {43200.0546875f, 0.1f, 86399.99f, 1e-7f};
  test::ScratchDirectory dir;
  TraceWriter w;
  ASSERT_TRUE(w.open((dir / "t.jsonl").string()));
  for (const float v : values) w.event({0, TraceEvent::Block{1, 0, 0, v, v}});
  w.close();
  const auto l = lines(dir / "t.jsonl");
  ASSERT_EQ(l.size(), std::size(values));
  for (std::size_t i = 0; i < l.size(); ++i) {
    const std::size_t at = l[i].find("\"clock\":[");
    ASSERT_NE(at, std::string::npos) << l[i];
    const char* text = l[i].c_str() + at + 9;
    EXPECT_EQ(std::strtof(text, nullptr), values[i]) << l[i];
  }
}

// The numbers are made without printf; printf's own "%.9g" for the clock
// and "%d.%06d" for the time are the reference, over floats of every
// exponent and the edges of the time's fields.
TEST(TraceWriter, NumbersReadAsPrintfWritesThem) {
  std::vector<float> clocks = {
      0.0f,           -0.0f,        1.0f, 0.5f,  43200.0391f,    86399.99f, 1e-45f, 1.17549435e-38f,
      3.40282347e38f, 123456789.0f, 1e9f, 1e-5f, 9.99999975e-5f, 0.0001f};
  uint32_t bits = 12345;
  while (clocks.size() < 3000) {
    bits = bits * 1664525u + 1013904223u;
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) clocks.push_back(value);
  }
  const machine::Nanoseconds times[] = {
      0, 999, 1000, 999'999'999, 1'000'000'000, 40'010'123'456, 86'399'999'999'999};
  test::ScratchDirectory dir;
  TraceWriter w;
  ASSERT_TRUE(w.open((dir / "t.jsonl").string()));
  for (std::size_t i = 0; i < clocks.size(); ++i) {
    w.event({times[i % std::size(times)], TraceEvent::Block{1, 0, 0, clocks[i], -clocks[i]}});
  }
  w.close();
  const auto l = lines(dir / "t.jsonl");
  ASSERT_EQ(l.size(), clocks.size());
  for (std::size_t i = 0; i < l.size(); ++i) {
    const machine::Nanoseconds t = times[i % std::size(times)];
    char expected[160];
    std::snprintf(expected, sizeof expected,
                  R"({"t":%lld.%06lld,"ev":"block","step":1,"x":0,"y":0,"clock":[%.9g,%.9g]})",
                  static_cast<long long>(t / 1'000'000'000),
                  static_cast<long long>(t % 1'000'000'000 / 1000), static_cast<double>(clocks[i]),
                  static_cast<double>(-clocks[i]));
    ASSERT_EQ(l[i], expected) << i;
  }
}

TEST(TraceWriter, FoldsRepeatedReadsOfOnePortWithOneValue) {
  test::ScratchDirectory dir;
  TraceWriter w;
  ASSERT_TRUE(w.open((dir / "t.jsonl").string()));
  const auto in = [&](machine::Nanoseconds t, uint16_t port, uint8_t value) {
    w.event({t, TraceEvent::In{.port = port, .value = value}});
  };
  for (int i = 0; i < 5; ++i) in(1000 + i, 0x22C, 0x80);
  in(2000, 0x22C, 0x00);
  in(3000, 0x22E, 0x00);
  in(3001, 0x22E, 0x00);
  w.event({4000, TraceEvent::Out{0x22C, 0xD1}});
  in(5000, 0x22C, 0x00);
  w.close();
  const auto l = lines(dir / "t.jsonl");
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[0], R"({"t":0.000001,"ev":"in","port":"0x22C","value":"0x80","count":5})");
  EXPECT_EQ(l[1], R"({"t":0.000002,"ev":"in","port":"0x22C","value":"0x0","count":1})");
  EXPECT_EQ(l[2], R"({"t":0.000003,"ev":"in","port":"0x22E","value":"0x0","count":2})");
  EXPECT_EQ(l[3], R"({"t":0.000004,"ev":"out","port":"0x22C","value":"0xD1"})");
  EXPECT_EQ(l[4], R"({"t":0.000005,"ev":"in","port":"0x22C","value":"0x0","count":1})");
}

// Runs of reads handed over at once must read exactly as the same reads one
// by one: joined to a pending run, starting a new one, and empty.
TEST(TraceWriter, RepeatedReadsWriteWhatReadsOneByOneWrite) {
  test::ScratchDirectory dir;
  TraceWriter at_once;
  TraceWriter one_by_one;
  ASSERT_TRUE(at_once.open((dir / "at_once.jsonl").string()));
  ASSERT_TRUE(one_by_one.open((dir / "one_by_one.jsonl").string()));
  for (TraceWriter* w : {&at_once, &one_by_one}) {
    const auto read = [&](machine::Nanoseconds t, uint16_t port, uint8_t value) {
      w->event({t, TraceEvent::In{.port = port, .value = value}});
    };
    const auto repeated = [&](machine::Nanoseconds first, uint16_t port, uint8_t value,
                              uint64_t count) {
      if (w == &at_once) {
        w->event({first, TraceEvent::In{port, value, count, 7}});
        return;
      }
      for (uint64_t i = 0; i < count; ++i)
        read(first + static_cast<machine::Nanoseconds>(i) * 7, port, value);
    };
    read(1000, 0x40, 0x12);
    repeated(1100, 0x40, 0x12, 1000);
    repeated(9000, 0x40, 0x13, 3);
    repeated(9500, 0x40, 0x13, 0);
    w->event({10000, TraceEvent::Out{0x43, 0x00}});
    repeated(11000, 0x61, 0x20, 2);
    read(12000, 0x61, 0x20);
    repeated(13000, 0x40, 0x13, 0);
    w->close();
  }
  const auto expected = lines(dir / "one_by_one.jsonl");
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(lines(dir / "at_once.jsonl"), expected);
}

}  // namespace
}  // namespace morvo::host
