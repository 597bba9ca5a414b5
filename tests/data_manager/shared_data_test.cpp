/*
 * Tests the shared template store, which keeps four collections in memory and one JSON file per
 * collection under data/shared. It checks the built-in defaults, that loading creates a missing
 * file from its default, and that a damaged file is copied aside, replaced in memory by its
 * default and not rewritten until that collection changes. It also checks that reads return
 * independent copies, that updates write through to disk, and that saving stops at the first
 * missing collection.
 */
#include "data_manager/shared_data.h"

#include <algorithm>

#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using common::Json;

class SharedDataTest : public DataTest {
 protected:
  fs::path shared_file(const std::string& stem) const {
    return path("data/shared/" + stem + ".json");
  }

  // Writes the three collections other than the named one with one custom entry each.
  void write_custom_collections_except(const std::string& skipped) {
    // Each file gets one entry whose id is custom_ plus the stem, so tests can tell loaded
    // contents from defaults; an empty name writes all four.
    for (const char* stem :
         {"prompt_templates", "interactive_templates", "assignment_templates", "page_templates"}) {
      // Comparing the const char pointer with a std::string compares text, not addresses.
      if (stem != skipped) {
        write_text(shared_file(stem),
                   "[\n  {\n    \"id\": \"custom_" + std::string(stem) + "\"\n  }\n]");
      }
    }
  }
};

TEST_F(SharedDataTest, DefaultsHoldOneEntryPerCollectionInOrder) {
  const Json shared = data_manager::get_empty_shared_data();
  std::vector<std::string> keys;
  // The collections must come in this order, each with exactly one default entry.
  for (const auto& item : shared.items()) {
    keys.push_back(item.key());
    EXPECT_EQ(item.value().size(), 1u) << item.key();
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"promptTemplates", "interactiveTemplates",
                                            "assignmentTemplates", "pageTemplates"}));
  const Json& prompt = shared["promptTemplates"][0];
  EXPECT_EQ(prompt["id"], "chinese_reading");
  const std::string content = prompt["content"];
  // The prompt content has six lines; only the first and last are checked.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 5);
  EXPECT_EQ(content.substr(0, content.find('\n')), "请生成一道高中语文阅读理解题，要求：");
  EXPECT_EQ(content.substr(content.rfind('\n') + 1), "5. 分值设置为15-20分");
  EXPECT_EQ(shared["interactiveTemplates"][0]["code"],
            "<div class='chemistry-experiment'>化学实验模拟代码...</div>");
  const Json& assignment = shared["assignmentTemplates"][0];
  EXPECT_EQ(assignment["questionTypes"], Json::parse(R"(["choice", "fill", "text"])"));
  EXPECT_EQ(assignment["estimatedTime"], 60);
  // createdAt and updatedAt hold the same value.
  EXPECT_EQ(assignment["createdAt"], assignment["updatedAt"]);
  const Json& page = shared["pageTemplates"][0];
  EXPECT_EQ(page["id"], "regular_001");
  EXPECT_EQ(page["category"], "regular");
  EXPECT_FALSE(page.contains("createdAt"));
  EXPECT_FALSE(page.contains("creator"));
}

TEST_F(SharedDataTest, AMissingCollectionFileIsCreatedAndTheOthersLoadUnchanged) {
  write_custom_collections_except("page_templates");
  const std::string prompt_before = read_text(shared_file("prompt_templates"));

  // Loading creates only the missing page_templates file, from its default; the other files keep
  // their custom contents byte for byte.
  const Json shared = data_manager::get_shared_data();

  const Json pages = common::read_json_file(shared_file("page_templates"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]["id"], "regular_001");
  EXPECT_EQ(shared["pageTemplates"], pages);
  EXPECT_EQ(read_text(shared_file("prompt_templates")), prompt_before);
  EXPECT_EQ(shared["promptTemplates"][0]["id"], "custom_prompt_templates");
  EXPECT_EQ(shared["assignmentTemplates"][0]["id"], "custom_assignment_templates");
  EXPECT_TRUE(logged("✅ 共享数据已加载到内存，包含 pageTemplates: 1 个"));
}

TEST_F(SharedDataTest, ADamagedCollectionFallsBackAloneAndIsNotOverwrittenUnlessChanged) {
  write_custom_collections_except("");
  const std::string damaged = "[{\"id\": \"half";
  // A truncated file that cannot be parsed.
  write_text(shared_file("prompt_templates"), damaged);

  Json shared = data_manager::get_shared_data();
  // Only the damaged collection falls back to its default; the others load their custom entries.
  EXPECT_EQ(shared["promptTemplates"][0]["id"], "chinese_reading");
  EXPECT_EQ(shared["pageTemplates"][0]["id"], "custom_page_templates");
  EXPECT_EQ(shared["interactiveTemplates"][0]["id"], "custom_interactive_templates");
  EXPECT_TRUE(logged("❌ 加载共享数据失败: "));
  // The damaged text is kept in exactly one copy whose name is the file name plus .corrupted. and
  // a suffix.
  const auto copies = files_starting_with(path("data/shared"), "prompt_templates.json.corrupted.");
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_text(copies[0]), damaged);

  shared["pageTemplates"].push_back({{"id", "added"}});
  // Saving writes the page file with its new entry, while the prompt file, unchanged since the
  // fallback, keeps its damaged text.
  data_manager::update_shared_data(shared);
  EXPECT_EQ(common::read_json_file(shared_file("page_templates")).size(), 2u);
  EXPECT_EQ(read_text(shared_file("prompt_templates")), damaged);
  EXPECT_TRUE(logged("💾 共享数据已成功保存到磁盘"));

  shared["promptTemplates"].push_back({{"id", "new_prompt"}});
  // Once the prompt collection changes, its file is rewritten with the new contents.
  data_manager::update_shared_data(shared);
  EXPECT_EQ(common::read_json_file(shared_file("prompt_templates")), shared["promptTemplates"]);
}

TEST_F(SharedDataTest, CopiesAreIndependentAndUpdatesWriteThrough) {
  Json copy = data_manager::get_shared_data();
  // Emptying the copy leaves the cached data untouched.
  copy["pageTemplates"].clear();
  EXPECT_EQ(data_manager::get_shared_data()["pageTemplates"].size(), 1u);

  // A single update replaces both the cached collection and its file.
  data_manager::update_shared_data(copy);
  EXPECT_EQ(data_manager::get_shared_data()["pageTemplates"], Json::array());
  EXPECT_EQ(common::read_json_file(shared_file("page_templates")), Json::array());
}

TEST_F(SharedDataTest, SavingAnObjectWithoutACollectionFailsAfterWritingTheEarlierOnes) {
  // Only promptTemplates is present: saving writes that file, then returns false at the next
  // collection, whose file is never created.
  Json partial = Json::object();
  partial["promptTemplates"] = Json::array({{{"id", "p"}}});
  fs::create_directories(path("data/shared"));
  EXPECT_FALSE(data_manager::save_shared_data_to_disk(partial));
  EXPECT_TRUE(logged("❌ 保存共享数据到磁盘失败: "));
  EXPECT_EQ(common::read_json_file(shared_file("prompt_templates"))[0]["id"], "p");
  EXPECT_FALSE(fs::exists(shared_file("interactive_templates")));
}

}  // namespace
}  // namespace data_manager_test
