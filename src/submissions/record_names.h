#pragma once
// The names under which a submission's record and uploaded files are stored. Every name carries
// eight fresh random hexadecimal digits, so concurrent submissions never share a file.

#include <string>

#include "common/json_file.h"

namespace submissions {

// The student identifier as it appears in a record's file name: a text as it is, a number as
// its decimal form, any other value in its compact JSON form; "/", "\", the characters a Windows
// file name cannot hold (: * ? " < > |) and control characters become "_".
std::string student_name_part(const common::Json& student_id);

// "<stamp>_<student part>_<8 hex digits>.json", with `stamp` as YYYYmmdd_HHMMSS.
std::string record_file_name(const std::string& stamp, const common::Json& student_id);

// "<stamp>_<8 hex digits>.<extension>".
std::string upload_file_name(const std::string& stamp, const std::string& extension);

}  // namespace submissions
