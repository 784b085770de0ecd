#include "host/record/record_library.hpp"

#include <dlfcn.h>

#include <cstddef>
#include <mutex>
#include <system_error>

#include "host/cli/data_directory.hpp"

namespace morvo::host::record {

const MorvoRecordModule* loadRecordModule(const std::filesystem::path& path, std::string& error) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    error = "no recording module at " +
            (path.empty() ? std::string("an unknown place") : path.string());
    return nullptr;
  }
  // RTLD_LOCAL keeps FFmpeg's symbols to the module; the handle is never
  // closed, as the module's threads and the libraries' own state live as
  // long as the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "the recording module " + path.string() + " cannot be loaded: " + (why ? why : "");
    return nullptr;
  }
  using Entry = const MorvoRecordModule* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, "morvo_record_module"));
  const MorvoRecordModule* module = entry ? entry() : nullptr;
  if (!module || module->abi != MORVO_RECORD_MODULE_ABI ||
      module->size < offsetof(MorvoRecordModule, free_buffer) + sizeof module->free_buffer) {
    error = "the recording module " + path.string() + " is not this program's";
    return nullptr;
  }
  return module;
}

const MorvoRecordModule* recordModule(std::string& error) {
  static std::once_flag loaded;
  static const MorvoRecordModule* module = nullptr;
  static std::string failure;
  std::call_once(loaded, [] {
    std::error_code ec;
    const std::filesystem::path path =
        recordModulePath(dataSearchForThisBinary(std::filesystem::current_path(ec)));
    module = loadRecordModule(path, failure);
    if (!module) failure += "; recording needs the package " + std::string(kRecordPackage);
  });
  if (!module) error = failure;
  return module;
}

}  // namespace morvo::host::record
