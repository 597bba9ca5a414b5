#pragma once
// Files below a teacher's data folder: temporary question images and assignment files. Every
// variable segment must be a plain name; a refused or missing file answers 404 "文件不存在".

#include "web/router.h"

namespace app {

// Registers the temporary-image route and the five assignment-file routes below
// /data/teacher_<teacher_username>/.
void register_teacher_file_routes(web::Router& router);

}  // namespace app
