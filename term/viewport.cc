/*
 * Shows a height_ by width_ window onto a block, starting at line y_ and column x_. Every offset
 * change goes through SetYOffset or ScrollRight, which clamp. SetContent and SetSize call both, so
 * the offsets stay in range after either change.
 */
#include "term/viewport.h"

#include <algorithm>

namespace tavro::term {

void Viewport::SetContent(Block content) {
  content_ = std::move(content);
  SetYOffset(y_);
  ScrollRight(0);
}

void Viewport::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  SetYOffset(y_);
  ScrollRight(0);
}

// With 50 lines at height 20, the last top line is 30; shorter content allows only 0.
int Viewport::MaxY() const { return std::max(content_.Height() - height_, 0); }

void Viewport::SetYOffset(int y) { y_ = std::clamp(y, 0, MaxY()); }

void Viewport::ScrollRight(int columns) {
  x_ = std::clamp(x_ + columns, 0, std::max(content_.Width() - width_, 0));
}

Cmd Viewport::Update(const Msg& msg) {
  const auto* key = msg.As<KeyMsg>();
  if (!key) return {};
  const std::string& k = key->name;
  // Both steps are at least one line, so keys still scroll at height 0 or 1.
  const int half = std::max(height_ / 2, 1);
  const int page = std::max(height_, 1);
  if (k == "up" || k == "k") {
    ScrollUp(1);
  } else if (k == "down" || k == "j") {
    ScrollDown(1);
  } else if (k == "pgup" || k == "b") {
    ScrollUp(page);
  } else if (k == "pgdown" || k == "space" || k == "f") {
    ScrollDown(page);
  } else if (k == "u" || k == "ctrl+u") {
    ScrollUp(half);
  } else if (k == "d" || k == "ctrl+d") {
    ScrollDown(half);
  } else if (k == "left" || k == "h") {
    ScrollLeft(horizontal_step);
  } else if (k == "right" || k == "l") {
    ScrollRight(horizontal_step);
  }
  return {};
}

Block Viewport::View() const {
  Block out;
  for (int i = 0; i < height_; ++i) {
    const int src = y_ + i;
    Line line = src < content_.Height() ? Slice(content_.lines[static_cast<std::size_t>(src)], x_, width_) : Line();
    out.Append(PadRight(std::move(line), width_));
  }
  return out;
}

}  // namespace tavro::term
