// Running a form on its own: how the run ends and that the terminal is
// always left, on a terminal made of a pipe.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "term/choice_field.h"
#include "term/run_form.h"

namespace tavro::term {
namespace {

using namespace std::chrono_literals;

// Terminal whose keyboard is a pipe: the test writes keys with Type before the run, Wait polls the
// read end, and the public fields count Enter and Leave calls, keep the last alt_screen option and
// collect every byte the form writes. GetSize always answers 60 by 20, the 20 being the lines the
// below-cursor test must stay well under.
class PipeTerminal : public Terminal {
 public:
  // pipe puts the read end in input_[0] and the write end in input_[1]; both stay open until the
  // destructor closes them.
  PipeTerminal() { EXPECT_EQ(::pipe(input_), 0); }
  ~PipeTerminal() override {
    ::close(input_[0]);
    ::close(input_[1]);
  }
  Status Enter(const TerminalOptions& options) override {
    ++enters;
    alt_screen = options.alt_screen;
    if (on_enter) on_enter();
    return {};
  }
  void Leave() override { ++leaves; }
  Size GetSize() override { return {60, 20}; }
  Result<TerminalEvents> Wait(int wake_fd, std::optional<std::chrono::milliseconds> timeout) override {
    TerminalEvents ev;
    // A missing timeout becomes -1, so poll blocks until a key or the wake descriptor is ready; at
    // most 64 bytes are taken per call, and the rest wait for the next Wait.
    pollfd fds[2] = {{input_[0], POLLIN, 0}, {wake_fd, POLLIN, 0}};
    ::poll(fds, 2, timeout ? static_cast<int>(timeout->count()) : -1);
    if (fds[0].revents & POLLIN) {
      char buf[64];
      const ssize_t n = ::read(input_[0], buf, sizeof buf);
      if (n > 0) ev.input.assign(buf, static_cast<std::size_t>(n));
    }
    if (fds[1].revents & POLLIN) ev.woken = true;
    return ev;
  }
  Status Write(std::string_view bytes) override {
    written += bytes;
    return {};
  }

  // Keys are written before RunForm starts, so they already sit in the pipe when the form first
  // waits; a failed ASSERT returns only from Type.
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  int enters = 0;
  int leaves = 0;
  bool alt_screen = false;
  std::string written;
  // Runs as the form takes the terminal: the moment a run is under way.
  std::function<void()> on_enter;

 private:
  int input_[2] = {-1, -1};
};

// value is declared before form, so it is destroyed after it and the field bound to &value never
// outlives its variable. It starts on "a" with options a and b, so one down and enter choose "b".
struct Fixture {
  std::string value = "a";
  Form form;
  PipeTerminal terminal;
  Fixture() { form.AddGroup().Add<SelectField>(&value).Options({{"A", "a"}, {"B", "b"}}); }
};

// Below the cursor the form keeps to the lines it needs, never clears the
// screen, and leaves the cursor after its last frame.
TEST(RunForm, BelowTheCursorTheFormTakesOnlyItsLines) {
  Fixture f;
  f.terminal.Type("\x1b[B\r");
  ASSERT_TRUE(RunForm(f.terminal, f.form, Context::Background(), Placement::kBelowCursor));
  EXPECT_EQ(f.value, "b");
  EXPECT_FALSE(f.terminal.alt_screen);
  const std::string& out = f.terminal.written;
  EXPECT_EQ(out.find("\x1b[H"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  // Fewer than 10 line breaks although GetSize reports 20 lines: the form takes only the lines it
  // needs.
  EXPECT_LT(std::count(out.begin(), out.end(), '\n'), 10) << "the window has 20 lines";
  // The last bytes move to a fresh line, leaving the cursor below the final frame.
  EXPECT_TRUE(out.ends_with("\r\n"));
  EXPECT_EQ(f.terminal.leaves, 1);

  Fixture whole;
  whole.terminal.Type("\r");
  // Without a Placement argument the run asks for the alternate screen, as the next check shows.
  ASSERT_TRUE(RunForm(whole.terminal, whole.form, Context::Background()));
  EXPECT_TRUE(whole.terminal.alt_screen);
}

TEST(RunForm, EndsAsTheUserOrTheContextSays) {
  {
    Fixture f;
    f.terminal.Type("\x1b[B\r");  // down, enter
    EXPECT_TRUE(RunForm(f.terminal, f.form, Context::Background()));
    EXPECT_EQ(f.value, "b");
    EXPECT_EQ(f.terminal.leaves, 1);
  }
  {
    Fixture f;
    // A lone 0x03 byte reads as ctrl+c, which aborts the form.
    f.terminal.Type("\x03");
    Status s = RunForm(f.terminal, f.form, Context::Background());
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().Is(ErrUserAborted()));
    EXPECT_EQ(f.form.State(), FormState::kAborted);
    EXPECT_EQ(f.terminal.leaves, 1);
  }
  {
    Fixture f;
    Cancelable c = WithCancel(Context::Background());
    // The cancel happens inside Enter, so the run is already under way when the context ends, and
    // Leave must still run once.
    f.terminal.on_enter = [&c] { c.cancel(); };
    Status s = RunForm(f.terminal, f.form, c.ctx);
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().Is(Canceled()));
    EXPECT_EQ(f.terminal.leaves, 1);
  }
  {
    Fixture f;
    // No keys are typed, so only the 30ms deadline can end the wait.
    Cancelable c = WithTimeout(Context::Background(), 30ms);
    Status s = RunForm(f.terminal, f.form, c.ctx);
    c.cancel();
    ASSERT_FALSE(s);
    EXPECT_TRUE(s.error().Is(DeadlineExceeded()));
  }
  {
    Fixture f;
    Cancelable c = WithCancel(Context::Background());
    // Canceled before the run: RunForm fails without ever calling Enter.
    c.cancel();
    EXPECT_FALSE(RunForm(f.terminal, f.form, c.ctx));
    EXPECT_EQ(f.terminal.enters, 0) << "an ended context never takes the terminal";
  }
}

}  // namespace
}  // namespace tavro::term
