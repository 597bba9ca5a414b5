#include "teacher_apis/activity_id_rewrite.h"

#include "teacher_apis/text_patterns.h"

namespace teacher_apis {

namespace {

// Groups: 1 everything before the value, 2 the value, 3 the closing quote.
const TextPattern& property_marker(std::string_view key) {
  static const TextPattern activity(R"(("activity_id"\s*:\s*")([^"]*)("))");
  static const TextPattern teacher(R"(("teacher"\s*:\s*")([^"]*)("))");
  return key == "teacher" ? teacher : activity;
}

// Groups: 1 everything before the value (the name's quote is group 2, the value's opening
// quote group 3), 4 the value, 5 its closing quote.
const TextPattern& input_marker(std::string_view key) {
  static const TextPattern activity(
      R"((<input\s[^>]*?name=(["'])activity_id\2[^>]*?value=(["']))([^"']*)(\3))");
  static const TextPattern teacher(
      R"((<input\s[^>]*?name=(["'])teacher\2[^>]*?value=(["']))([^"']*)(\3))");
  return key == "teacher" ? teacher : activity;
}

// The input marker of activity_id in a tag that closes: group 6 is the rest of the tag.
const TextPattern& closed_activity_input() {
  static const TextPattern pattern(
      R"((<input\s[^>]*?name=(["'])activity_id\2[^>]*?value=(["']))([^"']*)(\3)([^>]*>))");
  return pattern;
}

const TextPattern& site_link() {
  static const TextPattern pattern(R"(/templates/[^/]+/[^/]+/)");
  return pattern;
}

std::string joined(const MatchGroups& groups, std::size_t value_index, std::string_view value) {
  std::string text;
  for (std::size_t index = 1; index < groups.size(); ++index) {
    // Groups nested in the first one are already part of it.
    if (index > 1 && index < value_index) continue;
    text.append(index == value_index ? value : groups[index]);
  }
  return text;
}

// Every marker of the pattern gets `value`, or only those whose value is `only_from`.
std::string set_marker_values(std::string_view text, const TextPattern& pattern,
                              std::size_t value_index, std::string_view value,
                              const std::string_view* only_from = nullptr) {
  return pattern.replace_each(text, [&](const MatchGroups& groups) {
    if (only_from != nullptr && groups[value_index] != *only_from) {
      return std::string(groups[0]);
    }
    return joined(groups, value_index, value);
  });
}

std::string site_prefix(std::string_view teacher, std::string_view activity) {
  std::string prefix = "/templates/";
  prefix.append(teacher).append("/").append(activity).append("/");
  return prefix;
}

}  // namespace

std::string rewrite_renamed_activity(std::string_view page, std::string_view teacher,
                                     std::string_view old_activity, std::string_view new_activity) {
  std::string text =
      set_marker_values(page, property_marker("activity_id"), 2, new_activity, &old_activity);
  text =
      replace_literal(text, site_prefix(teacher, old_activity), site_prefix(teacher, new_activity));
  return set_marker_values(text, closed_activity_input(), 4, new_activity, &old_activity);
}

std::string adapt_copied_page(std::string_view page, std::string_view teacher,
                              std::string_view activity) {
  std::string text = set_marker_values(page, property_marker("teacher"), 2, teacher);
  text = set_marker_values(text, property_marker("activity_id"), 2, activity);
  const std::string prefix = site_prefix(teacher, activity);
  text = site_link().replace_each(text, [&](const MatchGroups&) { return prefix; });
  text = set_marker_values(text, input_marker("teacher"), 4, teacher);
  return set_marker_values(text, input_marker("activity_id"), 4, activity);
}

}  // namespace teacher_apis
