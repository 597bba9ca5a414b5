#pragma once
// The six-digit SMS verification codes and the mobile-number test used before sending one.

#include <string>
#include <string_view>

namespace sms_service {

// A random integer from 100000 to 999999 as text: always six digits, never a leading zero.
std::string generate_sms_code();

// True when the whole text is 1, then a digit from 3 to 9, then nine more digits.
bool verify_phone_format(std::string_view phone);

}  // namespace sms_service
