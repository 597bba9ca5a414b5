#pragma once
// The folder layout below the base folder: the account store, per-teacher data folders,
// shared collections, template attachments and teachers' site folders.

#include <filesystem>
#include <string>
#include <string_view>

namespace data_manager {

// Creates data/, data/shared/, uploads/template_attachments/, templates/ and templates/teach/
// below the base folder when missing. Throws std::filesystem::filesystem_error on failure.
void ensure_directories();

// The base folder's data/ folder.
std::filesystem::path data_folder();

// data/accounts.json below the base folder.
std::filesystem::path accounts_file();

// templates/<username> below the base folder: a teacher's site folder. Throws
// std::invalid_argument for a name that is not a valid teacher user name.
std::filesystem::path teacher_site_folder(std::string_view username);

// True when the name can serve as one folder name on every platform: not empty, not made of
// one or two dots, and free of / \ : * ? " < > | and control characters.
bool is_valid_teacher_username(std::string_view username);

// data/teacher_<username> below the base folder; does not touch the disk. Throws
// std::invalid_argument when the name would lead outside data/.
std::filesystem::path get_teacher_data_dir(std::string_view username);

// <teacher data folder>/<data_type>.json, for data_type "assignments" or "submissions".
std::filesystem::path get_teacher_data_file(std::string_view username, std::string_view data_type);

// data/shared/<data_type>.json, for a collection's file stem such as "page_templates".
std::filesystem::path get_shared_data_file(std::string_view data_type);

}  // namespace data_manager
