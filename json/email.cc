/*
 * Reads one e-mail address with a Reader that narrows a string_view as it consumes text,
 * descending through one method per piece of the grammar. ParseAddress builds a Reader and calls
 * Single, which takes one address (a group allowed), then demands that only blanks and comments
 * remain and that exactly one address came out. Address tries AddrSpec first, which puts the
 * position back when it fails, then falls back to a display-name phrase followed by an angle-addr
 * or a group list. Text is decoded rune by rune, and a byte that is not UTF-8 fails the read.
 */
#include "json/email.h"

#include <vector>

#include "base/ascii.h"
#include "base/utf8_rune.h"

namespace tavro::email {

namespace {

// Every code point from 0x80 up counts as visible, so non-ASCII letters pass in atoms, quoted
// strings and domain literals.
bool IsVchar(char32_t r) { return (r >= '!' && r <= '~') || r >= 0x80; }
bool IsWsp(char32_t r) { return r == ' ' || r == '\t'; }
bool IsQtext(char32_t r) { return r != '\\' && r != '"' && IsVchar(r); }
bool IsDtext(char32_t r) { return r != '[' && r != ']' && r != '\\' && IsVchar(r); }

// The dot is admitted only when `dot` is set, so one test serves both plain atoms and dot-atoms.
bool IsAtext(char32_t r, bool dot) {
  switch (r) {
    case '.':
      return dot;
    case '(': case ')': case '<': case '>': case '[': case ']':
    case ':': case ';': case '@': case '\\': case ',': case '"':
      return false;
    default:
      return IsVchar(r);
  }
}

// A one-byte U+FFFD marks a byte that is not UTF-8; a U+FFFD actually written in the text takes
// three bytes and is not refused.
bool IsBadByte(Rune r) { return r.value == kReplacementChar && r.size == 1; }

using ascii::IsDigit;
using ascii::IsHex;

// Four decimal parts of 0-255 without leading zeros.
bool IsIpv4(std::string_view s) {
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (s.empty() || s[0] != '.') return false;
      s.remove_prefix(1);
    }
    std::size_t n = 0;
    int value = 0;
    while (n < s.size() && n < 3 && IsDigit(s[n])) value = value * 10 + (s[n++] - '0');
    // At most three digits are read per part: "256" fails on its value, "01" on its leading zero,
    // and "1234" reads 123 and then finds '4' where a dot is wanted.
    if (n == 0 || value > 255 || (n > 1 && s[0] == '0')) return false;
    s.remove_prefix(n);
  }
  return s.empty();
}

// Eight groups of up to four hex digits, one "::" standing for a run of zero
// groups, the last two groups optionally written as an IPv4 address.
bool IsIpv6(std::string_view s) {
  int groups = 0;
  bool elided = false;
  if (s.starts_with("::")) {
    elided = true;
    s.remove_prefix(2);
  }
  while (!s.empty()) {
    // Digits are hex too, so the IPv4 form is tried first, and only while two groups are still
    // free; IsIpv4 needs the rest of the text, so it can only close the address.
    if (groups <= 6 && IsIpv4(s)) {
      groups += 2;
      break;
    }
    std::size_t n = 0;
    while (n < s.size() && n < 4 && IsHex(s[n])) ++n;
    if (n == 0) return false;
    ++groups;
    s.remove_prefix(n);
    if (s.starts_with("::")) {
      if (elided) return false;
      elided = true;
      s.remove_prefix(2);
    } else if (!s.empty()) {
      // A lone trailing colon, as in "1:2:", is refused.
      if (s[0] != ':' || s.size() == 1) return false;
      s.remove_prefix(1);
    }
  }
  // "::" must stand for at least one group: "::1" passes with 1 group, "1:2:3:4:5:6:7:8" with 8,
  // while 8 groups and a "::" fail.
  return elided ? groups < 8 : groups == 8;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Result<std::string> Single() {
    // Only the top level admits a group; its members are read without one, so groups never nest.
    auto addrs = Address(/*allow_group=*/true);
    if (!addrs) return Fail(addrs.error());
    if (!SkipCfws()) return Fail("mail: misformatted parenthetical comment");
    if (!s_.empty()) return Fail("mail: expected single address");
    if (addrs->empty()) return Fail("mail: empty group");
    if (addrs->size() > 1) return Fail("mail: group with multiple addresses");
    return std::move(addrs->front());
  }

 private:
  using Addresses = std::vector<std::string>;

  Result<Addresses> Address(bool allow_group) {
    if (!SkipCfws()) return Fail("mail: misformatted parenthetical comment");
    if (s_.empty()) return Fail("mail: no address");
    // An addr-spec is the narrower form, so it is tried first.
    if (auto address = AddrSpec()) {
      SkipSpace();
      if (Consume('(') && !SkipComment()) return Fail("mail: misformatted parenthetical comment");
      return Addresses{std::move(*address)};
    }
    // A text that opens with '<' has no display name, and Phrase would refuse it for lacking a
    // word.
    if (Peek() != '<') {
      if (auto st = Phrase(); !st) return Fail(st.error());
    }
    SkipSpace();
    if (allow_group && Consume(':')) return GroupList();
    if (!Consume('<')) return Fail("mail: no angle-addr");
    auto address = AddrSpec();
    if (!address) return Fail(address.error());
    if (!Consume('>')) return Fail("mail: unclosed angle-addr");
    return Addresses{std::move(*address)};
  }

  Result<Addresses> GroupList() {
    Addresses group;
    SkipSpace();
    // An empty group such as "name:;" yields no address, which Single then refuses.
    if (Consume(';')) {
      if (!SkipCfws()) return Fail("mail: misformatted parenthetical comment");
      return group;
    }
    for (;;) {
      SkipSpace();
      auto addrs = Address(/*allow_group=*/false);
      if (!addrs) return Fail(addrs.error());
      for (auto& a : *addrs) group.push_back(std::move(a));
      if (!SkipCfws()) return Fail("mail: misformatted parenthetical comment");
      if (Consume(';')) {
        if (!SkipCfws()) return Fail("mail: misformatted parenthetical comment");
        return group;
      }
      if (!Consume(',')) return Fail("mail: expected comma");
    }
  }

  // local-part "@" domain; on failure nothing is consumed.
  Result<std::string> AddrSpec() {
    const std::string_view start = s_;
    auto fail = [&](const char* text) {
      s_ = start;
      return Fail(text);
    };
    // Blanks are skipped before the local part and after "@", which the runtime accepts.
    SkipSpace();
    if (s_.empty()) return fail("mail: no addr-spec");
    std::string local;
    if (Peek() == '"') {
      auto q = QuotedString();
      if (!q) return fail("mail: bad quoted-string in addr-spec");
      if (q->empty()) return fail("mail: empty quoted-string in addr-spec");
      local = std::move(*q);
    } else {
      auto atom = Atom(/*dot=*/true, /*permissive=*/false);
      if (!atom) return fail("mail: bad local part in addr-spec");
      local = *atom;
    }
    if (!Consume('@')) return fail("mail: missing @ in addr-spec");
    SkipSpace();
    if (s_.empty()) return fail("mail: no domain in addr-spec");
    if (Peek() == '[') {
      auto literal = DomainLiteral();
      if (!literal) return fail("mail: bad domain-literal in addr-spec");
      return local + "@" + *literal;
    }
    auto domain = Atom(/*dot=*/true, /*permissive=*/false);
    if (!domain) return fail("mail: bad domain in addr-spec");
    return local + "@" + std::string(*domain);
  }

  // One or more words; the display name itself is not kept.
  Status Phrase() {
    int words = 0;
    for (;; ++words) {
      // Comments are skipped only between words; before the first one, Address has already skipped
      // them.
      if (words > 0 && !SkipCfws()) return Fail("mail: misformatted parenthetical comment");
      SkipSpace();
      if (s_.empty()) break;
      bool ok = Peek() == '"' ? QuotedString().has_value()
                              : Atom(/*dot=*/true, /*permissive=*/true).has_value();
      // A failed word has consumed nothing, so ending the phrase there leaves the text to the
      // angle-addr or group that follows.
      if (!ok) break;
    }
    if (words == 0) return Fail("mail: missing word in phrase");
    return {};
  }

  // A dot-atom when `dot`; `permissive` lets dots lead, trail and repeat, as
  // display names in the wild do.
  Result<std::string_view> Atom(bool dot, bool permissive) {
    std::size_t i = 0;
    while (i < s_.size()) {
      Rune r = DecodeRune(s_.substr(i));
      if (IsBadByte(r)) return Fail("mail: invalid utf-8 in address");
      if (!IsAtext(r.value, dot)) break;
      i += r.size;
    }
    if (i == 0) return Fail("mail: invalid string");
    std::string_view atom = s_.substr(0, i);
    s_.remove_prefix(i);
    // The atom is already consumed when a dot fails it; AddrSpec, the only caller that is not
    // permissive, puts the position back.
    if (!permissive && (atom.front() == '.' || atom.back() == '.' ||
                        atom.find("..") != std::string_view::npos))
      return Fail("mail: misplaced dot in atom");
    return atom;
  }

  // The text between the quotes with quoted pairs resolved; consumes nothing
  // on failure.
  Result<std::string> QuotedString() {
    std::string out;
    bool escaped = false;
    // Starts at 1 to step over the opening quote the callers have peeked.
    for (std::size_t i = 1;;) {
      if (i >= s_.size()) return Fail("mail: unclosed quoted-string");
      Rune r = DecodeRune(s_.substr(i));
      if (IsBadByte(r)) return Fail("mail: invalid utf-8 in quoted-string");
      if (escaped) {
        if (!IsVchar(r.value) && !IsWsp(r.value)) return Fail("mail: bad character in quoted-string");
        escaped = false;
        // An escaped character is kept without its backslash: "a\"b" gives a"b.
        out.append(s_.substr(i, r.size));
      } else if (IsQtext(r.value) || IsWsp(r.value)) {
        out.append(s_.substr(i, r.size));
      } else if (r.value == '"') {
        s_.remove_prefix(i + 1);
        return out;
      } else if (r.value == '\\') {
        escaped = true;
      } else {
        return Fail("mail: bad character in quoted-string");
      }
      i += r.size;
    }
  }

  // "[" IP address "]".
  Result<std::string> DomainLiteral() {
    // Starts past the '['; the first ']' ends the literal, since IsDtext refuses brackets anyway.
    std::size_t i = 1;
    for (;;) {
      if (i >= s_.size()) return Fail("mail: unclosed domain-literal");
      if (s_[i] == ']') break;
      Rune r = DecodeRune(s_.substr(i));
      if (IsBadByte(r) || !IsDtext(r.value)) return Fail("mail: bad character in domain-literal");
      i += r.size;
    }
    std::string_view text = s_.substr(1, i - 1);
    if (!IsIpv4(text) && !IsIpv6(text)) return Fail("mail: invalid IP address in domain-literal");
    std::string literal(s_.substr(0, i + 1));  // brackets included
    s_.remove_prefix(i + 1);
    return literal;
  }

  // Blanks and comments; false for a comment left open.
  bool SkipCfws() {
    SkipSpace();
    while (Consume('(')) {
      if (!SkipComment()) return false;
      SkipSpace();
    }
    return true;
  }

  // The rest of a comment whose "(" was consumed; comments nest.
  bool SkipComment() {
    int depth = 1;
    std::size_t i = 0;
    while (i < s_.size() && depth > 0) {
      char c = s_[i];
      // A backslash skips the next byte, so "\)" never closes; "(a(b)c)" goes from depth 1 to 2,
      // back to 1, then 0.
      if (c == '\\' && i + 1 < s_.size())
        ++i;
      else if (c == '(')
        ++depth;
      else if (c == ')')
        --depth;
      ++i;
    }
    // An unclosed comment consumes the rest of the text and reports false.
    s_.remove_prefix(i);
    return depth == 0;
  }

  void SkipSpace() {
    while (!s_.empty() && (s_[0] == ' ' || s_[0] == '\t')) s_.remove_prefix(1);
  }

  bool Consume(char c) {
    if (s_.empty() || s_[0] != c) return false;
    s_.remove_prefix(1);
    return true;
  }

  // '\0' on empty text, which no caller's comparison with '"', '<' or '[' matches.
  char Peek() const { return s_.empty() ? '\0' : s_[0]; }

  std::string_view s_;
};

}  // namespace

// The Reader lives for this call only, and the address it gives back is an owned string.
Result<std::string> ParseAddress(std::string_view text) { return Reader(text).Single(); }

}  // namespace tavro::email
