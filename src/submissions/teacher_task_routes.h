#pragma once
// The signed-in teacher's task folders: the list, and deleting one with everything in it.

#include "web/request.h"
#include "web/response.h"

namespace submissions {

// GET /api/teacher/tasks: {success, tasks}, one {name, meta, url} per folder directly inside
// the current teacher's site folder, in listing order; 401 "未登录".
web::Response list_teacher_tasks(web::Request& request);

// DELETE /api/teacher/tasks/<task_name>: removes that folder of the current teacher's own site;
// 401 "未登录"; 404 "任务不存在" for a name outside the site, the site itself or no folder.
web::Response delete_teacher_task(web::Request& request);

}  // namespace submissions
