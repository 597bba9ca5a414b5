/*
 * Exercises the teacher account store kept in data/accounts.json under the fixture's base folder,
 * always through data_manager calls, then checks the file itself with stored() or read_text. The
 * tests cover the first load that builds a default store, the random initial password, a damaged
 * file, keeping keys the store does not know, legacy clear-text passwords, the order of creation
 * rules, refused usernames, lookups, replacing the teacher list, and concurrent writers. Each test
 * starts from its own fixture state, so no test depends on another.
 */
#include "data_manager/account_store.h"

#include <atomic>
#include <thread>
#include <vector>

#include "common/passwords.h"
#include "data_manager/storage_paths.h"
#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using common::Json;
using data_manager::NewTeacherAccount;

// Helpers read and seed the store directly, so a test can check bytes on disk rather than only
// what the API returns.
class AccountStoreTest : public DataTest {
 protected:
  fs::path store() const { return path("data/accounts.json"); }

  Json stored() const { return common::read_json_file(store()); }

  // Makes the data folder first so a store can be seeded before any load has created it.
  void write_store(const Json& accounts) {
    fs::create_directories(path("data"));
    common::write_json_file(store(), accounts);
  }

  // Collects keys in iteration order; the tests compare against ordered vectors such as teachers,
  // students, classes, so they also check that the store keeps insertion order rather than sorting
  // keys.
  static std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
      keys.push_back(item.key());
    }
    return keys;
  }
};

// A configured default password is in effect here, so the store is built with it and no
// initial_password.txt is written; the returned value must equal what was written.
TEST_F(AccountStoreTest, FirstLoadCreatesTheDefaultStoreWithTeach) {
  const Json accounts = data_manager::load_accounts();

  ASSERT_TRUE(fs::exists(store()));
  EXPECT_TRUE(fs::is_directory(path("templates/teach")));
  EXPECT_EQ(stored(), accounts);
  EXPECT_EQ(keys_of(accounts), (std::vector<std::string>{"teachers", "students", "classes"}));
  EXPECT_EQ(accounts["students"], Json::array());
  EXPECT_EQ(accounts["classes"], Json::array());
  ASSERT_EQ(accounts["teachers"].size(), 1u);
  const Json& teach = accounts["teachers"][0];
  EXPECT_EQ(keys_of(teach),
            (std::vector<std::string>{"username", "password_hash", "name", "phone", "role",
                                      "subject", "organization", "user_key"}));
  EXPECT_EQ(teach["username"], "teach");
  EXPECT_EQ(teach["name"], "教师");
  EXPECT_EQ(teach["role"], "teacher");
  EXPECT_EQ(teach["subject"], "语文");
  EXPECT_TRUE(common::check_password_hash(teach["password_hash"].get<std::string>(), "246810"));
  EXPECT_TRUE(data_manager::authenticate_teacher("teach", "246810").has_value());
  EXPECT_FALSE(fs::exists(path("initial_password.txt")));
}

// Unsetting the variable alone is not enough: reload_settings makes the store see the change, so
// load_accounts falls back to a generated password.
TEST_F(AccountStoreTest, WithoutAConfiguredPasswordTheRandomOneGoesToAnOwnerOnlyFile) {
  unsetenv("DEFAULT_TEACHER_PASSWORD");
  common::reload_settings();
  data_manager::load_accounts();

  const fs::path file = path("initial_password.txt");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string content = read_text(file);
  const std::string marker = "初始密码: ";
  const auto start = content.find(marker);
  ASSERT_NE(start, std::string::npos);
  // The password is taken as the 10 characters after the marker; the next check proves nothing
  // follows them but a newline, so the file holds exactly a 10-character password.
  const std::string password = content.substr(start + marker.size(), 10);
  EXPECT_EQ(content.substr(start + marker.size()), password + "\n");
  EXPECT_TRUE(data_manager::authenticate_teacher("teach", password).has_value());
  // The log names the file's path but must never contain the password itself.
  EXPECT_TRUE(logged(file.string()));
  EXPECT_FALSE(logged(password));
}

// A truncated store makes every call that reads it throw parse_error, and none of them rewrites
// it.
TEST_F(AccountStoreTest, DamagedStoreFailsEveryLoadAndIsNeverOverwritten) {
  const std::string damaged = "{\"teachers\": [ {\"username\": \"teach\"";
  write_text(store(), damaged);

  EXPECT_THROW(data_manager::load_accounts(), Json::parse_error);
  EXPECT_THROW(data_manager::create_teacher_account({.username = "bob", .password = "pw"}),
               Json::parse_error);
  EXPECT_THROW(data_manager::authenticate_teacher("teach", "x"), Json::parse_error);

  EXPECT_EQ(read_text(store()), damaged);
  const auto copies = files_starting_with(path("data"), "accounts.json.corrupted.");
  ASSERT_FALSE(copies.empty());
  const std::string name = copies[0].filename().string();
  // The backup name is the prefix plus exactly 14 more characters.
  EXPECT_EQ(name.size(), std::string("accounts.json.corrupted.").size() + 14);
  EXPECT_EQ(read_text(copies[0]), damaged);
  EXPECT_TRUE(logged("❌ CRITICAL: accounts.json 文件损坏，无法解析 JSON: "));
  EXPECT_TRUE(logged("📁 已备份损坏文件至: " + path("data").string()));
  // The failed creation of bob left no teacher folder behind.
  EXPECT_FALSE(fs::exists(path("data/teacher_bob")));
}

// Creating bob rewrites the store, yet the top-level schoolYear, the teacher's legacyKey and even
// teach's clear-text password field must come through untouched; bob is appended at index 1.
TEST_F(AccountStoreTest, UnknownKeysSurviveChangesOfOtherRecords) {
  write_store(Json::parse(R"({
    "teachers": [{"username": "teach", "password": "secret", "name": "教师", "legacyKey": [1, 2]}],
    "students": [{"id": "s1", "name": "学生", "class": "一班", "nickname": "小明"}],
    "classes": [],
    "schoolYear": "2024"
  })"));

  ASSERT_TRUE(data_manager::create_teacher_account({.username = "bob", .password = "pw"}).ok);

  const Json accounts = stored();
  EXPECT_EQ(accounts["schoolYear"], "2024");
  EXPECT_EQ(accounts["teachers"][0]["legacyKey"], Json::parse("[1, 2]"));
  EXPECT_EQ(accounts["teachers"][0]["password"], "secret");
  EXPECT_EQ(accounts["students"][0]["nickname"], "小明");
  EXPECT_EQ(accounts["teachers"][1]["username"], "bob");
}

TEST_F(AccountStoreTest, LegacyClearTextPasswordVerifiesOnceInThatFormThenIsHashed) {
  write_store(Json::parse(R"({"teachers": [{"username": "old", "password": "Secret1",
    "role": "admin", "extra": true}], "students": [], "classes": []})"));

  // A wrong-case password fails and leaves the clear-text field in place, so migration happens
  // only on a correct match.
  EXPECT_FALSE(data_manager::authenticate_teacher("old", "secret1").has_value());
  EXPECT_TRUE(stored()["teachers"][0].contains("password"));

  const auto record = data_manager::authenticate_teacher("old", "Secret1");
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ((*record)["role"], "admin");
  // The returned record carries neither password field, hashed or clear.
  EXPECT_FALSE(record->contains("password"));
  EXPECT_FALSE(record->contains("password_hash"));

  // After the match the file holds a hash instead of the clear text, and unrelated fields such as
  // extra survive the rewrite.
  const Json saved = stored()["teachers"][0];
  EXPECT_FALSE(saved.contains("password"));
  EXPECT_TRUE(saved.contains("password_hash"));
  EXPECT_EQ(saved["extra"], true);
  EXPECT_TRUE(data_manager::authenticate_teacher("old", "Secret1").has_value());
  EXPECT_FALSE(data_manager::authenticate_teacher("old", "SECRET1").has_value());
  EXPECT_FALSE(data_manager::authenticate_teacher("nobody", "Secret1").has_value());
}

// The cases run in order against one store and depend on each other: alice takes the phone and the
// email first, so carol (same email) and dave (same phone) are refused.
TEST_F(AccountStoreTest, CreateTeacherAccountFollowsItsRulesInOrder) {
  struct Case {
    NewTeacherAccount account;
    bool ok;
    std::string message;
  };
  const Case cases[] = {
      {{.username = "alice", .password = "pw1", .phone = "13812345678", .email = "a@x.com"},
       true,
       "教师账号创建成功"},
      {{.username = "alice", .password = "pw2"}, false, "用户名已存在"},
      {{.username = "carol", .password = "pw", .email = "a@x.com"}, false, "邮箱已被注册"},
      {{.username = "dave", .password = "pw", .phone = "13812345678"}, false, "手机号已被注册"},
      {{.username = "erin",
        .password = "pw",
        .name = "王老师",
        .role = "admin",
        .subject = "数学",
        .organization = "一中",
        .user_key = "key-1"},
       true,
       "教师账号创建成功"},
      {{.username = "frank", .password = "pw"}, true, "教师账号创建成功"},
  };
  // Builds the default store so the first read_text of the file succeeds; teach plus alice, erin
  // and frank gives the 4 teachers checked below.
  data_manager::load_accounts();
  for (const auto& test_case : cases) {
    const std::string before = read_text(store());
    const auto result = data_manager::create_teacher_account(test_case.account);
    EXPECT_EQ(result.ok, test_case.ok) << test_case.account.username << " " << result.message;
    EXPECT_EQ(result.message, test_case.message) << test_case.account.username;
    if (!test_case.ok) {
      // A refused creation must leave the file byte for byte as it was.
      EXPECT_EQ(read_text(store()), before) << test_case.account.username;
    }
  }

  Json accounts = stored();
  ASSERT_EQ(accounts["teachers"].size(), 4u);
  // Without a name or role, alice gets her username as name and the teacher role, and both
  // timestamps are equal at creation.
  const Json alice = *data_manager::find_teacher(accounts, "alice");
  EXPECT_EQ(keys_of(alice), (std::vector<std::string>{"username", "password_hash", "name", "phone",
                                                      "email", "role", "subject", "organization",
                                                      "user_key", "createdAt", "updatedAt"}));
  EXPECT_EQ(alice["name"], "alice");
  EXPECT_EQ(alice["role"], "teacher");
  EXPECT_EQ(alice["createdAt"], alice["updatedAt"]);
  EXPECT_TRUE(data_manager::authenticate_teacher("alice", "pw1").has_value());
  const Json erin = *data_manager::find_teacher(accounts, "erin");
  EXPECT_EQ(erin["name"], "王老师");
  EXPECT_EQ(erin["role"], "admin");
  EXPECT_EQ(erin["organization"], "一中");
  EXPECT_EQ(erin["user_key"], "key-1");

  // A successful creation also makes a template folder and a data folder with empty assignment and
  // submission lists.
  EXPECT_TRUE(fs::is_directory(path("templates/alice")));
  EXPECT_EQ(common::read_json_file(path("data/teacher_alice/assignments.json")), Json::array());
  EXPECT_EQ(common::read_json_file(path("data/teacher_alice/submissions.json")), Json::array());
  EXPECT_TRUE(logged("💾 教师 alice 数据已成功保存到磁盘"));
  EXPECT_FALSE(fs::exists(path("templates/dave")));
}

TEST_F(AccountStoreTest, NamesThatCannotBeOneFolderAreRefusedAndWriteNothing) {
  data_manager::load_accounts();
  const std::string before = read_text(store());
  // Counts every entry under base_ so the check after the loop proves no file or folder was
  // created by any refused name.
  const auto folders_before = std::distance(fs::recursive_directory_iterator(base_), {});
  // Separators, dot names, the empty name and characters such as colon, quote, angle brackets,
  // pipe, wildcards and newline are all refused with the same message.
  for (const char* name : {"a/b", "a\\b", "..", ".", "", "../evil", "a:b", "a*b", "a?b", "a\"b",
                           "a<b", "a>b", "a|b", "a\nb"}) {
    const auto result = data_manager::create_teacher_account({.username = name, .password = "pw"});
    EXPECT_FALSE(result.ok) << name;
    EXPECT_EQ(result.message, "无效的教师用户名") << name;
  }
  EXPECT_EQ(read_text(store()), before);
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(base_), {}), folders_before);
}

TEST_F(AccountStoreTest, TeacherNamesAndUserKeysAreLookedUp) {
  write_store(Json::parse(R"({"teachers": [
    {"username": "teach", "name": "教师", "user_key": ""},
    {"username": "nameless", "user_key": "k-42", "password_hash": "x"}
  ], "students": [], "classes": []})"));

  // A missing name and an unknown username both fall back to the username itself.
  EXPECT_EQ(data_manager::get_teacher_name_by_username("teach"), "教师");
  EXPECT_EQ(data_manager::get_teacher_name_by_username("nameless"), "nameless");
  EXPECT_EQ(data_manager::get_teacher_name_by_username("ghost"), "ghost");

  const auto found = data_manager::find_teacher_by_user_key("k-42");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ((*found)["username"], "nameless");
  EXPECT_FALSE(found->contains("password_hash"));
  // teach's user_key is an empty string, yet looking up an empty key finds nothing; the lookup is
  // also case-sensitive.
  EXPECT_FALSE(data_manager::find_teacher_by_user_key("").has_value());
  EXPECT_FALSE(data_manager::find_teacher_by_user_key("K-42").has_value());
}

TEST_F(AccountStoreTest, SaveTeachersReplacesOnlyTheTeacherList) {
  write_store(Json::parse(R"({"teachers": [{"username": "teach"}],
    "students": [{"id": "s1"}], "classes": [{"name": "一班"}]})"));
  // load_teachers returns an object holding only the teacher list, not students or classes.
  Json teachers = data_manager::load_teachers();
  ASSERT_EQ(teachers, Json::parse(R"({"teachers": [{"username": "teach"}]})"));
  teachers["teachers"][0]["role"] = "admin";

  EXPECT_TRUE(data_manager::save_teachers(teachers));
  // An object without a teachers list is refused with false.
  EXPECT_FALSE(data_manager::save_teachers(Json::object()));

  const Json accounts = stored();
  EXPECT_EQ(accounts["teachers"][0]["role"], "admin");
  EXPECT_EQ(accounts["students"][0]["id"], "s1");
  EXPECT_EQ(accounts["classes"][0]["name"], "一班");
}

// Six threads each create five accounts while a reader parses the file nonstop; any parse failure
// counts as unreadable.
TEST_F(AccountStoreTest, ConcurrentCreationsLoseNothingAndTheFileAlwaysParses) {
  data_manager::load_accounts();
  constexpr int kThreads = 6;
  constexpr int kAccountsEach = 5;
  std::atomic<bool> done{false};
  std::atomic<int> unreadable{0};
  std::thread reader([&] {
    while (!done) {
      try {
        common::read_json_file(store());
      } catch (const std::exception&) {
        ++unreadable;
      }
    }
  });
  std::vector<std::thread> writers;
  for (int thread = 0; thread < kThreads; ++thread) {
    writers.emplace_back([thread] {
      for (int index = 0; index < kAccountsEach; ++index) {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
        std::string name(1, 't');
        name += std::to_string(thread);
        name += '_';
        name += std::to_string(index);
        data_manager::create_teacher_account({.username = name, .password = "pw"});
        // A load-change-save holds the re-entrant lock throughout, as every caller must.
        std::lock_guard lock(data_manager::accounts_lock());
        Json teachers = data_manager::load_teachers();
        // back() is whatever teacher is last at that moment, possibly another thread's account, so
        // only the total count is checked afterwards.
        teachers["teachers"].back()["touched"] = true;
        data_manager::save_teachers(teachers);
      }
    });
  }
  for (auto& writer : writers) {
    writer.join();
  }
  // Set only after every writer has joined, so the reader covers the whole writing period.
  done = true;
  reader.join();

  EXPECT_EQ(unreadable, 0);
  // teach plus 6 times 5 new accounts makes 31 teachers, proving no concurrent creation overwrote
  // another.
  EXPECT_EQ(stored()["teachers"].size(), 1u + kThreads * kAccountsEach);
}

}  // namespace
}  // namespace data_manager_test
