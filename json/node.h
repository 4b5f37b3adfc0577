// One value of a parsed JSON document, read straight off the parser's tape.
// The parser's header is heavy, so it stays out of this one: a Node is a
// small copyable handle, two words passed in registers, and the reads that
// binding makes for every value are inline.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/function_ref.h"

namespace simdjson::dom {
class element;
}

namespace tavro::json {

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

}  // namespace tavro::json
