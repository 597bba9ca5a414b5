/*
 * Turns patterns into lists of segments and matches decoded request paths against them. add parses
 * a pattern once and inserts the rule into rules_ at the position given by more_specific, after
 * any rule of equal shape. match walks every rule in that order and gathers the methods of all
 * rules that match the path. It takes the handler, pool and variables of the first matching rule
 * that also allows the method.
 */
#include "web/router.h"

#include <algorithm>

#include "common/text.h"

namespace web {
namespace {

// The numeric values set the specificity order used by more_specific: a lower value sorts first.
enum class SegmentKind { fixed = 0, mixed = 1, variable = 2, path = 3 };

struct Segment {
  SegmentKind kind = SegmentKind::fixed;
  std::string text;    // fixed: the text; mixed: the fixed prefix
  std::string suffix;  // mixed: fixed text after the variable
  std::string name;    // variable name
};

// Only the first '<' and the '>' after it are read, and a segment lacking either is fixed text.
// For example, "teacher_<name>.json" is a mixed segment with text "teacher_", name "name" and
// suffix ".json". For "<path:file>", any text around the brackets is dropped.
Segment parse_segment(const std::string& text) {
  Segment segment;
  std::size_t open = text.find('<');
  std::size_t close = text.find('>', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) {
    segment.text = text;
    return segment;
  }
  std::string inside = text.substr(open + 1, close - open - 1);
  if (common::starts_with(inside, "path:")) {
    segment.kind = SegmentKind::path;
    segment.name = inside.substr(5);
    return segment;
  }
  segment.name = inside;
  segment.text = text.substr(0, open);
  segment.suffix = text.substr(close + 1);
  segment.kind = segment.text.empty() && segment.suffix.empty() ? SegmentKind::variable
                                                                 : SegmentKind::mixed;
  return segment;
}

// Path segments after the leading "/"; the root "/" has none.
std::vector<std::string> path_segments(const std::string& path) {
  // For example, "/a/b" gives {"a", "b"}. A path without a leading '/' is split whole.
  std::string rest = path.empty() || path.front() != '/' ? path : path.substr(1);
  if (rest.empty()) return {};
  return common::split(rest, '/');
}

}  // namespace

struct Router::Rule {
  std::set<std::string> methods;
  std::vector<Segment> segments;
  Handler handler;
  Pool pool;

  bool allows(const std::string& method) const {
    // HEAD is accepted by any rule that lists GET.
    return methods.count(method) > 0 || (method == "HEAD" && methods.count("GET") > 0);
  }

  // Matches the whole path; fills `values` with the decoded variables.
  bool matches(const std::string& path, const std::vector<std::string>& parts,
               std::map<std::string, std::string>& values) const {
    std::size_t index = 0;
    for (const Segment& segment : segments) {
      // A path segment takes every remaining part and ends the match at once, so any pattern
      // segments after it are never checked. For example, "/files/<path:p>" on "/files/a/b" gives
      // p = "a/b".
      if (segment.kind == SegmentKind::path) {
        // The rest of the path, one or more segments, not beginning with "/".
        std::string rest;
        for (std::size_t part = index; part < parts.size(); ++part) {
          if (part > index) rest.push_back('/');
          rest += parts[part];
        }
        // This fails when no part remains, or when the next part is empty and more follow. For
        // example, "/files//x" gives parts {"files", "", "x"} and rest "/x".
        if (rest.empty() || rest.front() == '/') return false;
        values[segment.name] = rest;
        return true;
      }
      if (index >= parts.size()) return false;
      const std::string& part = parts[index++];
      switch (segment.kind) {
        case SegmentKind::fixed:
          if (part != segment.text) return false;
          break;
        case SegmentKind::variable:
          // An empty part, as in "/a//b", never binds a variable.
          if (part.empty()) return false;
          values[segment.name] = part;
          break;
        case SegmentKind::mixed: {
          std::size_t fixed_size = segment.text.size() + segment.suffix.size();
          // The variable must take at least one character. For "teacher_<name>", the part
          // "teacher_" fails and "teacher_ab" gives name "ab".
          if (part.size() <= fixed_size || !common::starts_with(part, segment.text) ||
              !common::ends_with(part, segment.suffix)) {
            return false;
          }
          values[segment.name] =
              part.substr(segment.text.size(), part.size() - fixed_size);
          break;
        }
        case SegmentKind::path:
          break;
      }
    }
    (void)path;
    // The match fails when the path has more parts than the pattern has segments.
    return index == parts.size();
  }
};

namespace {

// Fixed text sorts before a variable, a variable before a path; so the more specific rule is
// tried first. Equal shapes keep the order they were added in.
bool more_specific(const std::vector<Segment>& left, const std::vector<Segment>& right) {
  // Kinds are compared position by position, and the first difference decides, so "/a/<x>" sorts
  // before "/<x>/a". When all shared positions are equal, the longer pattern counts as more
  // specific.
  std::size_t common_length = std::min(left.size(), right.size());
  for (std::size_t index = 0; index < common_length; ++index) {
    int left_kind = static_cast<int>(left[index].kind);
    int right_kind = static_cast<int>(right[index].kind);
    if (left_kind != right_kind) return left_kind < right_kind;
  }
  return left.size() > right.size();
}

}  // namespace

Router::Router() = default;
Router::~Router() = default;
Router::Router(Router&&) noexcept = default;
Router& Router::operator=(Router&&) noexcept = default;

void Router::add(std::vector<std::string> methods, const std::string& pattern, Handler handler,
                 Pool pool) {
  auto rule = std::make_unique<Rule>();
  rule->methods = std::set<std::string>(methods.begin(), methods.end());
  for (const std::string& text : path_segments(pattern)) {
    rule->segments.push_back(parse_segment(text));
  }
  rule->handler = std::move(handler);
  rule->pool = pool;
  // upper_bound puts the new rule after every rule it is not more specific than. Rules of equal
  // shape therefore keep the order they were added in, and the earlier one wins.
  auto position = std::upper_bound(
      rules_.begin(), rules_.end(), rule, [](const auto& added, const auto& existing) {
        return more_specific(added->segments, existing->segments);
      });
  rules_.insert(position, std::move(rule));
}

void Router::get(const std::string& pattern, Handler handler, Pool pool) {
  add({"GET"}, pattern, std::move(handler), pool);
}
void Router::post(const std::string& pattern, Handler handler, Pool pool) {
  add({"POST"}, pattern, std::move(handler), pool);
}
void Router::put(const std::string& pattern, Handler handler, Pool pool) {
  add({"PUT"}, pattern, std::move(handler), pool);
}
void Router::del(const std::string& pattern, Handler handler, Pool pool) {
  add({"DELETE"}, pattern, std::move(handler), pool);
}

RouteMatch Router::match(const std::string& method, const std::string& path) const {
  RouteMatch result;
  std::vector<std::string> parts = path_segments(path);
  for (const auto& rule : rules_) {
    // A failed match can leave partial bindings behind, so each rule starts with a fresh map.
    std::map<std::string, std::string> values;
    if (!rule->matches(path, parts, values)) continue;
    result.path_matched = true;
    result.allowed_methods.insert(rule->methods.begin(), rule->methods.end());
    // Only the first matching rule that allows the method supplies the handler, pool and values.
    // Later matching rules still add their methods to the allowed set.
    if (result.handler == nullptr && rule->allows(method)) {
      result.handler = &rule->handler;
      result.pool = rule->pool;
      result.values = std::move(values);
    }
  }
  // OPTIONS is always listed, even when no rule matched, in which case it is the only entry. HEAD
  // is listed only when GET is.
  if (result.allowed_methods.count("GET")) result.allowed_methods.insert("HEAD");
  result.allowed_methods.insert("OPTIONS");
  return result;
}

}  // namespace web
