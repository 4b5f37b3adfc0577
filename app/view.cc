// The whole screen, top to bottom: the header, the body of the screen
// shown, the message line and the help line. Lines are not cut to the
// window's width here: the renderer clips them, and draws every control
// character that text from the service holds as one harmless cell (a tab or
// a line end as a blank, any other as a placeholder).
#include <algorithm>
#include <array>

#include "app/model.h"
#include "app/styles.h"
#include "base/fold.h"
#include "base/safe_text.h"
#include "i18n/i18n.h"

namespace tavro::app {

namespace {

term::Line Header(const Service& s) {
  term::Line line("Tavro", styles::kBold);
  line.Append(" · " + s.WorkspaceName() + " · " + s.UserName(), styles::kFaint);
  return line;
}

term::Block Faint(std::string_view key) {
  return term::Block{{term::Line(i18n::T(key), styles::kFaint)}};
}

term::Block TabBar(int active) {
  const std::array<term::Block, 2> tabs{
      term::Box(active == 0 ? styles::ActiveTab() : styles::Tab(), i18n::T("tui.myWork")),
      term::Box(active == 1 ? styles::ActiveTab() : styles::Tab(), i18n::T("tui.projects"))};
  return term::JoinHorizontal(term::Align::kStart, tabs);
}

// The rows; else, once a load has answered, that there are none; else
// "Loading…" while one runs, and nothing when it failed (the error line
// says why).
term::Block MineBody(const Model& m) {
  if (!m.rowsMine.empty()) return m.mine.View();
  if (m.mineKnown) return Faint("tui.nothingMine");
  if (m.jobs.Running(Job::kMine)) return Faint("tui.loading");
  return {};
}

term::Block TablesBody(const Model& m) {
  term::Block out = TabBar(m.tab);
  if (m.tab == 1) return out.Append(m.projects.View());
  return out.Append(MineBody(m));
}

term::Block ItemsBody(const Model& m) {
  term::Line title(m.itemsFor, styles::kTitle);
  title.Append(m.itemsDates, styles::kFaint);
  term::Block out{{std::move(title)}};
  if (m.loading) return out.Append(Faint("tui.loading"));
  if (m.board) return out.Append(m.board->View(m.w, std::max(m.h - 5, 5) - 1));
  return out.Append(m.rowsItems.empty() ? Faint("ls.none") : m.items.View());
}

// The item asked for while it comes; nothing when it could not be had (the
// error line says why), rather than the item shown before it.
term::Block ItemBody(const Model& m) {
  if (m.loading) return Faint("tui.loading");
  if (m.ItemReady()) return m.detail.View();
  if (m.jobs.Running(Job::kItem)) return Faint("tui.loading");
  return {};
}

term::Block Body(const Model& m) {
  switch (m.screen) {
    case Screen::kTables:
      return TablesBody(m);
    case Screen::kItems:
      return ItemsBody(m);
    case Screen::kItem:
      return ItemBody(m);
    case Screen::kComment: {
      term::Block out{{term::Line(i18n::T("tui.commentOn", m.item.Code), styles::kTitle)}};
      return out.Append(m.comment.View());
    }
    case Screen::kSearch:
      return m.search.View();
    case Screen::kForm:
      return m.form ? m.form->Form->View() : term::Block{};
    case Screen::kPick:
      return m.pick ? m.pick->form.View() : term::Block{};
  }
  return {};
}

// The error, as many lines as it has, else the status; nothing when neither.
// A status is one line, whatever the title or code of the service's that it
// names holds.
term::Block MessageLine(const Model& m) {
  if (m.err)
    return term::Text(i18n::T("error") + " " + std::string(TrimSpace(m.err->Text())),
                      styles::kRed);
  if (!m.status.empty()) return term::Block{{term::Line(SafeLine(m.status))}};
  return {};
}

}  // namespace

term::Block Model::View() const {
  term::Block out{{Header(*s)}};
  term::Block body = Body(*this);
  term::Block below = MessageLine(*this);
  const Bindings b = CurrentBindings();
  below.Append(help.View(b.short_list, {b.full}));
  // On a window too short for everything the body gives way, so that the
  // error and the keys stay in sight.
  const int room = h - out.Height() - below.Height();
  if (h > 0 && body.Height() > room) body.lines.resize(static_cast<std::size_t>(std::max(room, 0)));
  out.Append(body);
  out.Append(below);
  return out;
}

}  // namespace tavro::app
