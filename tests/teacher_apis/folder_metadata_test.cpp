/*
 * Unit tests for the folder metadata, permission and folder-list functions, run against the site
 * folder teach (site()) under templates() and a folder outside() the templates tree.
 * read_folder_metadata and write_folder_metadata handle one folder's .task.json, and is_granted
 * decides whether a flag value counts. check_permission and student_access combine these along a
 * site path. accessible_folders and public_task_list walk the sites and collect entries.
 */
#include "teacher_apis/folder_metadata.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "site_fixture.h"
#include "support/server_process.h"
#include "teacher_apis/folder_lists.h"
#include "teacher_apis/permissions.h"

namespace teacher_apis_test {

namespace {

using common::Json;
using teacher_apis::check_permission;
using teacher_apis::read_folder_metadata;
using teacher_apis::write_folder_metadata;

using FolderMetadata = SiteFolders;

// ASSERT_TRUE may only appear in a function returning void; a failed write ends this helper, not
// the calling test, which then fails its own checks.
void set_metadata(const fs::path& folder, const Json& metadata) {
  fs::create_directories(folder);
  ASSERT_TRUE(write_folder_metadata(folder, metadata));
}

TEST(TruthRule, CountsOnlyEmptyAndZeroValuesAsFalse) {
  // Only false, null, numeric zero and empty strings, arrays and objects are refused. A string is
  // judged only by being empty, so "false" and "0" grant, and a container with any content grants.
  const std::pair<const char*, bool> cases[] = {
      {"true", true},      {"false", false}, {"null", false}, {"0", false},         {"0.0", false},
      {"1", true},         {"-1", true},     {"\"\"", false}, {"[]", false},        {"{}", false},
      {"\"false\"", true}, {"\"0\"", true},  {"[0]", true},   {"{\"a\": 0}", true}, {"0.5", true},
  };
  for (const auto& [text, granted] : cases) {
    EXPECT_EQ(teacher_apis::is_granted(Json::parse(text)), granted) << text;
  }
}

TEST_F(FolderMetadata, ReadsAnythingButAnObjectAsEmpty) {
  const std::pair<const char*, const char*> cases[] = {
      {"not json", "{}"},
      {"[1, 2]", "{}"},
      {"\"text\"", "{}"},
      {"", "{}"},
      {"{\"public\": true, \"名称\": \"单元\"}", "{\"public\": true, \"名称\": \"单元\"}"},
  };
  // The same .task.json is rewritten on each pass. Text that is not JSON, empty text or any JSON
  // value other than an object reads as an empty object, and an object comes back as stored,
  // non-ASCII keys included.
  for (const auto& [stored, expected] : cases) {
    write(site() / "a" / ".task.json", stored);
    EXPECT_EQ(read_folder_metadata(site() / "a"), Json::parse(expected)) << stored;
  }
  // A folder without the file also reads as an empty object.
  EXPECT_EQ(read_folder_metadata(site() / "missing"), Json::object());
}

TEST_F(FolderMetadata, NeverFollowsALinkedMetadataFile) {
  write(outside() / ".task.json", "{\"public\": true}");
  fs::create_directories(site() / "a");
  // A .task.json that is a symbolic link reads as empty even though its target holds valid
  // metadata, so check_permission finds no public flag.
  fs::create_symlink(outside() / ".task.json", site() / "a" / ".task.json");
  EXPECT_EQ(read_folder_metadata(site() / "a"), Json::object());
  EXPECT_FALSE(check_permission("teach/a", "public"));
}

TEST_F(FolderMetadata, ReadsAnythingButARegularFileAsEmptyWithoutWaiting) {
  fs::create_directories(site() / "folder" / ".task.json");
  fs::create_directories(site() / "pipe");
  // Opening a FIFO for reading blocks until a writer appears, so this test would hang if the
  // reader opened it; it must return empty at once, as must a directory named .task.json.
  ASSERT_EQ(::mkfifo((site() / "pipe" / ".task.json").c_str(), 0600), 0);
  EXPECT_EQ(read_folder_metadata(site() / "folder"), Json::object());
  EXPECT_EQ(read_folder_metadata(site() / "pipe"), Json::object()) << "and no wait for a writer";
}

TEST_F(FolderMetadata, WritesWholeFilesAndNeverMakesTheFolder) {
  const Json metadata = {{"name", "单元一"}, {"public", false}};
  set_metadata(site() / "unit", metadata);
  // Output is indented by two spaces, ends without a newline and writes non-ASCII text as is
  // rather than escaped.
  EXPECT_EQ(test_support::read_text_file(site() / "unit" / ".task.json"),
            "{\n  \"name\": \"单元一\",\n  \"public\": false\n}");
  // Writing into a missing folder fails and does not create it, which is why set_metadata makes
  // the folder first.
  EXPECT_FALSE(write_folder_metadata(site() / "missing", metadata));
  EXPECT_FALSE(fs::exists(site() / "missing"));
}

TEST_F(FolderMetadata, CreationMetadataFollowsThePageKind) {
  const Json qa = teacher_apis::creation_metadata("问答", "teach", "qa", "d");
  std::vector<std::string> keys;
  // The keys come back in insertion order, not sorted, so the Json type keeps object order.
  for (const auto& item : qa.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "createdAt", "public", "allowOtherTeachers",
                                            "allowPrivateStudents", "allowGlobalStudents",
                                            "creator", "template", "description", "goal"}));
  EXPECT_EQ(qa["goal"], "提供互动问答功能，记录学生回答");
  // Each known template kind maps to a fixed goal, and any other kind gets an empty goal.
  EXPECT_EQ(teacher_apis::goal_for_template("data_collection"), "收集用户输入数据并存储到服务器");
  EXPECT_EQ(teacher_apis::goal_for_template("statistics"), "对已有数据进行统计分析和可视化展示");
  EXPECT_EQ(teacher_apis::goal_for_template("other"), "");
}

using Permissions = SiteFolders;

TEST_F(Permissions, InheritFromAnyFolderUpToTheTaskFolder) {
  set_metadata(site() / "a", {{"public", true}});
  fs::create_directories(site() / "a" / "b" / "c");
  set_metadata(site() / "private", {{"public", false}});
  set_metadata(site() / "text", {{"public", "false"}});
  set_metadata(site() / "zero", {{"public", 0}});
  set_metadata(site() / "shared", {{"allowOtherTeachers", true}});
  // A grant on the task folder (the first level under teach) covers every folder below it, even
  // ones that do not exist. Paths with .., . or empty parts are refused, as are the site itself
  // and paths outside it. Backslashes count as separators and a trailing slash is tolerated. The
  // string "false" grants, 0 does not, and a folder granting only allowOtherTeachers does not
  // grant public.
  const std::pair<const char*, bool> cases[] = {
      {"teach/a", true},
      {"teach/a/", true},
      {"teach/a/b/c", true},
      {"teach\\a\\b", true},
      {"teach/a/missing/deeper", true},
      {"teach/a/../private", false},
      {"teach/a\\..\\private", false},
      {"teach/./a", false},
      {"teach//a", false},
      {"teach", false},
      {"teach/", false},
      {"../teach/a", false},
      {"teach/private", false},
      {"teach/text", true},
      {"teach/zero", false},
      {"teach/shared", false},
      {"teach2/a", false},
      {"", false},
  };
  for (const auto& [full_path, permitted] : cases) {
    EXPECT_EQ(check_permission(full_path, "public"), permitted) << full_path;
  }
  EXPECT_TRUE(check_permission("teach/shared/x", "allowOtherTeachers"));
}

TEST_F(Permissions, IgnoreLevelsReachedThroughLinksThatLeaveTheSite) {
  write(outside() / "open" / ".task.json", "{\"public\": true}");
  // A level reached through a symbolic link that points outside the site is ignored, so its public
  // flag grants neither the link nor paths below it.
  fs::create_symlink(outside() / "open", site() / "linked");
  EXPECT_FALSE(check_permission("teach/linked", "public"));
  EXPECT_FALSE(check_permission("teach/linked/x", "public"));
}

TEST_F(Permissions, StudentAccessLooksAtTheTaskFolderOnly) {
  // Any truthy value grants, so 1 works for allowGlobalStudents.
  set_metadata(site() / "open", {{"allowGlobalStudents", 1}});
  set_metadata(site() / "private", {{"allowPrivateStudents", true}});
  // Only the task folder's metadata counts: closed has no flags, so closed/inner is refused even
  // though its own metadata grants access.
  set_metadata(site() / "closed" / "inner", {{"allowPrivateStudents", true}});
  EXPECT_TRUE(teacher_apis::student_access("teach", "open"));
  EXPECT_TRUE(teacher_apis::student_access("teach", "private"));
  EXPECT_FALSE(teacher_apis::student_access("teach", "closed"));
  EXPECT_FALSE(teacher_apis::student_access("teach", "closed/inner"));
  // A .. in either the site or the folder argument is refused.
  EXPECT_FALSE(teacher_apis::student_access("teach", ".."));
  EXPECT_FALSE(teacher_apis::student_access("..", "teach"));
  // open and private are the two task folders granting student access, so exactly two entries come
  // back, each with path built from the site and folderName.
  const Json open = teacher_apis::student_open_task_folders("teach");
  ASSERT_EQ(open.size(), 2u);
  for (const Json& entry : open) {
    EXPECT_EQ(entry["teacher"], "teach");
    EXPECT_EQ(entry["path"], "teach/" + entry["folderName"].get<std::string>());
  }
  EXPECT_EQ(teacher_apis::student_open_task_folders("nobody"), Json::array());
  EXPECT_EQ(teacher_apis::student_open_task_folders(".."), Json::array());
}

using FolderLists = SiteFolders;

TEST_F(FolderLists, AccessibleFoldersStopFiveLevelsBelowTheSite) {
  set_metadata(site() / "a", {{"public", true}});
  // Folders below a granted one are listed with their own metadata. The walk stops five levels
  // below the site, so a/2/3/4/5 is the deepest entry and 6 is left out.
  fs::create_directories(site() / "a" / "2" / "3" / "4" / "5" / "6");
  fs::create_directories(site() / "closed" / "x");
  // The symbolic link to a is not listed, though its target is.
  fs::create_symlink(site() / "a", site() / "link-to-a");
  const Json folders = teacher_apis::accessible_folders("public");
  std::vector<std::string> paths;
  for (const Json& entry : folders) paths.push_back(entry["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"teach/a", "teach/a/2", "teach/a/2/3", "teach/a/2/3/4",
                                             "teach/a/2/3/4/5"}));
  EXPECT_EQ(folders[0]["meta"], Json({{"public", true}}));
  EXPECT_EQ(folders[1]["meta"], Json::object());
  EXPECT_EQ(folders[1]["folderName"], "2");
  // With 5 and teach2, which holds no folders here, the result is an empty array.
  EXPECT_EQ(teacher_apis::accessible_folders("public", 5, "teach2"), Json::array());
}

TEST_F(FolderLists, AccessibleFoldersConsiderSiblingsBeforeDescending) {
  set_metadata(site() / "a", {{"allowOtherTeachers", true}});
  set_metadata(site() / "b", {{"allowOtherTeachers", true}});
  fs::create_directories(site() / "a" / "inner");
  const Json folders = teacher_apis::accessible_folders("allowOtherTeachers");
  // Both first-level folders come before a/inner, so each level is taken whole before going
  // deeper.
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[2]["path"], "teach/a/inner");
}

TEST_F(FolderLists, PublicTaskListHoldsPublicTaskFoldersOnly) {
  set_metadata(site() / "quiz", {{"public", true}});
  set_metadata(site() / "unit" / "deep", {{"public", true}});
  // The string yes counts as granted. unit/deep is public but sits below the task level, and unit
  // has no metadata, so it is left out.
  set_metadata(site("teach2") / "poll", {{"public", "yes"}});
  const Json tasks = teacher_apis::public_task_list();
  ASSERT_EQ(tasks.size(), 2u);
  for (const Json& task : tasks) {
    const std::string teacher = task["teacher"];
    const std::string name = task["taskName"];
    EXPECT_TRUE((teacher == "teach" && name == "quiz") || (teacher == "teach2" && name == "poll"));
    // url is built from the site name and the task folder name.
    EXPECT_EQ(task["url"], "/templates/" + teacher + "/" + name + "/index.html");
  }
  // With the templates folder gone, both walks return empty arrays rather than failing.
  fs::remove_all(templates());
  EXPECT_EQ(teacher_apis::public_task_list(), Json::array());
  EXPECT_EQ(teacher_apis::accessible_folders("public"), Json::array());
}

}  // namespace

}  // namespace teacher_apis_test
