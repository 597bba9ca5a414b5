#pragma once
// GET /api/gui-user: who is signed in at the desktop console. Needs no sign-in.

#include "web/request.h"
#include "web/response.h"

namespace app {

// {success: true, user: {username, name, role}} while an operator is signed in at the console,
// otherwise {success: false, message: "GUI 未登录"}; status 200 either way.
web::Response serve_gui_user(web::Request& request);

}  // namespace app
