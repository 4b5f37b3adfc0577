// Running a form on its own on the terminal of this process, as a guided
// prompt of a command-line program.
#pragma once

#include "base/context.h"
#include "base/error.h"
#include "term/form.h"
#include "term/terminal.h"

namespace tavro::term {

// What RunForm fails with when the user abandons the form; test with Is.
const Error& ErrUserAborted();

// Where a form is drawn.
enum class Placement {
  // On the alternate screen, taking the window's height: the user's screen
  // is as it was afterwards.
  kScreen,
  // In as many lines as it needs below what the program wrote last, which
  // stays in view; the form's last frame stays too. For a short question
  // about what was just shown.
  kBelowCursor,
};

// Runs `form` until it is submitted (ok), abandoned (ErrUserAborted), ctx
// ends (ctx's error) or the terminal fails. The terminal is restored on
// every way out. The form takes the window's width, up to a comfortable
// reading width.
Status RunForm(Form& form, const Context& ctx, Placement placement = Placement::kScreen);
// The same on a given terminal.
Status RunForm(Terminal& terminal, Form& form, const Context& ctx,
               Placement placement = Placement::kScreen);

}  // namespace tavro::term
