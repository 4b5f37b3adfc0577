#include "term/style.h"

namespace tavro::term {

Style Inherit(const Style& over, const Style& base) {
  Style s = over;
  s.bold |= base.bold;
  s.faint |= base.faint;
  s.italic |= base.italic;
  s.underline |= base.underline;
  s.reverse |= base.reverse;
  if (s.fg == kDefaultColor) s.fg = base.fg;
  if (s.bg == kDefaultColor) s.bg = base.bg;
  return s;
}

namespace {

// The sixteen basic colours use their own codes, which every terminal knows
// (the Linux console among them); the rest of the palette needs 38;5 / 48;5.
void AppendColor(std::string& out, int color, int base, int bright_base, int extended) {
  if (color < 0 || color > 255) return;
  out += ';';
  if (color < 8)
    out += std::to_string(base + color);
  else if (color < 16)
    out += std::to_string(bright_base + color - 8);
  else
    out += std::to_string(extended) + ";5;" + std::to_string(color);
}

}  // namespace

std::string Sgr(const Style& s) {
  std::string out = "\x1b[0";
  if (s.bold) out += ";1";
  if (s.faint) out += ";2";
  if (s.italic) out += ";3";
  if (s.underline) out += ";4";
  if (s.reverse) out += ";7";
  AppendColor(out, s.fg, 30, 90, 38);
  AppendColor(out, s.bg, 40, 100, 48);
  out += 'm';
  return out;
}

}  // namespace tavro::term
