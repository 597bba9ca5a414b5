/*
 * Checks the attachment helpers for template files. The content type comes from the last extension
 * of the final path component, case-insensitively, and anything unmatched is
 * application/octet-stream. Previewable files split into images, which are not marked inline, and
 * documents, which are. The download name is looked up across the shared template collections,
 * falling back to the stored name.
 */
#include "app/template_attachments.h"

#include <gtest/gtest.h>

namespace {

using common::Json;

TEST(AttachmentContentType, ByLastExtensionInLowerCase) {
  struct Case {
    const char* path;
    const char* type;
  };
  // a.tar.gz maps by gz alone, and dir.pdf/file maps to octet-stream, so the extension is taken
  // from the file name only, never from a folder in the path.
  const Case cases[] = {
      {"a.png", "image/png"},
      {"a.JPG", "image/jpeg"},
      {"a.jpeg", "image/jpeg"},
      {"a.svg", "image/svg+xml"},
      {"a.xhtml", "application/xhtml+xml"},
      {"a.pdf", "application/pdf"},
      {"a.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"a.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {"a.md", "text/markdown"},
      {"a.csv", "text/csv"},
      {"a.tar.gz", "application/gzip"},
      {"a.7z", "application/x-7z-compressed"},
      {"a.exe", "application/octet-stream"},
      {"noextension", "application/octet-stream"},
      {"dir.pdf/file", "application/octet-stream"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(app::attachment_content_type(test.path), test.type) << test.path;
  }
}

TEST(AttachmentDisposition, PreviewAndInlineSets) {
  // Images are previewable but are not given an inline disposition, while the second group is both
  // previewable and inline.
  for (const char* path : {"a.png", "a.GIF", "a.webp", "a.svg"}) {
    EXPECT_TRUE(app::is_previewable_attachment(path)) << path;
    EXPECT_FALSE(app::wants_inline_disposition(path)) << path;
  }
  for (const char* path : {"a.html", "a.htm", "a.xhtml", "a.pdf", "a.txt", "a.md", "a.CSV"}) {
    EXPECT_TRUE(app::is_previewable_attachment(path)) << path;
    EXPECT_TRUE(app::wants_inline_disposition(path)) << path;
  }
  for (const char* path : {"a.docx", "a.zip", "a.rtf", "a"}) {
    EXPECT_FALSE(app::is_previewable_attachment(path)) << path;
  }
}

TEST(AttachmentDownloadName, FirstMatchInCollectionOrder) {
  const Json shared = Json::parse(R"({
    "pageTemplates": [{"attachment": {"unique_filename": "x.pdf", "filename": "page.pdf"}}],
    "assignmentTemplates": [{"attachment": {"unique_filename": "x.pdf", "filename": "作业.pdf"}}],
    "interactiveTemplates": [
      {"id": "no attachment"},
      {"attachment": null},
      {"attachment": {"unique_filename": "y.docx"}},
      {"attachment": {"unique_filename": "x.pdf", "filename": "互动.pdf"}}
    ],
    "promptTemplates": [{"attachment": {"unique_filename": "other.pdf", "filename": "o.pdf"}}]
  })");
  // x.pdf is listed under page, assignment and interactive templates, yet the interactive name
  // wins, so interactiveTemplates is searched ahead of the other two; entries with no attachment
  // or a null one are passed over.
  EXPECT_EQ(app::attachment_download_name(shared, "x.pdf"), "互动.pdf");
  // A matching attachment without a filename yields the unique name itself, as do an unknown name
  // and an empty shared object.
  EXPECT_EQ(app::attachment_download_name(shared, "y.docx"), "y.docx");
  EXPECT_EQ(app::attachment_download_name(shared, "unknown.zip"), "unknown.zip");
  EXPECT_EQ(app::attachment_download_name(Json::object(), "z.txt"), "z.txt");
}

TEST(AttachmentDownloadName, AttachmentThatIsNotAnObjectFails) {
  const Json shared = Json::parse(R"({"promptTemplates": [{"attachment": "x.pdf"}]})");
  // An attachment given as a plain string rather than an object raises runtime_error instead of
  // being skipped.
  EXPECT_THROW(app::attachment_download_name(shared, "x.pdf"), std::runtime_error);
}

}  // namespace
