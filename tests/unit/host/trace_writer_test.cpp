#include "host/outputs/trace_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/harness.hpp"

namespace morvo::host {
namespace {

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
  w.start(0, "12:00:00.00");
  w.mode(1'500'000, 0x13);
  w.print(2'000'000'123, 5, 4, 8, "he said \"hi\"\x01\xE9", true);
  w.out(3'000'000'000, 0x22C, 0x14);
  w.block(4'000'000'000, 7, 100, 20, 43200.0546875f, 0.1f);
  w.key(5'000'000'000, {0, 59});
  w.message(6'000'000'000, "Bad Wave File Format");
  w.end(7'000'000'000, "normal");
  w.close();
  const auto l = lines(dir / "t.jsonl");
  ASSERT_EQ(l.size(), 8u);
  EXPECT_EQ(l[0], R"({"t":0.000000,"ev":"start","time_of_day":"12:00:00.00"})");
  EXPECT_EQ(l[1], R"({"t":0.001500,"ev":"mode","mode":"13h"})");
  EXPECT_EQ(
      l[2],
      R"({"t":2.000000,"ev":"print","row":5,"col":4,"colour":8,"text":"he said \"hi\"\u0001\u00E9","line_end":true})");
  EXPECT_EQ(l[3], R"({"t":3.000000,"ev":"out","port":"0x22C","value":"0x14"})");
  EXPECT_EQ(
      l[4],
      R"({"t":4.000000,"ev":"block","step":7,"x":100,"y":20,"clock":[43200.0547,0.100000001]})");
  EXPECT_EQ(l[5], R"({"t":5.000000,"ev":"key","key":[0,59]})");
  EXPECT_EQ(l[6], R"({"t":6.000000,"ev":"message","text":"Bad Wave File Format"})");
  EXPECT_EQ(l[7], R"({"t":7.000000,"ev":"end","reason":"normal"})");
}

TEST(TraceWriter, ClockValuesRoundTripInSinglePrecision) {
  const float values[] = {43200.0546875f, 0.1f, 86399.99f, 1e-7f};
  test::ScratchDirectory dir;
  TraceWriter w;
  ASSERT_TRUE(w.open((dir / "t.jsonl").string()));
  for (const float v : values) w.block(0, 1, 0, 0, v, v);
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

TEST(TraceWriter, FoldsRepeatedReadsOfOnePortWithOneValue) {
  test::ScratchDirectory dir;
  TraceWriter w;
  ASSERT_TRUE(w.open((dir / "t.jsonl").string()));
  for (int i = 0; i < 5; ++i) w.in(1000 + i, 0x22C, 0x80);
  w.in(2000, 0x22C, 0x00);
  w.in(3000, 0x22E, 0x00);
  w.in(3001, 0x22E, 0x00);
  w.out(4000, 0x22C, 0xD1);
  w.in(5000, 0x22C, 0x00);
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
    const auto repeated = [&](machine::Nanoseconds first, uint16_t port, uint8_t value,
                              uint64_t count) {
      if (w == &at_once) {
        w->inRepeated(first, 7, port, value, count);
      } else {
        w->machine::TraceSink::inRepeated(first, 7, port, value, count);
      }
    };
    w->in(1000, 0x40, 0x12);
    repeated(1100, 0x40, 0x12, 1000);
    repeated(9000, 0x40, 0x13, 3);
    repeated(9500, 0x40, 0x13, 0);
    w->out(10000, 0x43, 0x00);
    repeated(11000, 0x61, 0x20, 2);
    w->in(12000, 0x61, 0x20);
    repeated(13000, 0x40, 0x13, 0);
    w->close();
  }
  const auto expected = lines(dir / "one_by_one.jsonl");
  ASSERT_EQ(expected.size(), 4u);
  EXPECT_EQ(lines(dir / "at_once.jsonl"), expected);
}

}  // namespace
}  // namespace morvo::host
