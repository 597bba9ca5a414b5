/*
 * Tests the functions that place an entry in a folder under a free name, storing an upload or
 * moving or copying an entry, each returning the name it used. A taken name gets _1, _2 and so on
 * before the last dot. The copy tests also check what travels with the entry.
 */
#include "teacher_apis/entry_transfers.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "site_fixture.h"

namespace teacher_apis_test {

namespace {

using EntryTransfers = SiteFolders;

TEST_F(EntryTransfers, StoreNeverReplacesAndTakesFreeNames) {
  write(outside() / "upload", "new");
  write(site() / "a.png", "old");
  // The source file stays in place, since the same file is stored twice.
  EXPECT_EQ(teacher_apis::store_new_file(outside() / "upload", site(), "a.png"), "a_1.png");
  EXPECT_EQ(teacher_apis::store_new_file(outside() / "upload", site(), "a.png"), "a_2.png");
  EXPECT_EQ(test_support::read_text_file(site() / "a.png"), "old");
  EXPECT_EQ(test_support::read_text_file(site() / "a_2.png"), "new");
  fs::create_directories(site() / "v1.2");
  // A folder takes up a name just as a file does, and the suffix still goes before the last dot:
  // v1.2 becomes v1_1.2.
  EXPECT_EQ(teacher_apis::store_new_file(outside() / "upload", site(), "v1.2"), "v1_1.2");
}

TEST_F(EntryTransfers, ConcurrentStoresOfOneNameGetDistinctNames) {
  write(outside() / "upload", "data");
  std::vector<std::string> names(8);
  std::vector<std::thread> threads;
  for (std::size_t index = 0; index < names.size(); ++index) {
    threads.emplace_back([&, index] {
      names[index] = teacher_apis::store_new_file(outside() / "upload", site(), "same.txt");
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Eight threads store one name at once and each must get a different name.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

TEST_F(EntryTransfers, MoveRenamesWhenTheNameIsTaken) {
  write(site() / "a" / "x.txt", "x");
  // Even in its own folder the current name counts as taken, so the file becomes x_1.txt.
  EXPECT_EQ(teacher_apis::move_into(site() / "a" / "x.txt", site() / "a"), "x_1.txt");
  EXPECT_FALSE(fs::exists(site() / "a" / "x.txt"));
  write(site() / "b" / "x.txt", "other");
  EXPECT_EQ(teacher_apis::move_into(site() / "b" / "x.txt", site() / "a"), "x.txt");
  EXPECT_EQ(test_support::read_text_file(site() / "a" / "x.txt"), "other");
  EXPECT_EQ(test_support::read_text_file(site() / "a" / "x_1.txt"), "x");
}

TEST_F(EntryTransfers, CopyKeepsTimesAndPermissions) {
  write(site() / "a" / "run.sh", "#!/bin/sh");
  fs::permissions(site() / "a" / "run.sh", fs::perms::owner_all);
  const auto time = fs::last_write_time(site() / "a" / "run.sh") - std::chrono::hours(48);
  fs::last_write_time(site() / "a" / "run.sh", time);
  EXPECT_EQ(teacher_apis::copy_into(site() / "a" / "run.sh", site() / "a"), "run_1.sh");
  // The time is set two days back, so only a preserved time matches; the owner-only permissions
  // must carry over too.
  EXPECT_EQ(fs::last_write_time(site() / "a" / "run_1.sh"), time);
  EXPECT_EQ(fs::status(site() / "a" / "run_1.sh").permissions(), fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(site() / "a" / "run.sh"));
}

TEST_F(EntryTransfers, CopyOfAFolderIntoItselfTakesTheFolderAsItWas) {
  write(site() / "a" / "page.html", "p");
  write(site() / "a" / "sub" / "img.png", "i");
  write(site() / "a" / ".task.json", "{\"name\": \"a\"}");
  fs::create_symlink(outside() / "secret.txt", site() / "a" / "leak.txt");
  // The copy holds the folder as it was before copying began, so there is no sub/a inside it.
  // .task.json is copied, and the outward link is not copied at all.
  EXPECT_EQ(teacher_apis::copy_into(site() / "a", site() / "a" / "sub"), "a");
  const fs::path copy = site() / "a" / "sub" / "a";
  EXPECT_EQ(test_support::read_text_file(copy / "page.html"), "p");
  EXPECT_EQ(test_support::read_text_file(copy / "sub" / "img.png"), "i");
  EXPECT_EQ(test_support::read_text_file(copy / ".task.json"), "{\"name\": \"a\"}");
  EXPECT_FALSE(fs::exists(copy / "sub" / "a"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(copy / "leak.txt")));
  EXPECT_EQ(teacher_apis::copy_into(site() / "a", site()), "a_1");
}

}  // namespace

}  // namespace teacher_apis_test
