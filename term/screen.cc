#include "term/screen.h"

#include <algorithm>

#include "api/utf8_rune.h"
#include "term/text.h"

namespace tavro::term {

namespace {

// Enough for a character and a few marks; more marks on one character add
// nothing readable and would only make the output grow.
constexpr std::size_t kMaxCellBytes = 32;

}  // namespace

CellBuffer::CellBuffer(Size size) { Reset(size); }

void CellBuffer::Reset(Size size) {
  size_ = Size{std::max(size.width, 0), std::max(size.height, 0)};
  const std::size_t n = static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height);
  for (std::size_t i = 0; i < std::min(n, cells_.size()); ++i) {
    Cell& c = cells_[i];
    c.text.assign(1, ' ');
    c.style = Style{};
    c.width = 1;
  }
  cells_.resize(n);
}

void CellBuffer::Draw(const Block& frame) {
  const int rows = std::min(size_.height, frame.Height());
  for (int y = 0; y < rows; ++y) DrawLine(frame.lines[static_cast<std::size_t>(y)], y);
}

void CellBuffer::DrawLine(const Line& line, int y) {
  int x = 0;
  for (const Span& span : line.spans) {
    const std::string_view text = span.text;
    for (std::size_t i = 0; i < text.size();) {
      const unsigned char byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte < 0x7F) {  // printable ASCII, most of every frame
        if (x >= size_.width) return;
        Cell& c = cells_[Index(x, y)];
        c.text.assign(1, static_cast<char>(byte));
        c.style = span.style;
        c.width = 1;
        ++x;
        ++i;
        continue;
      }
      Rune rune = DecodeRune(text.substr(i));
      i += static_cast<std::size_t>(rune.size);
      char32_t r = rune.value;
      if (IsFormat(r)) continue;
      if (IsControl(r)) r = kPlaceholder;
      const int w = RuneWidth(r);
      if (w == 0) {
        if (x == 0) continue;
        int lead = x - 1;
        if (cells_[Index(lead, y)].width == 0 && lead > 0) --lead;
        Cell& c = cells_[Index(lead, y)];
        if (c.text.size() < kMaxCellBytes) AppendRune(c.text, r);
        continue;
      }
      if (x + w > size_.width) {
        if (x < size_.width) cells_[Index(x, y)] = Cell{" ", span.style, 1};
        return;
      }
      Cell& c = cells_[Index(x, y)];
      c.text.clear();
      AppendRune(c.text, r);
      c.style = span.style;
      c.width = w;
      if (w == 2) cells_[Index(x + 1, y)] = Cell{"", span.style, 0};
      x += w;
    }
  }
}

}  // namespace tavro::term
