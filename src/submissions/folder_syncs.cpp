#include "submissions/folder_syncs.h"

#include <utility>

#include "submissions/durable_files.h"

namespace submissions {

FolderSyncs::FolderSyncs(SyncFunction sync_one) : sync_one_(std::move(sync_one)) {}

void FolderSyncs::sync(const std::filesystem::path& folder) {
  std::unique_lock lock(mutex_);
  FolderState& state = states_[folder.string()];
  ++state.waiting;
  // A sync already running may have begun before the caller's entry was made; the next one to
  // begin cannot have.
  const std::uint64_t needed = state.begun + 1;
  while (state.finished < needed) {
    if (state.running) {
      state.finished_one.wait(lock);
      continue;
    }
    state.running = true;
    const std::uint64_t number = ++state.begun;
    lock.unlock();
    try {
      sync_one_(folder);
    } catch (...) {
      // Failures are the sync function's to report; waiters must not hang on one.
    }
    lock.lock();
    state.running = false;
    state.finished = number;
    state.finished_one.notify_all();
  }
  if (--state.waiting == 0) states_.erase(folder.string());
}

void sync_folder_together(const std::filesystem::path& folder) {
  static FolderSyncs syncs(sync_folder);
  syncs.sync(folder);
}

}  // namespace submissions
