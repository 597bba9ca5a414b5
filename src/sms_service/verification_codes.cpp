/*
 * Makes the six-digit SMS codes and checks mobile numbers before a code is sent. A code is a
 * secure random offset added to the lowest six-digit value, so it never has a leading zero. The
 * offset draws four random bytes per try and rejects tries from the uneven top of the 32-bit
 * range. The number check is purely textual and has no regard for country prefixes.
 */
#include "sms_service/verification_codes.h"

#include <cstdint>

#include "common/crypto.h"

namespace sms_service {

namespace {

constexpr std::uint32_t kLowestCode = 100000;
constexpr std::uint32_t kCodeCount = 900000;

// A uniform secure random number below `bound`, by rejecting the uneven top of the range.
std::uint32_t secure_random_below(std::uint32_t bound) {
  // Largest multiple of `bound` that fits. For 900000: UINT32_MAX % 900000 is 167295, so limit is
  // 4294800000 (4772 × 900000) and each remainder is equally likely below it.
  const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % bound);
  while (true) {
    const std::string bytes = common::random_bytes(4);
    std::uint32_t value = 0;
    // Big-endian assembly of the four bytes; the cast keeps bytes above 127 from sign-extending.
    for (char byte : bytes) value = (value << 8) | static_cast<unsigned char>(byte);
    if (value < limit) return value % bound;
  }
}

bool is_digit(char character) { return character >= '0' && character <= '9'; }

}  // namespace

std::string generate_sms_code() {
  return std::to_string(kLowestCode + secure_random_below(kCodeCount));
}

bool verify_phone_format(std::string_view phone) {
  // Example: "13812345678" passes; "12345678901" fails on the second digit; a "+86" prefix fails
  // on length.
  if (phone.size() != 11 || phone[0] != '1' || phone[1] < '3' || phone[1] > '9') return false;
  for (char character : phone.substr(2)) {
    if (!is_digit(character)) return false;
  }
  return true;
}

}  // namespace sms_service
