// Messages of the loop. A Msg holds any value: the loop's own kinds (KeyMsg,
// PasteMsg, ResizeMsg) and whatever types the program and its widgets define
// for the results of their background tasks, told apart by type. Keeping
// the payload open lets a widget or a form carry messages of its own through
// a program that knows nothing of them.
#pragma once

#include <any>
#include <concepts>
#include <type_traits>
#include <utility>

#include "base/error.h"
#include "term/keys.h"

namespace tavro::term {

// The window's size in cells; the first message of every run, and again
// whenever the window changes.
struct ResizeMsg {
  int width = 0;
  int height = 0;
  bool operator==(const ResizeMsg&) const = default;
};

// What a background task that failed unexpectedly delivers instead of its
// own message, so that every task still delivers exactly one.
struct TaskFailedMsg {
  Error error;
};

class Msg {
 public:
  Msg() = default;
  template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, Msg>)
  Msg(T&& value) : value_(std::forward<T>(value)) {}  // implicit: any value is a message

  // The payload when it is a T, else nullptr.
  template <class T>
  const T* As() const {
    return std::any_cast<T>(&value_);
  }
  template <class T>
  bool Is() const {
    return As<T>() != nullptr;
  }
  bool Empty() const { return !value_.has_value(); }

 private:
  std::any value_;
};

}  // namespace tavro::term
