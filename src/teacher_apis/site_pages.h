#pragma once
// Pages of a site as text: reading a page as UTF-8, writing a rewritten page back, storing a
// new page under a free name, and the names the page routes derive from request paths.

#include <filesystem>
#include <string>
#include <string_view>

#include "teacher_apis/site_scope.h"

namespace teacher_apis {

// The whole file as text. Throws std::runtime_error when it cannot be read or is not valid
// UTF-8 (the message says which, and where).
std::string read_utf8_file(const std::filesystem::path& file);

// Stores `text` as a new file in `folder` named `name`, or the first free name "{stem}_1{ext}",
// "{stem}_2{ext}" ...; never replaces a file and leaves no partial copy behind. Gives the name
// used. Throws std::runtime_error or std::system_error on failure.
std::string store_new_page(const std::filesystem::path& folder, std::string_view name,
                           const std::string& text);

// True when the file name ends in ".html", in any letter case.
bool is_html_file_name(std::string_view name);

// The last component of a site-relative path as the browser sent it ("/" or "\" between
// components; trailing separators ignored), or empty.
std::string last_component(std::string_view path);

// The teacher that pages in `folder` belong to: the site named by the request. In root mode
// that is the site folder holding `folder` (the request's empty value would name no teacher);
// when `folder` is the templates root itself, the request's value as sent.
std::string page_teacher(const SiteScope& scope, const std::filesystem::path& folder);

}  // namespace teacher_apis
