#pragma once
// The in-memory cache of per-teacher data (the lists `assignments` and `submissions`), its
// modified flags, and the writing of that data to data/teacher_<username>/.

#include <mutex>
#include <string_view>

#include "common/json_file.h"

namespace data_manager {

using common::Json;

// The process-wide lock that guards the teacher data cache, its modified flags and the shared
// data cache. Held only inside this layer; never taken while accounts_lock is held.
std::mutex& data_lock();

// A fresh empty teacher data object: empty lists `assignments` and `submissions`.
Json get_empty_teacher_data();

// Makes sure the teacher's data is cached, reading it from disk (or creating the empty data
// folder) on first use. An entry already cached is never replaced.
void load_teacher_data_to_memory(std::string_view username);

// A deep copy of the teacher's cached data, loading it first when absent.
Json get_teacher_data(std::string_view username);

// Replaces the teacher's cached data and marks it modified; the disk is written by the next
// auto-save pass.
void update_teacher_data(std::string_view username, Json new_data);

// Writes the given data's `assignments` and `submissions` lists (those present) to the teacher
// data folder, whole or not at all per file. Gives false (after logging) on failure. Calls for
// one teacher never overlap; a file that could not be parsed at load is kept as a dated copy first.
bool save_teacher_data_to_disk(std::string_view username, const Json& data);

// One pass of the auto-save worker: writes every cached teacher whose data changed since its last
// write, clearing the flag (set again when the write fails). Gives how many teachers were written.
int run_auto_save_pass();

// The final write at a clean stop: the same as an auto-save pass. Gives how many were written.
int save_all_modified_teacher_data();

// Drops one teacher's cache entry and flag without writing (for a deleted account).
void forget_teacher_data(std::string_view username);

// Drops every cached teacher entry without writing (for tests and a fresh data system).
void clear_teacher_data_cache();

}  // namespace data_manager
