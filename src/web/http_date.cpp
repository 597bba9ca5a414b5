/*
 * Converts between time_t and the fixed HTTP date form, in UTC and with the classic locale, so day
 * and month names stay English whatever the process locale is.
 */
#include "web/http_date.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace web {

std::string format_http_date(std::time_t time) {
  std::tm parts{};
#ifdef _WIN32
  gmtime_s(&parts, &time);
#else
  gmtime_r(&time, &parts);
#endif
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << std::put_time(&parts, "%a, %d %b %Y %H:%M:%S GMT");
  return text.str();
}

std::optional<std::time_t> parse_http_date(const std::string& text) {
  std::tm parts{};
  std::istringstream input(text);
  input.imbue(std::locale::classic());
  // The trailing "GMT" is never read; timegm takes the parsed fields as UTC.
  input >> std::get_time(&parts, "%a, %d %b %Y %H:%M:%S");
  if (input.fail()) return std::nullopt;
#ifdef _WIN32
  return _mkgmtime(&parts);
#else
  return timegm(&parts);
#endif
}

}  // namespace web
