// utf8proc is opened on first use, not at start-up: loading a shared
// library costs a start as much as the rest of `tavro --version`, and most
// runs never measure, fold or decompose a character. The functions the
// programs call are defined here as forwarders into the opened library, so
// nothing links to it.
#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include <string>

#include <utf8proc.h>

#include "base/shared_library.h"

namespace {

constexpr const char* kLibraryName = "libutf8proc.so.2";

struct Library {
  utf8proc_int32_t (*tolower)(utf8proc_int32_t) = nullptr;
  utf8proc_int32_t (*toupper)(utf8proc_int32_t) = nullptr;
  int (*charwidth)(utf8proc_int32_t) = nullptr;
  utf8proc_category_t (*category)(utf8proc_int32_t) = nullptr;
  const utf8proc_property_t* (*get_property)(utf8proc_int32_t) = nullptr;
  utf8proc_ssize_t (*map)(const utf8proc_uint8_t*, utf8proc_ssize_t, utf8proc_uint8_t**,
                          utf8proc_option_t) = nullptr;
};

// Text handling has no way to report a missing library to its callers, and
// a program without it cannot show text correctly: it stops with the reason.
[[noreturn]] void Unavailable(const std::string& why) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, why.c_str());
  std::exit(1);
}

Library Open() {
  auto opened = tavro::OpenSharedLibrary(kLibraryName);
  if (!opened) Unavailable(opened.error().Text());
  Library lib;
  tavro::SymbolBinder symbols(*opened);
  symbols.Bind("utf8proc_tolower", lib.tolower);
  symbols.Bind("utf8proc_toupper", lib.toupper);
  symbols.Bind("utf8proc_charwidth", lib.charwidth);
  symbols.Bind("utf8proc_category", lib.category);
  symbols.Bind("utf8proc_get_property", lib.get_property);
  symbols.Bind("utf8proc_map", lib.map);
  if (auto complete = symbols.Complete(kLibraryName); !complete) Unavailable(complete.error().Text());
  return lib;
}

const Library& Lib() {
  static tavro::OnceValue<Library> lib;
  return lib.Get(Open);
}

}  // namespace

extern "C" {

utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t c) { return Lib().tolower(c); }

utf8proc_int32_t utf8proc_toupper(utf8proc_int32_t c) { return Lib().toupper(c); }

int utf8proc_charwidth(utf8proc_int32_t codepoint) { return Lib().charwidth(codepoint); }

utf8proc_category_t utf8proc_category(utf8proc_int32_t codepoint) {
  return Lib().category(codepoint);
}

const utf8proc_property_t* utf8proc_get_property(utf8proc_int32_t codepoint) {
  return Lib().get_property(codepoint);
}

utf8proc_ssize_t utf8proc_map(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                              utf8proc_uint8_t** dstptr, utf8proc_option_t options) {
  return Lib().map(str, strlen, dstptr, options);
}

}  // extern "C"
