#include "host/inspect/timeline_detail.hpp"

#include <algorithm>

#include "host/inspect/json_text.hpp"
#include "host/inspect/timeline_json.hpp"

namespace morvo::host {

namespace {

using std::to_string;

// The items of `items` from `from` on, each as `item` writes it.
template <class Item, class Write>
std::string list(const std::vector<Item>& items, std::size_t from, Write item) {
  std::string json = "[";
  for (std::size_t i = std::min(from, items.size()); i < items.size(); ++i) {
    if (json.size() > 1) json += ',';
    json += item(items[i]);
  }
  return json + "]";
}

std::string soundJson(const SoundEnvelope* sound, std::size_t from) {
  std::string json = "{\"bucket\":" + to_string(SoundEnvelope::kBucket) + ",\"stretches\":";
  if (!sound) return json + "[],\"pairs\":[]}";
  json += list(sound->stretches(), 0, [](const SoundEnvelope::Stretch& s) {
    return "[" + jsonSeconds(s.start) + "," + to_string(s.rate_hz) + "," + to_string(s.first_pair) +
           "," + to_string(s.frames) + "]";
  });
  json += ",\"pairs\":[";
  const std::vector<uint8_t>& pairs = sound->pairs();
  for (std::size_t i = std::min(from * 2, pairs.size()); i < pairs.size(); ++i) {
    if (json.back() != '[') json += ',';
    json += to_string(pairs[i]);
  }
  return json + "]}";
}

}  // namespace

std::string timelineDetailJson(int run, const Timeline& timeline, const DetailFrom& from,
                               const std::vector<machine::KeySchedule::Entry>& typed,
                               const SoundEnvelope* sound) {
  std::string json = "{\"run\":" + to_string(run) + ",\"outline\":" + timelineJson(timeline) +
                     ",\"last_t\":" + jsonSeconds(timeline.last_t);
  json += ",\"prints\":" + list(timeline.prints, from.prints, [](const Timeline::Print& p) {
            return "[" + jsonSeconds(p.t) + "," + to_string(p.row) + "," + to_string(p.col) + "," +
                   to_string(p.colour) + "," + jsonString(p.text) + "]";
          });
  json += ",\"sound_blocks\":" +
          list(timeline.sound_blocks, from.sound_blocks, [](const SoundTransfers::Block& b) {
            return "[" + jsonSeconds(b.t) + "," + to_string(b.channel) + "," +
                   to_string(b.address) + "," + to_string(b.length) + "," +
                   to_string(b.dsp_length) + "," + to_string(b.rate_hz) + "," +
                   (b.stereo ? "true" : "false") + "]";
          });
  json += ",\"melt_blocks\":" +
          list(timeline.melt_blocks, from.melt_blocks, [](const Timeline::MeltBlock& b) {
            return "[" + jsonSeconds(b.t) + "," + to_string(b.step) + "," + to_string(b.x) + "," +
                   to_string(b.y) + "]";
          });
  json += ",\"keys\":" + list(timeline.keys, from.keys, [](const Timeline::KeyTaken& k) {
            std::string codes;
            for (const uint8_t code : k.codes)
              codes += (codes.empty() ? "" : ",") + to_string(code);
            return "[" + jsonSeconds(k.t) + ",[" + codes + "]]";
          });
  json += ",\"typed\":" + list(typed, 0, [](const machine::KeySchedule::Entry& e) {
            return "[" + jsonSeconds(e.at) + "," + to_string(e.key.character) + "," +
                   to_string(e.key.scan_code) + "]";
          });
  return json + ",\"sound\":" + soundJson(sound, from.sound_pairs) + "}";
}

}  // namespace morvo::host
