#pragma once
// Teacher sign-in for API tests: fetches a captcha (test builds reveal its code) and posts the
// sign-in with it.

#include <string>

#include "common/json_file.h"
#include "support/http_client.h"

namespace test_support {

// Turns on the client's cookie jar, fetches /api/captcha, posts /api/login/teacher with the
// captcha's `test_code` and gives the parsed answer (null when the answer is not JSON).
common::Json sign_in_teacher(HttpClient& client, const std::string& username,
                             const std::string& password);

}  // namespace test_support
