/*
 * Runs a submission end to end. read_submission checks the request and any refusal is returned as
 * it stands; otherwise store_submission writes it, and the 201 answer reports the record's name
 * and upload count. An exception from either step becomes the server error answer.
 */
#include "submissions/submit_route.h"

#include "submissions/route_answers.h"
#include "submissions/submission_request.h"
#include "submissions/submission_store.h"

namespace submissions {

web::Response submit(web::Request& request) {
  try {
    SubmissionReading reading = read_submission(request);
    if (reading.refusal) return std::move(*reading.refusal);
    const StoredSubmission stored = store_submission(*reading.submission);
    common::Json answer = common::Json::object();
    answer["success"] = true;
    answer["message"] = "提交成功";
    answer["filename"] = stored.record_name;
    answer["file_count"] = stored.file_count;
    return web::json_response(answer, 201);
  } catch (const std::exception& error) {
    return server_error_answer(error);
  }
}

}  // namespace submissions
