#pragma once
// Outbound HTTP(S) for the AI services, on libcurl. Each call uses a fresh client handle (no
// connection reuse). Only http and https addresses are followed.

#include <chrono>
#include <string>

namespace ai_services {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// POSTs a JSON body with "Authorization: Bearer <key>" through the model transport: TLS with
// the cipher policy "DEFAULT@SECLEVEL=1", certificate and host name verified against the
// system trust store, one attempt, no redirect. Throws std::runtime_error with the error's
// text on any transport failure (the log line "❌ 创建AI分析器失败: ..." and the text
// "无法创建AI分析会话" when no client can be made).
HttpAnswer post_to_model_service(const std::string& address, const std::string& api_key,
                                 const std::string& json_body, std::chrono::seconds timeout);

// The time-out of one kind of call: `normal`; in test builds the whole seconds of the setting
// `test_setting` when it is set, so that tests can watch a time-out without waiting minutes.
std::chrono::seconds call_timeout(std::chrono::seconds normal, const char* test_setting);

// GETs an address with the plain client: the library's default certificate checks, redirects
// followed, no authorisation. Throws std::runtime_error on any transport failure.
HttpAnswer plain_get(const std::string& address, std::chrono::seconds timeout);

}  // namespace ai_services
