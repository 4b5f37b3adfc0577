/*
 * Thin wrappers over dlopen and dlsym: a failed open becomes an error naming the library and
 * dlerror's reason, and a missing symbol gives null.
 */
#include "api/shared_library.h"

#include <dlfcn.h>

namespace tavro {

Result<void*> OpenSharedLibrary(const char* name) {
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Fail(std::string("cannot load ") + name + ": " + (why ? why : "unknown error"));
  }
  return handle;
}

void* LibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

}  // namespace tavro
