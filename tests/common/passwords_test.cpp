/*
 * Checks the password helpers end to end. hash_password writes a text holding the scheme, digest,
 * iteration count, salt and digest hex joined by ':' and '$', and check_password_hash verifies
 * such texts, scrypt ones among them, and refuses malformed ones. set_password and verify_password
 * keep JSON account records. The fixture points the base folder at a fresh temporary folder and
 * lowers the iteration count through the environment. Each change to that variable is followed by
 * reload_settings so the count is read anew.
 */
#include "common/passwords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "common/folders.h"
#include "common/settings.h"
#include "temporary_folder.h"

namespace {

// Low iteration counts keep the suite fast; one test checks the real default.
class Passwords : public ::testing::Test {
 protected:
  // The base folder is set before reloading, so any settings file is looked for in the fresh
  // temporary folder.
  void SetUp() override {
    common::set_base_folder(folder_.path());
    ::setenv("PASSWORD_HASH_ITERATIONS", "1000", 1);
    common::reload_settings();
  }
  void TearDown() override {
    ::unsetenv("PASSWORD_HASH_ITERATIONS");
    // Reloads after removing the variable so the lowered count does not carry into later tests.
    common::reload_settings();
  }

  TemporaryFolder folder_;
};

TEST_F(Passwords, HashVerifiesOnlyTheSameText) {
  const std::string stored = common::hash_password("秘密 Secret1");
  // The text must read pbkdf2:sha256:1000, then a 32-hex-digit salt and a 64-hex-digit digest; the
  // 1000 is the count set in SetUp.
  EXPECT_TRUE(
      std::regex_match(stored, std::regex(R"(pbkdf2:sha256:1000\$[0-9a-f]{32}\$[0-9a-f]{64})")))
      << stored;
  EXPECT_TRUE(common::check_password_hash(stored, "秘密 Secret1"));
  // A change of case, a dropped or added character, or an empty password must each fail against
  // the stored text.
  const std::string wrong[] = {"秘密 secret1", "秘密 SECRET1", "秘密 Secret", "", "秘密 Secret1 "};
  for (const auto& password : wrong) {
    EXPECT_FALSE(common::check_password_hash(stored, password)) << password;
  }
  // A second hash of the same password differs, so each call draws a new salt.
  EXPECT_NE(common::hash_password("秘密 Secret1"), stored);
}

TEST_F(Passwords, DefaultCountIsRecordedInTheText) {
  ::unsetenv("PASSWORD_HASH_ITERATIONS");
  common::reload_settings();
  // With no override the default count is 230000, and the hash text must carry that count.
  EXPECT_EQ(common::password_hash_iterations(), 230000);
  const std::string stored = common::hash_password("pw");
  EXPECT_TRUE(
      std::regex_match(stored, std::regex(R"(pbkdf2:sha256:230000\$[0-9a-f]{32}\$[0-9a-f]{64})")))
      << stored;
  // The time one check takes at the full count is stored as a test property for the report, not
  // asserted.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(common::check_password_hash(stored, "pw"));
  const auto cost = std::chrono::steady_clock::now() - start;
  RecordProperty(
      "check_milliseconds",
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(cost).count()));
}

// These salts are not hex, so check_password_hash takes the salt text as given; appending one
// character to the password must break each match.
TEST_F(Passwords, VerifiesTextsMadeElsewhere) {
  const struct {
    std::string stored;
    std::string password;
  } cases[] = {
      {"pbkdf2:sha256:1000$Xy7salt0123456789$"
       "f429eec8174139973ac4abce9898beb5ee6e83269a3befa171dbc3afcc57104b",
       "pässwort"},
      {"scrypt:16384:8:1$abcdefgh12345678$"
       "9ec841ec2e2f1bd98183762fcf8b885fd6d295008e9b447c02795886f8231a56"
       "b9a174e3cdb12657973c3b57d7e12edd3e1ca483451848eb84116de0f4fb415e",
       "correct horse"},
  };
  for (const auto& test : cases) {
    EXPECT_TRUE(common::check_password_hash(test.stored, test.password)) << test.stored;
    EXPECT_FALSE(common::check_password_hash(test.stored, test.password + "x")) << test.stored;
  }
}

// Each text lacks a part, has a zero, non-numeric or extreme count, names an unknown digest or
// scheme, or has a one-digit digest; every one must simply fail to verify.
TEST_F(Passwords, MalformedTextsNeverVerify) {
  const std::string cases[] = {
      "",
      "pw",
      "pbkdf2:sha256:1000$salt",
      "pbkdf2:sha256:0$salt$00",
      "pbkdf2:sha256:x$salt$00",
      "pbkdf2:md5:1000$salt$00",
      "pbkdf2:sha256:1000$salt$0",
      "scrypt:3:8:1$salt$00",
      "scrypt:1099511627776:8:1$salt$00",
      "plain$salt$00",
  };
  for (const auto& stored : cases) {
    EXPECT_FALSE(common::check_password_hash(stored, "pw")) << stored;
  }
}

TEST_F(Passwords, SetPasswordReplacesClearTextInPlace) {
  common::Json record = common::Json::parse(R"({"username": "t", "password": "old", "role": "x"})");
  // set_password swaps the clear-text field for password_hash at the same position, so the record
  // keeps its key order.
  common::set_password(record, "new");
  ASSERT_EQ(record.size(), 3u);
  auto field = record.begin();
  EXPECT_EQ(field.key(), "username");
  EXPECT_EQ((++field).key(), "password_hash");
  EXPECT_EQ((++field).key(), "role");
  // changed starts true to show that verify_password clears it when nothing in the record needed
  // rewriting.
  bool changed = true;
  EXPECT_TRUE(common::verify_password(record, "new", changed));
  EXPECT_FALSE(changed);
}

TEST_F(Passwords, SetPasswordAppendsToRecordWithoutPassword) {
  common::Json record = common::Json::parse(R"({"username": "t"})");
  common::set_password(record, "pw");
  // Without a password field, password_hash is added after the existing keys.
  EXPECT_EQ(std::next(record.begin()).key(), "password_hash");
  bool changed = false;
  EXPECT_TRUE(common::verify_password(record, "pw", changed));
}

TEST_F(Passwords, LegacyClearTextVerifiesOnceThenIsHashed) {
  common::Json record = common::Json::parse(R"({"username": "s1", "password": "Abc123"})");
  bool changed = true;
  // Clear-text passwords compare case-sensitively, and a failed check leaves the record untouched.
  EXPECT_FALSE(common::verify_password(record, "abc123", changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(record.contains("password"));

  // A correct clear-text match replaces the field with a hash and reports changed.
  EXPECT_TRUE(common::verify_password(record, "Abc123", changed));
  EXPECT_TRUE(changed);
  EXPECT_FALSE(record.contains("password"));
  ASSERT_TRUE(record.contains("password_hash"));

  // From then on the hash is used and nothing more changes.
  EXPECT_TRUE(common::verify_password(record, "Abc123", changed));
  EXPECT_FALSE(changed);
  EXPECT_FALSE(common::verify_password(record, "ABC123", changed));
}

TEST_F(Passwords, RecordsWithoutUsablePasswordNeverMatch) {
  // A missing or non-string password, a null password_hash even beside a clear-text password, an
  // empty hash, or a record that is not an object never match any candidate and never report a
  // change.
  const std::string records[] = {
      R"({"username": "t"})",
      R"({"username": "t", "password": 123456})",
      R"({"username": "t", "password_hash": null, "password": "pw"})",
      R"({"username": "t", "password_hash": ""})",
      R"([])",
  };
  const std::string passwords[] = {"", "pw", "123456", "null"};
  for (const auto& text : records) {
    common::Json record = common::Json::parse(text);
    for (const auto& password : passwords) {
      bool changed = true;
      EXPECT_FALSE(common::verify_password(record, password, changed)) << text << " " << password;
      EXPECT_FALSE(changed);
    }
  }
}

}  // namespace
