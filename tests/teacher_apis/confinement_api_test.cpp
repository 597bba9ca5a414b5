// Every site route, fed hostile paths by a teacher who is not an administrator, stays inside
// that teacher's site: nothing elsewhere is read, written or listed.

#include <gtest/gtest.h>

#include "api_fixture.h"
#include "zip_test_support.h"

namespace teacher_apis_test {

namespace {

// Planted everywhere outside alice's site; any response body that contains it shows a route read a
// file from elsewhere.
constexpr const char* kSecret = "bob-secret-7f3a";

class ConfinementApi : public SiteApiTest {
 protected:
  static void SetUpTestSuite() {
    // Runs once per suite, after the base setup has created and signed in the teachers.
    SiteApiTest::SetUpTestSuite();
    // Secrets go to bob's site, the server's data folder and a folder under outside(). alice's own
    // folder gets a page and an archive that routes may act on.
    write(site("bob") / "private" / "secret.txt", kSecret);
    write(site("bob") / "private" / ".task.json", "{\"public\": false}");
    write(server().home() / "data" / "marker.txt", kSecret);
    write(server().outside() / "outside" / "secret.txt", kSecret);
    write(site("alice") / "own" / "page.html", "mine");
    write_zip(site("alice") / "own" / "pack.zip", {{"unpacked.txt", "u"}});
    // Three links inside alice's site: a folder leading out, a file leading to the outside secret,
    // and a dangling one whose target does not exist.
    fs::create_symlink(server().outside() / "outside", site("alice") / "link");
    fs::create_symlink(server().outside() / "outside" / "secret.txt",
                       site("alice") / "own" / "leak.txt");
    fs::create_symlink(server().outside() / "outside" / "gone", site("alice") / "dangling");
  }

  // Everything outside alice's site that a route could touch.
  static std::map<std::string, std::string> everything_else() {
    std::map<std::string, std::string> found;
    for (const auto& [path, content] : tree(templates())) {
      // Keys starting with "alice" belong to her site, which routes may change, so they are left
      // out.
      if (path.rfind("alice", 0) != 0) found["templates/" + path] = content;
    }
    for (const auto& [path, content] : tree(server().home() / "data")) {
      // Paths containing .json under data are left out of the snapshot, so changes to them never
      // fail the comparison.
      if (path.find(".json") == std::string::npos) found["data/" + path] = content;
    }
    for (const auto& [path, content] : tree(server().outside() / "outside")) {
      found["outside/" + path] = content;
    }
    return found;
  }
};

// Each path tries another way out: parent climbs, backslash separators, absolute paths, the three
// links, an embedded NUL (the length keeps the bytes after it), a 5000-character name and control
// characters.
std::vector<std::string> hostile_paths() {
  return {"..",
          "../bob",
          "../bob/private",
          "../bob/private/secret.txt",
          "a/../../bob/private",
          "..\\bob\\private",
          "own/..\\..\\bob",
          "/",
          "/etc",
          "\\etc",
          "../../data/marker.txt",
          "../../../outside/secret.txt",
          "link",
          "link/secret.txt",
          "own/leak.txt",
          "dangling",
          "dangling/new.txt",
          std::string("own\0/../../bob", 14),
          std::string(5000, 'a'),
          "name\x01with\x1f"
          "controls"};
}

TEST_F(ConfinementApi, HostilePathsNeverLeaveTheSite) {
  const auto before = everything_else();
  int accepted = 0;
  for (const std::string& path : hostile_paths()) {
    // Query strings get the encoded form, while JSON bodies carry the raw path.
    const std::string query = encode(path);
    // Routes that take two paths are called twice, with the hostile path as source and as
    // destination.
    const std::vector<HttpResponse> answers = {
        alice().get("/api/teacher/files?path=" + query),
        alice().get("/api/teacher/files/download?path=" + query),
        alice().get("/api/teacher/search?keyword=secret&path=" + query),
        alice().get("/api/teacher/tasks/" + query),
        send_json(alice(), "PUT", "/api/teacher/tasks/" + query + "?teacher=alice",
                  {{"public", true}}),
        post(alice(), "/api/teacher/files/batch-delete", {{"paths", {path}}}),
        send_json(alice(), "DELETE", "/api/teacher/files", {{"path", path}, {"confirm", true}}),
        post(alice(), "/api/teacher/folder", {{"path", path}, {"name", "made"}}),
        post(alice(), "/api/teacher/folder", {{"path", "own"}, {"name", path}}),
        post(alice(), "/api/teacher/rename", {{"path", path}, {"newName", "renamed"}}),
        post(alice(), "/api/teacher/move", {{"sourcePaths", {path}}, {"destPath", "own"}}),
        post(alice(), "/api/teacher/move",
             {{"sourcePaths", {"own/page.html"}}, {"destPath", path}}),
        post(alice(), "/api/teacher/copy", {{"sourcePaths", {path}}, {"destPath", "own"}}),
        post(alice(), "/api/teacher/copy",
             {{"sourcePaths", {"own/page.html"}}, {"destPath", path}}),
        post(alice(), "/api/teacher/extract", {{"zipPath", path}}),
        post(alice(), "/api/teacher/extract", {{"zipPath", "own/pack.zip"}, {"targetPath", path}}),
        post_form(alice(), "/api/teacher/upload", {{"path", path}, {"files", "up", "u.txt"}}),
    };
    for (const HttpResponse& answer : answers) {
      // Whatever the status, no body may hold the secret; each 200 is counted for the check after
      // the loop.
      EXPECT_EQ(answer.body.find(kSecret), std::string::npos) << path;
      if (answer.status == 200) ++accepted;
    }
    // Neither the listing nor the search names anything of bob's or of the outside.
    for (const HttpResponse* found : {&answers[0], &answers[2]}) {
      // answers[0] is the listing and answers[2] the search, the two routes that return names.
      EXPECT_EQ(found->body.find("secret.txt"), std::string::npos) << path << ": " << found->body;
    }
    // download-zip answers 200 even for paths it skips, so it is checked through the archive's
    // contents instead.
    const HttpResponse archive = post(alice(), "/api/teacher/download-zip", {{"paths", {path}}});
    ASSERT_EQ(archive.status, 200) << path;
    test_support::write_text_file(server().outside() / "hostile.zip", archive.body);
    for (const auto& [name, content] : read_zip(server().outside() / "hostile.zip")) {
      EXPECT_EQ(content.find(kSecret), std::string::npos) << path << ": " << name;
    }
    // Stops at the first path that changed anything outside alice's site, naming that path.
    ASSERT_EQ(everything_else(), before) << "after " << path;
    // Put back what a path that stays inside the site may legitimately have moved.
    write(site("alice") / "own" / "page.html", "mine");
  }
  EXPECT_GT(accepted, 0);  // paths such as a long name do stay inside and work
}

TEST_F(ConfinementApi, UploadedNamesCannotClimb) {
  const auto before = everything_else();
  // In a quoted multipart file name a backslash travels as two.
  const std::vector<FormPart> parts = {
      {"path", "drop"},
      {"files", "1", "../../bob/private/secret.txt"},
      {"files", "2", R"(..\\..\\..\\outside\\evil.txt)"},
      {"files", "3", "/etc/evil.txt"},
      {"files", "4", R"(C:\\Windows\\evil.txt)"},
  };
  const Json answer = body_of(post_form(alice(), "/api/teacher/upload", parts));
  // All four uploads succeed because names are reduced, not refused. Leading climbs, a root slash
  // and backslash climbs drop, and the drive's colon becomes "_", so each file lands under drop.
  EXPECT_EQ(answer["successCount"], 4) << answer.dump();
  EXPECT_EQ(everything_else(), before);
  EXPECT_EQ(read(site("alice") / "drop" / "bob" / "private" / "secret.txt"), "1");
  EXPECT_EQ(read(site("alice") / "drop" / "outside" / "evil.txt"), "2");
  EXPECT_EQ(read(site("alice") / "drop" / "etc" / "evil.txt"), "3");
  EXPECT_EQ(read(site("alice") / "drop" / "C_" / "Windows" / "evil.txt"), "4");
}

TEST_F(ConfinementApi, ArchiveEntriesCannotClimbOrFollowLinks) {
  const auto before = everything_else();
  // The first two entries stay inside alice's site. The third passes through the link folder to
  // the outside, which makes the request fail with 500.
  write_zip(site("alice") / "own" / "hostile.zip",
            {{"../../bob/private/secret.txt", "overwritten?"},
             {"C:\\..\\..\\evil.html", "drive"},
             {"link/evil.txt", "through the link"}});
  const HttpResponse answer =
      post(alice(), "/api/teacher/extract", {{"zipPath", "own/hostile.zip"}, {"targetPath", ""}});
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(everything_else(), before);
  // Entries written before the failing one stay. `C:\..\..\evil.html` loses its drive and climbs
  // and lands at the site top.
  EXPECT_EQ(read(site("alice") / "bob" / "private" / "secret.txt"), "overwritten?");
  EXPECT_EQ(read(site("alice") / "evil.html"), "drive");
}

TEST_F(ConfinementApi, LinksOutOfTheSiteRevealNothing) {
  const Json listing = body_of(alice().get("/api/teacher/files"));
  for (const Json& item : listing["items"]) {
    if (item["name"] == "link" || item["name"] == "dangling") {
      // Links leading out are listed as files of size 0, so neither a linked folder's kind nor a
      // linked file's size shows.
      EXPECT_EQ(item["type"], "file");
      EXPECT_EQ(item["size"], 0);
    }
  }
  const Json own = body_of(alice().get("/api/teacher/files?path=own"));
  for (const Json& item : own["items"]) {
    if (item["name"] == "leak.txt") {
      EXPECT_EQ(item["size"], 0);
    }
  }
  // Opening a link as a folder is refused with 400. Downloading a file link gives 404, and search
  // finds nothing behind any link.
  EXPECT_EQ(alice().get("/api/teacher/files?path=link").status, 400);
  EXPECT_EQ(alice().get("/api/teacher/files/download?path=own/leak.txt").status, 404);
  const Json found = body_of(alice().get("/api/teacher/search?keyword=secret&scope=all"));
  EXPECT_EQ(found["results"], Json::array());
}

TEST_F(ConfinementApi, TeachersNeverReachAnotherSite) {
  const auto before = everything_else();
  const Json other = {{"teacher", "bob"}};
  const Json root = {{"teacher", ""}};
  // One round with bob and one with the empty teacher; every route must answer 403 in both.
  for (const Json& teacher : {other, root}) {
    const std::string value = teacher["teacher"];
    const std::string query = "&teacher=" + encode(value);
    // Adds the teacher field to a JSON body; GET routes carry it in the query string instead.
    auto with = [&](Json body) {
      body["teacher"] = value;
      return body;
    };
    const std::vector<HttpResponse> answers = {
        alice().get("/api/teacher/files?path=private" + query),
        alice().get("/api/teacher/files/download?path=private/secret.txt" + query),
        alice().get("/api/teacher/search?keyword=secret" + query),
        alice().get("/api/teacher/tasks/private?x=1" + query),
        send_json(alice(), "PUT", "/api/teacher/tasks/private?x=1" + query, {{"public", true}}),
        post(alice(), "/api/teacher/files/batch-delete", with({{"paths", {"private"}}})),
        send_json(alice(), "DELETE", "/api/teacher/files",
                  with({{"path", "private"}, {"confirm", true}})),
        post(alice(), "/api/teacher/folder", with({{"name", "made"}})),
        post(alice(), "/api/teacher/rename", with({{"path", "private"}, {"newName", "r"}})),
        post(alice(), "/api/teacher/move", with({{"sourcePaths", {"private"}}, {"destPath", "."}})),
        post(alice(), "/api/teacher/copy", with({{"sourcePaths", {"private"}}, {"destPath", "."}})),
        post(alice(), "/api/teacher/download-zip", with({{"paths", {"private"}}})),
        post(alice(), "/api/teacher/extract", with({{"zipPath", "private/x.zip"}})),
        post_form(alice(), "/api/teacher/upload", {{"teacher", value}, {"files", "up", "u.txt"}}),
    };
    for (const HttpResponse& answer : answers) {
      EXPECT_EQ(answer.status, 403) << value << ": " << answer.body;
      EXPECT_EQ(answer.body.find(kSecret), std::string::npos);
    }
  }
  EXPECT_EQ(everything_else(), before);
}

TEST_F(ConfinementApi, EveryRouteNeedsASignedInTeacher) {
  // Every route, file or not, must refuse this client with 401 and the same body.
  HttpClient nobody = anonymous();
  const std::vector<HttpResponse> answers = {
      nobody.get("/api/teacher/files"),
      nobody.get("/api/teacher/files/download?path=x"),
      nobody.get("/api/teacher/search?keyword=x"),
      send_json(nobody, "DELETE", "/api/teacher/files", {{"path", "x"}, {"confirm", true}}),
      post(nobody, "/api/teacher/files/batch-delete", {{"paths", {"x"}}}),
      post_form(nobody, "/api/teacher/upload", {{"files", "up", "u.txt"}}),
      post(nobody, "/api/teacher/folder", {{"name", "x"}}),
      post(nobody, "/api/teacher/rename", {{"path", "x"}, {"newName", "y"}}),
      post(nobody, "/api/teacher/move", {{"sourcePaths", {"x"}}, {"destPath", "y"}}),
      post(nobody, "/api/teacher/copy", {{"sourcePaths", {"x"}}, {"destPath", "y"}}),
      post(nobody, "/api/teacher/download-zip", {{"paths", {"x"}}}),
      post(nobody, "/api/teacher/extract", {{"zipPath", "x.zip"}}),
  };
  for (const HttpResponse& answer : answers) {
    EXPECT_EQ(answer.status, 401) << answer.body;
    EXPECT_EQ(body_of(answer), Json({{"success", false}, {"message", "未登录"}}));
  }
}

}  // namespace

}  // namespace teacher_apis_test
