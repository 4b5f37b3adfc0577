// The parser's inline code reaches into its shared library through three
// symbols only. This file defines the two functions among them as
// forwarders into the library opened with dlopen, and the reader takes error
// texts from here instead of the library's table, so the programs carry no
// link to the library at all.
#include "json/simdjson_lib.h"

#include <cstdlib>

#include <simdjson.h>

#include "base/shared_library.h"

namespace tavro::json {

namespace {

constexpr const char* kLibraryName = "libsimdjson.so.14";

struct Library {
  simdjson::internal::atomic_ptr<const simdjson::implementation>& (*active)() = nullptr;
  bool (*validate_utf8)(const char*, std::size_t) = nullptr;
  const simdjson::internal::error_code_info* error_codes = nullptr;
  std::string error;  // why it is not there
};

Library Open() {
  Library lib;
  auto opened = OpenSharedLibrary(kLibraryName);
  if (!opened) {
    lib.error = opened.error().Text();
    return lib;
  }
  SymbolBinder symbols(*opened);
  symbols.Bind("_ZN8simdjson25get_active_implementationEv", lib.active);
  symbols.Bind("_ZN8simdjson13validate_utf8EPKcm", lib.validate_utf8);
  lib.error_codes = static_cast<const simdjson::internal::error_code_info*>(
      LibrarySymbol(*opened, "_ZN8simdjson8internal11error_codesE"));
  if (!lib.active || !lib.validate_utf8 || !lib.error_codes)
    lib.error = std::string(kLibraryName) + " lacks the functions the JSON reader needs";
  return lib;
}

const Library& Lib() {
  static OnceValue<Library> lib;
  return lib.Get(Open);
}

// Only reached after LoadSimdjson succeeded; anything else is a bug here.
const Library& Loaded() {
  const Library& lib = Lib();
  if (!lib.error.empty()) std::abort();
  return lib;
}

}  // namespace

Status LoadSimdjson() {
  if (const Library& lib = Lib(); !lib.error.empty()) return Fail(lib.error);
  return {};
}

std::string SimdjsonErrorMessage(int code) {
  return Loaded().error_codes[code].message;
}

}  // namespace tavro::json

namespace simdjson {

internal::atomic_ptr<const implementation>& get_active_implementation() {
  return tavro::json::Loaded().active();
}

bool validate_utf8(const char* buf, size_t len) noexcept {
  return tavro::json::Loaded().validate_utf8(buf, len);
}

}  // namespace simdjson
