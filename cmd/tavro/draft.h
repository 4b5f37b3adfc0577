// What the user wrote in their editor, and the private file that holds it
// until the command is done with it. A send that fails must not lose what
// took the user minutes to write: the file then stays and the error names
// it below the cause, so the text can be sent again. Where no file could
// be made for it, the error carries the text itself instead: a folder the
// user did not choose might be one they would never look in, or one that
// others can read.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace tavro::cmd {

class Draft {
 public:
  // `path` is the file that holds `text`; empty for a text held nowhere else.
  explicit Draft(std::string text, std::string path = {});
  Draft(Draft&& other) noexcept;
  Draft& operator=(Draft&& other) noexcept;
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  // Removes the file, unless Keep has left it to the user.
  ~Draft();

  const std::string& Text() const { return text_; }
  const std::string& Path() const { return path_; }

  // Leaves the file in place; `why`, with a line naming the file below it.
  // A text of white space alone is nothing to lose: its file goes, and
  // `why` comes back as it is.
  Error Keep(const Error& why);

 private:
  void Remove();

  std::string text_;
  std::string path_;
};

// `why`, with a line below it naming `path` as the file that keeps the
// user's text.
Error KeptIn(const Error& why, std::string_view path);

// `why`, with lines below it that say the user's `text` could not be kept
// and `unmade` says why, then give `text` to copy, less its last line end
// (the error's own follows it). The text goes out as the rest of the error
// does, through the error stream's SafeWriter, so that no control
// character in it acts on the terminal. A text of white space alone is
// nothing to lose: `why` comes back as it is.
Error NotKept(const Error& why, const Error& unmade, std::string_view text);

}  // namespace tavro::cmd
