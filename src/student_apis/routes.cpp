#include "student_apis/routes.h"

namespace student_apis {

void register_routes(web::Router&) {}

}  // namespace student_apis
