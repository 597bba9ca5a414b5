// Prompt assembly and the reference blocks set into it.

#include "ai_services/page_prompt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ai_services/reference_content.h"
#include "support/temporary_folder.h"
#include "support/server_process.h"

namespace ai_services {
namespace {

namespace fs = std::filesystem;

TEST(AssemblePrompt, ReplacesInOrderAndLeavesActivityId) {
  const std::string prompt_template =
      "参考:{{ref_content}}|要求:{{prompt}}|/templates/{{teacher}}/{{activity_id}}/|{{task}}|{{prompt}}";
  EXPECT_EQ(assemble_prompt(prompt_template, "做测验", "无参考文件", "teach", "unit1"),
            "参考:无参考文件|要求:做测验|/templates/teach/{{activity_id}}/|unit1|做测验");
  // A placeholder inside the request is replaced by the later steps, not by earlier ones.
  EXPECT_EQ(assemble_prompt("{{prompt}}", "{{ref_content}}-{{teacher}}-{{task}}-{{prompt}}",
                            "R{{prompt}}", "T", "K"),
            "R{{prompt}}-T-K-{{prompt}}");
}

TEST(ReplaceEvery, DoesNotSearchTheInsertedText) {
  EXPECT_EQ(replace_every("aXbX", "X", "XX"), "aXXbXX");
  EXPECT_EQ(replace_every("abc", "", "z"), "abc");
}

TEST(ReferenceBlocks, PickedFiles) {
  test_support::TemporaryFolder folder;
  test_support::write_text_file(folder.path() / "a.html", "<p>甲</p>\n");
  test_support::write_text_file(folder.path() / "img.png", std::string("\x89PNG\r\n\x1a\n", 8));
  fs::create_directories(folder.path() / "sub");
  EXPECT_EQ(picked_reference_block(folder.path() / "a.html", "x/a.html"),
            "--- 文件 a.html ---\n<p>甲</p>\n");
  EXPECT_EQ(picked_reference_block(folder.path() / "img.png", "img.png"),
            "--- 文件 img.png (读取失败: invalid UTF-8: byte 0x89 at position 0) ---");
  EXPECT_EQ(picked_reference_block(std::nullopt, "../../etc/passwd"),
            "--- 文件 ../../etc/passwd (不存在) ---");
  EXPECT_EQ(picked_reference_block(folder.path() / "sub", "sub"), "--- 文件 sub (不存在) ---");
  EXPECT_EQ(picked_reference_block(folder.path() / "missing", "missing"),
            "--- 文件 missing (不存在) ---");
}

TEST(ReferenceBlocks, WholeFolderTakesFilesOnlyHiddenIncluded) {
  test_support::TemporaryFolder folder;
  test_support::write_text_file(folder.path() / ".task.json", "{\"public\": true}");
  test_support::write_text_file(folder.path() / "img.png", "\xff\xd8\xff");
  test_support::write_text_file(folder.path() / "sub" / "inner.html", "inner");
  auto blocks = folder_reference_blocks(folder.path());
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(blocks, (std::vector<std::string>{"--- 文件 .task.json ---\n{\"public\": true}",
                                              "--- 文件 img.png (无法读取) ---"}));
  EXPECT_EQ(join_reference_blocks({}), "无参考文件");
  EXPECT_EQ(join_reference_blocks({"a", "b"}), "a\nb");
}

}  // namespace
}  // namespace ai_services
