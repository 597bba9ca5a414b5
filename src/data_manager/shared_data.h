#pragma once
// The four shared template collections (promptTemplates, interactiveTemplates,
// assignmentTemplates, pageTemplates), one file each in data/shared/, cached in memory and
// written through on every change.

#include <functional>

#include "common/json_file.h"

namespace data_manager {

using common::Json;

// The built-in default shared data: each collection holds its one default entry, stamped with
// the time of this call.
Json get_empty_shared_data();

// Fills the cache when unset. A missing collection file is created with its default; a file that
// cannot be read or parsed is kept as a dated copy and only that collection falls back to its
// default (and that file is not overwritten with the same default later).
void load_shared_data_to_memory();

// A deep copy of the shared data, loading it first when unset.
Json get_shared_data();

// Replaces the cached shared data and writes the collection files under the cache's lock, so
// two updates never interleave their writes. A failed write is only logged.
void update_shared_data(Json new_shared_data);

// Read, change and write in one step: runs `change` on a copy of the shared data (loaded first
// when unset) and, when it gives true, makes the copy the cached data and writes the collection
// files, all under the cache's lock, so two changes at the same moment both take effect. Gives
// what `change` gave; when `change` throws, nothing changes. `change` must not call the other
// shared-data operations (the lock is not re-entrant).
bool change_shared_data(const std::function<bool(Json&)>& change);

// Writes the four collection files in order, skipping a damaged file whose collection still
// holds its fallback default. Gives false (after logging) on failure; earlier files stay written.
bool save_shared_data_to_disk(const Json& shared_data);

// Forgets the cached shared data and the damaged-file notes (for tests and a fresh data system).
void clear_shared_data_cache();

}  // namespace data_manager
