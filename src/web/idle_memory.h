#pragma once
// Handing freed memory back to the system once the server falls quiet. The allocator keeps what
// the largest answers of a busy spell used; an idle school server should not hold on to it.

#include <cstdint>

namespace web {

// Decides, from a count of answered requests read once a second, when to release: once after a
// second in which nothing was answered following a busy spell, never during one, and not again
// while the server stays idle.
class IdleMemoryRelease {
 public:
  // Gives true when the memory should be released now.
  bool on_tick(std::uint64_t answered_requests);

 private:
  std::uint64_t last_seen_ = 0;
  bool released_since_last_request_ = true;
};

// Returns the allocator's free pages to the system (malloc_trim).
void release_free_memory();

}  // namespace web
