#pragma once
// The time against which captchas, sign-in lock-outs, SMS codes and reset tokens expire.

namespace accounts {

// Seconds since the epoch, with fraction. Test builds can move it forward (see below).
double now_seconds();

#ifdef CLASSROOM_TEST_HOOKS
// Moves this subsystem's clock forward by `seconds`, so tests can pass lifetimes and lock-outs
// without waiting. Test builds only.
void advance_clock_for_tests(double seconds);
#endif

}  // namespace accounts
