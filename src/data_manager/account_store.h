#pragma once
// The account store data/accounts.json: teachers, school students and classes. Every operation
// reads the file afresh; every change writes the whole file back atomically.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace data_manager {

using common::Json;

// The outcome of a store operation: whether it worked and the Chinese message to pass on.
struct StoreResult {
  bool ok = false;
  std::string message;
};

// The arguments of create_teacher_account; every text but the first two may stay empty.
struct NewTeacherAccount {
  std::string username{};
  std::string password{};
  std::string name{};
  std::string phone{};
  std::string role = "teacher";
  std::string subject{};
  std::string email{};
  std::string organization{};
  std::string user_key{};
};

// The process-wide re-entrant lock held by every load-change-save of the account store.
std::recursive_mutex& accounts_lock();

// The built-in default store: the account `teach` and empty `students` and `classes`. The
// password is DEFAULT_TEACHER_PASSWORD, or an unrevealed random one when that is unset.
Json get_empty_accounts_data();

// The whole store, read from disk. A missing file is first created with the default content
// (a random `teach` password then goes to initial_password.txt). Throws when the file cannot be
// read or parsed; a damaged file is kept as a dated copy and never overwritten.
Json load_accounts();

// Writes the whole store atomically under accounts_lock. Gives false (after logging) on failure,
// leaving the previous file in place.
bool save_accounts(const Json& accounts);

// An object holding only the `teachers` list of a fresh load. Throws as load_accounts.
Json load_teachers();

// Replaces the store's `teachers` list by the given object's `teachers` list and saves;
// gives the save's result.
bool save_teachers(const Json& teachers);

// The teacher record with this user name inside a loaded store, or null.
Json* find_teacher(Json& accounts, std::string_view username);

// The display name of the teacher with this user name: the record's `name`, else the user name.
std::string get_teacher_name_by_username(std::string_view username);

// Creates the account, its data folder and its site folder (see NewTeacherAccount). Gives the
// refusal or success message; throws when the store cannot be loaded or a folder cannot be made.
StoreResult create_teacher_account(const NewTeacherAccount& account);

// The first teacher record (without `password_hash` or `password`) whose `user_key` equals the
// key exactly, or nothing. An empty key never matches: the default account's key is empty.
std::optional<Json> find_teacher_by_user_key(std::string_view user_key);

// The teacher record (without `password_hash` or `password`) when the password matches, else
// nothing. A legacy clear-text password that matches is rewritten in hashed form and saved.
std::optional<Json> authenticate_teacher(std::string_view username, std::string_view password);

}  // namespace data_manager
