#include "term/renderer.h"

#include <vector>

namespace tavro::term {

namespace {

// Unchanged cells shorter than this between two changes are written again
// rather than skipped with a cursor move, which costs about as many bytes.
constexpr int kShortGap = 4;

bool IsBlank(const Cell& c) { return c.width == 1 && c.text == " " && c.style.IsDefault(); }

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}

  void Home() {
    x_ = 0;
    y_ = 0;
    known_ = true;
  }
  void MoveTo(int x, int y) {
    if (known_ && x == x_ && y == y_) return;
    out_ += "\x1b[" + std::to_string(y + 1) + ";" + std::to_string(x + 1) + "H";
    x_ = x;
    y_ = y;
    known_ = true;
  }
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
  int x_ = 0;
  int y_ = 0;
  bool known_ = false;
  Style style_;
};

}  // namespace

std::string Renderer::Render(const Block& frame, Size size) {
  CellBuffer& next = next_;
  next.Reset(size);
  next.Draw(frame);
  std::string out;
  Writer w(out);
  // After a clear the screen is blank, which is what every cell is compared with.
  const bool whole = !valid_ || last_.GetSize() != size;
  if (whole) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    w.Home();
  }
  const Cell blank;
  std::vector<int> blank_from(static_cast<std::size_t>(size.height), size.width);
  for (int y = 0; y < size.height; ++y) {
    int from = size.width;
    while (from > 0 && IsBlank(next.At(from - 1, y))) --from;
    blank_from[static_cast<std::size_t>(y)] = from;
  }
  for (int y = 0; y < size.height; ++y) {
    auto same = [&](int x) { return next.At(x, y) == (whole ? blank : last_.At(x, y)); };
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
        const Cell& c = next.At(x, y);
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
  std::swap(last_, next_);
  valid_ = true;
  return out;
}

}  // namespace tavro::term
