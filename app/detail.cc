/*
 * Builds the detail screen's text: a heading of code and title, one padded row per non-empty
 * field, the wrapped description, and a comments section taken ready-made from CommentsText.
 */
#include "app/detail.h"

#include <algorithm>
#include <string>

#include "app/styles.h"
#include "base/fold.h"
#include "i18n/i18n.h"
#include "term/text.h"
#include "work/local_time.h"

namespace tavro::app {

namespace {

// Leaves two cells of margin but never wraps narrower than 20: width 80 wraps at 78, and width 10
// still wraps at 20.
int WrapWidth(int width) { return std::max(width - 2, 20); }

// Two blanks, the label in 12 cells, a blank and the value; nothing for an
// empty value. The service's one-line texts here are sanitised as a table's
// cells are, so that a carriage return and line feed show as one blank.
void Field(term::Block& out, std::string_view label_key, const std::string& value) {
  // Callers pass an empty string for an absent owner, due date or label list, so those rows are
  // left out rather than shown blank.
  if (value.empty()) return;
  term::Line line("  ");
  line.Append(term::PadRight(term::Line(i18n::T(label_key)), 12));
  line.Append(" " + term::Sanitize(value));
  out.Append(std::move(line));
}

}  // namespace

term::Block CommentsText(const std::vector<api::Comment>& comments, int width) {
  term::Block out;
  for (const api::Comment& c : comments) {
    if (c.Deleted) continue;
    out.Append(term::Line());
    term::Line by(term::Sanitize(c.AuthorName), styles::kBold);
    by.Append(" ");
    if (c.CreatedAt) by.Append(work::LocalMinute(*c.CreatedAt), styles::kFaint);
    out.Append(std::move(by));
    // The body is trimmed before wrapping, so its leading and trailing blank lines add nothing
    // beyond the one blank line that opens each comment.
    out.Append(term::Wrapped(TrimSpace(c.Body), WrapWidth(width)));
  }
  return out;
}

term::Block DetailText(const api::Item& item, const term::Block& comments, int width) {
  term::Block out;
  if (item.Code.empty()) return out;
  term::Line heading(term::Sanitize(item.Code), styles::kTitle);
  heading.Append("  ");
  heading.Append(term::Sanitize(item.Title), styles::kBold);
  out.Append(std::move(heading));
  out.Append(term::Line());
  Field(out, "show.project", item.ProjectCode);
  Field(out, "show.type", item.TypeName);
  Field(out, "show.state", item.StateLabel);
  Field(out, "show.priority", i18n::EnumText("priority", item.Priority));
  Field(out, "show.owner", item.OwnerName.value_or(""));
  Field(out, "show.due", item.Due ? FormatDate(*item.Due) : "");
  std::string labels;
  // Label names are joined with ", " in the item's order; with no labels the string stays empty
  // and the labels row is skipped.
  for (const api::ItemLabel& l : item.Labels) labels += (labels.empty() ? "" : ", ") + l.Name;
  Field(out, "show.labels", labels);
  const std::string_view description = TrimSpace(item.Description);
  if (!description.empty()) {
    out.Append(term::Line());
    out.Append(term::Wrapped(description, WrapWidth(width)));
  }
  // The comments were wrapped at the width CommentsText was given, while the description here is
  // wrapped at the current width.
  if (comments.Height() > 0) {
    out.Append(term::Line());
    out.Append(term::Line(i18n::T("tui.comments"), styles::kTitle));
    out.Append(comments);
  }
  return out;
}

}  // namespace tavro::app
