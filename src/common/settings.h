#pragma once
// Installation settings: the environment first, then "settings.json" in the base folder.

#include <optional>
#include <string>

namespace common {

// The setting's text, or nothing when neither source has it. An empty environment variable
// counts as unset, as does a JSON null; any other settings.json value that is not a text is
// given in its JSON form. settings.json is read once and kept until reload_settings().
std::optional<std::string> setting(const std::string& name);

// The setting as a whole number, or `fallback` when unset or not a number.
long long setting_number(const std::string& name, long long fallback);

// Forgets the cached settings.json (tests change it between cases).
void reload_settings();

}  // namespace common
