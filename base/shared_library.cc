/*
 * Thin wrappers over dlopen and dlsym that report failures as Errors.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

namespace tavro {

Result<void*> OpenSharedLibrary(const char* name) {
  // RTLD_NOW resolves all symbols now, so a library with unresolved ones fails here, not on a
  // later call.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Fail(std::string("cannot load ") + name + ": " + (why ? why : "unknown error"));
  }
  return handle;
}

void* LibrarySymbol(void* handle, const char* name) { return dlsym(handle, name); }

Status SymbolBinder::Complete(std::string_view library) const {
  if (missing_.empty()) return {};
  return Fail("cannot load " + std::string(library) + ": no symbol " + missing_);
}

}  // namespace tavro
