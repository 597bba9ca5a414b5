// When the server hands freed memory back: once after a quiet second, never while busy.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "web/idle_memory.h"

namespace {

TEST(IdleMemoryRelease, ReleasesOnceAfterEachBusySpellWhenASecondPassesQuietly) {
  struct Tick {
    std::uint64_t answered;
    bool release;
  };
  const std::vector<Tick> ticks = {
      {0, false},                            // idle since start: nothing to give back
      {120, false}, {480, false},            // busy
      {480, true},                           // the first quiet second
      {480, false}, {480, false},            // still idle: released already
      {481, false},                          // one more request
      {481, true},                           // quiet again
  };
  web::IdleMemoryRelease release;
  for (std::size_t index = 0; index < ticks.size(); ++index) {
    EXPECT_EQ(release.on_tick(ticks[index].answered), ticks[index].release) << "tick " << index;
  }
}

}  // namespace
