#include <string>
#include <vector>

#include "host/launcher.hpp"

extern char** environ;

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return morvo::host::launch(args, environ);
}
