/*
 * Builds one page of an activity's records. summarise_records gives a summary per file, is_kept
 * drops non-records and other students, and the survivors are ordered by sort key, greatest first.
 * Only the slice chosen by page_bounds is then read in full through read_listed_record, while
 * `total` counts the whole filtered set.
 */
#include "submissions/submission_listing.h"

#include <algorithm>
#include <system_error>

#include "submissions/paging.h"
#include "submissions/record_files.h"
#include "submissions/record_summaries.h"

namespace submissions {

using common::Json;

namespace {

bool is_kept(const SummarisedRecord& record, const std::optional<std::string>& student_filter) {
  if (!record.summary.is_record) return false;
  if (!student_filter) return true;
  return record.summary.student_text == *student_filter;
}

// The full record for the page, read now; nothing when it is gone or no longer a record.
std::optional<Json> read_listed_record(const std::filesystem::path& data_folder,
                                       const std::string& name) {
  try {
    // With exceptions off, bad JSON gives a discarded value; the catch covers the read itself
    // failing.
    Json record = Json::parse(read_file_text(data_folder / name), nullptr, false);
    if (record.is_discarded() || !record.is_object()) return std::nullopt;
    record["_filename"] = name;
    return record;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

RecordPage list_record_page(const std::filesystem::path& data_folder,
                            const std::optional<std::string>& student_filter, long long offset,
                            long long limit) {
  std::error_code error;
  if (!std::filesystem::is_directory(data_folder, error)) return RecordPage{};
  std::vector<SummarisedRecord> summaries = summarise_records(data_folder);
  std::vector<const SummarisedRecord*> kept;
  kept.reserve(summaries.size());
  for (const SummarisedRecord& record : summaries) {
    if (is_kept(record, student_filter)) kept.push_back(&record);
  }
  // Sorting pointers keeps the summaries in place, and the stable sort keeps listing order among
  // equal keys. The pointers stay valid because `summaries` is not changed after `kept` is filled.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const SummarisedRecord* left, const SummarisedRecord* right) {
                     return left->summary.sort_key > right->summary.sort_key;
                   });

  RecordPage page;
  page.total = kept.size();
  const PageBounds bounds = page_bounds(kept.size(), offset, limit);
  page.records.reserve(bounds.end - bounds.begin);
  for (std::size_t position = bounds.begin; position < bounds.end; ++position) {
    // A file that vanished or stopped being an object since it was summarised is skipped. The page
    // can then hold fewer records than its bounds while `total` stays the same.
    if (auto record = read_listed_record(data_folder, kept[position]->name)) {
      page.records.push_back(std::move(*record));
    }
  }
  return page;
}

}  // namespace submissions
