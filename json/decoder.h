// The state of one binding of parsed JSON to C++ values: its first failure,
// and where in the records it is, so that a failure names the field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "json/node.h"

namespace tavro::json {

// The state of one decoding: the first failure, and where in the records
// the decoder is, so that failures can name the field.
class Decoder {
 public:
  bool failed() const { return error_.has_value(); }
  // Keeps the first failure only.
  void Fail(Error e);
  // "json: cannot unmarshal <got> into field Record.a.b of type <target>".
  void TypeMismatch(std::string_view got, std::string_view target);
  // As above with the JSON type of `got` ("string", "number", "array", ...).
  void TypeMismatch(Node got, std::string_view target);
  // "field Record.a.b", or "value" outside records.
  std::string Where() const;

  // Where the decoder is: each record being read keeps a frame on its own
  // stack naming the record and the field being read, so that naming the
  // field costs one store per member and nothing unless something fails.
  struct Frame {
    const Frame* outer = nullptr;
    std::string_view record;
    std::string_view field;
  };
  void Enter(Frame& frame, std::string_view record) {
    frame.outer = frame_;
    frame.record = record;
    frame_ = &frame;
  }
  void Leave(const Frame& frame) { frame_ = frame.outer; }

  Status Finish() &&;

 private:
  std::optional<Error> error_;
  const Frame* frame_ = nullptr;
};

}  // namespace tavro::json
