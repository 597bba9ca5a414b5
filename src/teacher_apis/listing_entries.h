#pragma once
// Listing entries: {name, type, size, modified, path} for the entries of a folder, and the
// order listings are given in (folders first, then by name by code points).

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/json_file.h"

namespace teacher_apis {

using common::Json;

// What a listing shows of one entry. A symbolic link is described by its target when the
// target lies within `base`; a link that leaves it is shown as an empty file, so nothing of
// what lies outside is revealed.
struct EntryFacts {
  bool folder = false;
  std::uintmax_t size = 0;       // 0 for a folder
  double modified = 0;           // seconds since the Unix epoch, with fraction
  std::filesystem::path target;  // where a folder's metadata is read; empty when none applies
};

EntryFacts describe_entry(const std::filesystem::path& base, const std::filesystem::path& entry);

// {name, type ("dir" or "file"), size, modified, path}.
Json listing_entry(const std::string& name, const EntryFacts& facts, const std::string& path);

// The `path` of a listed entry: the requested path and the name joined by "/" (the name alone
// when the requested path is empty), every "\" turned into "/".
std::string listing_path(const std::string& requested_path, const std::string& name);

// Which entries a listing leaves out and whether folder entries get their metadata merged.
struct ListingRules {
  bool hide_metadata_files = true;  // names ending in ".task.json"
  bool hide_dot_names = false;      // names beginning with "."
  bool merge_metadata = false;      // every key of a folder's metadata set on its entry
};

// The sorted listing entries of `folder` (a physical folder within `base`). Throws
// std::filesystem::filesystem_error when the folder cannot be read.
Json list_folder(const std::filesystem::path& base, const std::filesystem::path& folder,
                 const std::string& requested_path, const ListingRules& rules);

// Sorts listing entries: folders ("dir") first, then by `name` by code points.
void sort_listing(Json& items);

}  // namespace teacher_apis
