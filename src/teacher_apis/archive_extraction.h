#pragma once
// Unpacking a ZIP archive of a site into a folder of the site, within limits.

#include <cstdint>
#include <filesystem>

namespace teacher_apis {

struct ExtractionLimits {
  std::uint64_t max_entries = 10000;
  std::uint64_t max_total_bytes = std::uint64_t{2} << 30;  // 2 GiB unpacked
};

// Writes every entry below `target_folder` (a physical folder), in archive order. Names are
// read as the format says (UTF-8 when the entry's flag is set, else code page 437) and made
// safe (safe_entry_components); names ending in "/" become folders; an existing file of the
// same name is replaced whole (a new file is renamed over it, so the archive being read is never
// cut short). Throws std::runtime_error with the reason at the first failure (a damaged archive,
// too many entries, too many bytes, an entry larger than it declares, an entry that would leave
// the target); entries written before stay.
void extract_archive(const std::filesystem::path& archive_path,
                     const std::filesystem::path& target_folder,
                     const ExtractionLimits& limits = {});

}  // namespace teacher_apis
