// Reading JSON leniently, the way the service's clients do: the text is
// parsed whole first (bad UTF-8 becomes U+FFFD rather than an error), then
// bound to C++ values. A JSON type that does not fit its target, an integer
// with a fraction, or a date that does not parse fails the whole decoding;
// null leaves plain values as they were.
//
// The parser's header is heavy, so it stays out of this one: Node is a
// small copyable handle on a parsed value, two words passed in registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// Where a parsed document keeps its values: the parser's tape of 64-bit
// words, the top byte of each its type letter, and its buffer of unescaped
// strings. Nodes read it directly and inline, so that binding a large
// answer walks it with no call per value.
struct Tape {
  const std::uint64_t* words = nullptr;
  const std::uint8_t* strings = nullptr;
};

// One value of a parsed document; valid while the document lives.
class Node {
 public:
  enum class Kind : std::uint8_t { kNull, kBool, kInt64, kUint64, kDouble, kString, kArray, kObject };

  // A place to assign a node to later; it has no document behind it, and
  // nothing but its kind (null) may be asked of it.
  Node() : word_(&kNullWord) {}

  Kind kind() const { return kKindByType[*word_ >> 56]; }
  bool is_null() const { return kind() == Kind::kNull; }

  // Accessors for the kind the node has.
  bool GetBool() const { return (*word_ >> 56) == 't'; }
  std::int64_t GetInt64() const { return static_cast<std::int64_t>(word_[1]); }
  std::uint64_t GetUint64() const { return word_[1]; }
  double GetDouble() const;  // any number, converted
  std::string_view GetString() const {
    const std::uint8_t* p = tape_->strings + (*word_ & kPayloadMask);
    std::uint32_t length;
    std::memcpy(&length, p, sizeof length);
    return {reinterpret_cast<const char*>(p + sizeof length), length};
  }

  // Calls `fn` per element or member in document order until it returns false;
  // false when stopped early.
  bool ForEachElement(FunctionRef<bool(Node)> fn) const;
  bool ForEachMember(FunctionRef<bool(std::string_view key, Node value)> fn) const;
  // Elements of an array or members of an object.
  std::size_t size() const;

 private:
  friend class Document;
  friend class TapeCursor;
  friend Node NodeOf(const simdjson::dom::element& e, Tape& tape);

  Node(const Tape* tape, const std::uint64_t* word) : tape_(tape), word_(word) {}
  // The word after this value: numbers take two words, and an array or
  // object's first word gives the index just past its end.
  const std::uint64_t* End() const {
    const std::uint64_t word = *word_;
    const std::size_t words = kWordsByType[word >> 56];
    return words ? word_ + words : tape_->words + static_cast<std::uint32_t>(word);
  }

  static constexpr std::uint64_t kPayloadMask = (std::uint64_t{1} << 56) - 1;
  static constexpr std::uint64_t kNullWord = std::uint64_t{'n'} << 56;
  // Tables and not switches: the kinds of a record's members follow no
  // pattern a branch predictor could learn.
  static constexpr auto kKindByType = [] {
    std::array<Kind, 256> kinds{};
    kinds['['] = Kind::kArray;
    kinds['{'] = Kind::kObject;
    kinds['l'] = Kind::kInt64;
    kinds['u'] = Kind::kUint64;
    kinds['d'] = Kind::kDouble;
    kinds['"'] = Kind::kString;
    kinds['t'] = kinds['f'] = Kind::kBool;
    return kinds;
  }();
  static constexpr auto kWordsByType = [] {
    std::array<std::uint8_t, 256> words{};
    words.fill(1);
    words['l'] = words['u'] = words['d'] = 2;
    words['['] = words['{'] = 0;
    return words;
  }();

  const Tape* tape_ = nullptr;
  const std::uint64_t* word_;
};

// A node over a document parsed by a parser of the caller's own; `tape` is
// filled here and must outlive the node.
Node NodeOf(const simdjson::dom::element& e, Tape& tape);

// One member of an object.
struct Member {
  std::string_view key;
  Node value;
};

// The words inside an array or object, walked in document order straight
// off the tape: binding a record or list then costs no call per member or
// element, which at the size of a query answer (tens of thousands of
// records) is much of the binding's time.
class TapeCursor {
 protected:
  explicit TapeCursor(Node container)
      : tape_(container.tape_), next_(container.word_ + 1), end_(container.End() - 1) {}
  // The value starting at `word`, and the cursor moved past it.
  Node Take(const std::uint64_t* word) {
    const Node value(tape_, word);
    next_ = value.End();
    return value;
  }
  // The member name at `word`.
  std::string_view Key(const std::uint64_t* word) const { return Node(tape_, word).GetString(); }

  const Tape* tape_;
  const std::uint64_t* next_;
  const std::uint64_t* end_;
};

// The elements of an array.
class ElementCursor : TapeCursor {
 public:
  // `array` must be an array.
  explicit ElementCursor(Node array) : TapeCursor(array) {}
  // False at the end.
  bool Next(Node& out) {
    if (next_ >= end_) return false;
    out = Take(next_);
    return true;
  }
};

// The members of an object.
class MemberCursor : TapeCursor {
 public:
  // `object` must be an object.
  explicit MemberCursor(Node object) : TapeCursor(object) {}
  // False at the end.
  bool Next(Member& out) {
    if (next_ >= end_) return false;
    out.key = Key(next_);
    out.value = Take(next_ + 1);
    return true;
  }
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
  // Parse, with or without kParsePadding bytes of room after the text.
  friend Result<Document> ParseWithRoom(std::string_view json, bool has_room);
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
// The parser reads up to kParsePadding bytes past the end of a text, whatever
// they hold, so a text it may not read past is copied first. A string with
// that much spare capacity after its text, as the HTTP layer reads every
// answer, is parsed where it lies.
inline constexpr std::size_t kParsePadding = 64;
Result<Document> Parse(const std::string& json);
inline Result<Document> Parse(const char* json) { return Parse(std::string_view(json)); }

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
