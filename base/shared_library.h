// Libraries opened when first needed rather than at start-up, so that a run
// that never uses them pays nothing for them.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro {

// Opens the shared library `name` for good: it is never closed. The error
// reads "cannot load NAME: why".
Result<void*> OpenSharedLibrary(const char* name);

// The address of `name` in an opened library, or nullptr.
void* LibrarySymbol(void* handle, const char* name);

// Binds functions of an opened library by name, remembering the first one
// that is not there.
class SymbolBinder {
 public:
  explicit SymbolBinder(void* handle) : handle_(handle) {}

  template <class Fn>
  bool Bind(const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(LibrarySymbol(handle_, name));
    if (!fn && missing_.empty()) missing_ = name;
    return fn != nullptr;
  }

  // The first function not found; empty when all were.
  const std::string& Missing() const { return missing_; }
  // Fails with "cannot load LIBRARY: no symbol NAME" when one was not found.
  Status Complete(std::string_view library) const;

 private:
  void* handle_;
  std::string missing_;
};

// A value made once, by the first Get, however many threads ask at once:
// the way a library opened on first use keeps its table of functions, or
// why it could not be opened. Declared static where it is used.
template <class T>
class OnceValue {
 public:
  template <class Make>
  const T& Get(Make make) {
    std::call_once(once_, [&] { value_.emplace(make()); });
    return *value_;
  }

 private:
  std::once_flag once_;
  std::optional<T> value_;
};

}  // namespace tavro
