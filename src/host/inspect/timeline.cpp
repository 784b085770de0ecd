#include "host/inspect/timeline.hpp"

#include <algorithm>

#include "app/intro_sequence.hpp"
#include "machine/dos_clock.hpp"

namespace morvo::host {

namespace {

using machine::Nanoseconds;
using machine::TraceEvent;

constexpr Nanoseconds kMicrosecond = 1000;
constexpr auto kHold_ns =
    static_cast<Nanoseconds>(app::kPictureHold_s) * machine::kNanosecondsPerSecond;

bool isPortAccessOpenOrMessage(const TraceEvent& event) {
  return event.as<TraceEvent::Out>() || event.as<TraceEvent::In>() ||
         event.as<TraceEvent::Open>() || event.as<TraceEvent::Message>();
}

}  // namespace

void TimelineBuilder::event(const TraceEvent& event) {
  if (phase_ == Phase::ended) return;
  const Nanoseconds t = event.t / kMicrosecond * kMicrosecond;
  timeline_.last_t = t;
  advanceStage(event, t);
  note(event, t);
  static const machine::DosClock kFromATick(0);
  timeline_.ticks = kFromATick.ticksAt(t);
}

void TimelineBuilder::closeStage(Nanoseconds t) {
  if (!timeline_.stages.empty() && !timeline_.stages.back().span.end) {
    timeline_.stages.back().span.end = t;
  }
}

void TimelineBuilder::begin(Phase phase, const char* name, Nanoseconds t) {
  closeStage(t);
  timeline_.stages.push_back({name, {t, std::nullopt}});
  phase_ = phase;
}

void TimelineBuilder::advanceStage(const TraceEvent& event, Nanoseconds t) {
  if (event.as<TraceEvent::End>()) {
    closeStage(t);
    if (timeline_.decoding && !timeline_.decoding->end) timeline_.decoding->end = t;
    phase_ = Phase::ended;
  } else if (phase_ == Phase::beforeStart && event.as<TraceEvent::Start>()) {
    begin(Phase::text, "text", t);
  } else if (phase_ == Phase::text && isPortAccessOpenOrMessage(event)) {
    begin(Phase::sound, "sound", t);
  } else if (phase_ == Phase::sound && event.as<TraceEvent::Clear>()) {
    begin(Phase::picture, "picture", t);
  } else if (phase_ == Phase::picture && event.as<TraceEvent::Block>()) {
    const Nanoseconds hold = std::max(t - kHold_ns, timeline_.stages.back().span.start);
    if (timeline_.decoding && !timeline_.decoding->end) {
      timeline_.decoding->end = std::max(hold, timeline_.decoding->start);
    }
    closeStage(hold);
    timeline_.stages.push_back({"hold", {hold, t}});
    begin(Phase::melt, "melt", t);
  } else if (phase_ == Phase::melt && event.as<TraceEvent::Clear>()) {
    begin(Phase::credits, "credits", t);
  }
}

void TimelineBuilder::note(const TraceEvent& event, Nanoseconds t) {
  if (const auto* print = event.as<TraceEvent::Print>()) {
    timeline_.prints.push_back({t, print->row, print->col, print->colour, print->text});
  } else if (const auto* out = event.as<TraceEvent::Out>()) {
    transfers_.out(t, out->port, out->value);
    if (transfers_.blocks().size() > timeline_.sound_blocks.size()) {
      timeline_.sound_blocks.push_back(transfers_.blocks().back());
    }
  } else if (const auto* in = event.as<TraceEvent::In>()) {
    transfers_.in(in->port, in->value);
  } else if (event.as<TraceEvent::Open>()) {
    if (phase_ == Phase::picture && !timeline_.decoding)
      timeline_.decoding = Timeline::Span{t, std::nullopt};
  } else if (const auto* block = event.as<TraceEvent::Block>()) {
    timeline_.melt_blocks.push_back({t, block->step, block->x, block->y});
  } else if (const auto* key = event.as<TraceEvent::Key>()) {
    timeline_.keys.push_back({t, key->codes});
  } else if (const auto* message = event.as<TraceEvent::Message>()) {
    if (!timeline_.message) timeline_.message = message->text;
  } else if (const auto* end = event.as<TraceEvent::End>()) {
    timeline_.end = Timeline::End{t, end->reason};
  }
}

}  // namespace morvo::host
