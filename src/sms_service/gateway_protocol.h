#pragma once
// The gateway's template-SMS submit interface on the wire: the signed request body and the
// reading of its answer.

#include <string>
#include <string_view>

#include "common/json_file.h"
#include "sms_service/gateway_settings.h"

namespace sms_service {

// The outcome of one submission: whether the gateway took it, and the Chinese message.
struct SmsResult {
  bool ok = false;
  std::string message;
};

// The template parameter list as JSON text: ["<code>"], without spaces.
std::string verification_params(std::string_view verify_code);

// The lower-case hex MD5 of EC_NAME, AP_ID, SECRET_KEY, VERIFY_TEMPLATE_ID, mobiles, params,
// SIGN_TEMPLATE and ADD_SERIAL joined without separators.
std::string submit_mac(const GatewaySettings& settings, std::string_view mobiles,
                       std::string_view params);

// The request object: ecName, apId, templateId, mobiles, params, sign, addSerial, mac.
common::Json submit_fields(const GatewaySettings& settings, const std::string& phone,
                           const std::string& verify_code);

// One-line JSON of a flat object as the gateway expects it: ", " between members, ": " after
// keys, every non-ASCII character as a lower-case \u escape.
std::string gateway_json_text(const common::Json& object);

// The POST body: standard Base64 (no line breaks) of gateway_json_text(submit_fields(...)).
std::string submit_body(const GatewaySettings& settings, const std::string& phone,
                        const std::string& verify_code);

// Reads the gateway's answer. Status 200 with `success` true or `rspcod` "success" is a success;
// another 200 answer is "短信发送失败: {rspcod or 未知错误}"; any other status "HTTP错误:
// {status}". Throws std::exception when a 200 answer is not a JSON object.
SmsResult read_gateway_answer(long status, const std::string& body, const std::string& phone);

}  // namespace sms_service
