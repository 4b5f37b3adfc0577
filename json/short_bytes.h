// Comparing and copying the short byte strings of an answer (member names,
// most texts) without a call to memcmp or memcpy each: a word at a time,
// with two overlapping loads for the last bytes, and no load or store
// reaching before or past either end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavro::json {

template <class Word>
Word LoadWord(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <class Word>
void StoreWord(char* p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

template <class Word>
bool SameWords(const char* a, const char* b, std::size_t n) {
  constexpr std::size_t k = sizeof(Word);
  for (std::size_t i = 0; i + k < n; i += k)
    if (LoadWord<Word>(a + i) != LoadWord<Word>(b + i)) return false;
  return LoadWord<Word>(a + n - k) == LoadWord<Word>(b + n - k);
}

// Whether the `n` bytes at `a` and `b` are the same.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 8) return SameWords<std::uint64_t>(a, b, n);
  if (n >= 4) return SameWords<std::uint32_t>(a, b, n);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The first and the last word of `n` bytes, which together cover them all
// when `n` is at most two words.
template <class Word>
void CopyEnds(char* to, const char* from, std::size_t n) {
  const Word head = LoadWord<Word>(from), tail = LoadWord<Word>(from + n - sizeof(Word));
  StoreWord(to, head);
  StoreWord(to + n - sizeof(Word), tail);
}

// `n` bytes from `from` to `to`, which do not overlap. Past 16 bytes a call
// to memcpy costs less than it saves.
inline void CopyBytes(char* to, const char* from, std::size_t n) {
  if (n > 16)
    std::memcpy(to, from, n);
  else if (n >= 8)
    CopyEnds<std::uint64_t>(to, from, n);
  else if (n >= 4)
    CopyEnds<std::uint32_t>(to, from, n);
  else
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace tavro::json
