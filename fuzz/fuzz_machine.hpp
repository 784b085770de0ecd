#pragma once

// One emulated PC for a whole fuzzing process, powered on afresh for every
// input: building a machine costs more than most inputs take to run. Its
// current directory is held in memory, so an input reaches the
// presentation as a file without touching the disk.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::fuzz {

class FuzzMachine {
 public:
  FuzzMachine() : machine_(configWith(standard())) {
    platform::setMessageSink([](const std::string&) {});
  }

  // The machine as it powers on with `config`, its current directory
  // holding the file `name` with the input's bytes.
  machine::Machine& powerOn(machine::MachineConfig config, const std::string& name,
                            const uint8_t* data, std::size_t size) {
    directory_->put(name, data, size);
    return powerOn(std::move(config));
  }
  machine::Machine& powerOn(machine::MachineConfig config) {
    machine_.reset(configWith(std::move(config)));
    return machine_;
  }

  const machine::MemoryDirectory& directory() const { return *directory_; }

  // Noon on the clock, the default card, no key: what the inputs run on
  // unless a target says otherwise.
  static machine::MachineConfig standard() {
    machine::MachineConfig config;
    config.start_seconds = 12 * 3600;
    return config;
  }

 private:
  machine::MachineConfig configWith(machine::MachineConfig config) {
    config.memory_directory = directory_;
    return config;
  }

  std::shared_ptr<machine::MemoryDirectory> directory_ =
      std::make_shared<machine::MemoryDirectory>();
  machine::Machine machine_;
};

}  // namespace morvo::fuzz
