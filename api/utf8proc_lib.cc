// utf8proc is opened on first use, not at start-up: loading a shared
// library costs a start as much as the rest of `tavro --version`, and most
// runs never measure, fold or decompose a character. The functions the
// programs call are defined here as forwarders into the opened library, so
// nothing links to it.
#include <dlfcn.h>
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <utf8proc.h>

namespace {

constexpr const char* kLibraryName = "libutf8proc.so.2";

struct Library {
  utf8proc_int32_t (*tolower)(utf8proc_int32_t) = nullptr;
  utf8proc_int32_t (*toupper)(utf8proc_int32_t) = nullptr;
  int (*charwidth)(utf8proc_int32_t) = nullptr;
  utf8proc_category_t (*category)(utf8proc_int32_t) = nullptr;
  utf8proc_ssize_t (*map)(const utf8proc_uint8_t*, utf8proc_ssize_t, utf8proc_uint8_t**,
                          utf8proc_option_t) = nullptr;
};

template <class F>
void Bind(void* handle, F& fn, const char* name) {
  fn = reinterpret_cast<F>(dlsym(handle, name));
}

// Text handling has no way to report a missing library to its callers, and
// a program without it cannot show text correctly: it stops with the reason.
[[noreturn]] void Unavailable(const char* why) {
  std::fprintf(stderr, "%s: cannot load %s: %s\n", program_invocation_short_name, kLibraryName,
               why);
  std::exit(1);
}

const Library& Lib() {
  static Library lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      Unavailable(why ? why : "unknown error");
    }
    Bind(handle, lib.tolower, "utf8proc_tolower");
    Bind(handle, lib.toupper, "utf8proc_toupper");
    Bind(handle, lib.charwidth, "utf8proc_charwidth");
    Bind(handle, lib.category, "utf8proc_category");
    Bind(handle, lib.map, "utf8proc_map");
    if (!lib.tolower || !lib.toupper || !lib.charwidth || !lib.category || !lib.map)
      Unavailable("the library lacks functions the programs need");
  });
  return lib;
}

}  // namespace

extern "C" {

utf8proc_int32_t utf8proc_tolower(utf8proc_int32_t c) { return Lib().tolower(c); }

utf8proc_int32_t utf8proc_toupper(utf8proc_int32_t c) { return Lib().toupper(c); }

int utf8proc_charwidth(utf8proc_int32_t codepoint) { return Lib().charwidth(codepoint); }

utf8proc_category_t utf8proc_category(utf8proc_int32_t codepoint) {
  return Lib().category(codepoint);
}

utf8proc_ssize_t utf8proc_map(const utf8proc_uint8_t* str, utf8proc_ssize_t strlen,
                              utf8proc_uint8_t** dstptr, utf8proc_option_t options) {
  return Lib().map(str, strlen, dstptr, options);
}

}  // extern "C"
