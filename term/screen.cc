#include "term/screen.h"

#include <algorithm>
#include <cstring>

#include "base/utf8_rune.h"
#include "term/text.h"

namespace tavro::term {

namespace {

// Enough for a character and a few marks; more marks on one character add
// nothing readable and would only make the output grow.
constexpr std::size_t kMaxCellBytes = 32;

enum Attribute : std::uint8_t { kBold = 1, kFaint = 2, kItalic = 4, kUnderline = 8, kReverse = 16 };

// Colours outside 0..255 pack as the default, so 300 becomes -1, and two styles that Sgr writes
// alike compare equal.
std::int16_t PackColor(int color) {
  return static_cast<std::int16_t>(color >= 0 && color <= 255 ? color : kDefaultColor);
}

}  // namespace

CellBuffer::PackedStyle CellBuffer::Pack(const Style& s) {
  PackedStyle p;
  p.attributes = static_cast<std::uint8_t>((s.bold ? kBold : 0) | (s.faint ? kFaint : 0) | (s.italic ? kItalic : 0) |
                                           (s.underline ? kUnderline : 0) | (s.reverse ? kReverse : 0));
  p.fg = PackColor(s.fg);
  p.bg = PackColor(s.bg);
  return p;
}

Style CellBuffer::Unpack(const PackedStyle& p) {
  return Style{
      .bold = (p.attributes & kBold) != 0,
      .faint = (p.attributes & kFaint) != 0,
      .italic = (p.attributes & kItalic) != 0,
      .underline = (p.attributes & kUnderline) != 0,
      .reverse = (p.attributes & kReverse) != 0,
      .fg = p.fg,
      .bg = p.bg,
  };
}

CellBuffer::CellBuffer(Size size) { Reset(size); }

void CellBuffer::Reset(Size size) {
  size_ = Size{std::max(size.width, 0), std::max(size.height, 0)};
  const std::size_t n = static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height);
  cells_.assign(n, Stored{});
  spill_.clear();
}

std::string_view CellBuffer::TextOf(const Stored& c) const {
  // Past kInline bytes, the first four bytes of the cell hold a uint32 offset into spill_.
  if (c.size <= kInline) return std::string_view(c.text, c.size);
  std::uint32_t at;
  std::memcpy(&at, c.text, sizeof at);
  return std::string_view(spill_).substr(at, c.size);
}

void CellBuffer::SetText(Stored& c, std::string_view text) {
  // The size fits the byte because marks stop joining once a cell reaches kMaxCellBytes, so a text
  // is at most one rune longer than that.
  c.size = static_cast<std::uint8_t>(text.size());
  if (text.size() <= kInline) {
    // The zero fill lets the defaulted == compare inline text byte for byte, so a space written
    // here matches a fresh cell in BlankAt.
    std::memset(c.text, 0, kInline);
    std::memcpy(c.text, text.data(), text.size());
    return;
  }
  // Text that is replaced stays in spill_, which only grows until Reset.
  const auto at = static_cast<std::uint32_t>(spill_.size());
  spill_ += text;
  std::memcpy(c.text, &at, sizeof at);
}

Cell CellBuffer::At(int x, int y) const {
  const Stored& c = cells_[Index(x, y)];
  return Cell{TextOf(c), Unpack(c.style), c.width};
}

bool CellBuffer::SameAt(int x, int y, const CellBuffer& other) const {
  const Stored& a = cells_[Index(x, y)];
  const Stored& b = other.cells_[other.Index(x, y)];
  // Inline cells compare whole. Spilled cells compare their texts, since equal texts can sit at
  // different offsets in the two grids.
  if (a.size <= kInline) return a == b;
  return a.size == b.size && a.width == b.width && a.style == b.style && TextOf(a) == other.TextOf(b);
}

void CellBuffer::Draw(const Block& frame) {
  const int rows = std::min(size_.height, frame.Height());
  // Frame lines past the grid's height are skipped, and rows the frame does not reach stay blank
  // from Reset.
  for (int y = 0; y < rows; ++y) DrawLine(frame.lines[static_cast<std::size_t>(y)], y);
}

void CellBuffer::DrawLine(const Line& line, int y) {
  int x = 0;
  std::string text;  // of a character with marks
  for (const Span& span : line.spans) {
    const PackedStyle style = Pack(span.style);
    const std::string_view bytes = span.text;
    for (std::size_t i = 0; i < bytes.size();) {
      const unsigned char byte = static_cast<unsigned char>(bytes[i]);
      if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, most of every frame
        // At the right edge, the rest of the line is dropped, later spans included.
        if (x >= size_.width) return;
        Stored& c = cells_[Index(x, y)];
        c = Stored{.text = {static_cast<char>(byte), 0, 0, 0}, .size = 1, .width = 1, .style = style};
        ++x;
        ++i;
        continue;
      }
      Rune rune = DecodeRune(bytes.substr(i));
      i += static_cast<std::size_t>(rune.size);
      char32_t r = rune.value;
      if (IsControl(r))
        r = ControlStandIn(r);
      else if (IsFormat(r))
        continue;
      const int w = RuneWidth(r);
      if (w == 0) {
        // A mark in the first column has no character to join and is dropped.
        if (x == 0) continue;
        int lead = x - 1;
        // When the cell before is the covered half of a wide character, the mark joins the wide
        // character one further left.
        if (cells_[Index(lead, y)].width == 0 && lead > 0) --lead;
        Stored& c = cells_[Index(lead, y)];
        // A cell already at the cap drops further marks.
        if (c.size >= kMaxCellBytes) continue;
        text.assign(TextOf(c));
        AppendRune(text, r);
        SetText(c, text);
        continue;
      }
      // A wide character that does not fit leaves a blank in the span's style and ends the line.
      // With a width of 80, x = 79 and w = 2, cell 79 is blanked.
      if (x + w > size_.width) {
        if (x < size_.width) cells_[Index(x, y)] = Stored{.style = style};
        return;
      }
      Stored& c = cells_[Index(x, y)];
      text.clear();
      AppendRune(text, r);
      SetText(c, text);
      c.style = style;
      c.width = static_cast<std::int8_t>(w);
      // The covered cell has empty text, width 0 and the same style; the renderer skips it when
      // writing.
      if (w == 2) cells_[Index(x + 1, y)] = Stored{.text = {}, .size = 0, .width = 0, .style = style};
      x += w;
    }
  }
}

}  // namespace tavro::term
