#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/presentation.hpp"
#include "host/cli/machine_setup.hpp"
#include "host/cli/options.hpp"
#include "host/outputs/headless_host.hpp"
#include "host/outputs/trace_writer.hpp"
#include "machine/machine.hpp"
#include "platform/program.hpp"

namespace morvo::test {

// A headless run of the presentation in process, its machine set up from
// host options as the launcher sets it up (`--dir`, noon on the clock, then
// `options`), its trace written to `trace_file` while `readers` read the
// same events live and `frontend` sees the refreshes.
inline void runHeadless(const std::filesystem::path& data, std::vector<std::string> options,
                        const std::filesystem::path& trace_file,
                        const std::vector<machine::TraceSink*>& readers,
                        machine::Frontend* frontend = nullptr, std::string blaster = "") {
  std::vector<std::string> args = {"--headless", "--dir", data.string(), "--start-time",
                                   "12:00:00"};
  args.insert(args.end(), options.begin(), options.end());
  std::string error;
  const auto parsed = host::parseOptions(args, error);
  ASSERT_TRUE(parsed) << error;
  std::vector<char*> environment = {blaster.empty() ? nullptr : blaster.data(), nullptr};
  const auto config = host::machineConfig(*parsed, environment.data(), error);
  ASSERT_TRUE(config) << error;
  machine::Machine pc(*config);
  host::TraceWriter trace;
  ASSERT_TRUE(trace.open(trace_file.string()));
  pc.setTrace(&trace);
  for (machine::TraceSink* reader : readers) pc.addTraceReader(*reader);
  host::HeadlessHost headless;
  pc.setFrontend(frontend ? frontend : &headless);
  platform::setMessageSink([](const std::string&) {});
  app::runPresentation(pc);
  platform::setMessageSink(nullptr);
  pc.setFrontend(nullptr);
  trace.close();
}

inline std::string textOf(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

}  // namespace morvo::test
