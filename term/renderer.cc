#include "term/renderer.h"

#include <algorithm>
#include <vector>

namespace tavro::term {

namespace {

// Unchanged cells shorter than this between two changes are written again
// rather than skipped with a cursor move, which costs about as many bytes.
constexpr int kShortGap = 4;

// CSI with a count and a final byte, as "\x1b[3A".
std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

class Writer {
 public:
  // `relative`: the cursor is moved by steps from where it is, on row `row`
  // of the frame; the writing never leaves that row other than by a move,
  // since the terminal does not wrap at the right margin.
  Writer(std::string& out, bool relative, int row) : out_(out), relative_(relative), y_(row) {}

  void Home() {
    x_ = 0;
    y_ = 0;
    known_ = true;
  }
  void MoveTo(int x, int y) {
    if (known_ && x == x_ && y == y_) return;
    if (!relative_) {
      out_ += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
    } else {
      if (y < y_) out_ += Csi(y_ - y, 'A');
      if (y > y_) out_ += Csi(y - y_, 'B');
      if (!known_ || x != x_) {
        out_ += '\r';
        if (x > 0) out_ += Csi(x, 'C');
      }
    }
    x_ = x;
    y_ = y;
    known_ = true;
  }
  int Row() const { return y_; }
  void Select(const Style& s) {
    if (s == style_) return;
    out_ += Sgr(s);
    style_ = s;
  }
  void Put(const Cell& c, int screen_width) {
    Select(c.style);
    out_ += c.text;
    x_ += c.width;
    // At the right edge terminals differ on where the cursor is; move it
    // explicitly before writing again.
    if (x_ >= screen_width) known_ = false;
  }
  void ClearToEnd() {
    Select(Style{});
    out_ += "\x1b[K";
  }
  void Finish() { Select(Style{}); }

 private:
  std::string& out_;
  const bool relative_;
  int x_ = 0;
  int y_ = 0;
  bool known_ = false;
  Style style_;
};

}  // namespace

std::string Renderer::Render(const Block& frame, Size size) {
  if (below_cursor_) size.height = std::clamp(frame.Height(), 1, std::max(size.height, 1));
  CellBuffer& next = next_;
  next.Reset(size);
  next.Draw(frame);
  std::string out;
  Writer w(out, below_cursor_, row_);
  // After a clear the screen is blank, which is what every cell is compared with.
  const bool whole = !valid_ || last_.GetSize() != size;
  if (whole) {
    if (!below_cursor_) {
      out += "\x1b[0m\x1b[H\x1b[2J";
    } else {
      // From the frame's first line down everything is cleared, and lines
      // are made for the frame: at the bottom of the window that scrolls
      // what is above up.
      if (placed_ && row_ > 0) out += Csi(row_, 'A');
      out += "\r\x1b[0m\x1b[J";
      out.append(static_cast<std::size_t>(size.height - 1), '\n');
      if (size.height > 1) out += Csi(size.height - 1, 'A');
      placed_ = true;
    }
    w.Home();
  }
  std::vector<int> blank_from(static_cast<std::size_t>(size.height), size.width);
  for (int y = 0; y < size.height; ++y) {
    int from = size.width;
    while (from > 0 && next.BlankAt(from - 1, y)) --from;
    blank_from[static_cast<std::size_t>(y)] = from;
  }
  for (int y = 0; y < size.height; ++y) {
    auto same = [&](int x) { return whole ? next.BlankAt(x, y) : next.SameAt(x, y, last_); };
    int x = 0;
    while (x < size.width) {
      if (same(x)) {
        ++x;
        continue;
      }
      if (next.At(x, y).width == 0 && x > 0) --x;  // start at the wide character
      w.MoveTo(x, y);
      if (x >= blank_from[static_cast<std::size_t>(y)]) {
        w.ClearToEnd();
        break;
      }
      // Write from here while cells differ or the next difference is near.
      while (x < size.width) {
        const Cell c = next.At(x, y);
        if (c.width == 0) {
          ++x;
          continue;
        }
        w.Put(c, size.width);
        x += c.width;
        int k = x;
        while (k < size.width && k - x < kShortGap && same(k)) ++k;
        if (k == size.width || k - x >= kShortGap) break;
      }
    }
  }
  w.Finish();
  row_ = w.Row();
  std::swap(last_, next_);
  valid_ = true;
  return out;
}

std::string Renderer::Close() {
  if (!below_cursor_ || !placed_) return "";
  std::string out;
  const int last = last_.GetSize().height - 1;
  if (last > row_) out += Csi(last - row_, 'B');
  out += "\r\n";
  placed_ = false;
  valid_ = false;
  row_ = 0;
  return out;
}

}  // namespace tavro::term
