#include "host/inspect/timeline_detail.hpp"

#include <algorithm>

#include "host/inspect/json_out.hpp"
#include "host/inspect/timeline_json.hpp"

namespace morvo::host {

namespace {

// The items of `items` from `from` on, as the array `name`, each as `item`
// writes it.
template <class Item, class Write>
void listJson(JsonOut& out, const char* name, const std::vector<Item>& items, std::size_t from,
              Write item) {
  out.open('[', name);
  for (std::size_t i = std::min(from, items.size()); i < items.size(); ++i) {
    out.open('[');
    item(items[i]);
    out.close(']');
  }
  out.close(']');
}

void soundJson(JsonOut& out, const SoundEnvelope* sound, std::size_t from) {
  out.open('{', "sound").name("bucket").number(SoundEnvelope::kBucket).open('[', "stretches");
  if (sound) {
    for (const SoundEnvelope::Stretch& s : sound->stretches()) {
      out.open('[').seconds(s.start).number(s.rate_hz).number(s.first_pair).number(s.frames);
      out.close(']');
    }
  }
  out.close(']').open('[', "pairs");
  if (sound) {
    const std::vector<uint8_t>& pairs = sound->pairs();
    for (std::size_t i = std::min(from * 2, pairs.size()); i < pairs.size(); ++i) {
      out.number(pairs[i]);
    }
  }
  out.close(']').close('}');
}

}  // namespace

std::string timelineDetailJson(int run, const Timeline& timeline, const DetailFrom& from,
                               const std::vector<machine::KeySchedule::Entry>& typed,
                               const SoundEnvelope* envelope) {
  JsonOut out;
  out.open('{').name("run").integer(run).name("outline").json(timelineJson(timeline));
  out.name("last_t").seconds(timeline.last_t);
  listJson(out, "prints", timeline.prints, from.prints, [&](const Timeline::Print& p) {
    out.seconds(p.t).integer(p.row).integer(p.col).integer(p.colour).string(p.text);
  });
  listJson(out, "sound_blocks", timeline.sound_blocks, from.sound_blocks,
           [&](const SoundTransfers::Block& b) {
             out.seconds(b.t).integer(b.channel).number(b.address).number(b.length);
             out.number(b.dsp_length).number(b.rate_hz).boolean(b.stereo);
           });
  listJson(out, "melt_blocks", timeline.melt_blocks, from.melt_blocks,
           [&](const Timeline::MeltBlock& b) {
             out.seconds(b.t).integer(b.step).integer(b.x).integer(b.y);
           });
  listJson(out, "keys", timeline.keys, from.keys, [&](const Timeline::KeyTaken& k) {
    out.seconds(k.t).open('[');
    for (const uint8_t code : k.codes) out.number(code);
    out.close(']');
  });
  listJson(out, "typed", typed, 0, [&](const machine::KeySchedule::Entry& e) {
    out.seconds(e.at).number(e.key.character).number(e.key.scan_code);
  });
  soundJson(out, envelope, from.sound_pairs);
  return out.close('}').take();
}

}  // namespace morvo::host
