/*
 * Wraps OpenSSL's libcrypto to give secure random values, digests, HMAC, hexadecimal and Base64
 * text, and constant-time comparison. Random bytes feed random_hex and uuid4. Each digest is
 * computed into a fixed buffer and turned into lower-case hex through to_hex. Base64 decoding
 * first checks the text's shape locally, then lets libcrypto decode and trims the bytes that the
 * padding stood for. A libcrypto failure throws std::runtime_error, except in decoding, which
 * answers false.
 */
#include "common/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace common {
namespace {

// Hashes the whole input in one call into a buffer of EVP_MAX_MD_SIZE, the largest any algorithm
// gives, and hex-encodes only the `length` bytes actually written (16 for MD5, 32 for SHA-256).
std::string digest_hex(std::string_view data, const EVP_MD* algorithm) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, algorithm, nullptr) != 1) {
    throw std::runtime_error("digest computation failed");
  }
  return to_hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

bool is_base64_letter(char letter) {
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z') ||
         (letter >= '0' && letter <= '9') || letter == '+' || letter == '/';
}

// The decoder of libcrypto reads "=" as zero bits wherever it stands, so the shape is checked
// first: whole groups of four, alphabet letters, and at most two "=" at the very end.
bool is_well_formed_base64(std::string_view text, std::size_t& padding) {
  if (text.size() % 4 != 0) {
    return false;
  }
  padding = 0;
  // At most two trailing "=" count as padding; in "a===" the third "=" stays in the body, where
  // the letter check rejects it.
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  for (std::size_t index = 0; index < text.size() - padding; ++index) {
    if (!is_base64_letter(text[index])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string random_bytes(std::size_t byte_count) {
  std::string bytes(byte_count, '\0');
  // A zero count gives an empty string without calling RAND_bytes.
  if (byte_count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()),
                                   static_cast<int>(byte_count)) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
  return bytes;
}

std::string random_hex(std::size_t byte_count) { return to_hex(random_bytes(byte_count)); }

std::string uuid4() {
  std::string bytes = random_bytes(16);
  // Forces the version nibble (high half of byte 6) to 4 and, on the next line, the top two bits
  // of byte 8 to binary 10; the 32 hex digits are then cut 8-4-4-4-12.
  bytes[6] = static_cast<char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<char>((bytes[8] & 0x3f) | 0x80);
  const std::string hex = to_hex(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

std::string md5_hex(std::string_view data) { return digest_hex(data, EVP_md5()); }

std::string sha256_hex(std::string_view data) { return digest_hex(data, EVP_sha256()); }

std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac,
           &length) == nullptr) {
    throw std::runtime_error("HMAC computation failed");
  }
  // Returns the raw MAC bytes (32 for SHA-256), not hex.
  return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string to_hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    // High nibble first, so the byte 0xAB becomes "ab"; the output is always twice the input
    // length.
    hex += digits[value >> 4];
    hex += digits[value & 0x0f];
  }
  return hex;
}

std::string base64_encode(std::string_view data) {
  // Allows 4 characters per started group of 3 bytes, plus one for the NUL that EVP_EncodeBlock
  // writes; e.g. 5 bytes need 4 × 2 + 1 = 9, and the text is resized to the 8 characters reported.
  std::string text(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(data.data()),
                                     static_cast<int>(data.size()));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

bool base64_decode(std::string_view text, std::string& out) {
  std::size_t padding = 0;
  if (!is_well_formed_base64(text, padding)) {
    return false;
  }
  // EVP_DecodeBlock yields 3 bytes for every group of 4 and counts padding as zero bytes, so
  // "QUI=" decodes to 3 bytes and the one pad is cut below, leaving "AB". An empty text passes the
  // shape check and gives an empty result.
  std::string bytes(text.size() / 4 * 3 + 1, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0 || static_cast<std::size_t>(length) < padding) {
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length) - padding);
  out = std::move(bytes);
  return true;
}

bool constant_time_equal(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) {
    return false;
  }
  // Unequal lengths answer at once, so only the contents are compared in constant time; two empty
  // views are equal without calling CRYPTO_memcmp.
  return left.empty() || CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

}  // namespace common
