#pragma once
// The captcha registry and the sign-in failure table, guarded together by one mutex: each
// captcha serves one attempt, and an address with too many wrong passwords is refused a while.

#include <string>

namespace accounts {

inline constexpr int FAIL_LIMIT = 5;
inline constexpr double FAIL_BLOCK_SECONDS = 900;
inline constexpr double CAPTCHA_LIFETIME_SECONDS = 300;

// Stores a code under a token for CAPTCHA_LIFETIME_SECONDS. Expired entries are purged on the
// way, so captchas that are never presented do not pile up.
void store_captcha(const std::string& token, const std::string& code);

// Takes the token's entry out whatever the outcome and checks the given code against it.
// Gives the empty text when the check passes, else the refusal message.
std::string check_captcha(const std::string& token, const std::string& code);

// True when the address has FAIL_LIMIT failures and the last one is under FAIL_BLOCK_SECONDS
// old. A count whose block has passed starts again from 0 (its last failure time stays).
bool is_sign_in_blocked(const std::string& address);

// Counts one wrong user name or password from the address.
void record_sign_in_failure(const std::string& address);

// Forgets the address's failures after a successful sign-in.
void clear_sign_in_failures(const std::string& address);

}  // namespace accounts
