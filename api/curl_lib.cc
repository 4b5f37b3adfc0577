/*
 * Loads libcurl at run time and fills a table of its functions once per process. Load runs Open
 * under call_once and gives every later caller the same result, success or error. Open resolves
 * each symbol, reports the first missing one, runs curl's global initialisation, and ignores
 * SIGPIPE.
 */
#include "api/curl_lib.h"

#include <dlfcn.h>

#include <csignal>
#include <mutex>
#include <optional>
#include <string>

namespace tavro::curl {

namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

template <class Fn>
bool Resolve(void* handle, const char* name, Fn& fn, std::string& missing) {
  // Every symbol is tried even after a miss, but only the first missing name is kept for the
  // message.
  fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (!fn && missing.empty()) missing = name;
  return fn != nullptr;
}

Result<const Lib*> Open() {
  // RTLD_NOW resolves the library's own symbols at load time, and RTLD_LOCAL keeps them out of the
  // global symbol namespace.
  void* handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Fail(std::string("cannot load ") + kLibraryName + ": " + (why ? why : "unknown error"));
  }
  // Never closed: the table lives as long as the process.
  static Lib lib;
  std::string missing;
  Resolve(handle, "curl_easy_init", lib.easy_init, missing);
  Resolve(handle, "curl_easy_cleanup", lib.easy_cleanup, missing);
  Resolve(handle, "curl_easy_reset", lib.easy_reset, missing);
  Resolve(handle, "curl_easy_setopt", lib.easy_setopt, missing);
  Resolve(handle, "curl_easy_getinfo", lib.easy_getinfo, missing);
  Resolve(handle, "curl_easy_strerror", lib.easy_strerror, missing);
  Resolve(handle, "curl_multi_init", lib.multi_init, missing);
  Resolve(handle, "curl_multi_cleanup", lib.multi_cleanup, missing);
  Resolve(handle, "curl_multi_add_handle", lib.multi_add_handle, missing);
  Resolve(handle, "curl_multi_remove_handle", lib.multi_remove_handle, missing);
  Resolve(handle, "curl_multi_perform", lib.multi_perform, missing);
  Resolve(handle, "curl_multi_poll", lib.multi_poll, missing);
  Resolve(handle, "curl_multi_wakeup", lib.multi_wakeup, missing);
  Resolve(handle, "curl_multi_info_read", lib.multi_info_read, missing);
  Resolve(handle, "curl_multi_strerror", lib.multi_strerror, missing);
  Resolve(handle, "curl_slist_append", lib.slist_append, missing);
  Resolve(handle, "curl_slist_free_all", lib.slist_free_all, missing);
  // curl_multi_wakeup is the newest of these (7.68); an older library lacks it.
  if (!missing.empty())
    return Fail(std::string("cannot load ") + kLibraryName + ": no symbol " + missing +
                " (libcurl 7.68 or later is needed)");

  using GlobalInit = decltype(&::curl_global_init);
  GlobalInit global_init = nullptr;
  if (!Resolve(handle, "curl_global_init", global_init, missing))
    return Fail(std::string("cannot load ") + kLibraryName + ": no symbol curl_global_init");
  if (CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return Fail(std::string("cannot initialise libcurl: ") + lib.easy_strerror(rc));

  // A write on a closed connection then returns an error instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  return &lib;
}

}  // namespace

Result<const Lib*> Load() {
  static std::once_flag once;
  // Holds the result, a failure too, so a failed load is not tried again.
  static std::optional<Result<const Lib*>> loaded;
  std::call_once(once, [] { loaded = Open(); });
  return *loaded;
}

}  // namespace tavro::curl
