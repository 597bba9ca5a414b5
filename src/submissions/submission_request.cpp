/*
 * Turns a submit request into a ValidSubmission or a refusal. read_submission picks the form by
 * whether the body has any file part. read_multipart takes the identifying values from form
 * fields, fills gaps from the optional `data` JSON field and collects the parts named `files`,
 * while read_json takes them from the JSON body. Both fill a RawSubmission whose further keys are
 * every key except the four identifying ones, and check_raw then applies the shared checks.
 * Answers meant as 400 travel back as a refusal, and malformed input meant for the route's 500 is
 * thrown.
 */
#include "submissions/submission_request.h"

#include <stdexcept>

#include "submissions/json_truth.h"
#include "submissions/site_folders.h"
#include "submissions/text_input.h"
#include "submissions/upload_rules.h"

namespace submissions {

using common::Json;

namespace {

// The three identifying values and the rest, before they are checked.
struct RawSubmission {
  Json teacher;
  Json activity_id;
  Json student_id;
  Json further = Json::object();
  std::vector<UploadPart> uploads;
};

bool is_identifying_key(const std::string& key) {
  return key == "teacher" || key == "activity_id" || key == "task" || key == "student_id";
}

SubmissionReading refuse(int status, const std::string& message) {
  SubmissionReading reading;
  reading.refusal = web::json_message(false, message, status);
  return reading;
}

SubmissionReading refuse_missing_fields() {
  return refuse(400, "缺少必要字段: teacher, activity_id/task, student_id");
}

// True when the body carries at least one file part, under any field name.
bool carries_file_part(web::Request& request) {
  // Asking for the files reads the body as multipart. Its HttpError is rethrown as a
  // std::runtime_error whose text starts with the status.
  try {
    return !request.files().empty();
  } catch (const web::HttpError& error) {
    throw std::runtime_error(std::to_string(error.status) +
                             " Bad Request: the multipart body cannot be read");
  }
}

Json form_text_or_null(web::Request& request, const std::string& name) {
  auto value = request.form_value(name);
  if (!value) return nullptr;
  return *value;
}

// Fills an identifying value that the form left missing or empty from the `data` object.
void fill_if_missing(Json& value, const Json& data, const char* key) {
  // Form values take precedence: the `data` object is used only where is_given finds the form
  // value missing or empty.
  if (!is_given(value)) value = value_or_null(data, key);
}

void take_further_keys(const Json& source, Json& further) {
  for (const auto& [key, value] : source.items()) {
    if (!is_identifying_key(key)) further[key] = value;
  }
}

// The `data` field: nothing, an object, or a refusal.
std::optional<SubmissionReading> read_data_field(web::Request& request, RawSubmission& raw) {
  auto text = request.form_value("data");
  if (!text || text->empty()) return std::nullopt;
  // Text that is not JSON is a 400 refusal, but valid JSON that is not an object is thrown and so
  // becomes a 500.
  Json data = Json::parse(*text, nullptr, false);
  if (data.is_discarded()) return refuse(400, "data 字段 JSON 解析失败");
  if (!data.is_object()) throw std::runtime_error("data 字段不是 JSON 对象");
  fill_if_missing(raw.teacher, data, "teacher");
  fill_if_missing(raw.activity_id, data, "activity_id");
  // The `task` key is a last resort for activity_id, used only when neither the form nor `data`
  // gave one.
  fill_if_missing(raw.activity_id, data, "task");
  fill_if_missing(raw.student_id, data, "student_id");
  // Identifying keys in `data` are left out of the further keys even when the form's value was the
  // one used.
  take_further_keys(data, raw.further);
  return std::nullopt;
}

std::optional<SubmissionReading> read_upload_parts(web::Request& request, RawSubmission& raw) {
  for (const web::FormFile* file : request.files_named("files")) {
    // A part with an empty filename, as an empty file input sends, is skipped rather than refused.
    if (file->filename.empty()) continue;
    const std::string original_name = valid_utf8(file->filename);
    auto extension = allowed_upload_extension(original_name);
    // One disallowed extension refuses the whole submission, and the parts collected so far are
    // dropped along with `raw`.
    if (!extension) return refuse(400, "文件类型不允许: " + original_name);
    raw.uploads.push_back(UploadPart{original_name, file->temporary_path, *extension});
  }
  return std::nullopt;
}

std::optional<SubmissionReading> read_multipart(web::Request& request, RawSubmission& raw) {
  raw.teacher = form_text_or_null(request, "teacher");
  raw.activity_id = form_text_or_null(request, "activity_id");
  if (!is_given(raw.activity_id)) raw.activity_id = form_text_or_null(request, "task");
  raw.student_id = form_text_or_null(request, "student_id");
  // Only this form passes the student id through valid_utf8; the JSON body's value is kept as
  // sent.
  if (raw.student_id.is_string()) raw.student_id = valid_utf8(raw.student_id.get<std::string>());
  if (auto refusal = read_data_field(request, raw)) return refusal;
  return read_upload_parts(request, raw);
}

const Json& json_body(web::Request& request) {
  try {
    return request.json();
  } catch (const web::HttpError& error) {
    // A 415 keeps its own text; every other HttpError from request.json() is reported as invalid
    // JSON.
    if (error.status == 415) {
      throw std::runtime_error(
          "415 Unsupported Media Type: the request's Content-Type is not application/json");
    }
    throw std::runtime_error("400 Bad Request: the body is not valid JSON");
  }
}

std::optional<SubmissionReading> read_json(web::Request& request, RawSubmission& raw) {
  const Json& body = json_body(request);
  // A body that is_given rejects is a 400 refusal; a body that is given but not an object is
  // thrown instead.
  if (!is_given(body)) return refuse(400, "无效的 JSON 数据");
  if (!body.is_object()) throw std::runtime_error("JSON 数据不是对象");
  raw.teacher = value_or_null(body, "teacher");
  raw.activity_id = value_or_null(body, "activity_id");
  if (!is_given(raw.activity_id)) raw.activity_id = value_or_null(body, "task");
  raw.student_id = value_or_null(body, "student_id");
  take_further_keys(body, raw.further);
  return std::nullopt;
}

// The checks every form shares: the three values, the task name, the teacher's folder.
SubmissionReading check_raw(RawSubmission raw) {
  // Missing values and an unusable task name below give the same refusal text.
  if (!is_given(raw.teacher) || !is_given(raw.activity_id) || !is_given(raw.student_id)) {
    return refuse_missing_fields();
  }
  // Type checks follow the presence checks, so a numeric activity_id is a thrown 500 rather than a
  // 400.
  if (!raw.activity_id.is_string()) throw std::runtime_error("activity_id 不是文本");
  std::string activity_id = raw.activity_id.get<std::string>();
  std::string task_name = task_name_of(activity_id);
  if (!is_usable_task_name(task_name) || !is_valid_utf8(activity_id)) {
    return refuse_missing_fields();
  }
  if (!raw.teacher.is_string()) throw std::runtime_error("teacher 不是文本");
  std::string teacher = raw.teacher.get<std::string>();
  auto site = safe_teacher_path(teacher);
  if (!site) return refuse(400, "无效的教师用户名");

  SubmissionReading reading;
  reading.submission =
      ValidSubmission{std::move(teacher),    std::move(*site),          std::move(activity_id),
                      std::move(task_name),  std::move(raw.student_id), std::move(raw.further),
                      std::move(raw.uploads)};
  return reading;
}

}  // namespace

SubmissionReading read_submission(web::Request& request) {
  RawSubmission raw;
  // Any file part under any field name selects the multipart reading, even though only parts named
  // `files` are kept.
  const bool multipart = carries_file_part(request);
  auto refusal = multipart ? read_multipart(request, raw) : read_json(request, raw);
  if (refusal) return std::move(*refusal);
  return check_raw(std::move(raw));
}

}  // namespace submissions
