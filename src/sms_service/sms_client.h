#pragma once
// The client of the SMS gateway: one process-wide object whose HTTPS connections are kept open
// and reused between submissions.

#include <mutex>
#include <string>
#include <vector>

#include "sms_service/gateway_protocol.h"
#include "sms_service/gateway_settings.h"

typedef void CURL;

namespace sms_service {

class SmsClient {
 public:
  explicit SmsClient(GatewaySettings settings);
  ~SmsClient();
  SmsClient(const SmsClient&) = delete;
  SmsClient& operator=(const SmsClient&) = delete;

  // Submits one verification code to the number. `validity` (minutes) only enters the log line.
  // Never throws: every failure is (false, message), and the code is never logged.
  SmsResult send_verification_code(const std::string& phone, const std::string& verify_code,
                                   const std::string& validity = "5");

 private:
  // POSTs the body and gives the answer's status and text; throws std::runtime_error with the
  // transport's error text (connection, TLS, time-out).
  long post(const std::string& body, std::string& answer);
  CURL* take_connection();
  void give_back_connection(CURL* handle);

  GatewaySettings settings_;
  std::string request_url_;    // the address with the certificate name in place of the host
  std::string resolve_entry_;  // "name:port:address", empty when the name is the host
  std::mutex idle_mutex_;
  std::vector<CURL*> idle_connections_;  // each handle keeps its open connection for reuse
};

// The process-wide client, made on first use from the installation settings.
SmsClient& sms_service();

// Submits through the process-wide client; the entry point of account self-service.
SmsResult send_sms_verification(const std::string& phone, const std::string& verify_code,
                                const std::string& validity = "5");

}  // namespace sms_service
