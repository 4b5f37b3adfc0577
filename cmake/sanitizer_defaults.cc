// Linked into every program of the sanitizer build. The tests start the
// programs with environments of their own, without ASAN_OPTIONS, so what
// every run needs is built in; an ASAN_OPTIONS of the caller's still wins.
extern "C" const char* __asan_default_options() {
  // Undefined behaviour ends in a trap (an illegal instruction): reported
  // like a bad access, with its stack, file and line.
  return "handle_sigill=1";
}
