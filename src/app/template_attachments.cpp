/*
 * Serves files uploaded as template attachments from uploads/template_attachments and refuses
 * paths that could leave that folder. The content type comes from the last extension. The display
 * name comes from the first prompt, interactive or assignment template whose attachment's
 * unique_filename equals the requested path. Files that cannot be previewed are sent as downloads,
 * text-like ones get an inline disposition with the display name, and images get no disposition
 * from here. Any failure after the file is found, including malformed template records, is logged
 * and answered with 404.
 */
#include "app/template_attachments.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "app/protected_paths.h"
#include "common/folders.h"
#include "common/logging.h"
#include "common/text.h"
#include "data_manager/shared_data.h"
#include "web/file_responder.h"
#include "web/url.h"

namespace app {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 26> kContentTypes = {{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".bmp", "image/bmp"},
    {".webp", "image/webp"},
    {".svg", "image/svg+xml"},
    {".html", "text/html"},
    {".htm", "text/html"},
    {".xhtml", "application/xhtml+xml"},
    {".pdf", "application/pdf"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".txt", "text/plain"},
    {".md", "text/markdown"},
    {".rtf", "application/rtf"},
    {".csv", "text/csv"},
    {".zip", "application/zip"},
    {".rar", "application/x-rar-compressed"},
    {".7z", "application/x-7z-compressed"},
    {".tar", "application/x-tar"},
    {".gz", "application/gzip"},
}};

constexpr std::array<std::string_view, 7> kInlineExtensions = {".html", ".htm", ".xhtml", ".pdf",
                                                               ".txt",  ".md",  ".csv"};
constexpr std::array<std::string_view, 7> kImageExtensions = {".png", ".jpg",  ".jpeg", ".gif",
                                                              ".bmp", ".webp", ".svg"};

// The templates searched for download names, in search order.
constexpr std::array<const char*, 3> kAttachmentCollections = {
    "promptTemplates", "interactiveTemplates", "assignmentTemplates"};

std::string last_extension(const std::string& path) {
  // Only the final extension, lower-cased: "notes.TAR.GZ" gives ".gz", and a name without a dot
  // gives an empty text that matches no table.
  return common::to_lower_ascii(fs::path(path).extension().string());
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
  for (const auto entry : list) {
    if (entry == value) return true;
  }
  return false;
}

// Escapes the storage folder: a ".." component, a leading separator or drive, or a "\".
bool escapes_attachment_folder(const std::string& path) {
  if (path.find('\\') != std::string::npos || holds_nul(path)) return true;
  if (common::starts_with(path, "/")) return true;
  // A colon in the second place, as in "C:notes.pdf", is treated as a drive prefix.
  if (path.size() >= 2 && path[1] == ':') return true;
  // Only a whole ".." component counts: "a..b/x.pdf" passes, while "a/../x.pdf" does not.
  for (const auto& component : common::split(path, '/')) {
    if (component == "..") return true;
  }
  return false;
}

// Header text of the name: quotes and control characters could end the header value early.
std::string header_safe(const std::string& name) {
  std::string safe = name;
  for (char& character : safe) {
    // Each byte below 0x20, the double quote and DEL becomes "_", so a name with a quote in it is
    // sent with "_" in that place; bytes from 0x80 up are kept for UTF-8.
    if (static_cast<unsigned char>(character) < 0x20 || character == '"' || character == 0x7f) {
      character = '_';
    }
  }
  return safe;
}

bool is_ascii(const std::string& text) {
  for (const char character : text) {
    if (static_cast<unsigned char>(character) >= 0x80) return false;
  }
  return true;
}

// "inline; filename="<name>"", with the UTF-8 form beside it for names beyond ASCII.
std::string inline_disposition(const std::string& download_name) {
  const std::string name = header_safe(download_name);
  std::string value = "inline; filename=\"" + name + "\"";
  // Names beyond ASCII also carry the percent-encoded filename* form beside the plain one.
  if (!is_ascii(name)) value += "; filename*=UTF-8''" + web::percent_encode(name);
  return value;
}

web::Response send_attachment(const web::Request& request, const fs::path& file,
                              const std::string& path) {
  // An existing directory or other non-regular entry throws here, and the caller answers it with
  // 404.
  if (!fs::is_regular_file(file)) throw std::runtime_error("不是文件: " + path);
  web::SendOptions options;
  options.content_type = attachment_content_type(path);
  const std::string download_name = attachment_download_name(data_manager::get_shared_data(), path);
  // Three outcomes: a .docx is forced to download under its display name, a .pdf opens inline
  // under it, and a .png gets no disposition from here.
  if (!is_previewable_attachment(path)) {
    options.disposition = web::attachment_disposition(download_name);
  } else if (wants_inline_disposition(path)) {
    options.disposition = inline_disposition(download_name);
  }
  return web::send_file(request, file, options);
}

}  // namespace

std::string attachment_content_type(const std::string& path) {
  const std::string extension = last_extension(path);
  for (const auto& [known, content_type] : kContentTypes) {
    if (known == extension) return std::string(content_type);
  }
  return "application/octet-stream";
}

bool is_previewable_attachment(const std::string& path) {
  const std::string extension = last_extension(path);
  return contains(kImageExtensions, extension) || contains(kInlineExtensions, extension);
}

bool wants_inline_disposition(const std::string& path) {
  return contains(kInlineExtensions, last_extension(path));
}

std::string attachment_download_name(const common::Json& shared_data, const std::string& path) {
  for (const char* collection : kAttachmentCollections) {
    const auto list = shared_data.find(collection);
    if (list == shared_data.end() || !list->is_array()) continue;
    for (const auto& record : *list) {
      if (!record.is_object()) continue;
      const auto attachment = record.find("attachment");
      if (attachment == record.end() || attachment->is_null()) continue;
      // A malformed attachment field stops the whole lookup, even when a later record would match,
      // and the request ends with 404.
      if (!attachment->is_object()) throw std::runtime_error("attachment 不是对象");
      const auto unique = attachment->find("unique_filename");
      if (unique == attachment->end() || !unique->is_string() || *unique != path) continue;
      const auto filename = attachment->find("filename");
      // A match without a filename falls back to the stored name itself.
      if (filename == attachment->end()) return path;
      if (!filename->is_string()) throw std::runtime_error("filename 不是文本");
      return filename->get<std::string>();
    }
  }
  return path;
}

web::Response serve_template_attachment(web::Request& request) {
  const std::string path = request.route_value("filename");
  // Checked before touching the disk; an escaping path gets the same 404 as a missing file.
  if (escapes_attachment_folder(path)) return web::json_message(false, "文件不存在", 404);
  const fs::path file = common::base_folder() / "uploads" / "template_attachments" / path;
  std::error_code error;
  // The error_code form keeps a permission or I/O failure from throwing, so such a file simply
  // reads as missing.
  if (!fs::exists(file, error)) return web::json_message(false, "文件不存在", 404);
  try {
    return send_attachment(request, file, path);
  } catch (const std::exception& failure) {
    common::log_line(std::string("❌ 提供模板附件失败: ") + failure.what());
    return web::json_message(false, "文件不存在或无法访问", 404);
  }
}

void register_template_attachment_route(web::Router& router) {
  router.get("/uploads/template_attachments/<path:filename>", serve_template_attachment);
}

}  // namespace app
