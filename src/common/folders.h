#pragma once
// Where the program keeps its data and where it finds its delivered files.

#include <filesystem>
#include <string>

namespace common {

// The base folder: root of data/, templates/, uploads/ and logs/. Set once at start-up
// (CLASSROOM_HOME, else the executable's folder); defaults to the working directory.
const std::filesystem::path& base_folder();
void set_base_folder(const std::filesystem::path& folder);

// The read-only folder of delivered files (statics/ and defaults/). Set once at start-up.
const std::filesystem::path& resource_folder();
void set_resource_folder(const std::filesystem::path& folder);

// resource_folder() joined with a relative path.
std::filesystem::path resource_path(const std::string& relative);

// The folder that holds the running executable.
std::filesystem::path executable_folder();

}  // namespace common
