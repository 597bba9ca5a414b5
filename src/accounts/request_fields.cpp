/*
 * Reads typed values from a request's JSON body and normalises text. body_object gives the object
 * every route reads from. optional_text and text_or_empty throw on values that are not text, and
 * the callers' catch blocks answer those as a 500 with the message. value_as_text accepts any JSON
 * value. trim_white_space strips whole UTF-8 white-space sequences from both ends, and
 * character_count counts code points.
 */
#include "accounts/request_fields.h"

#include <stdexcept>
#include <string_view>

#include "common/text.h"

namespace accounts {

Json body_object(web::Request& request) {
  const Json& body = request.json();
  if (body.is_null()) return Json::object();
  if (!body.is_object()) throw std::runtime_error("请求数据必须是JSON对象");
  return body;
}

std::optional<std::string> optional_text(const Json& body, const std::string& key) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) throw std::runtime_error("字段 " + key + " 必须是文本");
  return found->get<std::string>();
}

std::string text_or_empty(const Json& body, const std::string& key) {
  return optional_text(body, key).value_or("");
}

std::string value_as_text(const Json& body, const std::string& key) {
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return "";
  if (found->is_string()) return found->get<std::string>();
  // Other values use their compact dump, with invalid UTF-8 replaced instead of throwing: true
  // gives "true" and 12.5 gives "12.5".
  return found->dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The UTF-8 forms of every white-space character; a trim removes whole ones only, so bytes that
// are not valid UTF-8 stay as they are.
const char* const kWhiteSpace[] = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\x1c",   "\x1d",
    "\x1e",   "\x1f",   "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002",
    "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
};

// Gives the length of the first entry that matches in table order; a result of 0 ends the trim
// loop.
std::size_t leading_space_length(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t trailing_space_length(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string trim_white_space(const std::string& text) {
  std::string_view rest = text;
  while (std::size_t length = leading_space_length(rest)) rest.remove_prefix(length);
  while (std::size_t length = trailing_space_length(rest)) rest.remove_suffix(length);
  return std::string(rest);
}

std::size_t character_count(const std::string& text) { return common::decode_utf8(text).size(); }

}  // namespace accounts
