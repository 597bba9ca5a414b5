/*
 * Reads the SMS gateway settings by name. Each unset text becomes an empty string, and a missing
 * or non-positive time-out becomes 30 seconds. It also reports the first required setting that is
 * still empty.
 */
#include "sms_service/gateway_settings.h"

#include <utility>
#include <vector>

#include "common/settings.h"

namespace sms_service {

namespace {

constexpr long kDefaultTimeoutSeconds = 30;

std::string text_setting(const std::string& name) { return common::setting(name).value_or(""); }

}  // namespace

GatewaySettings load_gateway_settings() {
  GatewaySettings settings;
  settings.ec_name = text_setting("SMS_EC_NAME");
  settings.ap_id = text_setting("SMS_AP_ID");
  settings.secret_key = text_setting("SMS_SECRET_KEY");
  settings.sign_template = text_setting("SMS_SIGN_TEMPLATE");
  settings.verify_template_id = text_setting("SMS_VERIFY_TEMPLATE_ID");
  settings.add_serial = text_setting("SMS_ADD_SERIAL");
  settings.api_url = text_setting("SMS_API_URL");
  settings.ca_file = text_setting("SMS_CA_FILE");
  settings.tls_name = text_setting("SMS_TLS_NAME");
  const long long timeout = common::setting_number("SMS_TIMEOUT_SECONDS", kDefaultTimeoutSeconds);
  // E.g. a time-out of 0 or -5 gives 30, and 10 stays 10.
  settings.timeout_seconds = timeout > 0 ? static_cast<long>(timeout) : kDefaultTimeoutSeconds;
  return settings;
}

std::optional<std::string> missing_gateway_setting(const GatewaySettings& settings) {
  // This order decides which name is reported: with both SMS_API_URL and SMS_SECRET_KEY empty,
  // SMS_API_URL is named.
  const std::vector<std::pair<const char*, const std::string*>> required = {
      {"SMS_API_URL", &settings.api_url},
      {"SMS_EC_NAME", &settings.ec_name},
      {"SMS_AP_ID", &settings.ap_id},
      {"SMS_SECRET_KEY", &settings.secret_key},
      {"SMS_SIGN_TEMPLATE", &settings.sign_template},
      {"SMS_VERIFY_TEMPLATE_ID", &settings.verify_template_id},
  };
  for (const auto& [name, value] : required) {
    if (value->empty()) return std::string(name);
  }
  return std::nullopt;
}

}  // namespace sms_service
