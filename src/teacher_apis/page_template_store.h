#pragma once
// Page templates: ready-made page requests for the AI page generator, kept in the shared data's
// `pageTemplates` list. Every change reads, changes and writes the shared data in one step, so
// two administrators' changes at the same moment both take effect.

#include <optional>
#include <string>
#include <string_view>

#include "common/json_file.h"

namespace teacher_apis {

using common::Json;

// The keys a request may set on a page template, in record order after `id`.
inline constexpr std::string_view kPageTemplateKeys[] = {"name",       "description", "subject",
                                                         "difficulty", "category",    "content"};

// A shared collection as stored (`promptTemplates`, `assignmentTemplates`, `pageTemplates`),
// or an empty list when the shared data lacks it.
Json shared_collection(std::string_view key);

// A new record from `fields` (texts under kPageTemplateKeys; `name` and `content` present): a
// fresh eight-digit hexadecimal id, the defaults for absent keys, `creator` and both times now.
Json new_page_template(const Json& fields, const std::string& creator);

// Appends a new record (an id no stored page template has) and saves the shared data. Gives
// the record. Throws std::runtime_error when the stored `pageTemplates` is not a list.
Json create_page_template(const Json& fields, const std::string& creator);

// Sets the keys present in `fields` on the first page template with that id, fills a missing
// `difficulty` or `category` with its default, stamps `updatedAt` and saves the shared data.
// Gives the updated record, or nothing (and writes nothing) when no template has that id.
std::optional<Json> update_page_template(std::string_view id, const Json& fields);

// Removes every page template with that id and saves the shared data. False (nothing written)
// when none had it.
bool delete_page_template(std::string_view id);

}  // namespace teacher_apis
