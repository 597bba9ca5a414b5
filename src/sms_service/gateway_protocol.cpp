/*
 * Builds the gateway's submit request and reads its answer. submit_fields gathers the settings,
 * the phone and the parameter list and signs them with submit_mac. gateway_json_text writes that
 * object with the gateway's spacing and escaping, and submit_body Base64-encodes the text.
 * read_gateway_answer turns the HTTP status and body into an SmsResult.
 */
#include "sms_service/gateway_protocol.h"

#include <stdexcept>

#include "common/crypto.h"

namespace sms_service {

namespace {

// JSON text of a single value with non-ASCII characters escaped; stray bytes are replaced
// rather than thrown on.
std::string escaped_json(const common::Json& value) {
  return value.dump(-1, ' ', true, common::Json::error_handler_t::replace);
}

// A text `rspcod` is shown without JSON quotes; any other value in its JSON form, e.g. 3 gives
// "3".
std::string answer_text(const common::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return escaped_json(value);
}

}  // namespace

std::string verification_params(std::string_view verify_code) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
  std::string params(1, '[');
  // The escaped code keeps its JSON quotes, so code 123456 gives ["123456"].
  params += escaped_json(std::string(verify_code));
  params += ']';
  return params;
}

std::string submit_mac(const GatewaySettings& settings, std::string_view mobiles,
                       std::string_view params) {
  // The mac covers these pieces in exactly this order. The gateway checks the same joined text, so
  // a change of order or content breaks the signature.
  std::string input =
      settings.ec_name + settings.ap_id + settings.secret_key + settings.verify_template_id;
  input.append(mobiles);
  input.append(params);
  input += settings.sign_template + settings.add_serial;
  return common::md5_hex(input);
}

common::Json submit_fields(const GatewaySettings& settings, const std::string& phone,
                           const std::string& verify_code) {
  // Built once and used both as the `params` field and in the mac, so the signed text is the sent
  // text.
  const std::string params = verification_params(verify_code);
  common::Json fields = common::Json::object();
  fields["ecName"] = settings.ec_name;
  fields["apId"] = settings.ap_id;
  fields["templateId"] = settings.verify_template_id;
  fields["mobiles"] = phone;
  // The list goes in as a JSON text, so inside the body it appears quoted and escaped, not as an
  // array.
  fields["params"] = params;
  fields["sign"] = settings.sign_template;
  fields["addSerial"] = settings.add_serial;
  fields["mac"] = submit_mac(settings, phone, params);
  return fields;
}

std::string gateway_json_text(const common::Json& object) {
  std::string text = "{";
  bool first = true;
  for (const auto& [key, value] : object.items()) {
    if (!first) text += ", ";
    first = false;
    text += escaped_json(key) + ": " + escaped_json(value);
  }
  return text + "}";
}

std::string submit_body(const GatewaySettings& settings, const std::string& phone,
                        const std::string& verify_code) {
  return common::base64_encode(gateway_json_text(submit_fields(settings, phone, verify_code)));
}

SmsResult read_gateway_answer(long status, const std::string& body, const std::string& phone) {
  if (status != 200) return {false, "HTTP错误: " + std::to_string(status)};
  // Body text that is not JSON at all throws from the parse, like an answer that is not an object.
  const common::Json answer = common::Json::parse(body);
  if (!answer.is_object()) throw std::runtime_error("短信网关的应答不是JSON对象");
  const auto success = answer.find("success");
  const auto rspcod = answer.find("rspcod");
  // Either flag is enough; e.g. {"success": false, "rspcod": "success"} counts as sent.
  const bool succeeded = (success != answer.end() && *success == true) ||
                         (rspcod != answer.end() && *rspcod == "success");
  if (succeeded) return {true, "验证码已发送到" + phone};
  const std::string error_message = rspcod != answer.end() ? answer_text(*rspcod) : "未知错误";
  return {false, "短信发送失败: " + error_message};
}

}  // namespace sms_service
