/*
 * Compares the request count between ticks and releases free heap once per idle spell.
 */
#include "web/idle_memory.h"

#include <malloc.h>

namespace web {

bool IdleMemoryRelease::on_tick(std::uint64_t answered_requests) {
  // A changed count means work happened, so remember the count and wait.
  if (answered_requests != last_seen_) {
    last_seen_ = answered_requests;
    released_since_last_request_ = false;
    return false;
  }
  if (released_since_last_request_) return false;
  released_since_last_request_ = true;
  return true;
}

void release_free_memory() { malloc_trim(0); }

}  // namespace web
