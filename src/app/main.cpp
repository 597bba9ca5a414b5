// classroom-server: the classroom interactive-teaching server. No command-line arguments;
// settings come from the environment and settings.json in the base folder.

#include "app/startup.h"
#include "app/stop_signals.h"

int main() {
  // Before any thread exists, so that only the watcher thread ever takes SIGINT and SIGTERM.
  app::block_stop_signals();
  return app::run_application();
}
