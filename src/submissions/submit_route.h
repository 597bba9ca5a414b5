#pragma once
// POST /api/submit: a published page stores one student's submission. No sign-in.

#include "web/request.h"
#include "web/response.h"

namespace submissions {

// 201 {success, message "提交成功", filename, file_count} once the record and its files are on
// disk; 400 for a refused request (nothing written); 500 "服务器错误: {e}" for other failures.
web::Response submit(web::Request& request);

}  // namespace submissions
