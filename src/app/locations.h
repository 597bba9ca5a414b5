#pragma once
// Where this process keeps its data (the base folder) and where it finds its delivered files
// (the resource folder), decided once at load from the environment.

#include <filesystem>
#include <optional>

namespace app {

// CLASSROOM_HOME when set, otherwise the executable's folder.
std::filesystem::path choose_base_folder();

// CLASSROOM_RESOURCES when set, otherwise the nearest folder at or above the executable's
// folder that holds both statics/ and defaults/, otherwise the executable's folder.
std::filesystem::path choose_resource_folder();

// The nearest folder at or above `start` holding both statics/ and defaults/, or nothing.
std::optional<std::filesystem::path> find_resource_folder(const std::filesystem::path& start);

// Fixes both folders for the whole process (common::set_base_folder, set_resource_folder) and
// makes uploads/template_attachments/ below the base folder.
void configure_locations();

}  // namespace app
