/*
 * Signs a teacher in through the HTTP API with the client's cookie jar on, so the session cookie
 * from the sign-in answer stays in the client for later calls. The captcha's token and test_code
 * go into the sign-in JSON, and missing fields become empty strings.
 */
#include "support/sign_in.h"

namespace test_support {

common::Json sign_in_teacher(HttpClient& client, const std::string& username,
                             const std::string& password) {
  client.keep_cookies(true);
  const common::Json captcha = common::Json::parse(client.get("/api/captcha").body, nullptr, false);
  // If the captcha answer is not a JSON object, null is returned before any sign-in is posted.
  if (!captcha.is_object()) return nullptr;
  const common::Json request = {{"username", username},
                                {"password", password},
                                {"captcha_token", captcha.value("token", "")},
                                {"captcha_code", captcha.value("test_code", "")}};
  const HttpResponse answer = client.post_json("/api/login/teacher", request.dump());
  common::Json parsed = common::Json::parse(answer.body, nullptr, false);
  if (parsed.is_discarded()) return nullptr;
  return parsed;
}

}  // namespace test_support
