#pragma once
// Re-pointing interactive pages at another activity. A page names its teacher and its activity
// in three kinds of marker: a quoted "teacher" or "activity_id" property with a quoted value,
// an <input> whose name is teacher or activity_id followed by its value, and its own file links
// /templates/<teacher>/<activity>/. Only these exact markers change; every other character of
// the page stays as it was (text substitution, no HTML rewriting). Matching is case-sensitive.

#include <string>
#include <string_view>

namespace teacher_apis {

// A page of a renamed activity folder: the "activity_id" properties whose value is exactly
// `old_activity`, the links /templates/<teacher>/<old_activity>/ and the activity_id inputs
// whose value is exactly `old_activity` (in a tag closed by ">") now name `new_activity`.
// Throws std::runtime_error when the text is not valid UTF-8.
std::string rewrite_renamed_activity(std::string_view page, std::string_view teacher,
                                     std::string_view old_activity, std::string_view new_activity);

// A page copied into the activity folder `activity` of `teacher`: every "teacher" property and
// teacher input gets `teacher`, every "activity_id" property and activity_id input gets
// `activity`, and every link /templates/<any>/<any>/ becomes /templates/<teacher>/<activity>/.
// Throws std::runtime_error when the text is not valid UTF-8.
std::string adapt_copied_page(std::string_view page, std::string_view teacher,
                              std::string_view activity);

}  // namespace teacher_apis
