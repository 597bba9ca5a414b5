/*
 * Parses query numbers with 128-bit arithmetic, so overlong digit runs saturate instead of
 * wrapping, and turns an offset and a limit into clipped list positions.
 */
#include "submissions/paging.h"

#include <algorithm>
#include <limits>

#include "common/text.h"

namespace submissions {

namespace {

using Wide = __int128;

constexpr long long largest = std::numeric_limits<long long>::max();
constexpr long long smallest = std::numeric_limits<long long>::min();

// A position of the run, negative ones counted from the end, clipped to [0, total].
std::size_t clip_position(Wide position, std::size_t total) {
  const Wide size = static_cast<Wide>(total);
  // With a total of 10, -3 becomes 7, while -30 becomes -20 and is then clipped to 0.
  if (position < 0) position += size;
  return static_cast<std::size_t>(std::clamp<Wide>(position, 0, size));
}

}  // namespace

long long whole_number_or(const std::optional<std::string>& text, long long fallback) {
  if (!text) return fallback;
  const std::string number = common::trim(*text);
  std::size_t position = 0;
  bool negative = false;
  if (position < number.size() && (number[position] == '+' || number[position] == '-')) {
    negative = number[position] == '-';
    ++position;
  }
  if (position == number.size()) return fallback;
  Wide value = 0;
  for (; position < number.size(); ++position) {
    const char digit = number[position];
    if (digit < '0' || digit > '9') return fallback;
    // Capping at one past the largest value keeps the wide product from overflowing on long runs,
    // yet lets "-9223372036854775808" negate to exactly the smallest value.
    value = std::min<Wide>(value * 10 + (digit - '0'), static_cast<Wide>(largest) + 1);
  }
  if (negative) value = -value;
  return static_cast<long long>(std::clamp<Wide>(value, smallest, largest));
}

PageBounds page_bounds(std::size_t total, long long offset, long long limit) {
  const std::size_t begin = clip_position(offset, total);
  // The sum is taken in the wide type, so offset 5 with the largest limit cannot overflow; a
  // negative limit, such as offset 5 with limit -2, ends before the beginning and gives an empty
  // page.
  const std::size_t end = clip_position(static_cast<Wide>(offset) + limit, total);
  if (end <= begin) return PageBounds{begin, begin};
  return PageBounds{begin, end};
}

}  // namespace submissions
