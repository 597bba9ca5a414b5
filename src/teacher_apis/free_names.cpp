/*
 * Generates candidate names and passes them to a caller's claim function until one is made. The
 * claim function does the atomic work, so this code only splits, numbers and counts names.
 */
#include "teacher_apis/free_names.h"

#include <stdexcept>

namespace teacher_apis {

namespace {

// Far beyond any real folder; stops a claim function that wrongly answers "taken" forever.
constexpr unsigned kMaximumCounter = 1000000;

}  // namespace

NameParts split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {std::string(name), ""};
  const std::size_t first_other = name.find_first_not_of('.');
  // A name made only of dots, or whose last dot lies among its leading dots, has no extension. For
  // example "..x" has dot 1 and first_other 2, so it is kept whole.
  if (first_other == std::string_view::npos || dot < first_other) {
    return {std::string(name), ""};
  }
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

std::string numbered_name(std::string_view name, unsigned counter) {
  if (counter == 0) return std::string(name);
  const NameParts parts = split_name(name);
  // For example "a.tar.gz" with counter 2 gives "a.tar_2.gz", and ".env" with counter 1 gives
  // ".env_1".
  return parts.stem + "_" + std::to_string(counter) + parts.extension;
}

std::string claim_free_name(std::string_view name,
                            const std::function<Claim(const std::string&)>& claim) {
  // Counter 0 is the bare name, so at most 1000001 candidates are tried before the throw.
  for (unsigned counter = 0; counter <= kMaximumCounter; ++counter) {
    std::string candidate = numbered_name(name, counter);
    if (claim(candidate) == Claim::made) return candidate;
  }
  throw std::runtime_error("no free name for " + std::string(name));
}

}  // namespace teacher_apis
