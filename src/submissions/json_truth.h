#pragma once
// Whether a JSON value counts as given: the data-platform routes treat false, 0, an empty text,
// an empty list, an empty object and null alike as "missing".

#include "common/json_file.h"

namespace submissions {

// False for null, false, zero, "", [] and {}; true for every other value.
bool is_given(const common::Json& value);

// The value under `key` of an object, or null when the key is absent.
common::Json value_or_null(const common::Json& object, const char* key);

}  // namespace submissions
