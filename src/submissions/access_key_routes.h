#pragma once
// Access to an activity's records by a teacher's access key (`user_key`), without a sign-in,
// for outside tools.

#include "web/request.h"
#include "web/response.h"

namespace submissions {

// GET /api/data/<user_key>/<task_name>/all: {success, submissions} in listing order; 404
// "无效的 user_key"; 500 "教师目录无效"; 500 "服务器错误: {e}".
web::Response all_task_data(web::Request& request);

// GET /api/data/<user_key>/<task_name>/alldata: the combined analysis text as text/plain; 400
// "获取数据失败" when the records cannot be had.
web::Response all_task_data_text(web::Request& request);

// GET /api/deepseek-info?user_key=: {success, teacher, prompt_template}; 400 "缺少 user_key";
// 404 "无效的 user_key".
web::Response deepseek_info(web::Request& request);

}  // namespace submissions
