/*
 * Builds file-manager listing items for a folder. describe_entry examines each entry with lstat
 * and follows a symbolic link only when its physical target lies within the base, giving default
 * facts otherwise. list_folder filters names by ListingRules, makes each item through
 * listing_entry and listing_path, and can merge a folder's metadata keys into its item.
 * sort_listing then puts folders first and orders by name.
 */
#include "teacher_apis/listing_entries.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "common/text.h"
#include "teacher_apis/folder_metadata.h"
#include "teacher_apis/site_paths.h"

namespace teacher_apis {

namespace fs = std::filesystem;

namespace {

double seconds_since_epoch(const struct timespec& time) {
  // For example tv_sec 10 and tv_nsec 500000000 give 10.5 seconds.
  const auto since_epoch =
      std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
  return std::chrono::duration<double>(since_epoch).count();
}

// Facts from one examination of a path that is not a link (or of a link's target already known
// to stay within the base): a listing of thousands of entries pays for every system call.
EntryFacts facts_from(const fs::path& path, const struct stat& status) {
  EntryFacts facts;
  facts.folder = S_ISDIR(status.st_mode);
  // Only regular files get a size. Other kinds keep the default value.
  if (S_ISREG(status.st_mode)) facts.size = static_cast<std::uintmax_t>(status.st_size);
  facts.modified = seconds_since_epoch(status.st_mtim);
  // Set only for folders. For a link this is the resolved target, which list_folder reads metadata
  // from.
  if (facts.folder) facts.target = path;
  return facts;
}

std::string sort_name(const Json& item) {
  auto name = item.find("name");
  if (name == item.end()) return "";
  // A name that is not a string sorts by its serialized JSON text.
  return name->is_string() ? name->get<std::string>() : name->dump();
}

bool is_folder_item(const Json& item) {
  auto type = item.find("type");
  return type != item.end() && *type == "dir";
}

}  // namespace

EntryFacts describe_entry(const fs::path& base, const fs::path& entry) {
  struct stat status {};
  if (::lstat(entry.c_str(), &status) != 0) return EntryFacts{};
  if (!S_ISLNK(status.st_mode)) return facts_from(entry, status);
  std::optional<fs::path> target = physical_path(entry);
  // A link whose target cannot be resolved, lies outside the base, or cannot be examined gives
  // default facts.
  if (!target || !lies_within(base, *target) || ::stat(target->c_str(), &status) != 0) {
    return EntryFacts{};
  }
  return facts_from(*target, status);
}

Json listing_entry(const std::string& name, const EntryFacts& facts, const std::string& path) {
  Json entry = Json::object();
  entry["name"] = name;
  entry["type"] = facts.folder ? "dir" : "file";
  // Folders always report size 0.
  entry["size"] = facts.folder ? 0 : facts.size;
  entry["modified"] = facts.modified;
  entry["path"] = path;
  return entry;
}

std::string listing_path(const std::string& requested_path, const std::string& name) {
  std::string joined = requested_path.empty() ? name : requested_path + "/" + name;
  // Backslashes become slashes. For example "a\b" with name "c" gives "a/b/c".
  std::replace(joined.begin(), joined.end(), '\\', '/');
  return joined;
}

Json list_folder(const fs::path& base, const fs::path& folder, const std::string& requested_path,
                 const ListingRules& rules) {
  Json items = Json::array();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // Hides the metadata file and any other name that ends in ".task.json".
    if (rules.hide_metadata_files && common::ends_with(name, ".task.json")) continue;
    if (rules.hide_dot_names && common::starts_with(name, ".")) continue;
    const EntryFacts facts = describe_entry(base, entry.path());
    Json item = listing_entry(name, facts, listing_path(requested_path, name));
    // facts.target is empty for anything that is not a usable folder, so no metadata is read for
    // it.
    if (rules.merge_metadata && facts.folder && !facts.target.empty()) {
      const Json metadata = read_folder_metadata(facts.target);
      for (const auto& [key, value] : metadata.items()) item[key] = value;
    }
    items.push_back(std::move(item));
  }
  sort_listing(items);
  return items;
}

void sort_listing(Json& items) {
  // Names are compared byte by byte, so "B" sorts before "a". The stable sort keeps read order
  // among equal names.
  std::stable_sort(items.begin(), items.end(), [](const Json& left, const Json& right) {
    const bool left_folder = is_folder_item(left);
    const bool right_folder = is_folder_item(right);
    // A folder always comes before a file, whatever their names.
    if (left_folder != right_folder) return left_folder;
    return sort_name(left) < sort_name(right);
  });
}

}  // namespace teacher_apis
