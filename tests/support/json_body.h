#pragma once
// Reading the JSON answers of API tests.

#include "common/json_file.h"
#include "support/http_client.h"

namespace test_support {

// The answer's body parsed as JSON; a discarded value when it is not JSON.
inline common::Json body_of(const HttpResponse& response) {
  return common::Json::parse(response.body, nullptr, false);
}

}  // namespace test_support
