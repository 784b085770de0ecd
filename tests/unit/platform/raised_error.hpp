#pragma once

#include <string>
#include <utility>

#include "platform/program.hpp"

namespace morvo::test {

// The message of the run-time error that `call` raised; empty when it
// returned normally.
template <typename Call>
std::string raisedError(Call&& call) {
  try {
    std::forward<Call>(call)();
  } catch (const platform::RunTimeError& error) {
    return error.message;
  }
  return std::string();
}

}  // namespace morvo::test
