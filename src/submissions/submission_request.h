#pragma once
// Reading a POST /api/submit request in either of its forms (multipart with files, or a JSON
// body) and checking it, before anything is written.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/json_file.h"
#include "web/request.h"
#include "web/response.h"

namespace submissions {

// One accepted file of a multipart submission, still in the request's temporary file.
struct UploadPart {
  std::string original_name;  // as the browser sent it
  std::filesystem::path temporary_path;
  std::string extension;  // lower case, one of the allowed kinds
};

// A submission that passed every check.
struct ValidSubmission {
  std::string teacher;
  std::filesystem::path site;  // the teacher's canonical site folder
  std::string activity_id;
  std::string task_name;
  common::Json student_id;
  common::Json further = common::Json::object();  // every other key sent, in order
  std::vector<UploadPart> uploads;
};

// Either a valid submission or the refusal to answer with.
struct SubmissionReading {
  std::optional<ValidSubmission> submission;
  std::optional<web::Response> refusal;
};

// Reads and checks the request. Refusals (400) come back as answers; the failures that the
// route answers with 500 (a body that cannot be read as the form it claims, JSON that is not an
// object, a teacher or activity identifier that is not text) are thrown as std::exception.
SubmissionReading read_submission(web::Request& request);

}  // namespace submissions
