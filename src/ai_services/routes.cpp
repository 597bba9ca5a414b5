#include "ai_services/routes.h"

#include "ai_services/route_handlers.h"

namespace ai_services {

void register_routes(web::Router& router) {
  router.get("/api/site-setup", read_site_setup);
  router.get("/api/ai/config", read_ai_config);
  router.post("/api/ai/config", save_ai_config_route);
  router.get("/api/interactive-templates", list_interactive_templates);
  // Generation waits minutes on outside services: the slow pool keeps page loads and
  // submissions from queueing behind it.
  router.post("/api/ai/generate-page", generate_page, web::Pool::slow);
  router.post("/api/ai/generate-page-from-folder", generate_page_from_folder, web::Pool::slow);
  router.post("/api/ai/generate-image", generate_image, web::Pool::slow);
  router.post("/api/ai/generate-video", generate_video);
  // Parsing a deeply nested page can take a long time: kept off the pool that serves students.
  router.post("/api/ai/generate-task-questions", generate_task_questions, web::Pool::slow);
}

}  // namespace ai_services
