/*
 * Keeps page template records in the shared data's pageTemplates list. Creation builds the record
 * first. Then, inside change_shared_data, it takes the list with template_list (made when absent),
 * draws new ids until one is unused, and appends the record. Update and delete find the list with
 * stored_list and return false from the change when nothing matched. Records are matched by
 * has_id, which skips entries that are not objects and ids that are not text.
 */
#include "teacher_apis/page_template_store.h"

#include <stdexcept>

#include "common/crypto.h"
#include "common/time_stamps.h"
#include "data_manager/shared_data.h"

namespace teacher_apis {

namespace {

constexpr const char* kCollection = "pageTemplates";
constexpr const char* kDefaultDifficulty = "中等";
constexpr const char* kDefaultCategory = "regular";

// Values that are not text also fall back, so a number under difficulty gives the default.
std::string text_or(const Json& fields, const char* key, const std::string& fallback) {
  auto found = fields.find(key);
  return found != fields.end() && found->is_string() ? found->get<std::string>() : fallback;
}

bool has_id(const Json& record, std::string_view id) {
  if (!record.is_object()) return false;
  auto found = record.find("id");
  return found != record.end() && found->is_string() && found->get<std::string>() == id;
}

bool id_taken(const Json& templates, std::string_view id) {
  for (const Json& record : templates) {
    if (has_id(record, id)) return true;
  }
  return false;
}

// The page template list of the shared data, made when missing; refused when it is something
// else, since replacing it would lose what a hand edit put there.
Json& template_list(Json& shared) {
  if (!shared.is_object()) throw std::runtime_error("共享数据不是对象");
  Json& templates = shared[kCollection];
  // operator[] creates a missing key as null, so this turns both an absent and a null collection
  // into an empty list.
  if (templates.is_null()) templates = Json::array();
  if (!templates.is_array()) throw std::runtime_error("pageTemplates 不是列表");
  return templates;
}

// The stored page template list, or nothing when the shared data has none.
Json* stored_list(Json& shared) {
  if (!shared.is_object()) return nullptr;
  auto found = shared.find(kCollection);
  return found != shared.end() && found->is_array() ? &*found : nullptr;
}

// The first eight hexadecimal digits of a version-4 UUID.
std::string short_id() { return common::uuid4().substr(0, 8); }

}  // namespace

// Gives whatever is stored under the key, even when it is not a list; only absence or null becomes
// an empty list.
Json shared_collection(std::string_view key) {
  const Json shared = data_manager::get_shared_data();
  if (!shared.is_object()) return Json::array();
  auto found = shared.find(std::string(key));
  if (found == shared.end() || found->is_null()) return Json::array();
  return *found;
}

Json new_page_template(const Json& fields, const std::string& creator) {
  const std::string now = common::iso_timestamp_now();
  Json record = Json::object();
  // The id drawn here is replaced in create_page_template when a stored template already has it.
  record["id"] = short_id();
  record["name"] = text_or(fields, "name", "");
  record["description"] = text_or(fields, "description", "");
  record["subject"] = text_or(fields, "subject", "");
  record["difficulty"] = text_or(fields, "difficulty", kDefaultDifficulty);
  record["category"] = text_or(fields, "category", kDefaultCategory);
  record["content"] = text_or(fields, "content", "");
  record["creator"] = creator;
  record["createdAt"] = now;
  record["updatedAt"] = now;
  return record;
}

Json create_page_template(const Json& fields, const std::string& creator) {
  Json created = new_page_template(fields, creator);
  data_manager::change_shared_data([&](Json& shared) {
    Json& templates = template_list(shared);
    // Eight digits can repeat; a repeated id would make the older template unreachable.
    while (id_taken(templates, created["id"].get<std::string>())) created["id"] = short_id();
    templates.push_back(created);
    return true;
  });
  return created;
}

std::optional<Json> update_page_template(std::string_view id, const Json& fields) {
  std::optional<Json> updated;
  data_manager::change_shared_data([&](Json& shared) {
    Json* templates = stored_list(shared);
    if (templates == nullptr) return false;
    for (Json& record : *templates) {
      if (!has_id(record, id)) continue;
      for (std::string_view key : kPageTemplateKeys) {
        auto found = fields.find(std::string(key));
        // Keys absent from fields are left as they are; the routes pass only text values through
        // text_fields.
        if (found != fields.end()) record[std::string(key)] = *found;
      }
      // A record stored without these keys gets the defaults on any update.
      if (!record.contains("difficulty")) record["difficulty"] = kDefaultDifficulty;
      if (!record.contains("category")) record["category"] = kDefaultCategory;
      record["updatedAt"] = common::iso_timestamp_now();
      updated = record;
      // Only the first record with the id is changed, even when several share it.
      return true;
    }
    return false;
  });
  return updated;
}

bool delete_page_template(std::string_view id) {
  return data_manager::change_shared_data([&](Json& shared) {
    Json* templates = stored_list(shared);
    if (templates == nullptr) return false;
    Json kept = Json::array();
    for (Json& record : *templates) {
      if (!has_id(record, id)) kept.push_back(std::move(record));
    }
    // Equal sizes mean no record had the id, and the change returns false, so nothing is saved.
    if (kept.size() == templates->size()) return false;
    *templates = std::move(kept);
    return true;
  });
}

}  // namespace teacher_apis
