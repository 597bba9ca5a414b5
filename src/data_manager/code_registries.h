#pragma once
// The short-lived one-time code registries of account self-service: SMS codes by mobile number
// and password-reset tokens, with their validators, the token generator and the purge.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace data_manager {

// A six-digit code sent to a mobile number; `username` is empty for a registration code.
struct SmsCodeEntry {
  std::string code;
  std::optional<std::string> username;
  double expires_at = 0;  // seconds since the epoch
};

// A token that allows one password reset of `username` with `phone`.
struct ResetTokenEntry {
  std::string username;
  std::string phone;
  double expires_at = 0;  // seconds since the epoch
};

// The lock that guards both registries; hold it for every test-and-change sequence.
std::mutex& codes_lock();

// The registries themselves, for use only while holding codes_lock.
std::map<std::string, SmsCodeEntry>& sms_codes();
std::map<std::string, ResetTokenEntry>& reset_tokens();

// Each of the following takes codes_lock itself: never call them while holding it.

// Stores the entry under the number, replacing any earlier code for it.
void put_sms_code(const std::string& phone, SmsCodeEntry entry);
// A copy of the number's entry, or nothing.
std::optional<SmsCodeEntry> get_sms_code(const std::string& phone);
// Removes the number's entry and gives it, or nothing.
std::optional<SmsCodeEntry> take_sms_code(const std::string& phone);

// Stores the entry under the token.
void put_reset_token(const std::string& token, ResetTokenEntry entry);
// A copy of the token's entry, or nothing.
std::optional<ResetTokenEntry> get_reset_token(const std::string& token);
// Removes the token's entry and gives it, or nothing.
std::optional<ResetTokenEntry> take_reset_token(const std::string& token);

// 16 secure random bytes as 32 lower-case hexadecimal digits.
std::string generate_reset_token();

// True when the whole text is a mainland mobile number: 1, a digit from 3 to 9, nine digits.
bool is_valid_phone(std::string_view phone);

// True when the whole text is local@domain.tld with the usual ASCII character sets and a
// top-level part of at least two letters.
bool is_valid_email(std::string_view email);

// How many entries a purge removed from each registry.
struct CleanupCounts {
  int sms_codes = 0;
  int reset_tokens = 0;
};

// Removes every entry of both registries whose expiry time has passed, logging the counts when
// anything was removed.
CleanupCounts cleanup_expired_data();

// Empties both registries (for tests).
void clear_code_registries();

}  // namespace data_manager
