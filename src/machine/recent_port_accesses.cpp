#include "machine/recent_port_accesses.hpp"

#include <algorithm>

namespace morvo::machine {

RecentPortAccesses::RecentPortAccesses(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {
  ring_.reserve(capacity_);
}

void RecentPortAccesses::event(const TraceEvent& event) {
  if (const auto* out = event.as<TraceEvent::Out>()) {
    add({.t = event.t, .out = true, .port = out->port, .value = out->value});
  } else if (const auto* in = event.as<TraceEvent::In>()) {
    if (in->count == 0) return;
    if (!ring_.empty()) {
      Access& last = ring_[(next_ + ring_.size() - 1) % ring_.size()];
      if (!last.out && last.port == in->port && last.value == in->value) {
        last.count += in->count;
        return;
      }
    }
    add({.t = event.t, .out = false, .port = in->port, .value = in->value, .count = in->count});
  }
}

void RecentPortAccesses::add(const Access& access) {
  if (ring_.size() < capacity_) {
    ring_.push_back(access);
    return;
  }
  ring_[next_] = access;
  next_ = (next_ + 1) % capacity_;
}

std::vector<RecentPortAccesses::Access> RecentPortAccesses::accesses() const {
  std::vector<Access> in_order;
  in_order.reserve(ring_.size());
  for (std::size_t i = 0; i < ring_.size(); ++i)
    in_order.push_back(ring_[(next_ + i) % ring_.size()]);
  return in_order;
}

void RecentPortAccesses::clear() {
  ring_.clear();
  next_ = 0;
}

}  // namespace morvo::machine
