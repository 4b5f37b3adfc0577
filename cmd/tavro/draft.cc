/*
 * Owns the user's text and the path of the file that holds it. Moves hand the path over, and
 * destruction or move-assignment unlinks any path still held, so the file outlives the Draft only
 * after Keep has emptied the path.
 */
#include "cmd/tavro/draft.h"

#include <unistd.h>

#include <utility>

#include "base/fold.h"
#include "i18n/i18n.h"

namespace tavro::cmd {

Draft::Draft(std::string text, std::string path) : text_(std::move(text)), path_(std::move(path)) {}

// Emptying other's path stops the moved-from Draft from unlinking the file that this one now owns.
Draft::Draft(Draft&& other) noexcept
    : text_(std::move(other.text_)), path_(std::exchange(other.path_, {})) {}

Draft& Draft::operator=(Draft&& other) noexcept {
  if (this != &other) {
    Remove();
    text_ = std::move(other.text_);
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

Draft::~Draft() { Remove(); }

Error Draft::Keep(const Error& why) {
  if (path_.empty() || TrimSpace(text_).empty()) return why;
  // Exchanging path_ out of the Draft means the destructor no longer unlinks the kept file.
  return KeptIn(why, std::exchange(path_, {}));
}

Error KeptIn(const Error& why, std::string_view path) {
  return WrapBelow(why, i18n::T("editor.kept", path));
}

Error NotKept(const Error& why, const Error& unmade, std::string_view text) {
  if (TrimSpace(text).empty()) return why;
  if (text.ends_with('\n')) text.remove_suffix(1);
  const Error noted = WrapBelow(why, i18n::T("editor.notKept", unmade.Text()));
  return WrapBelow(noted, i18n::T("editor.toCopy") + "\n" + std::string(text));
}

void Draft::Remove() {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

}  // namespace tavro::cmd
