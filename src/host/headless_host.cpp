#include "host/headless_host.hpp"

namespace morvo::host {

void HeadlessHost::refresh(machine::Machine& machine) {
  if (capture_) capture_->frame(machine);
}

void HeadlessHost::beforeModeChange(machine::Machine& machine) {
  if (capture_) capture_->frame(machine);
}

void HeadlessHost::beforeEnd(machine::Machine& machine) {
  if (capture_) capture_->frame(machine);
}

void HeadlessHost::audio(machine::Machine& /*machine*/, const uint8_t* bytes, std::size_t count,
                         uint32_t rate_hz, int channels) {
  if (capture_) capture_->audio(bytes, count, rate_hz, channels);
}

}  // namespace morvo::host
