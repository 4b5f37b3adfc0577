// libcurl, loaded at run time. Linking it would make the dynamic loader map
// libcurl, OpenSSL and a few dozen more libraries before main on every start,
// also for `--version`, `--help` and completion, which never talk to the
// network; so the library is opened the first time a request is sent.
#pragma once

#include <curl/curl.h>

#include "base/error.h"

namespace tavro::curl {

// The entry points of libcurl that the HTTP client uses.
struct Lib {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_wakeup) multi_wakeup;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_strerror) multi_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Opens libcurl.so.4 and initialises it on the first call; every call
// returns the same table, or the same reason it could not be loaded.
// Loading also makes the process ignore SIGPIPE: a peer that closes its end
// must fail the write, not end the program.
Result<const Lib*> Load();

}  // namespace tavro::curl
