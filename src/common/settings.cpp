/*
 * Looks up named settings in the environment first and then in the base folder's settings.json.
 * That file is parsed once into a mutex-guarded cache, which reload_settings clears;
 * setting_number parses the result as a whole number.
 */
#include "common/settings.h"

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "common/folders.h"
#include "common/json_file.h"
#include "common/text.h"

namespace common {
namespace {

std::mutex settings_mutex;
std::optional<Json> cached_settings;  // guarded by settings_mutex

// A missing, unreadable or malformed settings.json means no file settings at all.
Json load_settings_file() {
  try {
    Json settings = read_json_file(base_folder() / "settings.json");
    if (settings.is_object()) {
      return settings;
    }
  } catch (const std::exception&) {
  }
  // The empty object is cached just like a real file, so a file fixed later is seen only after
  // reload_settings.
  return Json::object();
}

std::optional<std::string> file_setting(const std::string& name) {
  std::lock_guard<std::mutex> lock(settings_mutex);
  if (!cached_settings) {
    cached_settings = load_settings_file();
  }
  const auto found = cached_settings->find(name);
  if (found == cached_settings->end() || found->is_null()) {
    return std::nullopt;
  }
  if (found->is_string()) {
    return found->get<std::string>();
  }
  // Gives compact JSON: the number 5 gives "5", true gives "true", and an array gives its one-line
  // text.
  return found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::optional<std::string> setting(const std::string& name) {
  const char* environment_value = std::getenv(name.c_str());
  if (environment_value != nullptr && *environment_value != '\0') {
    return std::string(environment_value);
  }
  return file_setting(name);
}

long long setting_number(const std::string& name, long long fallback) {
  const std::optional<std::string> text = setting(name);
  if (!text) {
    return fallback;
  }
  const std::string digits = trim(*text);
  long long value = 0;
  const char* end = digits.data() + digits.size();
  // Only ASCII white space at the ends is trimmed. "-3" parses, while "5.5", "+5" or "12 apples"
  // stop early or fail and give the fallback.
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (digits.empty() || error != std::errc() || stop != end) {
    return fallback;
  }
  return value;
}

void reload_settings() {
  std::lock_guard<std::mutex> lock(settings_mutex);
  cached_settings.reset();
}

}  // namespace common
