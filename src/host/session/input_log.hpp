#pragma once

#include <vector>

#include "machine/keyboard.hpp"

namespace morvo::host {

// The keys a person typed during a run, each with the emulated time it was
// typed at, oldest first: with the run's settings, all it takes to run the
// same run again.
class InputLog {
 public:
  using Entry = machine::KeySchedule::Entry;

  void add(Entry entry) { entries_.push_back(entry); }
  // Forgets the keys typed at or after `t_ns`: a run taken back there
  // goes on as a new branch.
  void cutAt(machine::Nanoseconds t_ns);
  // The keys typed before `t_ns`.
  std::vector<Entry> before(machine::Nanoseconds t_ns) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace morvo::host
