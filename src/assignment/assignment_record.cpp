/*
 * Pure helpers that validate request bodies and build or change assignment records. The single
 * kChangeableFields table drives both mistyped_field and apply_assignment_changes, so type checks
 * and updates cover the same eight fields in the same order. build_assignment fills in each field
 * the body lacks with a default, then adds the creator and time stamps.
 */
#include "assignment/assignment_record.h"

#include <algorithm>
#include <array>
#include <functional>

#include "common/crypto.h"
#include "common/time_stamps.h"

namespace assignment {
namespace {

constexpr std::size_t kIdDigits = 10;

// Pairs a field name with the Json member function that tests its type, which is called through
// std::invoke.
struct FieldRule {
  const char* name;
  bool (Json::*type_test)() const noexcept;
};

// The fields an update may change, in stored order, with the JSON type each holds.
constexpr std::array<FieldRule, 8> kChangeableFields{{
    {"title", &Json::is_string},
    {"description", &Json::is_string},
    {"gradingPrompt", &Json::is_string},
    {"aiToolsEnabled", &Json::is_boolean},
    {"autoGradingEnabled", &Json::is_boolean},
    {"showAnswer", &Json::is_boolean},
    {"classNames", &Json::is_array},
    {"questions", &Json::is_array},
}};

// Only a missing key takes the fallback. A key given as null keeps null, so "description": null is
// stored as null.
Json value_or(const Json& body, const char* key, Json fallback) {
  auto found = body.find(key);
  return found != body.end() ? *found : fallback;
}

}  // namespace

bool is_empty_value(const Json& value) {
  if (value.is_null()) return true;
  if (value.is_boolean()) return !value.get<bool>();
  // Numeric zero of any kind counts as empty, so 0 and 0.0 both do.
  if (value.is_number()) return value == 0;
  if (value.is_string()) return value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return value.empty();
  return false;
}

std::optional<std::string> missing_required_field(const Json& body) {
  // `title` is checked first, so a body lacking both fields reports `title`.
  for (const char* field : {"title", "classNames"}) {
    auto found = body.find(field);
    if (found == body.end() || is_empty_value(*found)) {
      return std::string(field);
    }
  }
  return std::nullopt;
}

bool has_usable_id(const Json& body) {
  auto id = body.find("id");
  // Missing, null, "", 0 and false all pass, and assignment_id_for then makes a new id. A
  // non-empty number such as 5 is refused.
  return id == body.end() || is_empty_value(*id) || id->is_string();
}

std::optional<std::string> mistyped_field(const Json& body) {
  for (const FieldRule& rule : kChangeableFields) {
    auto found = body.find(rule.name);
    // Null passes, and apply_assignment_changes will then store the null.
    if (found != body.end() && !found->is_null() && !std::invoke(rule.type_test, *found)) {
      return std::string(rule.name);
    }
  }
  return std::nullopt;
}

std::string new_assignment_id() {
  std::string hex = common::uuid4();
  // The dashes are removed before the first 10 characters are taken, so all 10 are hex digits.
  hex.erase(std::remove(hex.begin(), hex.end(), '-'), hex.end());
  return "assignment_" + hex.substr(0, kIdDigits);
}

std::string assignment_id_for(const Json& body) {
  auto id = body.find("id");
  if (id != body.end() && id->is_string() && !id->get_ref<const std::string&>().empty()) {
    return id->get<std::string>();
  }
  return new_assignment_id();
}

Json build_assignment(const Json& body, const std::string& id, const std::string& teacher) {
  // A single time stamp is used for both fields, so `createdAt` equals `updatedAt` on a new
  // record.
  const std::string now = common::iso_timestamp_now();
  Json record = Json::object();
  record["id"] = id;
  record["title"] = value_or(body, "title", "");
  record["description"] = value_or(body, "description", "");
  record["gradingPrompt"] = value_or(body, "gradingPrompt", "");
  record["aiToolsEnabled"] = value_or(body, "aiToolsEnabled", false);
  record["autoGradingEnabled"] = value_or(body, "autoGradingEnabled", false);
  record["showAnswer"] = value_or(body, "showAnswer", true);
  record["classNames"] = value_or(body, "classNames", Json::array());
  record["questions"] = value_or(body, "questions", Json::array());
  record["createdBy"] = teacher;
  record["createdAt"] = now;
  record["updatedAt"] = now;
  return record;
}

void apply_assignment_changes(Json& record, const Json& body) {
  for (const FieldRule& rule : kChangeableFields) {
    auto found = body.find(rule.name);
    if (found != body.end()) {
      // Copies the value whatever it is, including null. Type checking is the caller's job.
      record[rule.name] = *found;
    }
  }
  record["updatedAt"] = common::iso_timestamp_now();
}

}  // namespace assignment
