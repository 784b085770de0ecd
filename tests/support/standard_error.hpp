#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace morvo::test {

// What this process writes on standard error while `body` runs; `dir`
// holds it meanwhile.
template <typename Body>
std::string standardErrorOf(const TempDir& dir, Body body) {
  const std::filesystem::path path = dir / "stderr";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(file, 2);
  close(file);
  body();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const std::vector<uint8_t> bytes = dir.read("stderr");
  return {bytes.begin(), bytes.end()};
}

}  // namespace morvo::test
