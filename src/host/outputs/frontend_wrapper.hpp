#pragma once

#include "machine/frontend.hpp"

namespace morvo::host {

// A frontend that stands in front of another one and hands every call on
// to it: a sink (the capture, say) overrides what it needs and still calls
// the inner frontend, so sinks stack on any host.
class FrontendWrapper : public machine::Frontend {
 public:
  explicit FrontendWrapper(machine::Frontend& inner) : inner_(inner) {}

  void refresh(machine::Machine& machine) override { inner_.refresh(machine); }
  void beforeModeChange(machine::Machine& machine) override { inner_.beforeModeChange(machine); }
  void beforeEnd(machine::Machine& machine) override { inner_.beforeEnd(machine); }
  bool personAtKeyboard() const override { return inner_.personAtKeyboard(); }
  void audio(machine::Machine& machine, const uint8_t* bytes, std::size_t count, uint32_t rate_hz,
             int channels) override {
    inner_.audio(machine, bytes, count, rate_hz, channels);
  }
  void waitingForInput(machine::Machine& machine) override { inner_.waitingForInput(machine); }

 private:
  machine::Frontend& inner_;
};

}  // namespace morvo::host
