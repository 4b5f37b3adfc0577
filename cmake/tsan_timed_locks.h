// Forced into every unit of the ThreadSanitizer build (scripts/test-tsan.sh).
// The C++ library of g++ 12 takes a timed lock on the steady clock through
// pthread_mutex_clocklock, a call its ThreadSanitizer does not intercept: the
// lock goes unseen, its unlock is reported as one of a mutex nobody held,
// and what the lock orders between threads looks like a race. Without this
// setting the library takes the same lock through pthread_mutex_timedlock,
// which the sanitizer sees; only the clock the time-out is measured on
// differs, in this build alone.
#pragma once

#include <bits/c++config.h>

#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
