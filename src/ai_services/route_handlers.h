#pragma once
// The handlers of the AI routes, one file per resource.

#include "web/request.h"
#include "web/response.h"

namespace ai_services {

// GET /api/ai/config: the configuration with every key masked; no sign-in needed.
web::Response read_ai_config(web::Request& request);
// POST /api/ai/config: administrators replace the whole configuration.
web::Response save_ai_config_route(web::Request& request);
// GET /api/site-setup: the front end's site_setup flags, to anyone.
web::Response read_site_setup(web::Request& request);
// GET /api/interactive-templates: the shared interactive templates, to signed-in teachers.
web::Response list_interactive_templates(web::Request& request);
// POST /api/ai/generate-page: a page written by the text model into the teacher's own site.
web::Response generate_page(web::Request& request);
// POST /api/ai/generate-page-from-folder: a page with a stamped name, references from a folder.
web::Response generate_page_from_folder(web::Request& request);
// POST /api/ai/generate-image: a picture drawn by the image model, saved as a .png file.
web::Response generate_image(web::Request& request);
// POST /api/ai/generate-video: a placeholder .mp4 text file (no video model is called).
web::Response generate_video(web::Request& request);
// POST /api/ai/generate-task-questions: questions and options of a page into folder metadata.
web::Response generate_task_questions(web::Request& request);

}  // namespace ai_services
