/*
 * Keeps one AI configuration record per process behind config_lock and loads it on first access.
 * live_record_locked fills live_record from the file when the file holds a JSON object; otherwise
 * it uses the built-in defaults with settings laid over them. store_locked replaces the record and
 * writes the file, or drops both the record and the file on a JSON null. Each public function
 * takes the lock first and then calls these helpers, so callers must not already hold it.
 * mask_api_key and keep_stored_keys work as a pair: a masked key read back and posted again is
 * turned back into the stored key.
 */
#include "ai_services/ai_config.h"

#include <mutex>
#include <optional>

#include "ai_services/unicode_text.h"
#include "common/logging.h"
#include "common/settings.h"
#include "data_manager/storage_paths.h"

namespace ai_services {

namespace {

constexpr const char* kTextBaseUrl = "https://dashscope.aliyuncs.com/compatible-mode/v1";
constexpr const char* kMultimodalUrl =
    "https://dashscope.aliyuncs.com/api/v1/services/aigc/multimodal-generation/generation";
// These are the only sections whose api_key is masked on read and restored on save; site_setup and
// the cursor carry no key.
constexpr const char* kKeySections[] = {"text_model", "image_model", "VL_model"};

std::mutex config_lock;
// Empty until first access, and again after forget_loaded_ai_config or a null save; once filled,
// every reader copies from it.
std::optional<Json> live_record;  // guarded by config_lock

void apply_setting(Json& record, const char* section, const char* key, const char* setting_name) {
  // A setting overrides the value only when it is present; an absent setting leaves the default,
  // such as the empty key.
  if (auto value = common::setting(setting_name)) record[section][key] = *value;
}

Json record_from_defaults() {
  Json record = default_ai_config();
  // Makes sure the record has a rotation cursor even if the default record lacks one.
  if (!record.contains("current_model_index")) record["current_model_index"] = 0;
  apply_setting(record, "text_model", "api_key", "AI_TEXT_API_KEY");
  apply_setting(record, "text_model", "base_url", "AI_TEXT_BASE_URL");
  apply_setting(record, "image_model", "api_key", "AI_IMAGE_API_KEY");
  apply_setting(record, "image_model", "base_url", "AI_IMAGE_BASE_URL");
  // Logged on each load that finds no usable file.
  common::log_line("使用硬编码的 AI 配置");
  return record;
}

// The kept record, or nothing when there is no file or it cannot serve (then a dated copy of
// a damaged file is kept first, so it is never silently overwritten).
std::optional<Json> record_from_file() {
  const auto path = ai_config_file();
  std::error_code error;
  // A missing file, or one whose existence cannot be checked, counts as absent and gets no damaged
  // copy.
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  try {
    Json record = common::read_json_file(path);
    // A file that parses to something other than an object, such as an array, falls through to the
    // damaged-copy path just like a parse failure.
    if (record.is_object()) {
      common::log_line("📂 已加载 AI 配置");
      return record;
    }
  } catch (const std::exception&) {
  }
  // A failed backup is only logged; the defaults are used either way.
  try {
    const auto copy = common::keep_damaged_copy(path);
    common::log_line("⚠️ AI 配置文件无法读取，已备份为: " + copy.filename().string());
  } catch (const std::exception& copy_error) {
    common::log_line(std::string("⚠️ AI 配置文件无法读取，备份失败: ") + copy_error.what());
  }
  return std::nullopt;
}

Json& live_record_locked() {
  if (!live_record) {
    auto stored = record_from_file();
    // Defaults built here stay in memory only; only store_locked writes the file.
    live_record = stored ? std::move(*stored) : record_from_defaults();
  }
  return *live_record;
}

void store_locked(Json record) {
  const auto path = ai_config_file();
  try {
    // Null clears both memory and file, so the next read builds the record from defaults again;
    // removing a file that is already gone does not throw.
    if (record.is_null()) {
      live_record.reset();
      std::filesystem::remove(path);
      return;
    }
    // The record is assigned before the folder and file are written, so later reads see it even
    // when the write below throws.
    live_record = std::move(record);
    std::filesystem::create_directories(path.parent_path());
    common::write_json_file(path, *live_record);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 保存 AI 配置失败: ") + error.what());
  }
}

}  // namespace

Json default_ai_config() {
  Json record = Json::object();
  record["text_model"] = {{"base_url", kTextBaseUrl},
                          {"api_key", ""},
                          {"model", "qwen3.5-plus"},
                          {"available_models", Json::array({"qwen3.5-plus"})}};
  record["image_model"] = {{"api_key", ""},
                           {"base_url", kMultimodalUrl},
                           {"model", "qwen-image-plus"},
                           {"available_models", Json::array({"Qwen-Image-Plus"})}};
  record["VL_model"] = {
      {"api_key", ""},
      {"base_url", kMultimodalUrl},
      {"model", "qwen-vl-max-latest"},
      {"available_models",
       Json::array({"qwen-vl-max-latest", "Qwen-Omni-Turbo", "Qwen-Omni-Turbo-Latest"})}};
  record["site_setup"] = {{"public_file_for_teacher", "true"}};
  record["current_model_index"] = 0;
  return record;
}

std::filesystem::path ai_config_file() { return data_manager::data_folder() / "ai_config.json"; }

Json get_ai_config() {
  std::lock_guard<std::mutex> lock(config_lock);
  // The copy is returned by value, so callers can edit it without touching live_record.
  return live_record_locked();
}

void save_ai_config(Json record) {
  std::lock_guard<std::mutex> lock(config_lock);
  store_locked(std::move(record));
}

void update_ai_config(const std::function<bool(Json&)>& change) {
  std::lock_guard<std::mutex> lock(config_lock);
  // change edits a copy; if it answers false or throws, live_record stays as it was and the lock
  // guard still releases.
  Json record = live_record_locked();
  if (change(record)) store_locked(std::move(record));
}

Json masked_ai_config() {
  std::lock_guard<std::mutex> lock(config_lock);
  Json record = live_record_locked();
  // A record that is not an object is returned unmasked as it stands.
  if (!record.is_object()) return record;
  for (const char* section : kKeySections) {
    auto found = record.find(section);
    if (found == record.end() || !found->is_object()) continue;
    auto key = found->find("api_key");
    if (key != found->end() && key->is_string()) *key = mask_api_key(key->get<std::string>());
  }
  return record;
}

std::string mask_api_key(std::string_view key) {
  const std::size_t length = character_count(key);
  // The length comes from character_count. A 4-character key becomes "****", and an empty key
  // gives empty text.
  if (length <= 8) return std::string(length, '*');
  // A 12-character key "abcdefghijkl" becomes "abcd" + 4 stars + "ijkl", that is "abcd****ijkl".
  return first_characters(key, 4) + std::string(length - 8, '*') + last_characters(key, 4);
}

Json keep_stored_keys(Json posted, const Json& stored) {
  if (!posted.is_object()) return posted;
  for (const char* section : kKeySections) {
    const std::string stored_key = config_text(stored, section, "api_key");
    auto found = posted.find(section);
    if (stored_key.empty() || found == posted.end() || !found->is_object()) continue;
    auto key = found->find("api_key");
    // Only an exact match with the mask is restored. A newly typed key that differs from it is
    // saved as posted. For stored keys of 8 characters or fewer, posting the same number of stars
    // restores the key.
    if (key != found->end() && key->is_string() &&
        key->get<std::string>() == mask_api_key(stored_key)) {
      *key = stored_key;
    }
  }
  return posted;
}

std::string config_text(const Json& record, std::string_view section, std::string_view key) {
  // config_section hands back a copy, so a missing section simply gives empty text here.
  const Json values = config_section(record, section);
  auto found = values.find(std::string(key));
  if (found == values.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

Json config_section(const Json& record, std::string_view section) {
  if (!record.is_object()) return Json::object();
  auto found = record.find(std::string(section));
  if (found == record.end() || !found->is_object()) return Json::object();
  return *found;
}

void forget_loaded_ai_config() {
  std::lock_guard<std::mutex> lock(config_lock);
  live_record.reset();
}

}  // namespace ai_services
