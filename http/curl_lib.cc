#include "http/curl_lib.h"

#include <csignal>
#include <string>

#include "base/shared_library.h"

namespace tavro::curl {

namespace {

constexpr const char* kLibraryName = "libcurl.so.4";

Result<const Lib*> Open() {
  auto opened = OpenSharedLibrary(kLibraryName);
  if (!opened) return Fail(opened.error());
  // Never closed: the table lives as long as the process.
  static Lib lib;
  SymbolBinder symbols(*opened);
  symbols.Bind("curl_easy_init", lib.easy_init);
  symbols.Bind("curl_easy_cleanup", lib.easy_cleanup);
  symbols.Bind("curl_easy_reset", lib.easy_reset);
  symbols.Bind("curl_easy_setopt", lib.easy_setopt);
  symbols.Bind("curl_easy_getinfo", lib.easy_getinfo);
  symbols.Bind("curl_easy_strerror", lib.easy_strerror);
  symbols.Bind("curl_multi_init", lib.multi_init);
  symbols.Bind("curl_multi_cleanup", lib.multi_cleanup);
  symbols.Bind("curl_multi_add_handle", lib.multi_add_handle);
  symbols.Bind("curl_multi_remove_handle", lib.multi_remove_handle);
  symbols.Bind("curl_multi_perform", lib.multi_perform);
  symbols.Bind("curl_multi_poll", lib.multi_poll);
  symbols.Bind("curl_multi_wakeup", lib.multi_wakeup);
  symbols.Bind("curl_multi_info_read", lib.multi_info_read);
  symbols.Bind("curl_multi_strerror", lib.multi_strerror);
  symbols.Bind("curl_slist_append", lib.slist_append);
  symbols.Bind("curl_slist_free_all", lib.slist_free_all);
  // curl_multi_wakeup is the newest of these (7.68); an older library lacks it.
  if (!symbols.Missing().empty())
    return Fail(std::string("cannot load ") + kLibraryName + ": no symbol " + symbols.Missing() +
                " (libcurl 7.68 or later is needed)");

  using GlobalInit = decltype(&::curl_global_init);
  GlobalInit global_init = nullptr;
  if (!symbols.Bind("curl_global_init", global_init))
    return Fail(std::string("cannot load ") + kLibraryName + ": no symbol curl_global_init");
  if (CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return Fail(std::string("cannot initialise libcurl: ") + lib.easy_strerror(rc));

  std::signal(SIGPIPE, SIG_IGN);
  return &lib;
}

}  // namespace

Result<const Lib*> Load() {
  static OnceValue<Result<const Lib*>> loaded;
  return loaded.Get(Open);
}

}  // namespace tavro::curl

// The libcurl of Debian and most systems speaks TLS through OpenSSL, but it
// links librtmp and libldap, and they link GnuTLS, which initialises itself
// as it is loaded: 0.6 MB of memory and its start-up work for a library that
// nothing here calls, since only HTTP and HTTPS are enabled. Defining this
// function is GnuTLS's own way for a program to skip that implicit
// initialisation (GNUTLS_SKIP_GLOBAL_INIT in its header); whatever does use
// GnuTLS calls gnutls_global_init() first, as librtmp, libldap and a libcurl
// built on GnuTLS do. The programs export it (api/CMakeLists.txt) so that
// the library, opened later, finds it.
extern "C" int _gnutls_global_init_skip() { return 1; }
