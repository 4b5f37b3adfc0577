#include "tests/support/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace tavro::testing {

namespace {

// Deflate's bit order: values go in from their lowest bit, Huffman codes
// from their highest, and bytes fill from their lowest bit.
class BitWriter {
 public:
  void Value(unsigned value, int bits) {
    for (int i = 0; i < bits; ++i) Bit((value >> i) & 1u);
  }
  void Code(unsigned code, int bits) {
    for (int i = bits - 1; i >= 0; --i) Bit((code >> i) & 1u);
  }
  // The whole bytes written so far; the bits of a byte begun stay.
  std::string TakeBytes() { return std::exchange(bytes_, {}); }
  std::string Finish() {
    if (count_ > 0) Value(0, 8 - count_);
    return TakeBytes();
  }

 private:
  void Bit(unsigned bit) {
    acc_ |= bit << count_;
    if (++count_ == 8) {
      bytes_ += static_cast<char>(acc_);
      acc_ = 0;
      count_ = 0;
    }
  }

  std::string bytes_;
  unsigned acc_ = 0;
  int count_ = 0;
};

// Fixed Huffman codes: the literal 0, the length 258 (symbol 285) with the
// distance 1 (code 0), and the end of the block.
void Literal0(BitWriter& w) { w.Code(0x30, 8); }
void Copy258(BitWriter& w) {
  w.Code(0xC5, 8);
  w.Code(0, 5);
}

std::uint32_t Crc32OfZeros(std::size_t n) {
  static const std::string block(std::size_t{1} << 20, '\0');
  const auto block_crc = crc32(0, reinterpret_cast<const Bytef*>(block.data()),
                               static_cast<uInt>(block.size()));
  uLong crc = 0;
  for (; n >= block.size(); n -= block.size())
    crc = crc32_combine(crc, block_crc, static_cast<z_off_t>(block.size()));
  return static_cast<std::uint32_t>(
      crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n)));
}

void AppendLE32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string GzipZeros(std::size_t n) {
  n = std::max<std::size_t>(n, 1);
  // One zero, then copies of 258 bytes from one back; what is left over
  // goes as zeros. After the block's 3 header bits and the 8 of the first
  // zero, and after every 8 copies (104 bits), the same 3 zero bits wait
  // for their byte, so 8 copies are always the same 13 bytes.
  BitWriter w;
  w.Value(1, 1);  // the last block
  w.Value(1, 2);  // of fixed codes
  Literal0(w);
  // Magic, deflate, no flags, no time, no extra flags, Unix.
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  out += w.TakeBytes();

  BitWriter unit;
  unit.Value(0, 3);
  for (int i = 0; i < 8; ++i) Copy258(unit);
  const std::string eight = unit.TakeBytes();

  const std::size_t copies = (n - 1) / 258;
  out.reserve(out.size() + copies / 8 * eight.size() + 300);
  for (std::size_t i = 0; i < copies / 8; ++i) out += eight;
  for (std::size_t i = 0; i < copies % 8; ++i) Copy258(w);
  for (std::size_t i = 0; i < (n - 1) % 258; ++i) Literal0(w);
  w.Code(0, 7);  // the end of the block
  out += w.Finish();

  AppendLE32(out, Crc32OfZeros(n));
  AppendLE32(out, static_cast<std::uint32_t>(n));
  return out;
}

}  // namespace tavro::testing
