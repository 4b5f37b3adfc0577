// A plain rendering of every screen: the header, the screen's widgets, the
// message line and the help line. The styled layout of each screen is drawn
// here too once it is built; until then this shows what the model holds.
#include "app/model.h"
#include "i18n/i18n.h"

namespace tavro::app {

namespace {

const term::Style kFaint{.faint = true};
const term::Style kTitle{.bold = true, .fg = 12};

}  // namespace

term::Block Model::View() const {
  term::Block out;
  term::Line header("Tavro", term::Style{.bold = true});
  header.Append(" · " + s->WorkspaceName() + " · " + s->UserName(), kFaint);
  out.Append(std::move(header));
  const term::Line loading_line(i18n::T("tui.loading"), kFaint);
  switch (screen) {
    case Screen::kTables: {
      term::Line tabs(" " + i18n::T("tui.myWork") + " ",
                      term::Style{.bold = tab == 0, .underline = tab == 0});
      tabs.Append(" " + i18n::T("tui.projects") + " ",
                  term::Style{.bold = tab == 1, .underline = tab == 1});
      out.Append(std::move(tabs));
      if (tab == 1)
        out.Append(projects.View());
      else if (!rowsMine.empty())
        out.Append(mine.View());
      else
        out.Append(term::Line(i18n::T("tui.nothingMine"), kFaint));
      break;
    }
    case Screen::kItems: {
      term::Line title(itemsFor, kTitle);
      if (!itemsDates.empty()) title.Append(itemsDates, kFaint);
      out.Append(std::move(title));
      if (loading) {
        out.Append(loading_line);
      } else if (board) {
        for (std::size_t i = 0; i < board->states.size(); ++i)
          out.Append(term::Line(
              board->states[i].Label + " (" + std::to_string(board->cols[i].size()) + ")", kTitle));
      } else if (!rowsItems.empty()) {
        out.Append(items.View());
      } else {
        out.Append(term::Line(i18n::T("ls.none"), kFaint));
      }
      break;
    }
    case Screen::kItem:
      out.Append(loading ? term::Block{{loading_line}} : detail.View());
      break;
    case Screen::kComment:
      out.Append(term::Line(i18n::T("tui.commentOn", item.Code), kTitle));
      out.Append(comment.View());
      break;
    case Screen::kSearch:
      out.Append(search.View());
      break;
    case Screen::kForm:
      if (form) out.Append(form->Form->View());
      break;
    case Screen::kPick:
      if (pick) out.Append(pick->form.View());
      break;
  }
  if (err)
    out.Append(term::Line(i18n::T("error") + " " + err->Text(), term::Style{.fg = 9}));
  else if (!status.empty())
    out.Append(term::Line(status));
  const Bindings b = CurrentBindings();
  out.Append(help.View(b.short_list, {b.full}));
  return out;
}

}  // namespace tavro::app
