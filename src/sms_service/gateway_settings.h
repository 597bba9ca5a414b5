#pragma once
// The school's SMS gateway account and how to reach it. Nothing is built in: every value comes
// from the installation settings (environment first, then settings.json).

#include <optional>
#include <string>

namespace sms_service {

struct GatewaySettings {
  std::string ec_name;             // SMS_EC_NAME: the enterprise name registered with the gateway
  std::string ap_id;               // SMS_AP_ID: the application identifier
  std::string secret_key;          // SMS_SECRET_KEY: enters the mac only, never sent or logged
  std::string sign_template;       // SMS_SIGN_TEMPLATE: the approved signature's code
  std::string verify_template_id;  // SMS_VERIFY_TEMPLATE_ID: the verification-code template
  std::string add_serial;          // SMS_ADD_SERIAL: extension appended to the sender, often empty
  std::string api_url;             // SMS_API_URL: the https submit address
  std::string ca_file;             // SMS_CA_FILE: certificate(s) the gateway is verified against
  std::string tls_name;            // SMS_TLS_NAME: the name the gateway's certificate must carry
  long timeout_seconds = 30;       // SMS_TIMEOUT_SECONDS
};

// Reads every gateway setting; unset texts stay empty and the time-out defaults to 30 seconds.
GatewaySettings load_gateway_settings();

// The setting name of the first value a submission cannot do without, or nothing when the
// gateway is configured. SMS_ADD_SERIAL, SMS_CA_FILE and SMS_TLS_NAME may stay empty.
std::optional<std::string> missing_gateway_setting(const GatewaySettings& settings);

}  // namespace sms_service
