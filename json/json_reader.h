// Reading JSON leniently, the way the service's clients do: the text is
// parsed whole first (bad UTF-8 becomes U+FFFD rather than an error), then
// bound to C++ values. A JSON type that does not fit its target, an integer
// with a fraction, or a date that does not parse fails the whole decoding;
// null leaves plain values as they were.
//
// The parser's header is heavy, so it stays out of this one: Node is a
// small copyable handle on a parsed value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/civil_time.h"
#include "base/error.h"
#include "json/json_types.h"

namespace simdjson::dom {
class element;
}

namespace tavro::json {

// A non-owning reference to a callable, cheap to pass to non-template code.
template <class Sig>
class FunctionRef;

template <class R, class... Args>
class FunctionRef<R(Args...)> {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> && std::is_invocable_r_v<R, F&, Args...>)
  FunctionRef(F&& f)
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](void* o, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(object_, std::forward<Args>(args)...); }

 private:
  void* object_;
  R (*call_)(void*, Args...);
};

// One value of a parsed document; valid while the document lives.
class Node {
 public:
  enum class Kind { kNull, kBool, kInt64, kUint64, kDouble, kString, kArray, kObject };

  explicit Node(const simdjson::dom::element& e);
  // A place to assign a node to later; it has no document behind it, and
  // nothing but its kind (null) may be asked of it.
  Node() : raw_{}, kind_(Kind::kNull) {}

  // Read once, when the node is made: decoders ask for it several times per
  // value.
  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }

  // Accessors for the kind the node has.
  bool GetBool() const;
  std::int64_t GetInt64() const;
  std::uint64_t GetUint64() const;
  double GetDouble() const;  // any number, converted
  std::string_view GetString() const;

  // Calls `fn` per element or member in document order until it returns false;
  // false when stopped early.
  bool ForEachElement(FunctionRef<bool(Node)> fn) const;
  bool ForEachMember(FunctionRef<bool(std::string_view key, Node value)> fn) const;
  // Elements of an array or members of an object.
  std::size_t size() const;

  void CopyTo(simdjson::dom::element& e) const;

 private:
  alignas(void*) unsigned char raw_[2 * sizeof(void*)];
  Kind kind_;
};

// One member of an object.
struct Member {
  std::string_view key;
  Node value;
};

// The members of an object, handed out a batch at a time: binding a record
// then costs no call per member, which at the size of a query answer
// (tens of thousands of records) is much of the binding's time.
class MemberCursor {
 public:
  // `object` must be an object.
  explicit MemberCursor(Node object);
  // Fills `out` with up to `n` of the next members in document order; 0 at
  // the end.
  std::size_t Next(Member* out, std::size_t n);

 private:
  const void* doc_;
  std::size_t index_;
  std::size_t end_;
};

// A parsed JSON text and the memory its nodes live in.
class Document {
 public:
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  Node root() const;

 private:
  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  friend Result<Document> Parse(std::string_view json);
};

// Nesting deeper than this fails the parse. The service's runtime admits
// ten times as much, but a Value is copied, compared, written and destroyed
// recursively, one stack frame or more per level, and a thousand levels stay
// well inside a thread's stack even in sanitizer builds; no answer of the
// service comes near it.
inline constexpr std::size_t kMaxDepth = 1000;

// Parses one JSON value. Bad UTF-8 is replaced byte by byte with U+FFFD,
// integers too large for 64 bits are read as doubles and lone surrogate
// escapes as U+FFFD, as the service's runtime does; the rest of the syntax
// is strict.
Result<Document> Parse(std::string_view json);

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

  // Record and field context, entered and left in nesting order.
  struct RecordMark {
    std::string_view previous;
    std::size_t depth;
  };
  RecordMark EnterRecord(std::string_view name);
  void LeaveRecord(const RecordMark& mark);
  void PushField(std::string_view key) { fields_.push_back(key); }
  void PopField() { fields_.pop_back(); }

  Status Finish() &&;

 private:
  std::optional<Error> error_;
  std::string_view record_;
  std::vector<std::string_view> fields_;
};

// Leaf values of records. Null leaves the target unchanged, except for
// Bytes and Value, which it resets.
void ReadValue(Decoder& d, Node n, std::string& out);
// A number without fraction or exponent that fits.
void ReadValue(Decoder& d, Node n, std::int64_t& out);
void ReadValue(Decoder& d, Node n, std::int32_t& out);
void ReadValue(Decoder& d, Node n, double& out);
void ReadValue(Decoder& d, Node n, bool& out);
// Exactly "YYYY-MM-DD", a date that exists.
void ReadValue(Decoder& d, Node n, Date& out);
// RFC 3339.
void ReadValue(Decoder& d, Node n, DateTime& out);
// Any text; the address is checked only when written.
void ReadValue(Decoder& d, Node n, Email& out);
// Base64 text, or an array of byte values.
void ReadValue(Decoder& d, Node n, Bytes& out);
void ReadValue(Decoder& d, Node n, Value& out);

// For the generic decoders: true when `n` is an array (an object), else a
// mismatch is reported. Null is the caller's to handle first.
bool ExpectArray(Decoder& d, Node n, std::string_view target);
bool ExpectObject(Decoder& d, Node n, std::string_view target);

}  // namespace tavro::json
