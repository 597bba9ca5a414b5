#pragma once
// Stored passwords: "pbkdf2:sha256:<iterations>$<salt>$<hex digest>", salt 16 random bytes.
// Texts made by other tools in the form "scrypt:<n>:<r>:<p>$<salt>$<hex>" verify too.

#include <string>
#include <string_view>

#include "common/json_file.h"

namespace common {

// The iteration count new hashes are made with: PASSWORD_HASH_ITERATIONS, else the default.
int password_hash_iterations();

std::string hash_password(std::string_view password);
bool check_password_hash(std::string_view stored, std::string_view password);

// Writes `password_hash` into the record and removes any clear-text `password`.
void set_password(Json& record, std::string_view password);

// True when the password matches. A legacy record holding a clear-text `password` matches on
// exact equality and is then rewritten with set_password; `changed` tells the caller to save.
bool verify_password(Json& record, std::string_view password, bool& changed);

}  // namespace common
