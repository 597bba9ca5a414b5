/*
 * Reads a record key with a fallback, and strips the two password keys before a record goes into
 * an answer.
 */
#include "accounts/record_fields.h"

namespace accounts {

Json field_or(const Json& record, const char* key, const Json& fallback) {
  const auto found = record.find(key);
  return found != record.end() ? *found : fallback;
}

Json without_password_fields(Json record) {
  record.erase("password");
  record.erase("password_hash");
  return record;
}

}  // namespace accounts
