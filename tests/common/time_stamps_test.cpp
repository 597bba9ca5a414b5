/*
 * Checks the timestamp helpers: each string form matches its fixed digit pattern, the ISO form is
 * built from local time, and epoch_seconds_now agrees with time(nullptr) within two seconds.
 */
#include "common/time_stamps.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace {

TEST(TimeStamps, HaveTheirFixedForms) {
  const struct {
    std::string text;
    std::string pattern;
  } cases[] = {
      {common::iso_timestamp_now(), R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{6})?)"},
      {common::file_stamp_now(), R"(\d{8}_\d{6})"},
      {common::compact_stamp_now(), R"(\d{14})"},
      {common::date_stamp_now(), R"(\d{8})"},
  };
  for (const auto& test : cases) {
    EXPECT_TRUE(std::regex_match(test.text, std::regex(test.pattern))) << test.text;
  }
}

TEST(TimeStamps, UseLocalTime) {
  ::setenv("TZ", "XYZ-8", 1);  // eight hours east of UTC, so local differs from UTC
  ::tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char expected[16];
  std::strftime(expected, sizeof expected, "%Y-%m-%dT%H", &local);
  EXPECT_EQ(common::iso_timestamp_now().substr(0, 13), expected);
  ::unsetenv("TZ");
  ::tzset();
}

TEST(TimeStamps, EpochSecondsIsNow) {
  const double seconds = common::epoch_seconds_now();
  EXPECT_NEAR(seconds, static_cast<double>(std::time(nullptr)), 2.0);
}

}  // namespace
