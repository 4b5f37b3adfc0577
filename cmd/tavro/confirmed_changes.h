// Changes made one after another once the user has agreed to all of them,
// as the items that `new --ai` proposed. A reader of the output that goes
// meanwhile (`tavro new --ai --yes - < notes | head -1`) must not cut them
// short, leaving half of what the user agreed to: while they are made, a
// write to that reader fails instead of ending the program, and what cannot
// be written is dropped. Once the last change is made the command ends as a
// closed output ends any other, by SIGPIPE.
#pragma once

#include <signal.h>

#include <string_view>

#include "base/text_io.h"

namespace tavro::cmd {

class ConfirmedChanges {
 public:
  // Holds SIGPIPE back from the calling thread, which makes the changes and
  // writes their reports.
  explicit ConfirmedChanges(io::Writer& out);
  // Lets SIGPIPE through again. One that a write raised meanwhile then takes
  // its action, as it would have at that write: it ends the program unless
  // the program ignores it (once libcurl is loaded), in which case the
  // failed write is the command's error.
  ~ConfirmedChanges();
  ConfirmedChanges(const ConfirmedChanges&) = delete;
  ConfirmedChanges& operator=(const ConfirmedChanges&) = delete;

  // `line` and a line end, shown at once to a user who watches the changes
  // being made; a line that cannot be written is dropped, and the changes
  // go on.
  void Report(std::string_view line);

 private:
  io::Writer& out_;
  sigset_t before_;
};

}  // namespace tavro::cmd
