#pragma once
// The AI configuration: one record per process with a section per model (text_model,
// image_model, VL_model), the front end's site_setup flags and the text-model rotation cursor.
// It is kept in data/ai_config.json so that a saved configuration survives a restart; every
// access goes through one configuration lock.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace ai_services {

using common::Json;

// The built-in defaults (DashScope addresses, empty keys, cursor 0), before any setting.
Json default_ai_config();

// The file that keeps the record: data/ai_config.json below the base folder.
std::filesystem::path ai_config_file();

// A copy of the live record. On first use it is read from ai_config_file(); without a usable
// file it is made from the defaults with the keys and addresses of the settings
// AI_TEXT_API_KEY, AI_TEXT_BASE_URL, AI_IMAGE_API_KEY and AI_IMAGE_BASE_URL. A damaged file is
// kept as a dated copy.
Json get_ai_config();

// Replaces the whole record and writes it to ai_config_file() (whole or not at all). A JSON
// null forgets the record and removes the file, so the next read starts from the defaults. A
// failed write is logged; the record in memory is replaced all the same.
void save_ai_config(Json record);

// Reads the record and lets `change` modify it; when `change` answers true the record is saved
// (as save_ai_config). All under the configuration lock; `change` must not call the other
// functions of this header.
void update_ai_config(const std::function<bool(Json&)>& change);

// A copy of the record with the `api_key` of text_model, image_model and VL_model masked
// (mask_api_key), made under the lock.
Json masked_ai_config();

// A key longer than 8 characters shows its first and last 4 characters with one "*" for each
// character between; shorter keys become all "*"; an empty key stays empty.
std::string mask_api_key(std::string_view key);

// `posted` with every section's `api_key` that equals the masked form of the stored key of the
// same section replaced by the stored key, so that saving a read-back configuration keeps keys.
Json keep_stored_keys(Json posted, const Json& stored);

// The record's text value at section.key, or empty when the section or key is missing or the
// value is not a text.
std::string config_text(const Json& record, std::string_view section, std::string_view key);

// The record's section as an object, or an empty object when it is missing or not an object.
Json config_section(const Json& record, std::string_view section);

// Forgets the record in memory without touching the file (the next read loads it again).
void forget_loaded_ai_config();

}  // namespace ai_services
