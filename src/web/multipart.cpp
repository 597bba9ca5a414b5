/*
 * Splits a multipart/form-data body into plain fields and file parts. parse_multipart takes the
 * body from memory or maps a spooled file read-only. parse_parts then walks the delimiters, reads
 * each part's headers and uses header_parameter to take name and filename from
 * Content-Disposition. A part with a filename has its bytes written to a fresh temporary file; any
 * other named part becomes a field. A structural error throws HttpError{400}.
 */
#include "web/multipart.h"

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <cstdio>
#include <string_view>

#include "common/crypto.h"
#include "common/text.h"

namespace web {
namespace {

// The value of one parameter (`name="..."`) of a header such as Content-Disposition.
std::optional<std::string> header_parameter(std::string_view header, std::string_view name) {
  // Parameters start only after a ';', so the leading token, such as form-data, is never taken as
  // a key.
  std::size_t position = 0;
  while (position < header.size()) {
    std::size_t semicolon = header.find(';', position);
    if (semicolon == std::string_view::npos) return std::nullopt;
    position = semicolon + 1;
    while (position < header.size() && header[position] == ' ') ++position;
    std::size_t equals = header.find('=', position);
    if (equals == std::string_view::npos) return std::nullopt;
    // Keys are lowercased but compared with name as given, so callers pass lowercase names.
    // "filename*" is a key of its own and never matches "filename".
    std::string key = common::to_lower_ascii(common::trim(header.substr(position, equals - position)));
    position = equals + 1;
    std::string value;
    if (position < header.size() && header[position] == '"') {
      ++position;
      while (position < header.size() && header[position] != '"') {
        // Inside quotes, a backslash keeps the byte after it, so an escaped quote does not end the
        // value.
        if (header[position] == '\\' && position + 1 < header.size()) ++position;
        value.push_back(header[position++]);
      }
      ++position;
    } else {
      std::size_t end = header.find(';', position);
      if (end == std::string_view::npos) end = header.size();
      value = common::trim(header.substr(position, end - position));
      position = end;
    }
    if (key == name) return value;
  }
  return std::nullopt;
}

std::filesystem::path new_upload_path() {
  return std::filesystem::temp_directory_path() /
         ("classroom-upload-" + common::random_hex(12) + ".part");
}

void write_part_file(const std::filesystem::path& path, std::string_view content) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write upload spool file");
  // Nothing is written for an empty part. fclose is checked as well, because buffered bytes may
  // reach the file only when it is closed.
  bool written = content.empty() || std::fwrite(content.data(), 1, content.size(), file) == content.size();
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::error_code ignored;
    // The partial spool file is removed before the throw, so a failed write leaves none behind.
    std::filesystem::remove(path, ignored);
    throw std::runtime_error("cannot write upload spool file");
  }
}

struct PartHeaders {
  std::string disposition;
  std::string content_type;
};

PartHeaders read_part_headers(std::string_view block) {
  PartHeaders headers;
  // Splitting on '\n' and dropping a trailing '\r' accepts CRLF and bare LF alike. Lines without a
  // colon are skipped, and a repeated header keeps its last value.
  for (const std::string& line : common::split(block, '\n')) {
    std::string_view text(line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = common::to_lower_ascii(common::trim(text.substr(0, colon)));
    std::string value = common::trim(text.substr(colon + 1));
    if (name == "content-disposition") headers.disposition = value;
    if (name == "content-type") headers.content_type = value;
  }
  return headers;
}

void parse_parts(std::string_view data, const std::string& boundary,
                 std::vector<FormField>& fields, std::vector<FormFile>& files) {
  const std::string delimiter = "--" + boundary;
  // Every delimiter after the first is preceded by CRLF, which belongs to the delimiter and not to
  // the content before it.
  const std::string next_delimiter = "\r\n" + delimiter;
  std::size_t position = data.find(delimiter);
  if (position == std::string_view::npos) throw HttpError{400};
  position += delimiter.size();
  while (true) {
    // A delimiter is followed either by "--", which ends the body and ignores anything after it,
    // or by CRLF and the headers of a new part.
    if (data.substr(position, 2) == "--") return;  // closing delimiter
    if (data.substr(position, 2) != "\r\n") throw HttpError{400};
    position += 2;
    std::size_t headers_end = data.find("\r\n\r\n", position);
    if (headers_end == std::string_view::npos) throw HttpError{400};
    PartHeaders headers = read_part_headers(data.substr(position, headers_end - position));
    std::size_t content_start = headers_end + 4;
    // With boundary X, "--X\r\nH\r\n\r\nabc\r\n--X--" gives the content "abc", and position then
    // lands on "--", which ends parsing.
    std::size_t content_end = data.find(next_delimiter, content_start);
    if (content_end == std::string_view::npos) throw HttpError{400};
    std::string_view content = data.substr(content_start, content_end - content_start);
    position = content_end + next_delimiter.size();

    auto name = header_parameter(headers.disposition, "name");
    if (!name) continue;  // a part without a field name carries nothing a route can ask for
    auto filename = header_parameter(headers.disposition, "filename");
    // A filename parameter, even an empty one, makes the part a file; without one, the content is
    // kept as a string field.
    if (!filename) {
      fields.push_back(FormField{*name, std::string(content)});
      continue;
    }
    FormFile file;
    file.field_name = *name;
    file.filename = *filename;
    file.content_type = headers.content_type;
    file.temporary_path = new_upload_path();
    file.size = content.size();
    write_part_file(file.temporary_path, content);
    files.push_back(std::move(file));
  }
}

}  // namespace

std::string multipart_boundary(const std::string& content_type) {
  auto boundary = header_parameter(content_type, "boundary");
  return boundary ? *boundary : std::string();
}

void parse_multipart(const std::string& boundary, const std::string& body,
                     const std::filesystem::path* body_file, std::vector<FormField>& fields,
                     std::vector<FormFile>& files) {
  if (body_file == nullptr) {
    parse_parts(body, boundary, fields, files);
    return;
  }
  // An empty spooled body cannot hold even the first delimiter, so it is refused before the file
  // is mapped.
  if (std::filesystem::file_size(*body_file) == 0) throw HttpError{400};
  // A spooled body may be large: map it instead of reading it into memory.
  namespace ipc = boost::interprocess;
  ipc::file_mapping mapping(body_file->c_str(), ipc::read_only);
  ipc::mapped_region region(mapping, ipc::read_only);
  std::string_view data(static_cast<const char*>(region.get_address()), region.get_size());
  parse_parts(data, boundary, fields, files);
}

}  // namespace web
