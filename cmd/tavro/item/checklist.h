// The checklist in an item's description: lines such as "- [ ] write tests"
// or "2. [x] review", and the `check` command that ticks one of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cmd/tavro/env.h"
#include "cmd/tavro/item/lookup.h"

namespace tavro::cmd {

// A bullet ("-", "*", "+") or a number with "." or ")", after optional white
// space; then white space, "[", a blank, "x" or "X", "]" and one white-space
// character. The position of the mark inside `line`, or npos.
std::size_t ChecklistMark(std::string_view line);

struct Ticked {
  std::string text;
  bool found = false;
};

// `text` with the mark of its n-th checklist line (from 1) flipped between
// a blank and "x"; unchanged and not found when there are fewer lines.
// Lines end at "\n" alone, so a "\r" before it stays in the line.
Ticked Tick(std::string_view text, std::int64_t n);

// `check [CODE] N`.
cli::Command CheckCommand(const ItemEnv& env);

}  // namespace tavro::cmd
