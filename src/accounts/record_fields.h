#pragma once
// Reading and showing teacher records the way every answer of this subsystem does.

#include "common/json_file.h"

namespace accounts {

using common::Json;

// The record's value for the key, or `fallback` when the record has no such key.
Json field_or(const Json& record, const char* key, const Json& fallback);

// The record without `password` and `password_hash`: what an answer may carry.
Json without_password_fields(Json record);

}  // namespace accounts
