/*
 * Checks and repairs UTF-8 by decoding text and encoding it again with the common helpers.
 */
#include "submissions/text_input.h"

#include "common/text.h"

namespace submissions {

std::string valid_utf8(std::string_view text) {
  // The result equals the input only when decoding found nothing to replace.
  return common::encode_utf8(common::decode_utf8(text));
}

bool is_valid_utf8(std::string_view text) { return valid_utf8(text) == text; }

}  // namespace submissions
