/*
 * Exercises the in-memory SMS code and reset-token registries: storing, reading, one-shot taking,
 * expiry cleanup and its summary log, token generation, phone and email validation, and the
 * background cleanup worker. Each entry carries an expiry in epoch seconds, so tests build
 * expiries relative to the current time or use a value far beyond it. The fixture clears the
 * registries and the log queue before each test and stops workers afterwards, so no test sees
 * another's entries.
 */
#include "data_manager/code_registries.h"

#include <chrono>
#include <thread>

#include "common/time_stamps.h"
#include "data_test_fixture.h"

namespace data_manager_test {
namespace {

using CodeRegistriesTest = DataTest;

TEST_F(CodeRegistriesTest, CleanupRemovesExpiredEntriesAndCountsThem) {
  // Expiries are set relative to epoch_seconds_now: now - 1 and now - 100 are already past while
  // now + 300 is still live, giving two expired codes and one live one.
  const double now = common::epoch_seconds_now();
  data_manager::put_sms_code("13800000001", {"111111", "alice", now - 1});
  data_manager::put_sms_code("13800000002", {"222222", std::nullopt, now - 100});
  data_manager::put_sms_code("13800000003", {"333333", std::nullopt, now + 300});
  // Tokens are counted apart from codes: one expired token here, while the valid one must survive.
  data_manager::put_reset_token("expired", {"alice", "13800000001", now - 1});
  data_manager::put_reset_token("valid", {"bob", "13800000003", now + 600});

  const auto counts = data_manager::cleanup_expired_data();

  EXPECT_EQ(counts.sms_codes, 2);
  EXPECT_EQ(counts.reset_tokens, 1);
  // Both counts appear in a single summary message.
  EXPECT_TRUE(logged("🧹 清理过期数据: 2 个验证码, 1 个令牌"));
  EXPECT_TRUE(data_manager::get_sms_code("13800000003").has_value());
  EXPECT_FALSE(data_manager::get_sms_code("13800000001").has_value());
  EXPECT_TRUE(data_manager::get_reset_token("valid").has_value());

  // Clearing the collected text and draining the queue means the next check sees only what the
  // second cleanup logs; with nothing left to remove, it must log no summary at all.
  logs_.clear();
  common::drain_log_queue();
  const auto nothing = data_manager::cleanup_expired_data();
  EXPECT_EQ(nothing.sms_codes + nothing.reset_tokens, 0);
  EXPECT_FALSE(logged("清理过期数据"));
}

TEST_F(CodeRegistriesTest, EntriesAreReplacedReadAndTakenOnce) {
  // 1e12 epoch seconds lies far beyond the current time, so these entries cannot expire during the
  // test. The second put for the same number replaces the first whole, which is why the username
  // is gone afterwards.
  data_manager::put_sms_code("13800000001", {"111111", "alice", 1e12});
  data_manager::put_sms_code("13800000001", {"999999", std::nullopt, 1e12});
  const auto entry = data_manager::get_sms_code("13800000001");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->code, "999999");
  EXPECT_FALSE(entry->username.has_value());

  // take removes the entry as it returns it, so the second take finds nothing.
  EXPECT_TRUE(data_manager::take_sms_code("13800000001").has_value());
  EXPECT_FALSE(data_manager::take_sms_code("13800000001").has_value());

  data_manager::put_reset_token("t", {"alice", "13800000001", 1e12});
  EXPECT_EQ(data_manager::take_reset_token("t")->username, "alice");
  // Taking a reset token removes it in the same way, so a later get finds nothing.
  EXPECT_FALSE(data_manager::get_reset_token("t").has_value());
}

TEST_F(CodeRegistriesTest, ResetTokensAre32FreshLowerCaseHexDigits) {
  const std::string first = data_manager::generate_reset_token();
  EXPECT_EQ(first.size(), 32u);
  // find_first_not_of returns npos only when every character is a lower-case hex digit.
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Two consecutive tokens must differ.
  EXPECT_NE(first, data_manager::generate_reset_token());
}

TEST_F(CodeRegistriesTest, PhoneNumbersAreMainlandMobileNumbers) {
  struct Case {
    std::string phone;
    bool valid;
  };
  // The cases accept numbers beginning 138 and 199, and reject a second digit of 2, a first digit
  // other than 1, ten and twelve digits, a letter, a leading space, a trailing newline, the empty
  // string and a full-width first digit.
  const Case cases[] = {
      {"13812345678", true},    {"19900000000", true},
      {"12812345678", false},   {"23812345678", false},
      {"1381234567", false},    {"138123456789", false},
      {"1381234567a", false},   {" 13812345678", false},
      {"13812345678\n", false}, {"", false},
      {"１3812345678", false},
  };
  for (const auto& test_case : cases) {
    // Streaming the phone into the failure message shows which case failed.
    EXPECT_EQ(data_manager::is_valid_phone(test_case.phone), test_case.valid) << test_case.phone;
  }
}

TEST_F(CodeRegistriesTest, EmailAddressesFollowTheUsualShape) {
  struct Case {
    std::string email;
    bool valid;
  };
  const Case cases[] = {
      {"a@b.cn", true},
      {"first.last+tag@mail.example.com", true},
      {"x_%-@a-b.org", true},
      {"a@..cn", true},
      {"a@b.c", false},
      {"a@b", false},
      {"@b.cn", false},
      {"a@.cn", false},
      {"a@b.c1", false},
      {"a b@c.cn", false},
      {"a@b@c.cn", false},
      {"a@b.cn\n", false},
      {"张@b.cn", false},
      {"a@b.cn.", false},
      {"", false},
  };
  for (const auto& test_case : cases) {
    EXPECT_EQ(data_manager::is_valid_email(test_case.email), test_case.valid) << test_case.email;
  }
}

TEST_F(CodeRegistriesTest, TheCleanupWorkerPurgesExpiredCodes) {
  // A 20 ms cleanup interval lets the worker run many times within the wait below; fields not
  // named in the initializer take their default member values.
  data_manager::set_worker_intervals({.sms_cleanup = std::chrono::milliseconds(20)});
  ASSERT_TRUE(data_manager::start_sms_cleanup());
  // A second start while the worker runs returns false, so only one cleanup thread exists.
  EXPECT_FALSE(data_manager::start_sms_cleanup());
  EXPECT_TRUE(logged("🧹 短信数据清理线程已启动 (每5分钟检查一次)"));
  // An expiry of 0 is already past, so the next cleanup pass removes this code.
  data_manager::put_sms_code("13800000001", {"111111", std::nullopt, 0});
  // Polling against a ten-second deadline waits for the worker without a fixed sleep; ASSERT_LT
  // ends the test if the code is never removed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (data_manager::get_sms_code("13800000001")) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The worker is stopped before the log check; the pass that removed the code reported one code
  // and no tokens.
  data_manager::stop_background_workers();
  EXPECT_TRUE(logged("🧹 清理过期数据: 1 个验证码, 0 个令牌"));
}

}  // namespace
}  // namespace data_manager_test
