#pragma once

#include <filesystem>
#include <string>

#include "host/record/record_module.hpp"

namespace morvo::host::record {

// The package that installs the recording module.
inline constexpr const char* kRecordPackage = "morvo-record";

// Loads the recording module at `path` and returns its table; null, with
// the reason in `error`, when it is missing, cannot be loaded or is not the
// program's own. A module once loaded stays loaded for the life of the
// process.
const MorvoRecordModule* loadRecordModule(const std::filesystem::path& path, std::string& error);

// The recording module of this binary, found beside it as its data files
// are (see recordModulePath), loaded on the first call; null, with a
// message that names the package holding it, when it cannot be had.
const MorvoRecordModule* recordModule(std::string& error);

}  // namespace morvo::host::record
