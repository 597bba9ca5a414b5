#pragma once
// Query numbers and the page of a listing.

#include <cstddef>
#include <optional>
#include <string>

namespace submissions {

// The whole number a query text holds (optional blanks around an optionally signed run of
// digits), clamped to the 64-bit range; `fallback` for a missing text or any other form.
long long whole_number_or(const std::optional<std::string>& text, long long fallback);

// Positions [begin, end) of a list of `total` items.
struct PageBounds {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The run from `offset` (inclusive) to `offset` + `limit` (exclusive), where a negative position
// counts back from the end and positions beyond either end are clipped; empty when the run is.
PageBounds page_bounds(std::size_t total, long long offset, long long limit);

}  // namespace submissions
