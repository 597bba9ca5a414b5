#include "submissions/record_summaries.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/json_file.h"
#include "submissions/record_files.h"

namespace submissions {

namespace fs = std::filesystem;
using common::Json;

namespace {

// Folders whose summaries are kept; the least recently listed one is dropped beyond this.
constexpr std::size_t kept_folder_count = 64;

// A file changed this recently may still change within the same clock tick of its modification
// time, so its summary is not kept.
constexpr std::chrono::seconds settle_time{2};

// A summary to keep, as a listing made it.
struct KeptSummary {
  std::string name;
  FileIdentity identity;
  RecordSummary summary;
};

// One kept file; its texts (name, sort key, student) lie back to back in the folder's shared
// text, so that an activity of ten thousand records costs one allocation instead of thirty
// thousand, and about half the memory.
struct KeptFile {
  FileIdentity identity;
  std::uint32_t text_offset = 0;
  std::uint32_t name_length = 0;
  std::uint32_t sort_key_length = 0;
  std::uint32_t student_length = 0;
  bool is_record = false;
  bool has_student = false;
};

struct KeptFolder {
  std::vector<KeptFile> files;  // sorted by name
  std::string texts;
  std::uint64_t last_use = 0;

  std::string_view name_of(const KeptFile& file) const {
    return std::string_view(texts).substr(file.text_offset, file.name_length);
  }

  RecordSummary summary_of(const KeptFile& file) const {
    RecordSummary summary;
    summary.is_record = file.is_record;
    const std::string_view all(texts);
    summary.sort_key = all.substr(file.text_offset + file.name_length, file.sort_key_length);
    if (file.has_student) {
      summary.student_text = std::string(all.substr(
          file.text_offset + file.name_length + file.sort_key_length, file.student_length));
    }
    return summary;
  }

  const KeptFile* find(std::string_view name) const {
    auto found = std::lower_bound(
        files.begin(), files.end(), name,
        [this](const KeptFile& file, std::string_view wanted) { return name_of(file) < wanted; });
    if (found == files.end() || name_of(*found) != name) return nullptr;
    return &*found;
  }
};

KeptFolder compact(std::vector<KeptSummary> summaries) {
  std::sort(
      summaries.begin(), summaries.end(),
      [](const KeptSummary& left, const KeptSummary& right) { return left.name < right.name; });
  KeptFolder folder;
  folder.files.reserve(summaries.size());
  for (const KeptSummary& kept : summaries) {
    const std::string& student = kept.summary.student_text.value_or(std::string());
    const std::size_t length = kept.name.size() + kept.summary.sort_key.size() + student.size();
    // Offsets are 32 bits: a folder whose texts would not fit keeps only what fits.
    if (folder.texts.size() + length > UINT32_MAX) break;
    KeptFile file;
    file.identity = kept.identity;
    file.text_offset = static_cast<std::uint32_t>(folder.texts.size());
    file.name_length = static_cast<std::uint32_t>(kept.name.size());
    file.sort_key_length = static_cast<std::uint32_t>(kept.summary.sort_key.size());
    file.student_length = static_cast<std::uint32_t>(student.size());
    file.is_record = kept.summary.is_record;
    file.has_student = kept.summary.student_text.has_value();
    folder.texts += kept.name;
    folder.texts += kept.summary.sort_key;
    folder.texts += student;
    folder.files.push_back(file);
  }
  folder.texts.shrink_to_fit();
  return folder;
}

class SummaryStore {
 public:
  // The kept summary of each entry whose identity still matches, or nothing; `complete` tells
  // that the kept summaries are exactly those of the listed regular files, so nothing changed.
  struct Found {
    std::vector<std::optional<RecordSummary>> summaries;
    bool complete = false;
  };
  Found find(const std::string& folder, const std::vector<RecordFileEntry>& entries) {
    Found found;
    found.summaries.resize(entries.size());
    std::lock_guard<std::mutex> lock(mutex_);
    auto kept = folders_.find(folder);
    if (kept == folders_.end()) return found;
    kept->second.last_use = ++clock_;
    std::size_t regular = 0;
    std::size_t hits = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      if (!entries[index].regular) continue;
      ++regular;
      const KeptFile* file = kept->second.find(entries[index].name);
      if (file != nullptr && file->identity == entries[index].identity) {
        found.summaries[index] = kept->second.summary_of(*file);
        ++hits;
      }
    }
    found.complete = hits == regular && hits == kept->second.files.size();
    return found;
  }

  // Replaces the folder's kept summaries (files no longer listed are dropped with it).
  void keep(const std::string& folder, std::vector<KeptSummary> summaries) {
    KeptFolder compacted = compact(std::move(summaries));
    std::lock_guard<std::mutex> lock(mutex_);
    KeptFolder& kept = folders_[folder];
    kept = std::move(compacted);
    kept.last_use = ++clock_;
    if (folders_.size() > kept_folder_count) drop_least_recent();
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.clear();
  }

 private:
  void drop_least_recent() {
    auto oldest = folders_.begin();
    for (auto folder = folders_.begin(); folder != folders_.end(); ++folder) {
      if (folder->second.last_use < oldest->second.last_use) oldest = folder;
    }
    folders_.erase(oldest);
  }

  std::mutex mutex_;
  std::unordered_map<std::string, KeptFolder> folders_;
  std::uint64_t clock_ = 0;
};

SummaryStore& summary_store() {
  static SummaryStore store;
  return store;
}

RecordSummary summarise_text(const std::string& text) {
  RecordSummary summary;
  const Json record = Json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) return summary;
  summary.is_record = true;
  auto student = record.find("student_id");
  if (student != record.end() && student->is_string()) summary.student_text = *student;
  auto stamp = record.find("_server_timestamp");
  if (stamp != record.end() && stamp->is_string()) summary.sort_key = *stamp;
  return summary;
}

bool has_settled(const FileIdentity& identity, std::chrono::system_clock::time_point now) {
  const auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(identity.modified.tv_sec) +
          std::chrono::nanoseconds(identity.modified.tv_nsec)));
  return modified + settle_time < now;
}

}  // namespace

std::vector<SummarisedRecord> summarise_records(const fs::path& data_folder) {
  const std::vector<RecordFileEntry> entries = scan_record_files(data_folder);
  const std::string folder_key = data_folder.string();
  SummaryStore::Found found = summary_store().find(folder_key, entries);

  const auto now = std::chrono::system_clock::now();
  std::vector<SummarisedRecord> records;
  records.reserve(entries.size());
  std::vector<KeptSummary> kept;
  if (!found.complete) kept.reserve(entries.size());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const RecordFileEntry& entry = entries[index];
    if (!entry.regular) continue;
    RecordSummary summary;
    bool readable = true;
    if (found.summaries[index]) {
      summary = std::move(*found.summaries[index]);
    } else {
      try {
        summary = summarise_text(read_file_text(data_folder / entry.name));
      } catch (const std::exception&) {
        readable = false;  // unreadable now, perhaps not later: never kept
      }
    }
    if (!found.complete && readable && has_settled(entry.identity, now)) {
      kept.push_back(KeptSummary{entry.name, entry.identity, summary});
    }
    records.push_back(SummarisedRecord{entry.name, std::move(summary)});
  }
  if (!found.complete) summary_store().keep(folder_key, std::move(kept));
  return records;
}

void forget_record_summaries() { summary_store().clear(); }

}  // namespace submissions
