/*
 * Signs a JSON session into a cookie value and checks it on the way back: the object is dumped,
 * Base64-encoded, made URL-safe, and followed by a dot and the hex HMAC of that encoded text under
 * the key. read_session undoes these steps in reverse order and refuses the value at the first
 * step that fails. session_set_cookie builds the whole Set-Cookie header from sign_session, or
 * expires the cookie for an empty session.
 */
#include "web/session_cookie.h"

#include "common/crypto.h"

namespace web {
namespace {

// URL-safe Base64 without padding, so the value needs no quoting in a cookie.
std::string to_url_safe(std::string text) {
  // Swapping '+' and '/' and dropping '=' makes the payload cookie-safe; from_url_safe must undo
  // exactly these three changes.
  for (char& character : text) {
    if (character == '+') character = '-';
    if (character == '/') character = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string from_url_safe(std::string_view text) {
  std::string standard(text);
  for (char& character : standard) {
    if (character == '-') character = '+';
    if (character == '_') character = '/';
  }
  while (standard.size() % 4 != 0) standard.push_back('=');
  return standard;
}

std::string signature(std::string_view payload, std::string_view key) {
  return common::to_hex(common::hmac_sha256(key, payload));
}

}  // namespace

// Compact dump with non-ASCII left as is; invalid UTF-8 is replaced rather than making dump throw.
std::string sign_session(const common::Json& session, std::string_view key) {
  std::string payload = to_url_safe(common::base64_encode(
      session.dump(-1, ' ', false, common::Json::error_handler_t::replace)));
  return payload + "." + signature(payload, key);
}

std::optional<common::Json> read_session(std::string_view cookie_value, std::string_view key) {
  // Neither base64url nor hex contains '.', so the last dot is the only separator.
  std::size_t dot = cookie_value.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string_view payload = cookie_value.substr(0, dot);
  std::string_view given = cookie_value.substr(dot + 1);
  // The signature is checked before any decoding, so unsigned input never reaches the decoder or
  // the parser.
  if (!common::constant_time_equal(given, signature(payload, key))) return std::nullopt;
  std::string decoded;
  if (!common::base64_decode(from_url_safe(payload), decoded)) return std::nullopt;
  // The non-throwing parse yields a discarded value on bad JSON, which the next line rejects.
  common::Json session = common::Json::parse(decoded, nullptr, false);
  if (session.is_discarded() || !session.is_object()) return std::nullopt;
  return session;
}

std::string session_set_cookie(const common::Json& session, std::string_view key) {
  std::string attributes = "; HttpOnly; Path=/; SameSite=Lax";
  if (session.empty()) {
    return std::string(kSessionCookieName) + "=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Max-Age=0" +
           attributes;
  }
  return std::string(kSessionCookieName) + "=" + sign_session(session, key) + attributes;
}

}  // namespace web
