/*
 * Sends verification codes to the SMS gateway over HTTPS with libcurl. One SmsClient, built on
 * first use from the loaded settings, works out its request URL and name-to-address pin once. Each
 * send checks the phone and settings, builds the body, posts it on a pooled easy handle and reads
 * the answer. Handles are taken from and returned to a mutex-guarded idle list, so concurrent
 * sends use separate handles and later sends reuse them. Failures are logged and given back as an
 * SmsResult, not thrown.
 */
#include "sms_service/sms_client.h"

#include <curl/curl.h>

#include <memory>
#include <stdexcept>

#include "common/logging.h"
#include "sms_service/verification_codes.h"

namespace sms_service {

namespace {

constexpr const char* kCipherList = "DEFAULT@SECLEVEL=1";

// curl_global_init must run before any handle is made and not concurrently; call_once runs it
// once, however many clients start.
void initialise_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning fewer bytes than given would make curl abort the transfer.
std::size_t append_answer(char* data, std::size_t size, std::size_t count, void* answer) {
  static_cast<std::string*>(answer)->append(data, size * count);
  return size * count;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Gives an empty text on any failure. The curl-allocated text is copied into the returned string
// before the unique_ptr frees it.
std::string url_part(CURLU* url, CURLUPart part, unsigned int flags) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, flags) != CURLUE_OK) return "";
  std::unique_ptr<char, TextDeleter> text(raw);
  return raw;
}

// The gateway is usually addressed by number while its certificate carries a name: the request
// goes to that name, pinned to the configured address, so the name is what TLS verifies.
void address_gateway_by_name(const GatewaySettings& settings, std::string& request_url,
                             std::string& resolve_entry) {
  // The configured URL is used as it is when no name is set, or when the URL cannot be parsed or
  // re-hosted.
  request_url = settings.api_url;
  if (settings.tls_name.empty() || settings.api_url.empty()) return;
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, settings.api_url.c_str(), 0) != CURLUE_OK) {
    return;
  }
  const std::string host = url_part(url.get(), CURLUPART_HOST, 0);
  // CURLU_DEFAULT_PORT fills in the scheme's port when the URL has none, e.g. 443 for https.
  const std::string port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (host.empty() || port.empty() || host == settings.tls_name) return;
  if (curl_url_set(url.get(), CURLUPART_HOST, settings.tls_name.c_str(), 0) != CURLUE_OK) return;
  request_url = url_part(url.get(), CURLUPART_URL, 0);
  resolve_entry = settings.tls_name + ":" + port + ":" + host;
}

}  // namespace

SmsClient::SmsClient(GatewaySettings settings) : settings_(std::move(settings)) {
  initialise_curl_once();
  // Done once, so settings are fixed for the client's life.
  address_gateway_by_name(settings_, request_url_, resolve_entry_);
}

SmsClient::~SmsClient() {
  for (CURL* handle : idle_connections_) curl_easy_cleanup(handle);
}

CURL* SmsClient::take_connection() {
  {
    // The lock covers only the pop; a new handle is created outside it.
    std::lock_guard<std::mutex> lock(idle_mutex_);
    if (!idle_connections_.empty()) {
      CURL* handle = idle_connections_.back();
      idle_connections_.pop_back();
      return handle;
    }
  }
  CURL* handle = curl_easy_init();
  if (handle == nullptr) throw std::runtime_error("无法创建HTTPS连接");
  return handle;
}

void SmsClient::give_back_connection(CURL* handle) {
  std::lock_guard<std::mutex> lock(idle_mutex_);
  idle_connections_.push_back(handle);
}

long SmsClient::post(const std::string& body, std::string& answer) {
  // Every option is set again on each call, because a reused handle keeps the options of its last
  // use.
  CURL* handle = take_connection();
  std::unique_ptr<curl_slist, ListDeleter> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"));
  std::unique_ptr<curl_slist, ListDeleter> resolve;
  if (!resolve_entry_.empty()) resolve.reset(curl_slist_append(nullptr, resolve_entry_.c_str()));
  char error_text[CURL_ERROR_SIZE] = {0};

  curl_easy_setopt(handle, CURLOPT_URL, request_url_.c_str());
  curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  // curl does not copy these fields; `body` outlives the transfer because it is held until perform
  // returns.
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_SSL_CIPHER_LIST, kCipherList);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // A null CA file leaves curl's default certificate store in use.
  curl_easy_setopt(handle, CURLOPT_CAINFO,
                   settings_.ca_file.empty() ? nullptr : settings_.ca_file.c_str());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, settings_.timeout_seconds);
  // Keeps curl from using signals for its time-outs, which a threaded server cannot allow.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_answer);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode result = curl_easy_perform(handle);
  long status = 0;
  // The status stays 0 when no answer arrived.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // The lists and the error buffer die with this call: the kept handle must not point at them.
  curl_easy_setopt(handle, CURLOPT_RESOLVE, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, nullptr);
  // The handle goes back to the pool before any throw, so a failed post does not lose it.
  give_back_connection(handle);
  if (result != CURLE_OK) {
    throw std::runtime_error(error_text[0] != '\0' ? error_text : curl_easy_strerror(result));
  }
  return status;
}

SmsResult SmsClient::send_verification_code(const std::string& phone,
                                            const std::string& verify_code,
                                            const std::string& validity) {
  // A malformed number is refused before anything is logged or sent.
  if (!verify_phone_format(phone)) return {false, "无效的手机号码格式"};
  try {
    if (auto missing = missing_gateway_setting(settings_)) {
      // Thrown so that the catch below logs it and gives "发送失败: 短信网关未配置 (缺少 ...)".
      throw std::runtime_error("短信网关未配置 (缺少 " + *missing + ")");
    }
    const std::string body = submit_body(settings_, phone, verify_code);
    // The log names the phone and validity but never the code.
    common::log_line("📱 发送短信验证码: 手机号 " + phone + ", 有效期 " + validity + " 分钟");
    std::string answer;
    const long status = post(body, answer);
    // A 200 answer that is not a JSON object throws here and is caught below.
    return read_gateway_answer(status, answer, phone);
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 发送短信验证码失败: ") + error.what());
    return {false, std::string("发送失败: ") + error.what()};
  }
}

SmsClient& sms_service() {
  // A function-local static, built thread-safely on the first call; the settings are read then and
  // never again.
  static SmsClient client(load_gateway_settings());
  return client;
}

SmsResult send_sms_verification(const std::string& phone, const std::string& verify_code,
                                const std::string& validity) {
  return sms_service().send_verification_code(phone, verify_code, validity);
}

}  // namespace sms_service
