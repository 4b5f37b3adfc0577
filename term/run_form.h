// Running a form on its own on the terminal of this process, as a guided
// prompt of a command-line program.
#pragma once

#include "api/context.h"
#include "api/error.h"
#include "term/form.h"
#include "term/terminal.h"

namespace tavro::term {

// What RunForm fails with when the user abandons the form; test with Is.
const Error& ErrUserAborted();

// Runs `form` until it is submitted (ok), abandoned (ErrUserAborted), ctx
// ends (ctx's error) or the terminal fails. The form is drawn on the
// alternate screen, so the user's screen is as it was afterwards, and the
// terminal is restored on every way out. The form takes the window's width,
// up to a comfortable reading width, and its height.
Status RunForm(Form& form, const Context& ctx);
// The same on a given terminal.
Status RunForm(Terminal& terminal, Form& form, const Context& ctx);

}  // namespace tavro::term
