// classroom-server: the classroom interactive-teaching server. No command-line arguments;
// settings come from the environment and settings.json in the base folder.

#include <malloc.h>

#include "app/startup.h"
#include "app/stop_signals.h"

int main() {
  // Each of the many worker threads would otherwise keep an allocator pool of its own and hold
  // on to the memory of its largest answer for good; two pools keep an idle server small.
  mallopt(M_ARENA_MAX, 2);
  // Large buffers (a long listing's answer, say) come straight from the system and go back to it
  // when freed, instead of leaving holes in the pools that the server would keep at idle.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  // Before any thread exists, so that only the watcher thread ever takes SIGINT and SIGTERM.
  app::block_stop_signals();
  return app::run_application();
}
