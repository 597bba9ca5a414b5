/*
 * Percent-decodes, percent-encodes and splits query strings into name/value pairs. parse_query
 * splits on '&' and the first '=' and passes each side through percent_decode with '+' read as a
 * space; percent_encode escapes every byte outside the RFC 3986 unreserved set.
 */
#include "web/url.h"

namespace web {
namespace {

// Returns -1 for a non-hex character, which tells percent_decode to keep the '%' literally.
int hex_value(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_decode(std::string_view text, bool plus_as_space) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    char character = text[index];
    // A '%' needs two following characters; a malformed or truncated escape such as "%G1" or a
    // trailing "%4" is copied unchanged.
    if (character == '%' && index + 2 < text.size()) {
      int high = hex_value(text[index + 1]);
      int low = hex_value(text[index + 2]);
      if (high >= 0 && low >= 0) {
        // A decoded "%2B" stays '+', because the plus-as-space check below only sees undecoded
        // characters; "a%2Bb+c" with plus_as_space gives "a+b c".
        decoded.push_back(static_cast<char>(high * 16 + low));
        index += 2;
        continue;
      }
    }
    decoded.push_back(plus_as_space && character == '+' ? ' ' : character);
  }
  return decoded;
}

std::string percent_encode(std::string_view text) {
  static const char* digits = "0123456789ABCDEF";
  std::string encoded;
  // Iterating as unsigned char keeps the shifts in 0..15, so UTF-8 bytes index the digit table
  // correctly.
  for (unsigned char character : text) {
    bool unreserved = (character >= 'a' && character <= 'z') ||
                      (character >= 'A' && character <= 'Z') ||
                      (character >= '0' && character <= '9') || character == '-' ||
                      character == '_' || character == '.' || character == '~';
    if (unreserved) {
      encoded.push_back(static_cast<char>(character));
    } else {
      encoded.push_back('%');
      // Uppercase hex: a space (0x20) becomes "%20".
      encoded.push_back(digits[character >> 4]);
      encoded.push_back(digits[character & 15]);
    }
  }
  return encoded;
}

std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::size_t start = 0;
  // Using <= lets the last piece, after the final '&', be read; an empty query runs once on an
  // empty piece and returns no pairs.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    // Empty pieces such as the one in "a=1&&b=2" are skipped; duplicate names are all kept in
    // order.
    if (!piece.empty()) {
      // Only the first '=' splits, so "a=b=c" gives ("a", "b=c"); a name with no '=' gets an empty
      // value.
      std::size_t equals = piece.find('=');
      if (equals == std::string_view::npos) {
        pairs.emplace_back(percent_decode(piece, true), "");
      } else {
        pairs.emplace_back(percent_decode(piece.substr(0, equals), true),
                           percent_decode(piece.substr(equals + 1), true));
      }
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace web
