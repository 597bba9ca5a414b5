/*
 * Builds the paths below the base folder that the data layer uses, and checks teacher user names
 * before they become folder names. The two checks differ: teacher_site_folder applies
 * is_valid_teacher_username, while the data folder refuses control characters and then checks the
 * prefixed name teacher_<username> through common::is_plain_name.
 */
#include "data_manager/storage_paths.h"

#include <stdexcept>

#include "common/folders.h"
#include "common/text.h"

namespace data_manager {
namespace {

// Control characters are bytes 0 to 31 and 127; bytes of 128 and above, as in UTF-8 text, pass.
bool is_control_character(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// A teacher data folder name must stay one component below data/, whatever the name holds.
bool stays_inside_data_folder(std::string_view username) {
  for (unsigned char byte : username) {
    if (is_control_character(byte)) {
      return false;
    }
  }
  return common::is_plain_name("teacher_" + std::string(username));
}

}  // namespace

void ensure_directories() {
  const auto& base = common::base_folder();
  for (const char* relative :
       {"data", "data/shared", "uploads/template_attachments", "templates", "templates/teach"}) {
    std::filesystem::create_directories(base / relative);
  }
}

std::filesystem::path data_folder() { return common::base_folder() / "data"; }

std::filesystem::path accounts_file() { return data_folder() / "accounts.json"; }

bool is_valid_teacher_username(std::string_view username) {
  // "." and ".." are refused because, joined below templates/, they would name that folder or its
  // parent instead of a child.
  if (username.empty() || username == "." || username == "..") {
    return false;
  }
  constexpr std::string_view forbidden = "/\\:*?\"<>|";
  for (unsigned char byte : username) {
    if (is_control_character(byte) ||
        forbidden.find(static_cast<char>(byte)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::filesystem::path teacher_site_folder(std::string_view username) {
  if (!is_valid_teacher_username(username)) {
    throw std::invalid_argument("无效的教师用户名");
  }
  return common::base_folder() / "templates" / std::string(username);
}

// Only builds the path; read_teacher_data and save_teacher_data_to_disk are the ones that create
// the folder.
std::filesystem::path get_teacher_data_dir(std::string_view username) {
  if (!stays_inside_data_folder(username)) {
    throw std::invalid_argument("无效的教师用户名");
  }
  return data_folder() / ("teacher_" + std::string(username));
}

std::filesystem::path get_teacher_data_file(std::string_view username, std::string_view data_type) {
  return get_teacher_data_dir(username) / (std::string(data_type) + ".json");
}

std::filesystem::path get_shared_data_file(std::string_view data_type) {
  return data_folder() / "shared" / (std::string(data_type) + ".json");
}

}  // namespace data_manager
