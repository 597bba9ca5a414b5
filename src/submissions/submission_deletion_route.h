#pragma once
// POST /api/submissions/delete: the signed-in teacher deletes chosen records of one activity,
// each with its uploaded files.

#include "web/request.h"
#include "web/response.h"

namespace submissions {

// {success, deleted, errors, message "成功删除 {n} 条记录"}; 401 "未登录"; bare 415/400/500 for a
// body that is not a JSON object; 400 "缺少必要参数"; 403 "无权删除其他教师的数据"; 404
// "任务数据目录不存在". Names that are not plain names never reach the disk.
web::Response delete_submissions(web::Request& request);

}  // namespace submissions
