#include "submissions/task_records.h"

#include <stdexcept>

#include "common/logging.h"
#include "submissions/record_files.h"

namespace submissions {

using common::Json;

namespace {

// The text form of a `saved_name` that a page or a hand edit made something other than text.
std::string saved_name_text(const Json& entry) {
  auto saved = entry.find("saved_name");
  if (saved == entry.end()) return "";
  if (saved->is_string()) return saved->get<std::string>();
  return saved->dump(-1, ' ', false, Json::error_handler_t::replace);
}

void fill_file_addresses(Json& files, const std::string& teacher_username) {
  if (files.is_array()) {
    for (Json& entry : files) {
      if (!entry.is_object()) throw std::runtime_error("_files 中的文件项不是对象");
      if (!entry.contains("url")) {
        entry["url"] = "/templates/" + teacher_username + "/uploads/" + saved_name_text(entry);
      }
    }
    return;
  }
  // An empty text or object holds no entries to fill; anything else is not a file list.
  if ((files.is_string() || files.is_object()) && files.empty()) return;
  throw std::runtime_error("_files 不是列表");
}

bool mentions_files_key(const Json& value) {
  if (value.is_string())
    return value.get_ref<const std::string&>().find("_files") != std::string::npos;
  for (const Json& item : value) {
    if (item.is_string() && item.get_ref<const std::string&>() == "_files") return true;
  }
  return false;
}

// The record as handed out, or an exception naming why it cannot be.
Json prepared_record(const std::string& text, const std::string& teacher_username) {
  Json record = Json::parse(text);
  if (record.is_object()) {
    auto files = record.find("_files");
    if (files != record.end()) fill_file_addresses(*files, teacher_username);
    return record;
  }
  if (record.is_array() || record.is_string()) {
    if (mentions_files_key(record)) throw std::runtime_error("记录中的 _files 无法读取");
    return record;
  }
  throw std::runtime_error("记录不是 JSON 对象");
}

}  // namespace

Json read_task_records(const std::filesystem::path& data_folder,
                       const std::string& teacher_username) {
  Json records = Json::array();
  for (const RecordFileEntry& entry : scan_record_files(data_folder)) {
    try {
      records.push_back(
          prepared_record(read_file_text(data_folder / entry.name), teacher_username));
    } catch (const std::exception& error) {
      common::log_line("⚠️ 读取提交文件 " + entry.name + " 失败: " + error.what());
    }
  }
  return records;
}

std::string combined_analysis_text(const std::string& prompt_template, const Json& records) {
  return prompt_template + "\n\n以上是已提交的全部数据：\n" + common::to_stored_text(records) +
         "\n\n请按用户要求进行分析，生成一个分析报告网页。";
}

}  // namespace submissions
