#pragma once

#include <string>
#include <string_view>

namespace morvo::host {

// `text` as a message may quote it: a control character written as \t, \n,
// \r or \xNN, so that a message naming an argument stays one line on the
// terminal it is written to. Every other byte is kept.
std::string printable(std::string_view text);

}  // namespace morvo::host
