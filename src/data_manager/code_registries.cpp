/*
 * Holds the in-memory registries of SMS codes keyed by mobile number and of reset tokens keyed by
 * token, with validators for mobile numbers and e-mail addresses. Both maps and their mutex are
 * allocated once and never freed. Every public accessor takes codes_lock itself and hands out
 * copies or moved-out entries, never references. Lookups do not check expiry: an entry stays until
 * it is taken or until cleanup_expired_data removes those whose expires_at is earlier than now.
 */
#include "data_manager/code_registries.h"

#include "common/crypto.h"
#include "common/logging.h"
#include "common/time_stamps.h"

namespace data_manager {
namespace {

bool is_digit(char character) { return character >= '0' && character <= '9'; }

bool is_ascii_letter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool is_local_part_character(char character) {
  return is_ascii_letter(character) || is_digit(character) ||
         std::string_view("._%+-").find(character) != std::string_view::npos;
}

bool is_domain_character(char character) {
  return is_ascii_letter(character) || is_digit(character) || character == '.' || character == '-';
}

// The domain is one or more domain characters, a dot, then two or more letters. Since the
// letters hold no dot, that dot is the last one.
bool is_valid_domain(std::string_view domain) {
  for (char character : domain) {
    if (!is_domain_character(character)) {
      return false;
    }
  }
  // For example, "mail.example.cn" passes because "cn" follows the last dot. "mail.c" fails on a
  // one-letter end, "com" has no dot, and ".com" has the dot first.
  const auto last_dot = domain.rfind('.');
  if (last_dot == std::string_view::npos || last_dot == 0) {
    return false;
  }
  const std::string_view top_level = domain.substr(last_dot + 1);
  if (top_level.size() < 2) {
    return false;
  }
  for (char character : top_level) {
    if (!is_ascii_letter(character)) {
      return false;
    }
  }
  return true;
}

template <typename Map>
int remove_expired(Map& entries, double now) {
  int removed = 0;
  for (auto entry = entries.begin(); entry != entries.end();) {
    if (entry->second.expires_at < now) {
      entry = entries.erase(entry);
      ++removed;
    } else {
      ++entry;
    }
  }
  return removed;
}

template <typename Map>
std::optional<typename Map::mapped_type> find_copy(Map& entries, const std::string& key) {
  std::lock_guard lock(codes_lock());
  auto found = entries.find(key);
  if (found == entries.end()) {
    return std::nullopt;
  }
  // A copy is returned, so nothing refers into the map once the lock is released.
  return found->second;
}

template <typename Map>
std::optional<typename Map::mapped_type> take_entry(Map& entries, const std::string& key) {
  std::lock_guard lock(codes_lock());
  auto found = entries.find(key);
  if (found == entries.end()) {
    return std::nullopt;
  }
  // Moved out before the erase, which destroys the map's element.
  auto entry = std::move(found->second);
  entries.erase(found);
  return entry;
}

}  // namespace

// Never destroyed: the clean-up worker may still run while the process ends.
std::mutex& codes_lock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::map<std::string, SmsCodeEntry>& sms_codes() {
  static auto* registry = new std::map<std::string, SmsCodeEntry>();
  return *registry;
}

std::map<std::string, ResetTokenEntry>& reset_tokens() {
  static auto* registry = new std::map<std::string, ResetTokenEntry>();
  return *registry;
}

void put_sms_code(const std::string& phone, SmsCodeEntry entry) {
  std::lock_guard lock(codes_lock());
  // operator[] replaces any earlier entry for the number, so only the latest code is kept.
  sms_codes()[phone] = std::move(entry);
}

std::optional<SmsCodeEntry> get_sms_code(const std::string& phone) {
  return find_copy(sms_codes(), phone);
}

std::optional<SmsCodeEntry> take_sms_code(const std::string& phone) {
  return take_entry(sms_codes(), phone);
}

void put_reset_token(const std::string& token, ResetTokenEntry entry) {
  std::lock_guard lock(codes_lock());
  reset_tokens()[token] = std::move(entry);
}

std::optional<ResetTokenEntry> get_reset_token(const std::string& token) {
  return find_copy(reset_tokens(), token);
}

std::optional<ResetTokenEntry> take_reset_token(const std::string& token) {
  return take_entry(reset_tokens(), token);
}

std::string generate_reset_token() { return common::random_hex(16); }

bool is_valid_phone(std::string_view phone) {
  // The length is tested first, so phone[1] is in range. "13800138000" passes; "12800138000" fails
  // on its second digit.
  if (phone.size() != 11 || phone[0] != '1' || phone[1] < '3' || phone[1] > '9') {
    return false;
  }
  for (char character : phone) {
    if (!is_digit(character)) {
      return false;
    }
  }
  return true;
}

bool is_valid_email(std::string_view email) {
  const auto at = email.find('@');
  // The first '@' splits the text. An '@' at position 0 means an empty local part. A second '@'
  // lands in the domain and fails its character test.
  if (at == std::string_view::npos || at == 0) {
    return false;
  }
  for (char character : email.substr(0, at)) {
    if (!is_local_part_character(character)) {
      return false;
    }
  }
  return is_valid_domain(email.substr(at + 1));
}

CleanupCounts cleanup_expired_data() {
  CleanupCounts counts;
  {
    std::lock_guard lock(codes_lock());
    // One reading of the clock gives both maps the same cut-off.
    const double now = common::epoch_seconds_now();
    counts.sms_codes = remove_expired(sms_codes(), now);
    counts.reset_tokens = remove_expired(reset_tokens(), now);
  }
  // Logging happens after the lock is released, and only when something was removed.
  if (counts.sms_codes > 0 || counts.reset_tokens > 0) {
    common::log_line("🧹 清理过期数据: " + std::to_string(counts.sms_codes) +
                     " 个验证码, " + std::to_string(counts.reset_tokens) + " 个令牌");
  }
  return counts;
}

void clear_code_registries() {
  std::lock_guard lock(codes_lock());
  sms_codes().clear();
  reset_tokens().clear();
}

}  // namespace data_manager
