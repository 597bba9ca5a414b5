/*
 * Searches a folder tree for entries whose names contain a keyword, comparing in Unicode lower
 * case. search_names lowers the keyword once and starts visit at the searched folder. visit reads
 * one folder and reports its matching subfolders before its matching files. It then recurses into
 * subfolders that are not symbolic links, so a folder's own matches come before those found below
 * it. Each entry is described through describe_entry and turned into a result by search_result.
 */
#include "teacher_apis/name_search.h"

#include <utf8proc.h>

#include <vector>

#include "common/text.h"
#include "teacher_apis/listing_entries.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

struct Found {
  std::string name;
  fs::path path;
  EntryFacts facts;
};

common::Json search_result(const Found& found, const fs::path& searched) {
  common::Json result = common::Json::object();
  result["name"] = found.name;
  result["type"] = found.facts.folder ? "dir" : "file";
  result["path"] = found.path.lexically_relative(searched).generic_string();
  result["full_path"] = found.path.string();
  result["size"] = found.facts.folder ? 0 : found.facts.size;
  result["modified"] = found.facts.modified;
  return result;
}

void visit(const fs::path& base, const fs::path& searched, const fs::path& folder,
           const std::string& keyword, common::Json& results) {
  std::vector<Found> folders;
  std::vector<Found> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    Found found{entry.path().filename().string(), entry.path(), describe_entry(base, entry.path())};
    (found.facts.folder ? folders : files).push_back(std::move(found));
  }
  for (const std::vector<Found>* group : {&folders, &files}) {
    for (const Found& found : *group) {
      // An empty keyword is found at position 0 of every name, so it matches all entries.
      if (lower_case(found.name).find(keyword) != std::string::npos) {
        results.push_back(search_result(found, searched));
      }
    }
  }
  for (const Found& found : folders) {
    std::error_code error;
    // Links to folders within base are counted as folders and can match by name, but they are not
    // descended into.
    if (!fs::is_symlink(fs::symlink_status(found.path, error))) {
      visit(base, searched, found.path, keyword, results);
    }
  }
}

}  // namespace

std::string lower_case(std::string_view text) {
  std::u32string code_points = common::decode_utf8(text);
  for (char32_t& code_point : code_points) {
    code_point = static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(code_point)));
  }
  return common::encode_utf8(code_points);
}

common::Json search_names(const fs::path& base, const fs::path& folder, std::string_view keyword) {
  common::Json results = common::Json::array();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return results;
  visit(base, folder, folder, lower_case(keyword), results);
  return results;
}

}  // namespace teacher_apis
