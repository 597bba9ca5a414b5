#pragma once
// Answers shared by this subsystem's routes.

#include <exception>

#include "web/response.h"

namespace submissions {

// 500 with `success` false and "服务器错误: {e}".
web::Response server_error_answer(const std::exception& error);

// 401 "未登录", for routes that need a signed-in teacher.
web::Response not_signed_in_answer();

}  // namespace submissions
