/*
 * Calls the packing and extraction functions directly, with no server, on folders from the
 * SiteFolders fixture: site() holds the teacher's files, and outside() lies beyond them. Packing
 * tests read the written archive back with read_zip and compare entry names and contents.
 * Extraction tests build archives with write_zip, then check where each entry lands and what is
 * left untouched. Links, limits and damaged input must end in std::runtime_error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "site_fixture.h"
#include "teacher_apis/archive_extraction.h"
#include "teacher_apis/archive_packing.h"
#include "zip_test_support.h"

namespace teacher_apis_test {

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;
using ArchivePacking = SiteFolders;
using ArchiveExtraction = SiteFolders;

TEST_F(ArchivePacking, StoresFoldersFromTheirParentAndFilesByName) {
  write(site() / "unit1" / "a.html", "A");
  write(site() / "unit1" / "img" / "b.png", "B");
  write(site() / "unit1" / ".task.json", "{}");
  fs::create_directories(site() / "unit1" / "empty");
  // The expected entries hold neither this outward link nor the empty folder, so a link's target
  // never reaches the archive.
  fs::create_symlink(outside() / "secret.txt", site() / "unit1" / "leak.txt");
  write(site() / "other" / "notes.txt", "N");
  const fs::path archive = outside() / "out.zip";
  // A folder is stored from its parent, so entries start with its own name (unit1/a.html), and a
  // file goes in by bare name; hidden files such as .task.json are included.
  teacher_apis::write_archive(archive, {site() / "unit1", site() / "other" / "notes.txt"});
  Entries entries = read_zip(archive);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (Entries{{"notes.txt", "N"},
                              {"unit1/.task.json", "{}"},
                              {"unit1/a.html", "A"},
                              {"unit1/img/b.png", "B"}}));
}

TEST_F(ArchivePacking, KeepsBothFilesOfOneName) {
  write(site() / "a" / "notes.txt", "first");
  write(site() / "b" / "notes.txt", "second");
  const fs::path archive = outside() / "out.zip";
  teacher_apis::write_archive(archive, {site() / "a" / "notes.txt", site() / "b" / "notes.txt"});
  // The second file of one name gets _1 before its extension, and the order given is kept, so this
  // result is not sorted.
  EXPECT_EQ(read_zip(archive), (Entries{{"notes.txt", "first"}, {"notes_1.txt", "second"}}));
}

TEST_F(ArchivePacking, WritesAValidEmptyArchive) {
  const fs::path archive = outside() / "empty.zip";
  teacher_apis::write_archive(archive, {});
  EXPECT_EQ(read_zip(archive), Entries{});
  // An archive with no entries is only the ZIP end-of-central-directory record, which is 22 bytes.
  EXPECT_EQ(fs::file_size(archive), 22u);
}

TEST_F(ArchiveExtraction, WritesHostileNamesInsideTheTarget) {
  const fs::path archive = site() / "upload.zip";
  write_zip(archive, {{"../../evil.html", "1"},
                      {"..\\..\\evil2.html", "2"},
                      {"/abs/p.txt", "3"},
                      {"C:\\win\\d.txt", "4"},
                      {"folder/", ""},
                      {"a/./b/../c.txt", "5"},
                      {"what?.txt", "6"}});
  fs::create_directories(site() / "target");
  teacher_apis::extract_archive(archive, site() / "target");
  const fs::path target = site() / "target";
  // Each name is cut down to a relative path inside the target: leading ".." parts drop,
  // backslashes count as separators, a root slash and a drive prefix go, and "?" becomes "_".
  EXPECT_EQ(test_support::read_text_file(target / "evil.html"), "1");
  EXPECT_EQ(test_support::read_text_file(target / "evil2.html"), "2");
  EXPECT_EQ(test_support::read_text_file(target / "abs" / "p.txt"), "3");
  EXPECT_EQ(test_support::read_text_file(target / "win" / "d.txt"), "4");
  EXPECT_TRUE(fs::is_directory(target / "folder"));
  // "." and ".." inside the name are dropped rather than resolved, so "a/./b/../c.txt" lands at
  // a/b/c.txt, not a/c.txt.
  EXPECT_EQ(test_support::read_text_file(target / "a" / "b" / "c.txt"), "5");
  EXPECT_EQ(test_support::read_text_file(target / "what_.txt"), "6");
  EXPECT_FALSE(fs::exists(site() / "evil.html"));
  EXPECT_FALSE(fs::exists(templates() / "evil.html"));
  EXPECT_FALSE(fs::exists(base() / "evil.html"));
  EXPECT_TRUE(fs::exists(archive));
}

TEST_F(ArchiveExtraction, ReadsNamesByTheEncodingFlag) {
  const fs::path archive = site() / "names.zip";
  // "é" as CP437 (0x82) without the flag, and "中.txt" in UTF-8 with the flag.
  write_zip(archive, {{"caf\x82.txt", "cp437"}, {"中.txt", "utf8"}});
  teacher_apis::extract_archive(archive, fs::canonical(site()));
  EXPECT_EQ(test_support::read_text_file(site() / "café.txt"), "cp437");
  EXPECT_EQ(test_support::read_text_file(site() / "中.txt"), "utf8");

  // The same UTF-8 bytes without the flag are code page 437 text, as the format says.
  const fs::path unflagged = site() / "unflagged.zip";
  write_zip(unflagged, {{"中.txt", "raw"}});
  clear_utf8_flags(unflagged);
  fs::create_directories(site() / "raw");
  teacher_apis::extract_archive(unflagged, fs::canonical(site() / "raw"));
  EXPECT_FALSE(fs::exists(site() / "raw" / "中.txt"));
  EXPECT_EQ(test_support::read_text_file(site() / "raw" / "Σ╕¡.txt"), "raw");
}

TEST_F(ArchiveExtraction, NeverWritesThroughALinkThatLeavesTheTarget) {
  fs::create_symlink(outside(), site() / "out");
  const fs::path archive = site() / "links.zip";
  write_zip(archive, {{"inside.txt", "ok"}, {"out/evil.html", "bad"}, {"after.txt", "late"}});
  // The second entry would pass through the link out of the site, so extraction throws there. The
  // first entry stays written and the third is never reached; nothing is rolled back.
  EXPECT_THROW(teacher_apis::extract_archive(archive, fs::canonical(site())), std::runtime_error);
  EXPECT_EQ(test_support::read_text_file(site() / "inside.txt"), "ok");
  EXPECT_FALSE(fs::exists(outside() / "evil.html"));
  EXPECT_FALSE(fs::exists(site() / "after.txt"));
}

TEST_F(ArchiveExtraction, ReplacesFilesAndSurvivesOverwritingItsOwnArchive) {
  write(site() / "page.html", "old");
  const fs::path archive = site() / "self.zip";
  // The first entry replaces the archive file itself. The later page.html entry is still
  // extracted, and it overwrites the existing file instead of taking a free name.
  write_zip(archive, {{"self.zip", "not an archive any more"}, {"page.html", "new"}});
  teacher_apis::extract_archive(archive, fs::canonical(site()));
  EXPECT_EQ(test_support::read_text_file(site() / "page.html"), "new");
  EXPECT_EQ(test_support::read_text_file(site() / "self.zip"), "not an archive any more");
}

TEST_F(ArchiveExtraction, StopsAtItsLimits) {
  const fs::path archive = site() / "big.zip";
  write_zip(archive, {{"a.txt", std::string(1000, 'a')}, {"b.txt", std::string(1000, 'b')}});
  try {
    // The third argument gives the entry count limit, then the total unpacked bytes. Two entries
    // exceed a limit of 1; 2 × 1000 bytes exceed 1500, naming it in the message. {2, 2000} meets
    // both exactly and passes.
    teacher_apis::extract_archive(archive, fs::canonical(site()), {1, 1u << 20});
    ADD_FAILURE() << "entry limit not applied";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("entries"), std::string::npos) << error.what();
  }
  try {
    teacher_apis::extract_archive(archive, fs::canonical(site()), {10, 1500});
    ADD_FAILURE() << "size limit not applied";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("1500"), std::string::npos) << error.what();
  }
  // a.txt alone (1000 bytes) fits within 1500, yet it is absent, so both limits are checked before
  // the first file is written.
  EXPECT_FALSE(fs::exists(site() / "a.txt"));
  teacher_apis::extract_archive(archive, fs::canonical(site()), {2, 2000});
  EXPECT_EQ(fs::file_size(site() / "b.txt"), 1000u);
}

TEST_F(ArchiveExtraction, FailsOnADamagedArchive) {
  // The file starts like a ZIP local file header but holds nothing valid after it.
  write(site() / "broken.zip", "PK\x03\x04 this is not really an archive");
  EXPECT_THROW(teacher_apis::extract_archive(site() / "broken.zip", fs::canonical(site())),
               std::runtime_error);
}

}  // namespace

}  // namespace teacher_apis_test
