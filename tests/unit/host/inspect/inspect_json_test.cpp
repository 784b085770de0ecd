#include "host/inspect/inspect_json.hpp"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/e2e.hpp"
#include "support/scratch_directory.hpp"
#include "unit/host/inspect/headless_run.hpp"

namespace morvo::host {
namespace {

using nlohmann::json;

// Each device's state lands in its place: the ports written, the keys
// typed, the reads kept, the clock at the machine's time.
TEST(InspectJson, ShowsEveryDevicesStateFromItsPorts) {
  machine::Machine pc(machine::MachineConfig{.start_seconds = 12 * 3600});
  machine::RecentPortAccesses recent(4);
  pc.addTraceReader(recent);
  pc.vga().setMode(machine::VideoMode::graphics13);
  pc.vga().refreshed();
  pc.vga().cursor_row = 5;
  pc.ports().write(0x0C, 0);
  pc.ports().write(0x0B, 0x49);
  pc.ports().write(0x02, 0x00);
  pc.ports().write(0x02, 0x01);
  pc.ports().write(0x83, 0x02);
  pc.ports().write(0x21, 0xB8);
  pc.ports().write(0x226, 1);
  pc.keyboard().type({0, 59});
  pc.keyboard().type({'x', 45});
  pc.keyboard().takeCharacter();
  pc.charge(machine::kNanosecondsPerSecond);
  pc.ports().write(0x3C8, 7);
  for (const int v : {63, 0, 31}) pc.ports().write(0x3C9, static_cast<uint8_t>(v));
  pc.ports().read(0x22E);
  pc.ports().read(0x22E);

  const json state = json::parse(inspectJson(pc, recent));
  EXPECT_EQ(state["t"], 1.0);
  EXPECT_EQ(state["mode"], "13h");
  EXPECT_EQ(state["cursor"], (json{{"row", 5}, {"col", 1}}));
  ASSERT_EQ(state["palette"].size(), 256u);
  EXPECT_EQ(state["palette"][7], (json{63, 0, 31}));
  EXPECT_EQ(state["palette"][255], (json{0, 0, 0}));
  EXPECT_EQ(state["palette_written"], json{7});
  ASSERT_EQ(state["dma"].size(), 8u);
  EXPECT_EQ(state["dma"][1]["page"], 2);
  EXPECT_EQ(state["dma"][1]["address"], 0x100);
  EXPECT_EQ(state["dma"][1]["mode"], 0x49);
  EXPECT_EQ(state["dma"][1]["masked"], true);
  EXPECT_EQ(state["dsp"]["activity"], "in reset");
  EXPECT_EQ(state["dsp"]["port"], 0x220);
  EXPECT_EQ(state["pic"]["mask"], 0xB8);
  ASSERT_EQ(state["keyboard"]["slots"].size(), 16u);
  EXPECT_EQ(state["keyboard"]["slots"][1], (json{'x', 45}));
  EXPECT_EQ(state["keyboard"]["head"], 1);
  EXPECT_EQ(state["keyboard"]["tail"], 2);
  EXPECT_EQ(state["keyboard"]["keys"], 1);
  EXPECT_EQ(state["keyboard"]["held_scan_code"], 59);
  EXPECT_EQ(state["ticks"], pc.clock().ticksAt(pc.now()));
  EXPECT_EQ(state["time_of_day"], "12:00:01.04");
  EXPECT_EQ(state["last_accesses"],
            (json::parse(R"([{"t":1.0,"dir":"out","port":969,"value":63,"count":1},
                             {"t":1.0,"dir":"out","port":969,"value":0,"count":1},
                             {"t":1.0,"dir":"out","port":969,"value":31,"count":1},
                             {"t":1.0,"dir":"in","port":558,"value":127,"count":2}])")));
}

TEST(InspectJson, ShowsNoCardWhereThereIsNone) {
  machine::Machine pc(machine::MachineConfig{.sound_card = false});
  machine::RecentPortAccesses recent;
  const json state = json::parse(inspectJson(pc, recent));
  EXPECT_TRUE(state["dsp"].is_null());
  EXPECT_EQ(state["mode"], "03h");
  EXPECT_TRUE(state["last_accesses"].empty());
}

// The picture's colour map, as giflib reads it from the file, in the DAC's
// six bits.
std::vector<json> colourMapInTheDac(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_TRUE(gif && DGifSlurp(gif) == GIF_OK);
  std::vector<json> map;
  for (int i = 0; gif && gif->SColorMap && i < gif->SColorMap->ColorCount; ++i) {
    const GifColorType& c = gif->SColorMap->Colors[i];
    map.push_back(json{c.Red / 4, c.Green / 4, c.Blue / 4});
  }
  DGifCloseFile(gif, &error);
  return map;
}

// A view taken as the shipped run goes: at the melt's first block the DAC
// holds the picture's colour map; while a block plays, the DMA channel has
// moved exactly the bytes the card has played of it.
TEST(InspectJson, FollowsTheShippedRun) {
  struct Views : machine::TraceSink, machine::Frontend {
    machine::Machine* pc = nullptr;
    machine::RecentPortAccesses recent;
    json at_first_block;
    int playing_views = 0;
    void event(const machine::TraceEvent& e) override {
      recent.event(e);
      const auto* block = e.as<machine::TraceEvent::Block>();
      if (block && block->step == 1) at_first_block = json::parse(inspectJson(*pc, recent));
    }
    void refresh(machine::Machine& m) override {
      pc = &m;
      if (m.soundBlaster()->state().activity != machine::SoundBlaster::Activity::playing) return;
      const json state = json::parse(inspectJson(m, recent));
      EXPECT_EQ(state["dsp"]["activity"], "playing");
      ++playing_views;
      const json& channel = state["dma"][1];
      const int played = channel["base_count"].get<int>() - channel["count"].get<int>();
      EXPECT_EQ(channel["count"].get<int>() + 1, state["dsp"]["bytes_left"].get<int>());
      EXPECT_EQ(channel["address"].get<int>() - channel["base_address"].get<int>(), played);
      EXPECT_FALSE(channel["masked"].get<bool>());
    }
  } views;
  test::ScratchDirectory dir;
  test::runHeadless(test::shippedAsset("").parent_path(), {"--keys", "40:Enter"},
                    dir / "trace.jsonl", {&views}, &views);
  EXPECT_GT(views.playing_views, 100);
  ASSERT_TRUE(views.at_first_block.is_object());
  const std::vector<json> map = colourMapInTheDac(test::shippedAsset("vok^49.gif"));
  ASSERT_EQ(map.size(), 256u);
  EXPECT_EQ(views.at_first_block["palette"], json(map));
}

}  // namespace
}  // namespace morvo::host
