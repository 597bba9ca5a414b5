#pragma once
// Every record of one activity as the access-key routes hand them out: in listing order, whole,
// with the upload address of older file entries filled in.

#include <filesystem>
#include <string>

#include "common/json_file.h"

namespace submissions {

// The parsed ".json" files of the data folder, in directory-listing order (a missing folder
// gives an empty list). A record object whose `_files` list holds file objects without `url` gets
// "/templates/{teacher}/uploads/{saved_name}" in them (the file is not rewritten). A file that
// cannot be read or parsed, that parses to a number, true, false or null, or whose `_files`
// cannot be read as a list of file objects is logged ("⚠️ 读取提交文件 {fname} 失败: {e}") and
// left out; other lists and texts are passed on as parsed. Throws when the folder cannot be listed.
common::Json read_task_records(const std::filesystem::path& data_folder,
                               const std::string& teacher_username);

// The text handed to an outside AI chat: the prompt template, two line breaks,
// "以上是已提交的全部数据：", a line break, the records as indented JSON, two line breaks and the
// closing request; no final line break.
std::string combined_analysis_text(const std::string& prompt_template, const common::Json& records);

}  // namespace submissions
