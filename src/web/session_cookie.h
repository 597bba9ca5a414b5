#pragma once
// The signed session cookie: base64url(JSON) "." hex(HMAC-SHA256(key, payload)).

#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace web {

inline constexpr const char* kSessionCookieName = "session";

std::string sign_session(const common::Json& session, std::string_view key);
// The session object, or nothing when the signature or the payload is wrong.
std::optional<common::Json> read_session(std::string_view cookie_value, std::string_view key);
// The Set-Cookie header value (HttpOnly, SameSite=Lax, Path=/); an empty session expires it.
std::string session_set_cookie(const common::Json& session, std::string_view key);

}  // namespace web
