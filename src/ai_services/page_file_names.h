#pragma once
// The file names of generated pages.

#include <filesystem>
#include <string>
#include <string_view>

namespace ai_services {

// The requested name's stem, "_", the model suffix and ".html" (the requested extension kept
// when it is ".html" in any letter case), passed through safe_filename with the default "page".
// Stem and extension split at the last "." of the last path component, leading dots ignored.
std::string requested_page_file_name(std::string_view requested, std::string_view suffix);

// The first run of CJK ideographs (U+4E00 to U+9FA5), ASCII letters and ASCII digits in the
// request, cut to 20 characters; "新页面" when the request has none.
std::string page_base_name(std::string_view request);

// base "_" suffix "_" stamp ".html".
std::string stamped_page_file_name(std::string_view base, std::string_view suffix,
                                   std::string_view stamp);

// `name` when no entry of that name is in the folder, else the name with "_1", "_2", ...
// before its ".html" ending, the first that is free.
std::string free_page_file_name(const std::filesystem::path& folder, const std::string& name);

}  // namespace ai_services
