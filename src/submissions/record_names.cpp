/*
 * Builds record and upload file names from a timestamp, a student identifier with its unfit
 * characters replaced, and a random hexadecimal suffix from common::random_hex.
 */
#include "submissions/record_names.h"

#include "common/crypto.h"

namespace submissions {

namespace {

bool is_unfit_for_file_name(char letter) {
  const auto byte = static_cast<unsigned char>(letter);
  // Bytes below 0x20 are control characters; bytes from 0x80 upward pass, so UTF-8 letters survive
  // in names.
  if (byte < 0x20) return true;
  switch (letter) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

std::string student_text(const common::Json& student_id) {
  if (student_id.is_string()) return student_id.get<std::string>();
  // Identifiers that are not text are written as compact JSON, with invalid UTF-8 replaced instead
  // of raising.
  return student_id.dump(-1, ' ', false, common::Json::error_handler_t::replace);
}

}  // namespace

std::string student_name_part(const common::Json& student_id) {
  std::string part = student_text(student_id);
  for (char& letter : part) {
    // Replacing rather than removing keeps the length, so "a/b" becomes "a_b".
    if (is_unfit_for_file_name(letter)) letter = '_';
  }
  return part;
}

std::string record_file_name(const std::string& stamp, const common::Json& student_id) {
  return stamp + "_" + student_name_part(student_id) + "_" + common::random_hex(4) + ".json";
}

std::string upload_file_name(const std::string& stamp, const std::string& extension) {
  return stamp + "_" + common::random_hex(4) + "." + extension;
}

}  // namespace submissions
