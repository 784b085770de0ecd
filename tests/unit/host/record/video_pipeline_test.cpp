// The threads of a recording change nothing in the file: the pipelined
// writer, with its pictures scaled and converted in bands on threads of
// their own and encoded on another, writes the packets the writer makes
// when it does all on the caller's thread in one band.
#include "host/record/video_pipeline.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <string>
#include <vector>

#include "host/record/record_format.hpp"
#include "support/harness.hpp"

namespace morvo::host::record {
namespace {

struct Packet {
  int stream = 0;
  int64_t pts = 0;
  int64_t dts = 0;
  int flags = 0;
  std::vector<uint8_t> data;
  bool operator==(const Packet&) const = default;
};

// Every packet of `file`, in the order the file holds them.
std::vector<Packet> packetsOf(const std::filesystem::path& file) {
  std::vector<Packet> packets;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0) return packets;
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(input, packet) >= 0) {
    packets.push_back({packet->stream_index, packet->pts, packet->dts, packet->flags,
                       std::vector<uint8_t>(packet->data, packet->data + packet->size)});
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&input);
  return packets;
}

// A picture that changes with `seed` everywhere, in flat runs and noise, as
// the screen's pictures do.
std::vector<uint8_t> pictureFor(int width, int height, int seed) {
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  uint32_t noise = static_cast<uint32_t>(seed) * 2654435761u + 1;
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const std::size_t pixel = i / 3;
    const bool noisy = (pixel / 7 + static_cast<std::size_t>(seed)) % 5 == 0;
    rgb[i] = noisy ? static_cast<uint8_t>(noise >> 24)
                   : static_cast<uint8_t>(static_cast<std::size_t>(seed) * 40 + i % 3 * 80);
  }
  return rgb;
}

// Writes the same run of pictures, repeats, a mode change and sound through
// `threading`; the file's packets.
std::vector<Packet> writeRun(const std::filesystem::path& file, VideoShape shape,
                             Threading threading) {
  std::string error;
  const auto format = recordFormatFor(file, error);
  EXPECT_TRUE(format) << error;
  if (!format) return {};
  auto pipeline = VideoPipeline::create(file, *format, shape, threading, error);
  EXPECT_TRUE(pipeline) << error;
  if (!pipeline) return {};
  EXPECT_TRUE(pipeline->openFile()) << pipeline->error();
  std::vector<uint8_t> sound(735);
  for (int frame = 0; frame < 48; ++frame) {
    // The sound's format is known only after some frames, as in a run.
    if (frame == 5) {
      EXPECT_TRUE(pipeline->startAudio(11025, 1));
    }
    const bool same = frame % 3 == 2;
    const int width = frame < 30 ? 320 : 640;
    const int height = frame < 30 ? 200 : 480;
    const std::vector<uint8_t> picture = pictureFor(width, height, frame);
    EXPECT_TRUE(pipeline->addVideoFrame(same ? nullptr : picture.data(), picture.size(), width,
                                        height, same));
    if (frame >= 5) {
      for (std::size_t i = 0; i < sound.size(); ++i) {
        sound[i] =
            static_cast<uint8_t>(128 + ((frame * 735 + static_cast<int>(i)) / 9 % 2 ? 60 : -60));
      }
      EXPECT_TRUE(
          pipeline->addAudio(sound.data(), sound.size() / 2 + static_cast<std::size_t>(frame)));
    }
  }
  EXPECT_TRUE(pipeline->finish()) << pipeline->error();
  return packetsOf(file);
}

TEST(VideoPipeline, ThreadsGiveThePacketsOfTheWriterOnTheCallersThread) {
  struct Case {
    std::string name;
    std::string file;
    VideoShape shape;
  };
  const Case cases[] = {
      {"mkv 4:3", "run.mkv", {640, 480, 60}},
      {"mkv 16:9", "run.mkv", {1280, 720, 60}},
      {"mp4 4:3", "run.mp4", {640, 480, 30}},
      {"mp4 16:9", "run.mp4", {1920, 1080, 60}},
  };
  for (const Case& c : cases) {
    test::ScratchDirectory dir;
    const std::vector<Packet> alone =
        writeRun(dir / ("alone-" + c.file), c.shape, {.pipelined = false, .bands = 1});
    const std::vector<Packet> threaded =
        writeRun(dir / ("threaded-" + c.file), c.shape, {.pipelined = true, .bands = 5});
    ASSERT_GT(alone.size(), 48u) << c.name;
    EXPECT_TRUE(alone == threaded)
        << c.name << ": " << alone.size() << " packets alone, " << threaded.size() << " threaded";
  }
}

TEST(VideoPipeline, AFailureOnTheThreadsIsReturnedByALaterCall) {
  test::ScratchDirectory dir;
  std::filesystem::create_symlink("/dev/full", dir / "full.mkv");
  std::string error;
  const auto format = recordFormatFor(dir / "full.mkv", error);
  ASSERT_TRUE(format) << error;
  auto pipeline = VideoPipeline::create(dir / "full.mkv", *format, {640, 480, 60},
                                        {.pipelined = true, .bands = 3}, error);
  ASSERT_TRUE(pipeline) << error;
  ASSERT_TRUE(pipeline->openFile()) << pipeline->error();
  ASSERT_TRUE(pipeline->startAudio(11025, 1));
  const std::vector<uint8_t> picture = pictureFor(320, 200, 1);
  for (int frame = 0; frame < 120; ++frame) {
    pipeline->addVideoFrame(picture.data(), picture.size(), 320, 200, frame > 0);
  }
  EXPECT_FALSE(pipeline->finish());
  EXPECT_NE(pipeline->error().find("No space left on device"), std::string::npos)
      << pipeline->error();
  EXPECT_FALSE(pipeline->addVideoFrame(picture.data(), picture.size(), 320, 200, false));
}

}  // namespace
}  // namespace morvo::host::record
