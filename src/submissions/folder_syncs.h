#pragma once
// Folder syncs shared between concurrent writers: forty students submitting to one activity at
// once each need the activity's folder synced after their entry was made, and one sync that
// starts after all their entries serves them all.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace submissions {

class FolderSyncs {
 public:
  using SyncFunction = std::function<void(const std::filesystem::path&)>;
  explicit FolderSyncs(SyncFunction sync_one);

  // Returns once a sync of `folder` that began after this call has finished. Callers arriving
  // while a sync is running wait for the next one, which then covers every entry made meanwhile;
  // at most one sync per folder runs at a time, and folders do not wait for each other.
  void sync(const std::filesystem::path& folder);

 private:
  // The syncs of one folder: how many have begun and finished, and how many callers still wait.
  struct FolderState {
    std::uint64_t begun = 0;
    std::uint64_t finished = 0;
    bool running = false;
    int waiting = 0;
    std::condition_variable finished_one;
  };

  SyncFunction sync_one_;
  std::mutex mutex_;
  std::map<std::string, FolderState> states_;
};

// The process's FolderSyncs over sync_folder (failures ignored, as there).
void sync_folder_together(const std::filesystem::path& folder);

}  // namespace submissions
