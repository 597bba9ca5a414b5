/*
 * Makes and checks stored password hashes and upgrades legacy clear-text records. New hashes use
 * PBKDF2-HMAC-SHA256 with a 32-hex-character salt and the iteration count from settings. Checking
 * splits the stored text at "$", picks PBKDF2 or scrypt by the method prefix, recomputes a digest
 * as long as the stored one, and compares the hex in constant time. verify_password works on a
 * JSON user record: a present password_hash decides alone, while a record with only a string
 * password is compared directly and, on a match, rewritten through set_password.
 */
#include "common/passwords.h"

#include <openssl/evp.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "common/crypto.h"
#include "common/settings.h"
#include "common/text.h"

namespace common {
namespace {

// About 50 ms per check on the reference machine; stored texts carry their own count, so
// raising it later leaves existing hashes valid.
constexpr int default_iterations = 230000;
constexpr std::size_t salt_bytes = 16;
// Digest length of new hashes: 32 bytes, stored as 64 hex digits.
constexpr std::size_t pbkdf2_digest_bytes = 32;
// scrypt memory bounds: a check below 64 MiB is given 64 MiB anyway, and one above 1 GiB is
// refused.
constexpr std::uint64_t scrypt_minimum_memory = 64ull << 20;
constexpr std::uint64_t scrypt_maximum_memory = 1ull << 30;

struct StoredHash {
  std::string method;
  std::string salt;
  std::string digest_hex;
};

bool parse_stored(std::string_view stored, StoredHash& parts) {
  const std::vector<std::string> pieces = split(stored, '$');
  // Requires exactly method, salt and digest, so a salt containing "$", or a digest of odd or zero
  // length, is rejected; the digest's length in bytes is later taken as half its hex length.
  if (pieces.size() != 3 || pieces[2].empty() || pieces[2].size() % 2 != 0) {
    return false;
  }
  parts = {pieces[0], pieces[1], pieces[2]};
  return true;
}

bool parse_positive(std::string_view text, std::uint64_t& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars accepts no leading "+" or space, so "+5", " 5", "5x" and "0" all fail.
  return !text.empty() && error == std::errc() && stop == end && value > 0;
}

std::string pbkdf2_sha256(std::string_view password, std::string_view salt, int iterations,
                          std::size_t length) {
  std::string digest(length, '\0');
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(length),
                        reinterpret_cast<unsigned char*>(digest.data())) != 1) {
    throw std::runtime_error("password hashing failed");
  }
  return digest;
}

bool check_pbkdf2(const StoredHash& parts, std::string_view password) {
  // "pbkdf2:sha256:<iterations>"
  const std::vector<std::string> fields = split(parts.method, ':');
  std::uint64_t iterations = 0;
  // The count must fit in int, the type PKCS5_PBKDF2_HMAC takes; a second field other than
  // "sha256" fails instead of choosing another digest.
  if (fields.size() != 3 || fields[1] != "sha256" || !parse_positive(fields[2], iterations) ||
      iterations > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  // The salt is used as its stored text, not decoded, which matches hash_password, since that
  // stores the very hex text it hashed with.
  const std::string digest = pbkdf2_sha256(password, parts.salt, static_cast<int>(iterations),
                                           parts.digest_hex.size() / 2);
  // Lower-casing the stored digest lets upper-case hex match; a non-hex character simply fails the
  // comparison.
  return constant_time_equal(to_hex(digest), to_lower_ascii(parts.digest_hex));
}

// scrypt keeps 128·r·(n+2) bytes for its table and 128·r·p for its blocks; a stored text
// asking for more than the ceiling is refused rather than allowed to exhaust memory.
bool scrypt_memory(std::uint64_t n, std::uint64_t r, std::uint64_t p, std::uint64_t& memory) {
  const std::uint64_t limit = scrypt_maximum_memory / 128;
  // Each bound is checked by division so no product can overflow: with limit = 2^30 / 128 =
  // 8,388,608, both r·(n+2) and r·p stay at or below it.
  if (r > limit || n + 2 > limit / r || p > limit / r) {
    return false;
  }
  // For n = 16384, r = 8, p = 1: 1024·16386 + 1024 + 1 MiB = 17,828,864 bytes, which is then
  // raised to the 64 MiB floor and passed as the maximum memory.
  memory = 128 * r * (n + 2) + 128 * r * p + (1 << 20);
  if (memory > scrypt_maximum_memory) {
    return false;
  }
  memory = std::max(memory, scrypt_minimum_memory);
  return true;
}

bool check_scrypt(const StoredHash& parts, std::string_view password) {
  // "scrypt:<n>:<r>:<p>"
  const std::vector<std::string> fields = split(parts.method, ':');
  std::uint64_t n = 0;
  std::uint64_t r = 0;
  std::uint64_t p = 0;
  std::uint64_t memory = 0;
  if (fields.size() != 4 || !parse_positive(fields[1], n) || !parse_positive(fields[2], r) ||
      !parse_positive(fields[3], p) || !scrypt_memory(n, r, p, memory)) {
    return false;
  }
  std::string digest(parts.digest_hex.size() / 2, '\0');
  if (EVP_PBE_scrypt(password.data(), password.size(),
                     reinterpret_cast<const unsigned char*>(parts.salt.data()), parts.salt.size(),
                     n, r, p, memory, reinterpret_cast<unsigned char*>(digest.data()),
                     digest.size()) != 1) {
    // A libcrypto refusal, such as an n that is not a power of two, counts as a mismatch, not an
    // error.
    return false;
  }
  return constant_time_equal(to_hex(digest), to_lower_ascii(parts.digest_hex));
}

// Puts `password_hash` where a legacy `password` stood, so the record keeps its field order.
void replace_clear_text(Json& record, const std::string& hash) {
  // Any old password_hash is dropped, and the new hash takes the password's position. Other fields
  // are moved across in order, which empties the old record's values until the record is replaced.
  Json rebuilt = Json::object();
  for (auto field = record.begin(); field != record.end(); ++field) {
    if (field.key() == "password") {
      rebuilt["password_hash"] = hash;
    } else if (field.key() != "password_hash") {
      rebuilt[field.key()] = std::move(field.value());
    }
  }
  record = std::move(rebuilt);
}

}  // namespace

int password_hash_iterations() {
  const long long iterations = setting_number("PASSWORD_HASH_ITERATIONS", default_iterations);
  // Values outside 1..INT_MAX use the default, as do unparsable ones through setting_number's
  // fallback.
  if (iterations < 1 || iterations > std::numeric_limits<int>::max()) {
    return default_iterations;
  }
  return static_cast<int>(iterations);
}

std::string hash_password(std::string_view password) {
  const int iterations = password_hash_iterations();
  // The 16 random bytes become 32 hex characters, and that text is the salt both stored and hashed
  // with.
  const std::string salt = random_hex(salt_bytes);
  const std::string digest = pbkdf2_sha256(password, salt, iterations, pbkdf2_digest_bytes);
  return "pbkdf2:sha256:" + std::to_string(iterations) + "$" + salt + "$" + to_hex(digest);
}

bool check_password_hash(std::string_view stored, std::string_view password) {
  StoredHash parts;
  if (!parse_stored(stored, parts)) {
    return false;
  }
  if (starts_with(parts.method, "pbkdf2:")) {
    return check_pbkdf2(parts, password);
  }
  if (starts_with(parts.method, "scrypt:")) {
    return check_scrypt(parts, password);
  }
  // Any other method prefix is unknown and never matches.
  return false;
}

void set_password(Json& record, std::string_view password) {
  const std::string hash = hash_password(password);
  // Only a record holding a clear-text password is rebuilt; otherwise the hash is set or
  // overwritten in place, and a null record becomes an object.
  if (record.is_object() && record.contains("password")) {
    replace_clear_text(record, hash);
  } else {
    record["password_hash"] = hash;
  }
}

bool verify_password(Json& record, std::string_view password, bool& changed) {
  changed = false;
  if (!record.is_object()) {
    return false;
  }
  const auto stored_hash = record.find("password_hash");
  // A hash field decides alone, even when a clear-text password is also present; a non-string hash
  // never matches.
  if (stored_hash != record.end()) {
    return stored_hash->is_string() &&
           check_password_hash(stored_hash->get_ref<const std::string&>(), password);
  }
  const auto clear_text = record.find("password");
  if (clear_text == record.end() || !clear_text->is_string() ||
      !constant_time_equal(clear_text->get_ref<const std::string&>(), password)) {
    return false;
  }
  // On a clear-text match the record is upgraded in place, and `changed` tells the caller to save
  // it.
  set_password(record, password);
  changed = true;
  return true;
}

}  // namespace common
