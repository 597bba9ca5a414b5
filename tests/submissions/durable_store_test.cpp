// Storing new files so that they appear whole or not at all, and folder syncs shared between
// concurrent writers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "submissions/durable_files.h"
#include "submissions/folder_syncs.h"
#include "support/server_process.h"
#include "support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

using test_support::read_text_file;
using test_support::sorted_entry_names;

using StoreFunction = submissions::StoredFile (*)(const fs::path&,
                                                  const std::function<std::string()>&,
                                                  const submissions::ContentWriter&);

// Both ways of storing a new file keep the same promises: through an unnamed file (the usual
// way) and through a temporary name (where the system has no unnamed files).
class StoreNewFile : public ::testing::TestWithParam<StoreFunction> {
 protected:
  // Calls whichever of the two store functions the parameter holds, so every TEST_P below runs
  // once against each.
  submissions::StoredFile store(const fs::path& folder,
                                const std::function<std::string()>& choose_name,
                                const submissions::ContentWriter& write) {
    return GetParam()(folder, choose_name, write);
  }
};

// The name generator maps the parameter's index to a suffix: index 0 is store_new_file and index 1
// is store_through_temporary_name, in the order given to Values.
INSTANTIATE_TEST_SUITE_P(BothWays, StoreNewFile,
                         ::testing::Values(&submissions::store_new_file,
                                           &submissions::store_through_temporary_name),
                         [](const ::testing::TestParamInfo<StoreFunction>& info) {
                           return std::string(info.index == 0 ? "UnnamedFirst"
                                                              : "ThroughTemporaryName");
                         });

TEST_P(StoreNewFile, StoresTheContentUnderTheChosenName) {
  test_support::TemporaryFolder folder;
  // The text is not ASCII, so stored.size must equal content.size(), the byte count, rather than a
  // count of characters.
  const std::string content = "{\n  \"answer\": \"三分之一\"\n}";
  const auto stored = store(
      folder.path(), [] { return std::string("record.json"); }, submissions::text_of(content));
  EXPECT_EQ(stored.name, "record.json");
  EXPECT_EQ(stored.size, content.size());
  EXPECT_EQ(read_text_file(folder.path() / "record.json"), content);
  // The folder must hold only the chosen name afterwards, so no temporary entry may be left behind
  // after a success.
  EXPECT_EQ(sorted_entry_names(folder.path()), std::vector<std::string>{"record.json"});
}

TEST_P(StoreNewFile, NeverReplacesATakenNameButChoosesAnother) {
  test_support::TemporaryFolder folder;
  // The unnamed ofstream is destroyed at the end of the statement, so the file is closed and its
  // text written before store runs.
  std::ofstream(folder.path() / "taken.json") << "first student";
  int asked = 0;
  const std::string content = "second student";
  // choose_name returns taken.json on its first call and fresh.json after that; asked ends at 2,
  // which shows the store asked again once it found the first name taken.
  const auto stored = store(
      folder.path(), [&] { return ++asked == 1 ? "taken.json" : "fresh.json"; },
      submissions::text_of(content));
  EXPECT_EQ(stored.name, "fresh.json");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(read_text_file(folder.path() / "taken.json"), "first student");
  EXPECT_EQ(read_text_file(folder.path() / "fresh.json"), "second student");
}

TEST_P(StoreNewFile, LeavesNothingBehindWhenWritingFails) {
  test_support::TemporaryFolder folder;
  std::ofstream(folder.path() / "kept.json") << "kept";
  // Two different failures: a writer that throws after writing part of its content, and copy_of a
  // source that does not exist. Each must throw std::runtime_error.
  EXPECT_THROW(store(
                   folder.path(), [] { return std::string("record.json"); },
                   [](int descriptor) {
                     submissions::text_of("half a rec")(descriptor);
                     throw std::runtime_error("the client went away");
                   }),
               std::runtime_error);
  EXPECT_THROW(store(
                   folder.path(), [] { return std::string("upload.png"); },
                   submissions::copy_of(folder.path() / "missing.png")),
               std::runtime_error);
  // After both failures only the file that was there before remains, so neither a partial record
  // nor a temporary entry is left.
  EXPECT_EQ(sorted_entry_names(folder.path()), std::vector<std::string>{"kept.json"});
}

TEST_P(StoreNewFile, CopiesAFileLargerThanOnePiece) {
  test_support::TemporaryFolder folder;
  std::string content;
  // 40000 numbered lines come to 428,890 bytes, so the copy must go through many reads and still
  // produce the same size and text.
  for (int line = 0; line < 40000; ++line) content += "line " + std::to_string(line) + "\n";
  std::ofstream(folder.path() / "source.bin", std::ios::binary) << content;
  // The target is a subfolder, so the store must write into the folder it is given and not into
  // the test folder.
  fs::create_directory(folder.path() / "uploads");
  const auto stored = store(
      folder.path() / "uploads", [] { return std::string("copy.bin"); },
      submissions::copy_of(folder.path() / "source.bin"));
  EXPECT_EQ(stored.size, content.size());
  EXPECT_EQ(read_text_file(folder.path() / "uploads" / "copy.bin"), content);
}

// Every caller must return only after a sync that began after its call; the numbers of begun
// syncs show that, since a sync's number is taken when it begins.
TEST(FolderSyncs, EveryCallerWaitsForASyncBegunAfterItsCallAndCallersShareThem) {
  // begun both counts the syncs that have started and numbers each one; last_finished is the
  // highest number among the syncs that have ended, guarded by finished_mutex.
  std::atomic<int> begun{0};
  std::mutex finished_mutex;
  int last_finished = 0;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  submissions::FolderSyncs syncs([&](const fs::path&) {
    // If running is already above zero when a sync starts, two syncs of the folder overlap, and
    // overlapped records that.
    if (running.fetch_add(1) != 0) overlapped = true;
    const int number = ++begun;
    // The 2 ms sleep keeps each sync open long enough for other callers to arrive during it, so
    // they have to share a sync or wait for the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    running.fetch_sub(1);
    std::lock_guard lock(finished_mutex);
    last_finished = std::max(last_finished, number);
  });

  constexpr int callers = 50;
  std::atomic<int> early_returns{0};
  std::vector<std::thread> threads;
  for (int caller = 0; caller < callers; ++caller) {
    threads.emplace_back([&] {
      for (int round = 0; round < 5; ++round) {
        // begun_before is read before the call. If, after sync returns, no finished sync has a
        // higher number, then no sync that began after the call has ended, and the return counts
        // as early. For example, joining sync 7 while it is still running with begun_before at 7
        // would leave last_finished at 7.
        const int begun_before = begun.load();
        syncs.sync("/activity");
        std::lock_guard lock(finished_mutex);
        if (last_finished <= begun_before) ++early_returns;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(early_returns.load(), 0);
  EXPECT_FALSE(overlapped.load()) << "two syncs of one folder ran at once";
  // 50 callers times 5 rounds make 250 calls, so fewer than 250 begun syncs shows that some calls
  // were served by a sync they shared.
  EXPECT_LT(begun.load(), callers * 5) << "concurrent callers did not share syncs";
}

// The first sync throws, yet both calls return normally. calls reaching 2 shows that the second
// call ran a sync of its own instead of waiting on the failed one.
TEST(FolderSyncs, AFailingSyncReleasesItsWaiters) {
  int calls = 0;
  submissions::FolderSyncs syncs([&](const fs::path&) {
    if (++calls == 1) throw std::runtime_error("disk gone");
  });
  syncs.sync("/activity");
  syncs.sync("/activity");
  EXPECT_EQ(calls, 2);
}

}  // namespace
