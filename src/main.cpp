#include <string>
#include <vector>

#include "host/cli/convert_command.hpp"
#include "host/cli/launcher.hpp"
#include "host/cli/options.hpp"
#include "host/cli/out_of_resources.hpp"
#include "host/record/module_decoders.hpp"
#include "host/record/recorder.hpp"
#include "host/sdl/window_host.hpp"

extern char** environ;

namespace {

std::unique_ptr<morvo::host::LiveHost> openWindow(const morvo::host::HostOptions& options,
                                                  std::string& error) {
  auto window = std::make_unique<morvo::host::WindowHost>(
      morvo::host::WindowOptions{.fullscreen = options.fullscreen, .scale = options.scale});
  if (!window->open(error)) return nullptr;
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const auto status =
          morvo::host::runConvertCommand(args, morvo::host::record::recordModuleDecoders())) {
    return *status;
  }
  return morvo::host::exitWhenOutOfResources([&] {
    return morvo::host::launch(args, environ, openWindow, morvo::host::record::videoFileRecorder());
  });
}
