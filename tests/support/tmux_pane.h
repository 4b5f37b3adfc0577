// A program run in a real terminal for end-to-end tests: a tmux server of
// its own runs it in a pane, keys go in with send-keys, the screen comes
// back with capture-pane, and the terminal's modes are recorded before and
// after so a test can tell that the program gave the terminal back intact.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tavro::testing {

// What `cmd` writes on its standard output, run by sh.
std::string Shell(const std::string& cmd);

class TmuxPane {
 public:
  // Polling gives up after this; the suite also runs slowed down by the
  // sanitizers on a busy machine.
  static constexpr std::chrono::seconds kPatience{10};

  static bool Available();

  // Each pane has a tmux server on a socket of its own and a working folder
  // of its own, named after `name`, below `parent`; the folder starts empty.
  TmuxPane(const std::string& parent, const std::string& name);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The working folder, where the program runs and its files are kept.
  const std::string& Dir() const { return dir_; }

  // Runs `command` in an 80x24 pane, from the working folder, after the
  // shell lines `setup`. Its exit status lands in the file "status", and
  // `stty -a` in "before" and "after".
  void Run(const std::vector<std::string>& setup, const std::string& command);

  std::string Tmux(const std::string& args);
  std::string Screen();
  // Keys by tmux's names ("Down Enter", "C-c").
  void SendKeys(const std::string& keys);
  // Text typed as it is.
  void SendText(const std::string& text);
  void Resize(int columns, int rows);

  // Waits until the screen shows `text` (or, with `shown` false, no longer does).
  bool WaitForScreen(const std::string& text, bool shown = true,
                     std::chrono::milliseconds timeout = kPatience);
  // Waits until the file `name` of the working folder exists.
  bool WaitForFile(const std::string& name, std::chrono::milliseconds timeout = kPatience);
  // The program's exit status as the shell saw it, "none" when it does not end.
  std::string WaitForStatus(std::chrono::milliseconds timeout = kPatience);

  // The contents of the file `name` of the working folder.
  std::string File(const std::string& name) const;
  // The modes as stty showed them, without the window's size.
  std::string ModesBefore() const { return Modes("before"); }
  std::string ModesAfter() const { return Modes("after"); }
  // The program started in canonical mode and left the terminal so.
  void ExpectModesRestored() const;

 private:
  TmuxPane(const std::string& parent, const std::string& name, const std::string& number);
  std::string Modes(const std::string& file) const;

  std::string dir_;
  std::string socket_;
};

}  // namespace tavro::testing
