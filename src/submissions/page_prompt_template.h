#pragma once
// The page prompt template: the fixed instruction text into which every page request is set
// before it goes to the text model. It teaches the model how generated pages talk to the data
// platform (/api/submit and /api/submissions) and holds the placeholders {{ref_content}},
// {{prompt}}, {{teacher}} and {{activity_id}}.

#include <string>

namespace submissions {

// The template as stored in resources/prompts/page_prompt_template.txt of the resource folder,
// read once and kept for the life of the process (a final line break of the file is not part
// of it). Throws std::runtime_error while the file cannot be read.
const std::string& default_prompt_template();

}  // namespace submissions
