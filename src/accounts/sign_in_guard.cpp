/*
 * Keeps two in-process tables behind one mutex: captcha codes by token and sign-in failures by
 * address. A captcha is stored with an expiry, and any check removes it, so each token serves a
 * single attempt. Failures are counted per address; after FAIL_LIMIT of them the address is
 * refused until FAIL_BLOCK_SECONDS have passed since the last one. A successful sign-in erases the
 * count.
 */
#include "accounts/sign_in_guard.h"

#include <map>
#include <mutex>

#include "accounts/account_clock.h"

namespace accounts {

namespace {

struct CaptchaEntry {
  std::string code;
  double expires_at = 0;
};

struct FailureEntry {
  int count = 0;
  double last_fail = 0;
};

// One mutex for both tables: the captcha check and the failure count never need another lock.
std::mutex guard_mutex;
std::map<std::string, CaptchaEntry> captcha_codes;
std::map<std::string, FailureEntry> login_failures;

void purge_expired_captchas(double now) {
  // Called only from store_captcha, so tokens that are never checked are dropped when a later
  // captcha is stored.
  std::erase_if(captcha_codes, [now](const auto& item) { return now > item.second.expires_at; });
}

}  // namespace

void store_captcha(const std::string& token, const std::string& code) {
  const double now = now_seconds();
  std::lock_guard<std::mutex> lock(guard_mutex);
  purge_expired_captchas(now);
  captcha_codes[token] = {code, now + CAPTCHA_LIFETIME_SECONDS};
}

std::string check_captcha(const std::string& token, const std::string& code) {
  CaptchaEntry entry;
  {
    std::lock_guard<std::mutex> lock(guard_mutex);
    const auto found = captcha_codes.find(token);
    // An empty token is refused as missing, even if an entry was stored under it.
    if (token.empty() || found == captcha_codes.end()) return "验证码不存在或已过期";
    entry = found->second;
    // Erased before the code is compared, so a wrong guess also uses up the token.
    captcha_codes.erase(found);
  }
  // The expiry is checked outside the lock, on the copied entry.
  if (now_seconds() > entry.expires_at) return "验证码已过期";
  if (code != entry.code) return "验证码不正确";
  return "";
}

bool is_sign_in_blocked(const std::string& address) {
  const double now = now_seconds();
  std::lock_guard<std::mutex> lock(guard_mutex);
  const auto found = login_failures.find(address);
  if (found == login_failures.end() || found->second.count < FAIL_LIMIT) return false;
  // With FAIL_LIMIT 5 and FAIL_BLOCK_SECONDS 900, a fifth failure at t=100 blocks the address
  // until t=999. At t=1000 the count resets to 0, while last_fail stays 100.
  if (now - found->second.last_fail < FAIL_BLOCK_SECONDS) return true;
  found->second.count = 0;
  return false;
}

void record_sign_in_failure(const std::string& address) {
  const double now = now_seconds();
  std::lock_guard<std::mutex> lock(guard_mutex);
  // operator[] creates a zeroed entry for an address not yet seen.
  FailureEntry& entry = login_failures[address];
  entry.count += 1;
  entry.last_fail = now;
}

void clear_sign_in_failures(const std::string& address) {
  std::lock_guard<std::mutex> lock(guard_mutex);
  login_failures.erase(address);
}

}  // namespace accounts
