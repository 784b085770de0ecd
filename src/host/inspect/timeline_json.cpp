#include "host/inspect/timeline_json.hpp"

#include "host/inspect/json_out.hpp"

namespace morvo::host {

namespace {

void spanJson(JsonOut& out, const Timeline::Span& span) {
  out.name("start").seconds(span.start).name("end");
  if (span.end) {
    out.seconds(*span.end);
  } else {
    out.null();
  }
}

}  // namespace

std::string timelineJson(const Timeline& timeline) {
  JsonOut out;
  out.open('{').open('[', "stages");
  for (const Timeline::Stage& stage : timeline.stages) {
    out.open('{').name("name").string(stage.name);
    spanJson(out, stage.span);
    out.close('}');
  }
  out.close(']').name("decoding");
  if (timeline.decoding) {
    spanJson(out.open('{'), *timeline.decoding);
    out.close('}');
  } else {
    out.null();
  }
  out.open('{', "counts").name("prints").number(timeline.prints.size());
  out.name("sound_blocks").number(timeline.sound_blocks.size());
  out.name("melt_blocks").number(timeline.melt_blocks.size());
  out.name("ticks").number(timeline.ticks).name("keys").number(timeline.keys.size()).close('}');
  out.name("end");
  if (timeline.end) {
    out.open('{').name("t").seconds(timeline.end->t).name("reason").string(timeline.end->reason);
    out.close('}');
  } else {
    out.null();
  }
  out.name("message");
  if (timeline.message) {
    out.string(*timeline.message);
  } else {
    out.null();
  }
  return out.close('}').take();
}

}  // namespace morvo::host
