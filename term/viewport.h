// A scrollable window onto a block of text, up and down and sideways.
#pragma once

#include "term/block.h"
#include "term/cmd.h"
#include "term/msg.h"

namespace tavro::term {

class Viewport {
 public:
  int horizontal_step = 6;  // columns per sideways key; 0 turns sideways scrolling off

  // The content is kept as given; the scroll position stays where it was,
  // as far as the new content allows.
  void SetContent(Block content);
  const Block& Content() const { return content_; }
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  int YOffset() const { return y_; }
  int XOffset() const { return x_; }
  void SetYOffset(int y);
  void GotoTop() { SetYOffset(0); }
  void GotoBottom() { SetYOffset(MaxY()); }
  bool AtTop() const { return y_ == 0; }
  bool AtBottom() const { return y_ >= MaxY(); }
  void ScrollDown(int lines) { SetYOffset(y_ + lines); }
  void ScrollUp(int lines) { SetYOffset(y_ - lines); }
  void ScrollRight(int columns);
  void ScrollLeft(int columns) { ScrollRight(-columns); }

  // up/k, down/j one line; pgup/b, pgdown/space/f a page; u/ctrl+u,
  // d/ctrl+d half a page; left/h, right/l sideways.
  Cmd Update(const Msg& msg);
  // Exactly Height() lines of Width() cells.
  Block View() const;

 private:
  int MaxY() const;

  Block content_;
  int width_ = 0;
  int height_ = 0;
  int y_ = 0;
  int x_ = 0;
};

}  // namespace tavro::term
