/*
 * Builds the fixed key map and picks, per screen, which bindings the help line lists in its short
 * and full forms.
 */
#include "app/keys.h"

#include <string>
#include <string_view>

#include "i18n/i18n.h"

namespace tavro::app {

namespace {

// The description is looked up in the catalogue once, here, so the map carries whatever language
// was set when NewKeys ran.
term::Binding Bind(std::vector<std::string> keys, std::string help_key, std::string_view desc_key) {
  return term::Binding{
      .keys = std::move(keys), .help_key = std::move(help_key), .help_desc = i18n::T(desc_key)};
}

}  // namespace

// A binding may answer more keys than its help text names: Quit takes q and ctrl+c but reads "q",
// and Tab also covers shift+tab.
KeyMap NewKeys() {
  return KeyMap{
      .Up = Bind({"up", "k"}, "↑/k", "tui.up"),
      .Down = Bind({"down", "j"}, "↓/j", "tui.down"),
      .Open = Bind({"enter"}, "enter", "tui.open"),
      .Back = Bind({"esc"}, "esc", "tui.back"),
      .Tab = Bind({"tab", "shift+tab"}, "tab", "tui.tab"),
      .New = Bind({"n"}, "n", "tui.new"),
      .Search = Bind({"/"}, "/", "tui.search"),
      .Comment = Bind({"c"}, "c", "tui.comment"),
      .Browser = Bind({"o"}, "o", "tui.browser"),
      .Refresh = Bind({"r"}, "r", "tui.refresh"),
      .Send = Bind({"ctrl+s"}, "ctrl+s", "tui.send"),
      .Help = Bind({"?"}, "?", "tui.help"),
      .Quit = Bind({"q", "ctrl+c"}, "q", "tui.quit"),
      .State = Bind({"s"}, "s", "tui.keyState"),
      .Owner = Bind({"a"}, "a", "tui.keyOwner"),
      .Priority = Bind({"p"}, "p", "tui.keyPriority"),
      .Board = Bind({"b"}, "b", "tui.keyBoard"),
      .Cycle = Bind({"y"}, "y", "tui.keyCycle"),
      .Left = Bind({"left", "h"}, "←/h", "tui.left"),
      .Right = Bind({"right", "l"}, "→/l", "tui.right"),
      .MoveLeft = Bind({"shift+left", "H"}, "⇧←/H", "tui.moveLeft"),
      .MoveRight = Bind({"shift+right", "L"}, "⇧→/L", "tui.moveRight"),
  };
}

Bindings ScreenBindings(const KeyMap& k, Screen screen, bool board, bool project) {
  switch (screen) {
    case Screen::kItems:
      // On the board the short list adds the card moves, and the full list adds column navigation
      // with Left and Right but leaves out Search.
      if (board)
        return {{k.Open, k.MoveLeft, k.MoveRight, k.Board, k.Help},
                {k.Up, k.Down, k.Left, k.Right, k.Open, k.MoveLeft, k.MoveRight, k.Board, k.Cycle,
                 k.New, k.Refresh, k.Back, k.Quit}};
      if (project)
        return {
            {k.Open, k.Board, k.Cycle, k.New, k.Help},
            {k.Up, k.Down, k.Open, k.Board, k.Cycle, k.New, k.Search, k.Refresh, k.Back, k.Quit}};
      // Neither board nor project means a search's results, which fall out of the switch to the
      // tables' lists below.
      break;  // search results: as the tables
    case Screen::kItem:
      return {{k.State, k.Owner, k.Priority, k.Comment, k.Back, k.Help},
              {k.Up, k.Down, k.State, k.Owner, k.Priority, k.Comment, k.Browser, k.Refresh, k.Back,
               k.Quit}};
    case Screen::kComment:
      return {{k.Send, k.Back}, {k.Send, k.Back}};
    case Screen::kSearch:
      return {{k.Open, k.Back}, {k.Open, k.Back}};
    case Screen::kForm:
    case Screen::kPick:
      // Forms and pickers get empty lists, so the help line offers nothing for them.
      return {};
    case Screen::kTables:
      break;
  }
  // Shared by the tables screen and by search results on the items screen.
  return {{k.Open, k.New, k.Search, k.Help, k.Quit},
          {k.Up, k.Down, k.Open, k.Tab, k.New, k.Search, k.Refresh, k.Back, k.Quit}};
}

}  // namespace tavro::app
