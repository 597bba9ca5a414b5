#pragma once
// Random values, digests and encodings, all from OpenSSL's libcrypto.

#include <string>
#include <string_view>

namespace common {

// `byte_count` bytes from a cryptographically secure source.
std::string random_bytes(std::size_t byte_count);

// `byte_count` secure random bytes as lower-case hexadecimal (twice as many digits).
std::string random_hex(std::size_t byte_count);

// A version-4 UUID in its usual 36-character form.
std::string uuid4();

std::string md5_hex(std::string_view data);
std::string sha256_hex(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view data);  // raw bytes
std::string to_hex(std::string_view bytes);

std::string base64_encode(std::string_view data);
// Gives false when the text is not valid Base64.
bool base64_decode(std::string_view text, std::string& out);

// Constant-time equality, for signatures and digests.
bool constant_time_equal(std::string_view left, std::string_view right);

}  // namespace common
