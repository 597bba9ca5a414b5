/*
 * Reads, writes and interprets folder metadata objects. Reading goes through read_real_json_file
 * and turns every exception into an empty object, so callers such as metadata_grants can test
 * flags without handling errors. Writing reports failure as false plus a log line. is_granted is
 * the truth rule for flags and for the confirm member of deletions, and creation_metadata builds
 * the object stored when a teacher creates a folder.
 */
#include "teacher_apis/folder_metadata.h"

#include "common/logging.h"
#include "common/text.h"
#include "common/time_stamps.h"
#include "teacher_apis/site_paths.h"

namespace teacher_apis {

Json read_folder_metadata(const std::filesystem::path& folder) {
  try {
    // A link could point anywhere on the machine; metadata is only ever read from a real file.
    std::optional<Json> metadata = common::read_real_json_file(folder / kMetadataFileName);
    // A readable JSON file holding an array or a number is discarded in favour of {}.
    if (metadata && metadata->is_object()) return std::move(*metadata);
  } catch (const std::exception&) {
  }
  return Json::object();
}

Json read_task_metadata(std::string_view teacher, std::string_view task_name) {
  // A task name that is_plain_name rejects gives {} without touching the file system.
  if (!common::is_plain_name(task_name)) return Json::object();
  std::optional<std::filesystem::path> site = site_folder(teacher);
  if (!site) return Json::object();
  // A task name that resolves outside the site gives {}.
  std::optional<std::filesystem::path> folder = resolve_below(*site, task_name);
  if (!folder) return Json::object();
  return read_folder_metadata(*folder);
}

bool write_folder_metadata(const std::filesystem::path& folder, const Json& metadata) {
  try {
    common::write_json_file(folder / kMetadataFileName, metadata);
    return true;
  } catch (const std::exception& error) {
    common::log_line(std::string("保存元数据失败: ") + error.what());
    return false;
  }
}

bool is_granted(const Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  // Numbers count when they are non-zero. For example 0 and 0.0 are false, while -1 and 0.5 are
  // true.
  if (value.is_number_unsigned()) return value.get<unsigned long long>() != 0;
  if (value.is_number_integer()) return value.get<long long>() != 0;
  if (value.is_number_float()) return value.get<double>() != 0.0;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_array() || value.is_object()) return !value.empty();
  // Any value type not tested above counts as true.
  return true;
}

bool metadata_grants(const Json& metadata, std::string_view key) {
  if (!metadata.is_object()) return false;
  auto found = metadata.find(std::string(key));
  return found != metadata.end() && is_granted(*found);
}

std::string goal_for_template(std::string_view page_kind) {
  if (page_kind == "data_collection") return "收集用户输入数据并存储到服务器";
  if (page_kind == "statistics") return "对已有数据进行统计分析和可视化展示";
  if (page_kind == "qa") return "提供互动问答功能，记录学生回答";
  // Any other kind, for example "quiz", gets an empty goal.
  return "";
}

Json creation_metadata(const std::string& name, const std::string& creator,
                       const std::string& page_kind, const std::string& description) {
  Json metadata = Json::object();
  metadata["name"] = name;
  metadata["createdAt"] = common::iso_timestamp_now();
  // All four access flags start false, so a new folder is private until its metadata is edited.
  metadata["public"] = false;
  metadata["allowOtherTeachers"] = false;
  metadata["allowPrivateStudents"] = false;
  metadata["allowGlobalStudents"] = false;
  metadata["creator"] = creator;
  metadata["template"] = page_kind;
  metadata["description"] = description;
  metadata["goal"] = goal_for_template(page_kind);
  return metadata;
}

}  // namespace teacher_apis
