#pragma once
// GET /api/submissions: the submissions of one activity, newest first, a page at a time. No
// sign-in; the teacher defaults to the one signed in.

#include "web/request.h"
#include "web/response.h"

namespace submissions {

// {success, total, offset, limit, submissions}; 400 "缺少教师参数", "缺少 activity_id 参数" or
// "无效的教师用户名"; 500 "服务器错误: {e}".
web::Response list_submissions(web::Request& request);

}  // namespace submissions
