/*
 * Exercises the in-memory teacher data cache. get_teacher_data loads a teacher's assignments and
 * submissions on first use, and update_teacher_data replaces the cached copy. Only the next
 * run_auto_save_pass writes a changed entry, and it returns the number of teachers it wrote. The
 * tests cover several cases: a first load creates empty files, and a file that holds no list is
 * kept as a ".corrupted." copy before it is replaced. A failed write is retried, and an invalid
 * name touches nothing. The background worker and stop_data_system flush changes, and
 * forget_teacher_data drops unsaved ones.
 */
#include "data_manager/teacher_data_cache.h"

#include <chrono>
#include <thread>

#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using common::Json;

class TeacherDataCacheTest : public DataTest {
 protected:
  // For "assignments" this gives data/teacher_bob/assignments.json under the fixture folder.
  fs::path teacher_file(const std::string& name) const {
    return path("data/teacher_bob/" + name + ".json");
  }

  Json read_file(const std::string& name) const {
    return common::read_json_file(teacher_file(name));
  }

  // bob's data with one assignment added, handed back to the cache.
  void add_assignment(const std::string& id) {
    // get_teacher_data hands back a copy, so the change reaches the cache only through
    // update_teacher_data.
    Json data = data_manager::get_teacher_data("bob");
    data["assignments"].push_back({{"id", id}});
    data_manager::update_teacher_data("bob", data);
  }
};

TEST_F(TeacherDataCacheTest, FirstLoadOfATeacherWithoutFolderCreatesBothEmptyFiles) {
  // bob has no folder yet, so this load must create both files as empty lists.
  data_manager::load_teacher_data_to_memory("bob");

  EXPECT_EQ(read_file("assignments"), Json::array());
  EXPECT_EQ(read_file("submissions"), Json::array());
  EXPECT_TRUE(logged("📂 加载教师数据: bob, 目录: " + path("data/teacher_bob").string()));
  EXPECT_TRUE(logged("✅ 创建新的教师数据目录: " + path("data/teacher_bob").string()));
  EXPECT_TRUE(logged("✅ 成功加载教师 bob 的数据到内存"));
  EXPECT_EQ(data_manager::get_teacher_data("bob"), data_manager::get_empty_teacher_data());
}

TEST_F(TeacherDataCacheTest, FilesThatHoldNoListLoadAsEmptyAndAreKeptBeforeBeingReplaced) {
  struct Case {
    std::string content;
    std::size_t loaded;
    bool kept_as_copy;
  };
  // The first three contents are an object, a truncated list and empty text. None is a list, so
  // each loads as zero items and is kept as a copy. The valid two-item list loads both items and
  // leaves no copy. After "new" is added, the file holds loaded + 1 items, for example 2 + 1 = 3.
  const Case cases[] = {
      {R"({"id": 1})", 0, true},
      {"[{\"id\": 1}, ", 0, true},
      {"", 0, true},
      {R"([{"id": 1}, {"id": 2}])", 2, false},
  };
  for (const auto& test_case : cases) {
    // Clearing the cache and the folder makes each case load bob again from the file just written.
    reset_state();
    fs::remove_all(path("data"));
    write_text(teacher_file("assignments"), test_case.content);

    const Json data = data_manager::get_teacher_data("bob");
    EXPECT_EQ(data["assignments"].size(), test_case.loaded) << test_case.content;
    EXPECT_EQ(data["submissions"], Json::array());

    add_assignment("new");
    // The copy is made only when this pass replaces the file, not at load time.
    EXPECT_EQ(data_manager::run_auto_save_pass(), 1);
    const auto copies =
        files_starting_with(path("data/teacher_bob"), "assignments.json.corrupted.");
    ASSERT_EQ(copies.size(), test_case.kept_as_copy ? 1u : 0u) << test_case.content;
    if (test_case.kept_as_copy) {
      EXPECT_EQ(read_text(copies[0]), test_case.content);
    }
    EXPECT_EQ(read_file("assignments").size(), test_case.loaded + 1);
  }
}

TEST_F(TeacherDataCacheTest, ChangesReachTheDiskOnlyWithTheNextAutoSavePass) {
  data_manager::load_teacher_data_to_memory("bob");
  // The load above already wrote an empty list, so this is the text that the update must not
  // change.
  const std::string before = read_text(teacher_file("assignments"));

  add_assignment("a1");
  EXPECT_EQ(read_text(teacher_file("assignments")), before);
  EXPECT_EQ(data_manager::get_teacher_data("bob")["assignments"].size(), 1u);

  EXPECT_EQ(data_manager::run_auto_save_pass(), 1);
  EXPECT_EQ(read_file("assignments"), Json::parse(R"([{"id": "a1"}])"));
  EXPECT_TRUE(logged("✅ 保存 assignments 数据: 1 条记录"));
  EXPECT_TRUE(logged("✅ 保存 submissions 数据: 0 条记录"));
  EXPECT_TRUE(logged("🔄 教师 bob 自动保存完成"));

  const auto written_at = fs::last_write_time(teacher_file("assignments"));
  // Only the messages from the second pass should count in the check below.
  logs_.clear();
  common::drain_log_queue();
  // Nothing changed since the last pass, so nothing is written and the file's write time stays the
  // same.
  EXPECT_EQ(data_manager::run_auto_save_pass(), 0);
  EXPECT_EQ(fs::last_write_time(teacher_file("assignments")), written_at);
  EXPECT_FALSE(logged("自动保存完成"));
}

TEST_F(TeacherDataCacheTest, ChangingACopyWithoutUpdateLeavesTheCacheUnchanged) {
  Json copy = data_manager::get_teacher_data("bob");
  copy["assignments"].push_back({{"id", "x"}});
  copy["submissions"] = Json::array({1, 2, 3});

  EXPECT_EQ(data_manager::get_teacher_data("bob"), data_manager::get_empty_teacher_data());
  EXPECT_EQ(data_manager::run_auto_save_pass(), 0);
}

TEST_F(TeacherDataCacheTest, ACachedEntryIsNeverReplacedByALoad) {
  add_assignment("kept");
  // The file now holds an empty list while the cache holds one assignment. The load must keep the
  // cached entry.
  write_text(teacher_file("assignments"), "[]");
  data_manager::load_teacher_data_to_memory("bob");
  EXPECT_EQ(data_manager::get_teacher_data("bob")["assignments"].size(), 1u);
}

TEST_F(TeacherDataCacheTest, AFailedWriteIsRetriedByTheNextPass) {
  add_assignment("a1");
  // A folder where the file should be makes the write fail.
  fs::remove(teacher_file("assignments"));
  fs::create_directories(teacher_file("assignments"));
  // The pass returns 0 because the write failed. The entry is still pending, so the pass after the
  // folder is removed writes it.
  EXPECT_EQ(data_manager::run_auto_save_pass(), 0);
  EXPECT_TRUE(logged("❌ 保存教师 bob 数据到磁盘失败: "));
  EXPECT_TRUE(logged("❌ 教师 bob 自动保存失败"));

  fs::remove(teacher_file("assignments"));
  EXPECT_EQ(data_manager::run_auto_save_pass(), 1);
  EXPECT_EQ(read_file("assignments").size(), 1u);
}

TEST_F(TeacherDataCacheTest, AnInvalidNameYieldsEmptyDataAndWritesNothing) {
  // "../outside" fails the name check, so the load logs an error and returns the empty shape.
  const Json data = data_manager::get_teacher_data("../outside");
  EXPECT_EQ(data, data_manager::get_empty_teacher_data());
  EXPECT_TRUE(logged("❌ 加载教师 ../outside 数据失败: "));
  EXPECT_FALSE(data_manager::save_teacher_data_to_disk("../outside", data));
  EXPECT_FALSE(fs::exists(path("outside")));
  EXPECT_FALSE(fs::exists(path("data")));
}

TEST_F(TeacherDataCacheTest, TheWorkerWritesChangesAndTheCleanStopWritesTheRest) {
  // A 20 ms interval makes the worker run a pass soon after the change.
  data_manager::set_worker_intervals({.auto_save = std::chrono::milliseconds(20)});
  ASSERT_TRUE(data_manager::start_auto_save());
  // Starting again while the worker runs is refused.
  EXPECT_FALSE(data_manager::start_auto_save());
  add_assignment("by-worker");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The loop polls until the worker has written a non-empty list, and the test fails after 10
  // seconds.
  while (!fs::exists(teacher_file("assignments")) || read_file("assignments").empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // With the worker stopped, only stop_data_system can write "at-stop".
  data_manager::stop_background_workers();

  add_assignment("at-stop");
  // 1 means that one teacher, bob, was written on the way down.
  EXPECT_EQ(data_manager::stop_data_system(), 1);
  EXPECT_EQ(read_file("assignments").size(), 2u);
  // After a full stop, auto-save can be started again.
  EXPECT_TRUE(data_manager::start_auto_save());
}

TEST_F(TeacherDataCacheTest, ForgettingDropsTheEntry) {
  add_assignment("unsaved");
  data_manager::forget_teacher_data("bob");
  // The changed entry is gone, so no pass writes it. The next get reloads bob from disk, where
  // "unsaved" never arrived.
  EXPECT_EQ(data_manager::run_auto_save_pass(), 0);
  EXPECT_EQ(data_manager::get_teacher_data("bob")["assignments"].size(), 0u);
}

}  // namespace
}  // namespace data_manager_test
