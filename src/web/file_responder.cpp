/*
 * Turns a file on disk into a Response with caching validators and single byte ranges.
 * send_from_directory normalises a client's relative path and opens it beneath the folder,
 * answering a bare 404 on any failure; send_file opens a path the caller has already confined and
 * throws when it cannot. Both pass the open file and its stat result to answer_with_file, which
 * sets the headers, chooses between 304, 206, 416 and the whole file, and moves the open file into
 * the response body with the offset and length to send.
 */
#include "web/file_responder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "common/text.h"
#include "web/http_date.h"
#include "web/mime_types.h"
#include "web/open_file.h"
#include "web/url.h"

namespace web {
namespace fs = std::filesystem;

// Example: "a/./b/../c" gives "a/c"; "a/../../x" gives nothing, because the second ".." has no
// component left to remove; "" or "./" gives an empty string, which send_from_directory answers
// with 404.
std::optional<std::string> normalise_relative_path(const std::string& relative) {
  if (relative.find('\\') != std::string::npos) return std::nullopt;
  // A NUL would cut the name short at the system call and open another file than checked.
  if (relative.find('\0') != std::string::npos) return std::nullopt;
  if (!relative.empty() && relative.front() == '/') return std::nullopt;
  if (relative.size() >= 2 && relative[1] == ':') return std::nullopt;  // a drive letter
  std::vector<std::string> kept;
  for (const std::string& component : common::split(relative, '/')) {
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  std::string joined;
  for (const std::string& component : kept) {
    if (!joined.empty()) joined.push_back('/');
    joined += component;
  }
  return joined;
}

namespace {

struct ByteRange {
  std::uintmax_t first;
  std::uintmax_t last;
};

enum class RangeResult { none, satisfiable, unsatisfiable };

// One "bytes=" range of the Range header; lists of ranges are answered whole.
RangeResult parse_range(const std::string& header, std::uintmax_t size, ByteRange& range) {
  // With size 1000: "bytes=-200" gives 800-999, "bytes=-5000" gives 0-999, "bytes=500-" and
  // "bytes=500-2000" both give 500-999, and "bytes=1000-" is unsatisfiable. "bytes=9-3" or a list
  // with a comma gives none, so the whole file is sent.
  if (!common::starts_with(header, "bytes=")) return RangeResult::none;
  std::string ranges = common::trim(header.substr(6));
  if (ranges.find(',') != std::string::npos) return RangeResult::none;
  std::size_t dash = ranges.find('-');
  if (dash == std::string::npos) return RangeResult::none;
  std::string first_text = common::trim(ranges.substr(0, dash));
  std::string last_text = common::trim(ranges.substr(dash + 1));
  // At most 18 digits keeps every value below 10^18, so std::stoull never overflows, and the
  // non-empty check means the calls below cannot throw.
  auto digits_only = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
           text.size() < 19;
  };
  if (first_text.empty()) {
    if (!digits_only(last_text)) return RangeResult::none;
    std::uintmax_t suffix = std::stoull(last_text);
    // A zero suffix selects no bytes, and an empty file has none to select, so both are answered
    // with 416.
    if (suffix == 0 || size == 0) return RangeResult::unsatisfiable;
    range = {suffix >= size ? 0 : size - suffix, size - 1};
    return RangeResult::satisfiable;
  }
  if (!digits_only(first_text) || (!last_text.empty() && !digits_only(last_text))) {
    return RangeResult::none;
  }
  std::uintmax_t first = std::stoull(first_text);
  if (!last_text.empty() && first > std::stoull(last_text)) return RangeResult::none;
  if (first >= size) return RangeResult::unsatisfiable;
  std::uintmax_t last = last_text.empty() ? size - 1 : std::stoull(last_text);
  range = {first, std::min(last, size - 1)};
  return RangeResult::satisfiable;
}

// std::hex stays in effect for both numbers: a modification time of 0x10 ns and a size of 255 give
// "10-ff" in quotes. The tag changes when either the time or the size changes.
std::string entity_tag(std::uintmax_t size, std::int64_t modified_nanoseconds) {
  std::ostringstream tag;
  tag << '"' << std::hex << modified_nanoseconds << '-' << size << '"';
  return tag.str();
}

bool tag_listed(const std::string& header, const std::string& tag) {
  if (common::trim(header) == "*") return true;
  for (const std::string& item : common::split(header, ',')) {
    std::string candidate = common::trim(item);
    // A weak tag "W/..." is compared by its opaque part; "*" has already matched any tag above.
    if (common::starts_with(candidate, "W/")) candidate = candidate.substr(2);
    if (candidate == tag) return true;
  }
  return false;
}

}  // namespace

// Bytes of 0x80 and above are dropped from the quoted fallback, and control characters, quotes and
// backslashes become "_". A name of non-ASCII letters plus ".pdf" falls back to ".pdf", gains the
// "download" prefix, and filename* carries the full name percent-encoded. A pure ASCII name gets
// only the plain form.
std::string attachment_disposition(const std::string& download_name) {
  std::string fallback;
  bool ascii_only = true;
  for (unsigned char character : download_name) {
    if (character >= 0x80) {
      ascii_only = false;
      continue;  // continuation bytes of one character collapse below
    }
    if (character < 0x20 || character == '"' || character == '\\' || character == 0x7f) {
      fallback.push_back('_');
    } else {
      fallback.push_back(static_cast<char>(character));
    }
  }
  if (ascii_only) return "attachment; filename=\"" + fallback + "\"";
  if (fallback.empty() || fallback.front() == '.') fallback = "download" + fallback;
  return "attachment; filename=\"" + fallback + "\"; filename*=UTF-8''" +
         percent_encode(download_name);
}

namespace {

Response answer_with_file(const Request& request, const fs::path& file, OpenedRegularFile opened,
                          const SendOptions& options) {
  const struct stat& status = opened.status;
  const std::uintmax_t size = static_cast<std::uintmax_t>(status.st_size);
  // Nanoseconds make the tag change on writes within the same second, which Last-Modified cannot
  // show.
  const std::int64_t modified_nanoseconds =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  const std::string tag = entity_tag(size, modified_nanoseconds);
  const std::time_t modified = status.st_mtim.tv_sec;

  Response response;
  response.set_header("Content-Type",
                      options.content_type.empty() ? guess_content_type(file.filename().string())
                                                   : options.content_type);
  response.set_header("ETag", tag);
  response.set_header("Last-Modified", format_http_date(modified));
  response.set_header("Cache-Control", "no-cache");
  response.set_header("Accept-Ranges", "bytes");
  if (options.disposition) response.set_header("Content-Disposition", *options.disposition);

  // If-None-Match takes precedence over If-Modified-Since; the date is compared only when no tag
  // list was sent.
  std::string if_none_match = request.header("if-none-match");
  bool not_modified = false;
  if (!if_none_match.empty()) {
    not_modified = tag_listed(if_none_match, tag);
  } else if (auto since = parse_http_date(request.header("if-modified-since"))) {
    not_modified = modified <= *since;
  }
  // The validator headers are already set, so a 304 still carries ETag and Last-Modified. Methods
  // other than GET and HEAD ignore the validators and go on.
  if (not_modified && (request.method == "GET" || request.method == "HEAD")) {
    response.status = 304;
    return response;
  }

  FileBody body{file, 0, size, false, std::move(opened.file)};
  std::string range_header = request.header("range");
  std::string if_range = request.header("if-range");
  // If-Range must equal the tag exactly. A date or any other value does not match, so Range is
  // ignored and the whole file goes out.
  bool range_allowed = if_range.empty() || if_range == tag;
  ByteRange range{};
  if (!range_header.empty() && range_allowed) {
    switch (parse_range(range_header, size, range)) {
      case RangeResult::satisfiable:
        response.status = 206;
        body.offset = range.first;
        // The bounds are inclusive: 500-999 is 500 bytes.
        body.length = range.last - range.first + 1;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                 std::to_string(range.last) + "/" +
                                                 std::to_string(size));
        break;
      case RangeResult::unsatisfiable:
        // No body is attached; Content-Range gives the client the real size.
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(size));
        return response;
      case RangeResult::none:
        break;
    }
  }
  response.file = std::move(body);
  return response;
}

}  // namespace

Response send_file(const Request& request, const fs::path& file, const SendOptions& options) {
  auto opened = open_regular_file(file);
  if (!opened) throw std::runtime_error("not a readable file: " + file.string());
  return answer_with_file(request, file, std::move(*opened), options);
}

Response send_from_directory(const Request& request, const fs::path& folder,
                             const std::string& relative) {
  auto normalised = normalise_relative_path(relative);
  // An empty normalised path names the folder itself, never a file.
  if (!normalised || normalised->empty()) return bare_response(404);
  auto opened = open_regular_file_beneath(folder, *normalised);
  if (!opened) return bare_response(404);
  return answer_with_file(request, folder / fs::u8path(*normalised), std::move(*opened), {});
}

}  // namespace web
