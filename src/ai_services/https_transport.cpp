/*
 * A thin libcurl wrapper. Each call makes a new easy handle, with global initialisation done once
 * through call_once, then applies the shared options and its own, and runs perform. perform turns
 * transport errors into exceptions and moves the captured body into an HttpAnswer. Handles and
 * header lists are held by unique_ptrs and are released on every exit, throws included. The body
 * string and the error buffer live on the caller's stack and must outlive perform.
 */
#include "ai_services/https_transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "common/logging.h"
#include "common/settings.h"

namespace ai_services {

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

void initialise_library_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning fewer bytes than were given would make curl abort the transfer, so all of them are
// appended and reported as taken.
std::size_t append_to_string(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

EasyHandle new_handle() {
  initialise_library_once();
  EasyHandle handle(curl_easy_init());
  if (!handle) throw std::runtime_error("curl_easy_init failed");
  return handle;
}

// Options every outbound call shares: body capture, total time-out, http(s) only, no signals
// (calls run on worker threads), certificate and host name checks, any supported encoding.
void set_common_options(CURL* handle, const std::string& address, std::string& body,
                        std::chrono::seconds timeout, char* error_buffer) {
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_to_string);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  // The time-out bounds the whole transfer, connecting and reading the body, in whole seconds, for
  // example 300 for an image generation.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  // An empty string makes libcurl offer every encoding it supports and decode the body before it
  // reaches the write callback.
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  // curl writes into this buffer during perform, so the buffer must stay alive until perform
  // returns.
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_buffer);
}

HttpAnswer perform(CURL* handle, std::string& body, const char* error_buffer) {
  const CURLcode result = curl_easy_perform(handle);
  if (result != CURLE_OK) {
    // The detailed text in the buffer is preferred; when curl wrote nothing there, the generic
    // text for the code is used.
    throw std::runtime_error(error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(result));
  }
  HttpAnswer answer;
  // An HTTP error status does not throw here; it comes back in `status` for the caller to check.
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(body);
  return answer;
}

// A header value must not end the header line early.
void check_header_value(const std::string& value) {
  // A CR, LF or NUL in the key would end the Authorization line early and start another header, so
  // the key is refused before any header is built.
  if (value.find_first_of("\r\n", 0) != std::string::npos ||
      value.find('\0') != std::string::npos) {
    throw std::runtime_error("Invalid header value: the API key holds a line break");
  }
}

}  // namespace

HttpAnswer post_to_model_service(const std::string& address, const std::string& api_key,
                                 const std::string& json_body, std::chrono::seconds timeout) {
  // Only a failure to create the handle is rewrapped with the fixed message; later failures
  // propagate with curl's own text.
  EasyHandle handle;
  try {
    handle = new_handle();
  } catch (const std::exception& error) {
    common::log_line(std::string("❌ 创建AI分析器失败: ") + error.what());
    throw std::runtime_error("无法创建AI分析会话");
  }
  check_header_value(api_key);
  const std::string authorization = "Authorization: Bearer " + api_key;
  HeaderList headers(curl_slist_append(nullptr, authorization.c_str()));
  // The list leaves the unique_ptr, goes into curl_slist_append, and comes back as the new head,
  // so one owner holds it at each step.
  headers.reset(curl_slist_append(headers.release(), "Content-Type: application/json"));
  // The body goes at once: no "Expect: 100-continue" round trip before large prompts.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));

  std::string body;
  char error_buffer[CURL_ERROR_SIZE] = {};
  set_common_options(handle.get(), address, body, timeout, error_buffer);
  // The lowered OpenSSL security level applies only to this model call; plain_get keeps the
  // library's default cipher list.
  curl_easy_setopt(handle.get(), CURLOPT_SSL_CIPHER_LIST, "DEFAULT@SECLEVEL=1");
  curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle.get(), CURLOPT_POST, 1L);
  // POSTFIELDS is not copied by curl, so json_body must stay alive through perform. The explicit
  // size means no terminating zero byte is relied on.
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, json_body.data());
  curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(json_body.size()));
  return perform(handle.get(), body, error_buffer);
}

std::chrono::seconds call_timeout(std::chrono::seconds normal, const char* test_setting) {
#ifdef CLASSROOM_TEST_HOOKS
  // Example: a setting of 5 gives a 5 s time-out, while 0, a missing setting or a negative value
  // keeps `normal`.
  const long long seconds = common::setting_number(test_setting, 0);
  if (seconds > 0) return std::chrono::seconds(seconds);
#else
  (void)test_setting;
#endif
  return normal;
}

HttpAnswer plain_get(const std::string& address, std::chrono::seconds timeout) {
  EasyHandle handle = new_handle();
  std::string body;
  char error_buffer[CURL_ERROR_SIZE] = {};
  set_common_options(handle.get(), address, body, timeout, error_buffer);
  // At most 30 redirects are followed, limited to http and https by the shared protocol options.
  curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle.get(), CURLOPT_MAXREDIRS, 30L);
  curl_easy_setopt(handle.get(), CURLOPT_HTTPGET, 1L);
  return perform(handle.get(), body, error_buffer);
}

}  // namespace ai_services
