#pragma once
// Which uploaded files a submission may carry.

#include <optional>
#include <string>
#include <string_view>

namespace submissions {

// The lower-case extension (text after the last ".") of a sent file name when it is one of the
// allowed kinds (txt, pdf, png, jpg, jpeg, gif, doc, docx, zip, ppt, pptx, xls, xlsx, rar);
// nothing for any other extension or a name without ".".
std::optional<std::string> allowed_upload_extension(std::string_view filename);

}  // namespace submissions
