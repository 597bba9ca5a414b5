#include "submissions/record_summaries.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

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

struct KeptSummary {
  FileIdentity identity;
  RecordSummary summary;
};

struct KeptFolder {
  std::unordered_map<std::string, KeptSummary> files;
  std::uint64_t last_use = 0;
};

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
      auto file = kept->second.files.find(entries[index].name);
      if (file != kept->second.files.end() && file->second.identity == entries[index].identity) {
        found.summaries[index] = file->second.summary;
        ++hits;
      }
    }
    found.complete = hits == regular && hits == kept->second.files.size();
    return found;
  }

  // Replaces the folder's kept summaries (files no longer listed are dropped with it).
  void keep(const std::string& folder, std::unordered_map<std::string, KeptSummary> files) {
    std::lock_guard<std::mutex> lock(mutex_);
    KeptFolder& kept = folders_[folder];
    kept.files = std::move(files);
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
  std::unordered_map<std::string, KeptSummary> kept;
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
      kept.emplace(entry.name, KeptSummary{entry.identity, summary});
    }
    records.push_back(SummarisedRecord{entry.name, std::move(summary)});
  }
  if (!found.complete) summary_store().keep(folder_key, std::move(kept));
  return records;
}

void forget_record_summaries() { summary_store().clear(); }

}  // namespace submissions
