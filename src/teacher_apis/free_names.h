#pragma once
// The free-name rule for collisions: "name", then "{stem}_1{ext}", "{stem}_2{ext}" and so on,
// each candidate claimed atomically (exclusive create, no-replace rename) so that two requests
// never end on the same name.

#include <functional>
#include <string>
#include <string_view>

namespace teacher_apis {

struct NameParts {
  std::string stem;
  std::string extension;  // from the last "." on, or empty
};

// Splits at the last "." that is not one of the name's leading dots ("a.tar.gz" gives "a.tar"
// and ".gz"; ".env" and "..x" have no extension).
NameParts split_name(std::string_view name);

// The candidate for a counter: the name itself for 0, else "{stem}_{counter}{ext}".
std::string numbered_name(std::string_view name, unsigned counter);

// What one attempt to claim a candidate name gave.
enum class Claim { made, taken };

// Calls `claim` with the name, then with numbered names for 1, 2, 3 ..., until it answers
// Claim::made, and gives the name claimed. `claim` throws on any error other than the name
// being taken; so does this function after a very large number of taken names.
std::string claim_free_name(std::string_view name,
                            const std::function<Claim(const std::string&)>& claim);

}  // namespace teacher_apis
