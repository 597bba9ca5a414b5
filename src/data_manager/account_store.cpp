/*
 * Keeps teachers, students and classes as one JSON file and offers the teacher-account operations
 * on it. A change loads the whole file through load_accounts, edits that copy and writes all of it
 * back with save_accounts. Changers hold the re-entrant accounts_lock across load, change and
 * save, so nested calls from the same thread do not deadlock. A missing file is created on first
 * load with the `teach` account, whose password comes from DEFAULT_TEACHER_PASSWORD or is random
 * and written to an owner-only file. Teacher records handed out have their password fields
 * removed.
 */
#include "data_manager/account_store.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/crypto.h"
#include "common/folders.h"
#include "common/logging.h"
#include "common/passwords.h"
#include "common/settings.h"
#include "common/time_stamps.h"
#include "data_manager/storage_paths.h"
#include "data_manager/teacher_data_cache.h"

namespace data_manager {
namespace {

namespace fs = std::filesystem;

// Both the length of the generated password and the number of random bytes drawn per round in
// random_password.
constexpr std::size_t kInitialPasswordLength = 10;

// The field's text, or empty when it is missing or not a text.
std::string text_field(const Json& record, const char* key) {
  if (!record.is_object()) {
    return {};
  }
  auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The store's `teachers` list, made an empty list when missing or malformed.
Json& teachers_of(Json& accounts) {
  // Writes into the passed store, so a repaired empty list stays in it and is saved with it if the
  // caller saves.
  Json& teachers = accounts["teachers"];
  if (!teachers.is_array()) {
    teachers = Json::array();
  }
  return teachers;
}

// Random letters and digits; the rejection step keeps every character equally likely.
std::string random_password() {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // With 62 characters, 256 % 62 is 8, so the limit is 248. Bytes 0 to 247 give each character
  // exactly four bytes, and bytes 248 to 255 are dropped.
  constexpr unsigned limit = 256 - 256 % alphabet.size();
  std::string password;
  // Dropped bytes can leave the password short after a round, so another 10 bytes are drawn. Bytes
  // accepted once the length is reached are ignored by the inner size test.
  while (password.size() < kInitialPasswordLength) {
    for (unsigned char byte : common::random_bytes(kInitialPasswordLength)) {
      if (byte < limit && password.size() < kInitialPasswordLength) {
        password += alphabet[byte % alphabet.size()];
      }
    }
  }
  return password;
}

fs::path initial_password_file() { return common::base_folder() / "initial_password.txt"; }

// The file is made readable by its owner only before the password is written into it.
void write_initial_password_file(const std::string& password) {
  const fs::path path = initial_password_file();
  { std::ofstream create(path, std::ios::binary | std::ios::app); }
  // The empty create above makes the file without truncating it. The mode is set to owner read and
  // write (replacing any other bits) before the truncating open writes the secret.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "用户名: teach\n初始密码: " << password << "\n";
  // Closing before the test makes a failed final flush show in the stream state, so a failed write
  // throws instead of passing silently.
  out.close();
  if (!out) {
    throw std::runtime_error("无法写入初始密码文件: " + path.string());
  }
}

Json default_accounts_with_password(std::string_view password) {
  Json teach = Json::object();
  teach["username"] = "teach";
  teach["password_hash"] = "";  // holds the field's place; set_password fills it
  teach["name"] = "教师";
  teach["phone"] = "";
  teach["role"] = "teacher";
  teach["subject"] = "语文";
  teach["organization"] = "";
  teach["user_key"] = "";
  common::set_password(teach, password);
  Json accounts = Json::object();
  accounts["teachers"] = Json::array({teach});
  accounts["students"] = Json::array();
  accounts["classes"] = Json::array();
  return accounts;
}

std::optional<std::string> configured_teacher_password() {
  auto password = common::setting("DEFAULT_TEACHER_PASSWORD");
  // An empty setting counts as unset, so the account gets a random password rather than an empty
  // one.
  if (password && !password->empty()) {
    return password;
  }
  return std::nullopt;
}

// Called with accounts_lock held, when no store exists yet.
Json create_default_store() {
  Json accounts;
  if (auto configured = configured_teacher_password()) {
    accounts = default_accounts_with_password(*configured);
  } else {
    const std::string password = random_password();
    // The password file is written before the store. If it cannot be written, the throw leaves no
    // store saved whose password nobody has.
    write_initial_password_file(password);
    accounts = default_accounts_with_password(password);
    common::log_line(
        "⚠️ 未设置 DEFAULT_TEACHER_PASSWORD，默认账号 teach "
        "的初始密码已写入: " +
        initial_password_file().string() + "（仅所有者可读）");
  }
  save_accounts(accounts);
  return accounts;
}

// A failure to copy is logged and swallowed, so the parse error that read_store rethrows stays the
// one the caller sees.
void keep_copy_of_damaged_store(const fs::path& path) {
  try {
    const fs::path backup = common::keep_damaged_copy(path);
    common::log_line("📁 已备份损坏文件至: " + backup.string());
  } catch (const std::exception& backup_error) {
    common::log_line(std::string("❌ 备份失败: ") + backup_error.what());
  }
}

Json read_store(const fs::path& path) {
  // Both branches rethrow after logging, so a file that cannot be read or parsed is never replaced
  // here by a default store. Only a parse error also keeps a copy of the file.
  try {
    return common::read_json_file(path);
  } catch (const Json::parse_error& error) {
    common::log_line(std::string("❌ CRITICAL: accounts.json 文件损坏，无法解析 JSON: ") +
                     error.what());
    keep_copy_of_damaged_store(path);
    throw;
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 加载账号数据失败: ") + error.what());
    throw;
  }
}

bool any_teacher_has(Json& accounts, const char* key, const std::string& value) {
  for (const Json& record : teachers_of(accounts)) {
    // Callers test that the value is non-empty first. A missing or non-text field reads as empty
    // and would otherwise match an empty value.
    if (text_field(record, key) == value) {
      return true;
    }
  }
  return false;
}

Json new_teacher_record(const NewTeacherAccount& account) {
  // One time stamp serves both fields, so createdAt equals updatedAt on a new record.
  const std::string now = common::iso_timestamp_now();
  Json record = Json::object();
  record["username"] = account.username;
  record["password_hash"] = "";  // holds the field's place; set_password fills it
  // An empty name falls back to the user name, so every new record has a display name.
  record["name"] = account.name.empty() ? account.username : account.name;
  record["phone"] = account.phone;
  record["email"] = account.email;
  record["role"] = account.role;
  record["subject"] = account.subject;
  record["organization"] = account.organization;
  record["user_key"] = account.user_key;
  record["createdAt"] = now;
  record["updatedAt"] = now;
  common::set_password(record, account.password);
  return record;
}

// A copy of a teacher record that can be handed on without exposing a password.
Json without_secrets(const Json& record) {
  // The caller's record, which may sit inside a loaded store, keeps its hash; only the copy loses
  // the fields.
  Json copy = record;
  copy.erase("password_hash");
  copy.erase("password");
  return copy;
}

}  // namespace

std::recursive_mutex& accounts_lock() {
  static auto* lock = new std::recursive_mutex();  // never destroyed: threads may outlive exit
  return *lock;
}

// Writes no store and no initial-password file. With the setting unset, the random password is
// hashed into the record and not kept anywhere else.
Json get_empty_accounts_data() {
  auto configured = configured_teacher_password();
  return default_accounts_with_password(configured ? *configured : random_password());
}

Json load_accounts() {
  ensure_directories();
  const fs::path path = accounts_file();
  // The first test avoids the lock once the file exists. The second, under the lock, stops two
  // threads that both saw no file from each creating a store with its own random password and
  // overwriting the other's.
  if (!fs::exists(path)) {
    std::lock_guard lock(accounts_lock());
    if (!fs::exists(path)) {
      return create_default_store();
    }
  }
  // The read itself takes no lock. Changers that must not lose another thread's edit hold
  // accounts_lock around this load and their save.
  return read_store(path);
}

bool save_accounts(const Json& accounts) {
  // The lock is re-entrant, so callers already holding it, such as create_teacher_account and
  // save_teachers, can save through here.
  std::lock_guard lock(accounts_lock());
  try {
    common::write_json_file(accounts_file(), accounts);
    return true;
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 保存账号数据失败: ") + error.what());
    return false;
  }
}

Json load_teachers() {
  Json accounts = load_accounts();
  Json result = Json::object();
  result["teachers"] = teachers_of(accounts);
  return result;
}

bool save_teachers(const Json& teachers) {
  // The argument is checked before locking or loading, so a malformed argument costs no file
  // access.
  if (!teachers.is_object() || !teachers.contains("teachers") || !teachers["teachers"].is_array()) {
    common::log_line("❌ 保存账号数据失败: 缺少 teachers 列表");
    return false;
  }
  // The lock spans the fresh load and the save, so a change made by another thread in between is
  // not lost. `students` and `classes` come from that load unchanged.
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  accounts["teachers"] = teachers["teachers"];
  return save_accounts(accounts);
}

Json* find_teacher(Json& accounts, std::string_view username) {
  for (Json& record : teachers_of(accounts)) {
    // Non-object entries are skipped. With duplicated user names, the first record wins.
    if (record.is_object() && text_field(record, "username") == username) {
      return &record;
    }
  }
  return nullptr;
}

std::string get_teacher_name_by_username(std::string_view username) {
  Json accounts = load_accounts();
  const Json* record = find_teacher(accounts, username);
  if (record != nullptr) {
    auto name = record->find("name");
    if (name != record->end() && name->is_string()) {
      return name->get<std::string>();
    }
  }
  return std::string(username);
}

StoreResult create_teacher_account(const NewTeacherAccount& account) {
  // An invalid name is refused before the lock is taken and the store is read.
  if (!is_valid_teacher_username(account.username)) {
    return {false, "无效的教师用户名"};
  }
  std::lock_guard lock(accounts_lock());
  Json accounts = load_accounts();
  // The order of the tests decides the message: a taken user name is reported before a taken
  // e-mail, and that before a taken phone number.
  if (find_teacher(accounts, account.username) != nullptr) {
    return {false, "用户名已存在"};
  }
  if (!account.email.empty() && any_teacher_has(accounts, "email", account.email)) {
    return {false, "邮箱已被注册"};
  }
  if (!account.phone.empty() && any_teacher_has(accounts, "phone", account.phone)) {
    return {false, "手机号已被注册"};
  }
  teachers_of(accounts).push_back(new_teacher_record(account));
  // Folders and empty teacher data are made only after the save succeeds, so a refused or failed
  // save leaves none. A folder failure throws with the account already saved.
  if (!save_accounts(accounts)) {
    return {false, "保存账号数据失败"};
  }
  fs::create_directories(get_teacher_data_dir(account.username));
  fs::create_directories(teacher_site_folder(account.username));
  save_teacher_data_to_disk(account.username, get_empty_teacher_data());
  return {true, "教师账号创建成功"};
}

std::optional<Json> find_teacher_by_user_key(std::string_view user_key) {
  // Tested before loading: the default `teach` account has an empty key and would otherwise be
  // found.
  if (user_key.empty()) {
    return std::nullopt;
  }
  Json accounts = load_accounts();
  for (const Json& record : teachers_of(accounts)) {
    if (text_field(record, "user_key") == user_key) {
      return without_secrets(record);
    }
  }
  return std::nullopt;
}

std::optional<Json> authenticate_teacher(std::string_view username, std::string_view password) {
  Json record;
  {
    // The lock covers only the lookup and the legacy rewrite; the hash check below runs after it
    // is released.
    std::lock_guard lock(accounts_lock());
    Json accounts = load_accounts();
    Json* found = find_teacher(accounts, username);
    if (found == nullptr) {
      return std::nullopt;
    }
    if (!found->contains("password_hash")) {
      // A legacy clear-text password is cheap to compare and is rewritten as a hash at once,
      // under the lock, so that no other change to the store is lost.
      bool changed = false;
      // `changed` reports that verify_password rewrote the record (the legacy password in hashed
      // form). Only then is the whole loaded store saved, still under the lock.
      const bool matches = common::verify_password(*found, password, changed);
      if (changed) {
        save_accounts(accounts);
      }
      return matches ? std::optional<Json>(without_secrets(*found)) : std::nullopt;
    }
    // A copy, so the check below needs neither the lock nor the loaded store. A change saved after
    // this copy is not seen by this sign-in.
    record = *found;
  }
  // A hash check costs tens of milliseconds by design; made outside the lock, a class signing
  // in at once uses every core instead of queueing on the account store.
  bool changed = false;
  if (!common::verify_password(record, password, changed)) {
    return std::nullopt;
  }
  return without_secrets(record);
}

}  // namespace data_manager
