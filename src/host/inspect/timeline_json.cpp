#include "host/inspect/timeline_json.hpp"

#include "host/inspect/json_text.hpp"

namespace morvo::host {

namespace {

std::string spanJson(const Timeline::Span& span) {
  return "\"start\":" + jsonSeconds(span.start) +
         ",\"end\":" + (span.end ? jsonSeconds(*span.end) : "null");
}

}  // namespace

std::string timelineJson(const Timeline& timeline) {
  std::string json = "{\"stages\":[";
  for (const Timeline::Stage& stage : timeline.stages) {
    if (json.back() != '[') json += ',';
    json += "{\"name\":" + jsonString(stage.name) + "," + spanJson(stage.span) + "}";
  }
  json += "],\"decoding\":";
  json += timeline.decoding ? "{" + spanJson(*timeline.decoding) + "}" : "null";
  json += ",\"counts\":{\"prints\":" + std::to_string(timeline.prints.size()) +
          ",\"sound_blocks\":" + std::to_string(timeline.sound_blocks.size()) +
          ",\"melt_blocks\":" + std::to_string(timeline.melt_blocks.size()) +
          ",\"ticks\":" + std::to_string(timeline.ticks) +
          ",\"keys\":" + std::to_string(timeline.keys.size()) + "}";
  json += ",\"end\":";
  json += timeline.end ? "{\"t\":" + jsonSeconds(timeline.end->t) +
                             ",\"reason\":" + jsonString(timeline.end->reason) + "}"
                       : "null";
  json += ",\"message\":";
  json += timeline.message ? jsonString(*timeline.message) : "null";
  return json + "}";
}

}  // namespace morvo::host
