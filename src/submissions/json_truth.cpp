/*
 * Maps each JSON type to "given" or "missing" the way the routes test for presence, and looks up
 * an object member without raising on a missing key or a non-object.
 */
#include "submissions/json_truth.h"

namespace submissions {

bool is_given(const common::Json& value) {
  switch (value.type()) {
    case common::Json::value_t::null:
    case common::Json::value_t::discarded:
      return false;
    case common::Json::value_t::boolean:
      return value.get<bool>();
    case common::Json::value_t::number_integer:
      return value.get<long long>() != 0;
    case common::Json::value_t::number_unsigned:
      return value.get<unsigned long long>() != 0;
    case common::Json::value_t::number_float:
      return value.get<double>() != 0.0;
    case common::Json::value_t::string:
      return !value.get_ref<const std::string&>().empty();
    case common::Json::value_t::array:
    case common::Json::value_t::object:
    case common::Json::value_t::binary:
      // Containers, binary included, count as given only when they hold at least one element.
      return !value.empty();
  }
  // A type the switch does not list counts as not given.
  return false;
}

common::Json value_or_null(const common::Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  // A missing key and a key holding null both give null, so callers cannot tell them apart.
  return found == object.end() ? common::Json() : *found;
}

}  // namespace submissions
