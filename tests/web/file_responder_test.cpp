/*
 * Checks serving files from one folder: path normalisation, refusing any path that leaves the
 * folder, the held folder handle, byte ranges, conditional requests and attachment headers. The
 * fixture builds a fresh temporary tree for each test. That tree has a served folder holding
 * sub/page.html and a symlink to secret.txt, which lies one level above it. Requests go through
 * send_from_directory as a GET with an optional range header, and each test checks the status, the
 * file's offset and length, and the headers of the returned Response.
 */
#include "web/file_responder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/crypto.h"

namespace {

namespace fs = std::filesystem;

class FileResponderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random suffix gives each test its own tree, so tests never see one another's files or
    // those left by a failed run.
    root_ = fs::temp_directory_path() / ("responder-" + common::random_hex(6));
    fs::create_directories(root_ / "served" / "sub");
    write(root_ / "served" / "sub" / "page.html", "<p>hello</p>");
    write(root_ / "secret.txt", "top secret");
    // The link lies inside the served folder but points at a file outside it, so following it
    // would leave the folder; the test expects 404 for it.
    fs::create_symlink(root_ / "secret.txt", root_ / "served" / "link.txt");
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  web::Response get(const std::string& relative, const std::string& range = "") {
    web::Request request;
    request.method = "GET";
    if (!range.empty()) request.headers.emplace_back("range", range);
    return web::send_from_directory(request, root_ / "served", relative);
  }

  fs::path root_;
};

// A null expectation means the input is refused; an empty string means it is accepted and
// collapses to the folder itself, as "a/.." does. Climbing above the start, absolute paths,
// backslashes and drive letters are refused rather than rewritten.
TEST(NormaliseRelativePathTest, CollapsesOrRefuses) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b.txt", "a/b.txt"},     {"a//b.txt", "a/b.txt"},   {"./a/./b.txt", "a/b.txt"},
      {"a/../b.txt", "b.txt"},    {"../b.txt", nullptr},     {"a/../../b.txt", nullptr},
      {"/etc/passwd", nullptr},   {"a\\b.txt", nullptr},     {"..\\b.txt", nullptr},
      {"C:/windows", nullptr},    {"a/..", ""},
  };
  for (const auto& [input, expected] : cases) {
    auto result = web::normalise_relative_path(input);
    if (expected == nullptr) {
      EXPECT_FALSE(result.has_value()) << input;
    } else {
      ASSERT_TRUE(result.has_value()) << input;
      EXPECT_EQ(*result, expected) << input;
    }
  }
}

TEST_F(FileResponderTest, SendsFilesInsideTheFolderOnly) {
  web::Response found = get("sub/page.html");
  EXPECT_EQ(found.status, 200);
  ASSERT_TRUE(found.file.has_value());
  // The body "<p>hello</p>" is twelve bytes; the response names the file's span rather than
  // carrying the bytes.
  EXPECT_EQ(found.file->length, 12u);
  EXPECT_EQ(found.header("Content-Type"), "text/html; charset=utf-8");
  // Each of these escapes the folder, names a folder or nothing, goes through the symlink, or uses
  // a backslash, and each must give 404 with no file.
  for (const char* refused : {"../secret.txt", "sub/../../secret.txt", "sub", "", "missing.html",
                              "link.txt", "/etc/passwd", "sub\\page.html"}) {
    web::Response answer = get(refused);
    EXPECT_EQ(answer.status, 404) << refused;
    EXPECT_FALSE(answer.file.has_value()) << refused;
  }
}

// The served folder's descriptor is kept for a second: a folder replaced or removed meanwhile is
// served as it now is once that second has passed, and files added to it show at once.
TEST_F(FileResponderTest, FollowsAServedFolderThatIsReplacedOrRemoved) {
  ASSERT_EQ(get("sub/page.html").status, 200);
  write(root_ / "served" / "new.html", "<p>new</p>");
  EXPECT_EQ(get("new.html").status, 200);

  fs::rename(root_ / "served", root_ / "old");
  fs::create_directories(root_ / "served");
  write(root_ / "served" / "fresh.html", "<p>fresh</p>");
  // Sleeping 1100 ms lets the one-second hold run out, so the next lookup reaches the new folder.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(get("fresh.html").status, 200);
  EXPECT_EQ(get("sub/page.html").status, 404);

  fs::remove_all(root_ / "served");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(get("fresh.html").status, 404);
}

TEST_F(FileResponderTest, HonoursSingleRanges) {
  struct RangeCase {
    const char* header;
    int status;
    std::uintmax_t offset;
    std::uintmax_t length;
  };
  // The page is 12 bytes. "bytes=-4" asks for the last four, so offset 12 - 4 = 8. "bytes=5-100"
  // is clipped to bytes 5 to 11, length 7. Several ranges or an unknown unit fall back to the
  // whole file with 200, and a start past the end gives 416 with no file to check.
  const RangeCase cases[] = {
      {"bytes=0-2", 206, 0, 3},   {"bytes=3-", 206, 3, 9},     {"bytes=-4", 206, 8, 4},
      {"bytes=5-100", 206, 5, 7}, {"bytes=0-1,3-4", 200, 0, 12}, {"bytes=50-", 416, 0, 0},
      {"items=0-1", 200, 0, 12},
  };
  for (const RangeCase& test_case : cases) {
    web::Response answer = get("sub/page.html", test_case.header);
    EXPECT_EQ(answer.status, test_case.status) << test_case.header;
    if (test_case.status == 416) continue;
    ASSERT_TRUE(answer.file.has_value()) << test_case.header;
    EXPECT_EQ(answer.file->offset, test_case.offset) << test_case.header;
    EXPECT_EQ(answer.file->length, test_case.length) << test_case.header;
  }
}

TEST_F(FileResponderTest, AnswersNotModifiedForAMatchingValidator) {
  web::Response first = get("sub/page.html");
  web::Request again;
  again.method = "GET";
  // The first answer's ETag, sent back as If-None-Match, must yield 304; its Last-Modified date
  // sent as If-Modified-Since must do the same.
  again.headers.emplace_back("if-none-match", first.header("ETag"));
  EXPECT_EQ(web::send_from_directory(again, root_ / "served", "sub/page.html").status, 304);
  web::Request dated;
  dated.method = "GET";
  dated.headers.emplace_back("if-modified-since", first.header("Last-Modified"));
  EXPECT_EQ(web::send_from_directory(dated, root_ / "served", "sub/page.html").status, 304);
}

TEST(AttachmentDispositionTest, KeepsAnAsciiFallbackForUtf8Names) {
  EXPECT_EQ(web::attachment_disposition("report.pdf"), "attachment; filename=\"report.pdf\"");
  // A non-ASCII name gets a plain fallback that keeps only the extension, plus a filename*
  // parameter holding the name's UTF-8 bytes percent-encoded.
  EXPECT_EQ(web::attachment_disposition("报告.pdf"),
            "attachment; filename=\"download.pdf\"; "
            "filename*=UTF-8''%E6%8A%A5%E5%91%8A.pdf");
}

}  // namespace
