#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "term/block.h"
#include "term/renderer.h"

namespace tavro::term {
namespace {

// One comparison for the emulator: the renderer's output for a sequence of
// frames, and the output of a fresh renderer painting the last frame whole.
struct Replay {
  Size size;
  bool autowrap;
  std::string incremental;
  std::string full;
};

struct Verdict {
  std::string result;                // "ok" or the first difference
  std::vector<std::string> screen;   // rows left by the full repaint
};

std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

bool HavePyte() { return std::system((Python() + " -c 'import pyte' 2>/dev/null").c_str()) == 0; }

// Runs the emulator over every replay; empty when it could not be run.
std::vector<Verdict> RunEmulator(const std::vector<Replay>& replays) {
  const std::string input = std::string(TAVRO_BUILD_DIR) + "/term_render_replays." + std::to_string(getpid());
  {
    std::ofstream f(input, std::ios::binary);
    for (const Replay& r : replays)
      f << r.size.width << ' ' << r.size.height << ' ' << (r.autowrap ? 1 : 0) << ' ' << r.incremental.size() << ' '
        << r.full.size() << '\n'
        << r.incremental << r.full;
  }
  const std::string cmd = Python() + " " + TAVRO_SOURCE_DIR + "/tests/term_screen_replay.py " + input;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  std::size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  std::remove(input.c_str());

  std::vector<Verdict> verdicts;
  std::size_t pos = 0;
  auto next_line = [&](std::string& line) {
    const std::size_t end = out.find('\n', pos);
    if (end == std::string::npos) return false;
    line = out.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  std::string line;
  while (next_line(line)) {
    Verdict v{line, {}};
    next_line(line);  // "<<<"
    while (next_line(line) && line != ">>>") v.screen.push_back(line);
    verdicts.push_back(std::move(v));
  }
  return verdicts;
}

Replay Pair(const Block& a, const Block& b, Size size, bool autowrap = false) {
  Renderer incremental;
  Replay r{size, autowrap, incremental.Render(a, size), {}};
  r.incremental += incremental.Render(b, size);
  Renderer fresh;
  r.full = fresh.Render(b, size);
  return r;
}

class RandomFrames {
 public:
  explicit RandomFrames(unsigned seed) : rng_(seed) {}

  Block Frame(Size size) {
    Block b;
    const int lines = Int(0, size.height + 2);
    for (int i = 0; i < lines; ++i) b.Append(RandomLine(size.width));
    return b;
  }

  // A few lines of `b` replaced, removed or added.
  Block Mutate(Block b, Size size) {
    const int changes = Int(1, 4);
    for (int i = 0; i < changes; ++i) {
      const int at = Int(0, std::max(b.Height() - 1, 0));
      switch (Int(0, 3)) {
        case 0:
          if (b.Height()) b.lines[static_cast<std::size_t>(at)] = RandomLine(size.width);
          break;
        case 1:
          if (b.Height()) b.lines.erase(b.lines.begin() + at);
          break;
        case 2:
          b.lines.insert(b.lines.begin() + std::min(at, b.Height()), RandomLine(size.width));
          break;
        default:
          if (b.Height() && !b.lines[static_cast<std::size_t>(at)].spans.empty())
            b.lines[static_cast<std::size_t>(at)].spans.back().style = RandomStyle();
      }
    }
    return b;
  }

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  Line RandomLine(int width) {
    static const char* const kPieces[] = {
        "a", "bc", " ", "   ", "xyz", "\xe4\xb8\xad", "\xe6\x96\x87",  // 中 文
        "e\xcc\x81",                                                   // e + combining acute
        "\xf0\x9f\x98\x80",                                            // emoji
        "\xe2\x94\x80", "\xe2\x80\xa6",                                // ─ …
        "\x1b[2J", "\x07", "\t",                                      // controls
    };
    Line line;
    const int target = Int(0, width + 4);
    while (line.Width() < target) {
      std::string text;
      for (int k = Int(1, 4); k > 0; --k) text += kPieces[Int(0, std::size(kPieces) - 1)];
      line.Append(text, RandomStyle());
    }
    return line;
  }

  Style RandomStyle() {
    static const Style kStyles[] = {
        {}, {.bold = true}, {.faint = true, .fg = 9}, {.reverse = true}, {.fg = 212},
        {.bg = 237}, {.italic = true, .underline = true}, {.bold = true, .fg = 12, .bg = 4},
    };
    return kStyles[Int(0, std::size(kStyles) - 1)];
  }

  std::mt19937 rng_;
};

class TermRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HavePyte()) GTEST_SKIP() << "python3 with pyte is needed (Debian package python3-pyte)";
  }
};

TEST_F(TermRender, ChangesOnlyLeaveTheSameScreenAsAFullRepaint) {
  RandomFrames gen(20250611);
  std::vector<Replay> replays;
  for (int i = 0; i < 400; ++i) {
    const Size size{gen.Int(1, 30), gen.Int(1, 8)};
    const Block a = gen.Frame(size);
    const Block b = i % 2 ? gen.Frame(size) : gen.Mutate(a, size);
    replays.push_back(Pair(a, b, size, i % 4 < 2));
  }
  // Three frames in a row, the middle one empty.
  {
    const Size size{20, 5};
    Renderer r;
    Replay rep{size, false, r.Render(gen.Frame(size), size), {}};
    rep.incremental += r.Render(Block{}, size);
    const Block last = gen.Frame(size);
    rep.incremental += r.Render(last, size);
    rep.full = Renderer().Render(last, size);
    replays.push_back(rep);
  }
  const std::vector<Verdict> verdicts = RunEmulator(replays);
  ASSERT_EQ(verdicts.size(), replays.size());
  for (std::size_t i = 0; i < verdicts.size(); ++i)
    EXPECT_EQ(verdicts[i].result, "ok") << "replay " << i << " of a " << replays[i].size.width << "x"
                                        << replays[i].size.height << " window";
}

TEST_F(TermRender, ResizeAndInvalidateRepaintWhole) {
  RandomFrames gen(7);
  const Size small{10, 3}, big{16, 6};
  std::vector<Replay> replays;
  {
    Renderer r;
    Replay rep{big, false, r.Render(gen.Frame(small), small), {}};
    const Block b = gen.Frame(big);
    rep.incremental += r.Render(b, big);
    rep.full = Renderer().Render(b, big);
    replays.push_back(rep);
  }
  {
    Renderer r;
    const Block b = gen.Frame(big);
    Replay rep{big, false, r.Render(gen.Frame(big), big), {}};
    r.Invalidate();
    const std::string again = r.Render(b, big);
    EXPECT_EQ(again.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "an invalidated screen starts from a clear one";
    // What was on the screen before no longer matters.
    rep.incremental = "garbage on the screen\r\n" + again;
    rep.full = Renderer().Render(b, big);
    replays.push_back(rep);
  }
  for (const Verdict& v : RunEmulator(replays)) EXPECT_EQ(v.result, "ok");
}

TEST_F(TermRender, LinesAreCutAtTheWindowNotWrapped) {
  Block frame;
  frame.Append(Line("0123456789abcdef"));
  frame.Append(Line("\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad" "x"));  // 中中中x: the third does not fit in 5
  frame.Append(Line("\x1b[2J\x1b[31mred"));
  frame.Append(Line("fourth"));
  frame.Append(Line("beyond the last row"));
  const Size size{5, 4};
  for (bool autowrap : {true, false}) {
    const std::vector<Verdict> v = RunEmulator({Pair(Block{}, frame, size, autowrap)});
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].result, "ok");
    const std::vector<std::string> want = {
        "01234",
        "\xe4\xb8\xad\xe4\xb8\xad ",
        "\xef\xbf\xbd[2J\xef\xbf\xbd",
        "fourt",
    };
    EXPECT_EQ(v[0].screen, want) << "autowrap " << autowrap;
  }
}

// The only sequences the renderer writes: cursor position, SGR, erase to the
// end of the line, erase the display.
bool OnlyOwnSequences(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return false;
      std::size_t j = i + 2;
      while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
      if (j >= out.size() || std::string("HmKJ").find(out[j]) == std::string::npos) return false;
      i = j;
    } else if (c < 0x20 || c == 0x7f) {
      return false;
    } else if (c == 0xc2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(out[i + 1]) <= 0x9f) {
      return false;  // a C1 control
    }
  }
  return true;
}

TEST(TermRenderOutput, TextCannotSmuggleControlSequences) {
  Block frame;
  frame.Append(Line("\x1b]0;title\x07 \x1b[?1049l \x9b" "31m \xc2\x9b" "31m \r\n \x08\x7f \xe2\x80\xae"));
  const std::string out = Renderer().Render(frame, {60, 2});
  EXPECT_TRUE(OnlyOwnSequences(out)) << ::testing::PrintToString(out);
}

// A noncharacter or a character that draws as nothing is written as the
// placeholder, in the one cell counted for it: a terminal that drew the
// character raw as nothing, or as two cells, would leave the rest of the
// row where the frame does not have it, and stale text when it changes.
TEST(TermRenderOutput, WhatNoTerminalDrawsAlikeTakesThePlaceholder) {
  for (const char* shown : {"\uFDD0", "\uFFFF", "\U0010FFFE", "\u3164", "\uFFF9", "\u034F"}) {
    Block frame;
    frame.Append(Line(std::string("a") + shown + "b"));
    const std::string out = Renderer().Render(frame, {10, 1});
    EXPECT_NE(out.find("a\uFFFDb"), std::string::npos) << ::testing::PrintToString(out);
    EXPECT_EQ(out.find(shown), std::string::npos) << ::testing::PrintToString(out);
  }
}

TEST(TermRenderOutput, WritesOnlyWhatChanged) {
  Block a;
  for (int i = 0; i < 10; ++i) a.Append(Line("line number " + std::to_string(i) + " of the frame"));
  a.Append(Line("marks x\xcc\x81\xcc\x81\xcc\x81 y\xcc\x88\xcc\x88"));  // more than a cell holds itself
  Renderer r;
  const Size size{40, 12};
  EXPECT_FALSE(r.Render(a, size).empty());
  EXPECT_EQ(r.Render(a, size), "");
  Block b = a;
  b.lines[4] = Line("line number X of the frame");
  EXPECT_EQ(r.Render(b, size), "\x1b[5;13HX");
  Block c = b;
  c.lines[6].spans[0].style = Style{.bold = true};
  const std::string restyled = r.Render(c, size);
  EXPECT_EQ(restyled.rfind("\x1b[7;1H\x1b[0;1m", 0), 0u) << ::testing::PrintToString(restyled);
  EXPECT_TRUE(restyled.ends_with("\x1b[0m"));
  Block d = c;
  d.lines[2] = Line("line");
  EXPECT_EQ(r.Render(d, size), "\x1b[3;6H\x1b[K");  // the blank after "line" was there already
}

Block Lines(std::initializer_list<const char*> lines) {
  Block b;
  for (const char* l : lines) b.Append(Line(l));
  return b;
}

// Below the cursor a frame takes its own lines, reached by relative moves,
// so that nothing above them is touched.
TEST(TermRenderOutput, BelowTheCursorInTheFramesOwnLines) {
  Renderer r(/*below_cursor=*/true);
  const Size window{10, 5};
  // Lines are made (scrolling at the bottom) and the cursor goes back up.
  EXPECT_EQ(r.Render(Lines({"ab", "cd"}), window), "\r\x1b[0m\x1b[J\n\x1b[1Aab\x1b[1B\rcd");
  EXPECT_EQ(r.Render(Lines({"ab", "cd"}), window), "");
  EXPECT_EQ(r.Render(Lines({"xb", "cd"}), window), "\x1b[1A\rx");
  EXPECT_EQ(r.Render(Lines({"xb", "cy"}), window), "\x1b[1B\r\x1b[1Cy");
  // A frame of another height clears its lines from the first down.
  EXPECT_EQ(r.Render(Lines({"a", "b", "c"}), window),
            "\x1b[1A\r\x1b[0m\x1b[J\n\n\x1b[2Aa\x1b[1B\rb\x1b[1B\rc");
  // The cursor ends on the line after the frame, which stays.
  EXPECT_EQ(r.Close(), "\r\n");
  EXPECT_EQ(r.Close(), "");
  // Never more lines than the window has, nor fewer than one.
  Renderer tall(true);
  const std::string out = tall.Render(Lines({"1", "2", "3", "4", "5", "6", "7"}), {10, 3});
  EXPECT_TRUE(out.starts_with("\r\x1b[0m\x1b[J\n\n\x1b[2A1")) << ::testing::PrintToString(out);
  EXPECT_EQ(out.find('4'), std::string::npos);
  EXPECT_EQ(Renderer(true).Render(Block{}, {10, 3}), "\r\x1b[0m\x1b[J");
  EXPECT_EQ(Renderer().Close(), "");
}

}  // namespace
}  // namespace tavro::term
