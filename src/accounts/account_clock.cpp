/*
 * Returns epoch seconds plus an atomic offset; test builds raise the offset in a compare-and-swap
 * loop, so concurrent advances all add up.
 */
#include "accounts/account_clock.h"

#include <atomic>

#include "common/time_stamps.h"

namespace accounts {

namespace {

std::atomic<double> clock_offset{0.0};

}  // namespace

double now_seconds() { return common::epoch_seconds_now() + clock_offset.load(); }

#ifdef CLASSROOM_TEST_HOOKS
void advance_clock_for_tests(double seconds) {
  double current = clock_offset.load();
  while (!clock_offset.compare_exchange_weak(current, current + seconds)) {
  }
}
#endif

}  // namespace accounts
