// Value types of the JSON layer that carry more than a C++ value does: lists,
// tables and byte contents that tell "never filled" (written null) from
// "filled but empty", e-mail addresses checked when written, and untyped
// JSON values.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tavro::json {

template <class T>
class List {
 public:
  using value_type = T;

  List() = default;
  List(std::initializer_list<T> items) : items_(items), filled_(true) {}
  List(std::vector<T> items) : items_(std::move(items)), filled_(true) {}

  bool filled() const { return filled_; }
  // Marks the list filled and gives its items to add to.
  std::vector<T>& fill() {
    filled_ = true;
    return items_;
  }
  void push_back(T item) { fill().push_back(std::move(item)); }
  void reset() {
    items_.clear();
    filled_ = false;
  }

  const std::vector<T>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const List&, const List&) = default;

 private:
  std::vector<T> items_;
  bool filled_ = false;
};

// Text keys to values, kept in bytewise key order, which is also the order
// in which they are written.
template <class T>
class Table {
 public:
  using Map = std::map<std::string, T, std::less<>>;

  Table() = default;
  Table(std::initializer_list<typename Map::value_type> items) : items_(items), filled_(true) {}
  Table(Map items) : items_(std::move(items)), filled_(true) {}

  bool filled() const { return filled_; }
  Map& fill() {
    filled_ = true;
    return items_;
  }
  // The value under `key`, added (and the table filled) when missing.
  T& operator[](std::string_view key) {
    auto& m = fill();
    auto it = m.find(key);
    if (it == m.end()) it = m.emplace(std::string(key), T{}).first;
    return it->second;
  }
  void reset() {
    items_.clear();
    filled_ = false;
  }

  const Map& items() const { return items_; }
  // The value under `key`, or nullptr.
  const T* find(std::string_view key) const {
    auto it = items_.find(key);
    return it == items_.end() ? nullptr : &it->second;
  }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  friend bool operator==(const Table&, const Table&) = default;

 private:
  Map items_;
  bool filled_ = false;
};

// Byte contents, written as one base64 text.
class Bytes {
 public:
  Bytes() = default;
  Bytes(std::string data) : data_(std::move(data)), filled_(true) {}

  bool filled() const { return filled_; }
  std::string& fill() {
    filled_ = true;
    return data_;
  }
  void reset() {
    data_.clear();
    filled_ = false;
  }
  const std::string& data() const { return data_; }
  std::size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  friend bool operator==(const Bytes&, const Bytes&) = default;

 private:
  std::string data_;
  bool filled_ = false;
};

// Text that must read as one e-mail address when it is written; only the
// address part goes out. Decoding takes any text unchecked.
struct Email {
  std::string text;

  Email() = default;
  Email(std::string t) : text(std::move(t)) {}
  Email(std::string_view t) : text(t) {}
  Email(const char* t) : text(t) {}

  friend bool operator==(const Email&, const Email&) = default;
};

// Any JSON value, held as decoded. Integers that fit 64 bits keep their exact
// digits (identifiers beyond 2^53 must survive a round trip); other numbers
// are doubles. Object members are kept in bytewise key order.
class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, char>)
  Value(I i) {
    if constexpr (std::is_signed_v<I>) {
      v_ = static_cast<std::int64_t>(i);
    } else if (i <= static_cast<std::uint64_t>(INT64_MAX)) {
      v_ = static_cast<std::int64_t>(i);
    } else {
      v_ = static_cast<std::uint64_t>(i);
    }
  }
  Value(double d) : v_(d) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Array a) : v_(std::move(a)) {}
  Value(Object o) : v_(std::move(o)) {}

  Kind kind() const;
  bool is_null() const { return v_.index() == 0; }
  bool is_bool() const { return kind() == Kind::kBool; }
  bool is_number() const { return kind() == Kind::kNumber; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_array() const { return kind() == Kind::kArray; }
  bool is_object() const { return kind() == Kind::kObject; }

  // A number written without fraction or exponent that fits 64 bits.
  bool is_integer() const { return is<std::int64_t>() || is<std::uint64_t>(); }
  bool is_int64() const { return is<std::int64_t>(); }
  // Only numbers above INT64_MAX are held as uint64.
  bool is_uint64() const { return is<std::uint64_t>(); }
  bool is_double() const { return is<double>(); }

  // Accessors for the kind the value holds; asking for another is a bug.
  bool as_bool() const { return std::get<bool>(v_); }
  std::int64_t as_int64() const { return std::get<std::int64_t>(v_); }
  std::uint64_t as_uint64() const { return std::get<std::uint64_t>(v_); }
  // Any number, converted.
  double as_double() const;
  const std::string& as_string() const { return std::get<std::string>(v_); }
  const Array& as_array() const { return std::get<Array>(v_); }
  Array& as_array() { return std::get<Array>(v_); }
  const Object& as_object() const { return std::get<Object>(v_); }
  Object& as_object() { return std::get<Object>(v_); }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }

  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v_;
};

}  // namespace tavro::json
