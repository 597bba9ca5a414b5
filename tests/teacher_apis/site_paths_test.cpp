/*
 * Tests how request paths are resolved to folders. Given the user, whether they are an
 * administrator, a sub-path and an optional target teacher, resolve_site_path gives a canonical
 * path under the templates folder or nothing. resolution_base picks the folder a sub-path starts
 * from, and lies_within and lies_below compare paths by whole components.
 */
#include "teacher_apis/site_paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "site_fixture.h"

namespace teacher_apis_test {

namespace {

using teacher_apis::lies_within;
using teacher_apis::resolution_base;
using teacher_apis::resolve_site_path;

using SitePathResolution = SiteFolders;

struct ResolutionCase {
  const char* label;
  bool administrator;
  std::string sub_path;
  std::optional<std::string> target;
  std::optional<std::string> expected;  // relative to templates/, nothing when invalid
};

// Rows are resolved for user teach. Either kind of separator, dots and doubled slashes are
// normalised, and .. may be used while the result stays inside the base. A result outside the
// base, a NUL byte, or a target teacher that is not a single plain name is refused. Percent text
// is kept literally, and this function on its own lets a teacher name another site.
TEST_F(SitePathResolution, ConfinesEveryPathToItsBase) {
  const std::string long_name(300, 'n');
  const ResolutionCase cases[] = {
      {"empty path names the site", false, "", std::nullopt, "teach"},
      {"plain sub-path", false, "unit1/lesson2", std::nullopt, "teach/unit1/lesson2"},
      {"backslashes separate", false, "unit1\\lesson2", std::nullopt, "teach/unit1/lesson2"},
      {"dots and doubled slashes", false, "./a//b/./", std::nullopt, "teach/a/b"},
      {"dot-dot inside the site", false, "a/../b", std::nullopt, "teach/b"},
      {"sibling with the base's prefix", false, "../teach2/x", std::nullopt, std::nullopt},
      {"climbing out after a folder", false, "a/../../teach2", std::nullopt, std::nullopt},
      {"climbing out with backslashes", false, "a\\..\\..\\teach2", std::nullopt, std::nullopt},
      {"climbing to the base folder", false, "../../data", std::nullopt, std::nullopt},
      {"parent of the site", false, "..", std::nullopt, std::nullopt},
      {"absolute path outside", false, "/etc/passwd", std::nullopt, std::nullopt},
      {"absolute with backslashes", false, "\\etc\\passwd", std::nullopt, std::nullopt},
      {"NUL byte", false, std::string("a\0/../../x", 10), std::nullopt, std::nullopt},
      {"percent text is not decoded here", false, "%2e%2e/x", std::nullopt, "teach/%2e%2e/x"},
      {"control characters stay inside", false, "a\x01\x7f", std::nullopt, "teach/a\x01\x7f"},
      {"very long names stay inside", false, long_name, std::nullopt, "teach/" + long_name},
      {"target teacher dot-dot", true, "x", "..", std::nullopt},
      {"target teacher dot", true, "x", ".", std::nullopt},
      {"target teacher with slash", true, "x", "teach/..", std::nullopt},
      {"target teacher with backslash", true, "x", "a\\b", std::nullopt},
      {"target teacher for a teacher", false, "x", "teach2", "teach2/x"},
      {"empty target for a teacher falls back", false, "x", "", "teach/x"},
      {"administrator root mode", true, "teach/x", "", "teach/x"},
      {"administrator root mode by absence", true, "teach2", std::nullopt, "teach2"},
      {"administrator root mode stays in templates", true, "../data", "", std::nullopt},
      {"administrator naming a site", true, "x", "teach2", "teach2/x"},
  };
  // Resolved paths are canonical, so the expected root is made canonical too.
  const fs::path root = fs::canonical(templates());
  for (const ResolutionCase& test : cases) {
    const std::optional<fs::path> resolved =
        resolve_site_path("teach", test.administrator, test.sub_path, test.target);
    if (!test.expected) {
      // The streamed text runs only when the check fails, that is, when a value exists to
      // dereference.
      EXPECT_FALSE(resolved.has_value()) << test.label << ": " << resolved->string();
    } else {
      ASSERT_TRUE(resolved.has_value()) << test.label;
      EXPECT_EQ(*resolved, root / *test.expected) << test.label;
    }
  }
}

// An absolute path is taken as it stands and kept only if it lies inside the base.
TEST_F(SitePathResolution, AcceptsAnAbsolutePathOnlyInsideTheBase) {
  const fs::path inside = fs::canonical(site()) / "unit";
  EXPECT_EQ(resolve_site_path("teach", false, inside.string(), std::nullopt), inside);
  EXPECT_FALSE(
      resolve_site_path("teach", false, fs::canonical(site("teach2")).string(), std::nullopt));
}

// Links are followed before confinement is checked. Links that reach outside the site, dangle or
// loop are refused. A .. after a link applies to the link's target, so out/../teach/real is
// refused, while a relative link inside the site resolves to its target.
TEST_F(SitePathResolution, ResolvesSymbolicLinksBeforeConfinement) {
  fs::create_directories(site() / "real");
  fs::create_symlink(outside(), site() / "out");
  fs::create_symlink(outside() / "missing", site() / "dangling");
  fs::create_symlink(outside() / "secret.txt", site() / "secret.txt");
  fs::create_symlink("real", site() / "alias");
  fs::create_symlink("loop", site() / "loop");
  fs::create_symlink("../teach2", site() / "neighbour");
  struct Case {
    const char* sub_path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"out", std::nullopt},
      {"out/secret.txt", std::nullopt},
      {"dangling", std::nullopt},
      {"dangling/new.html", std::nullopt},
      {"secret.txt", std::nullopt},
      {"neighbour/x", std::nullopt},
      {"loop", std::nullopt},
      {"out/../teach/real", std::nullopt},
      {"alias/page.html", "teach/real/page.html"},
      {"alias/..", "teach"},
  };
  const fs::path root = fs::canonical(templates());
  for (const Case& test : cases) {
    const std::optional<fs::path> resolved =
        resolve_site_path("teach", false, test.sub_path, std::nullopt);
    if (!test.expected) {
      EXPECT_FALSE(resolved.has_value()) << test.sub_path << " gave " << resolved->string();
    } else {
      EXPECT_EQ(resolved, root / *test.expected) << test.sub_path;
    }
  }
}

// Containment is by whole path components, so /a/teach2 is not within /a/teach. lies_within
// includes the base itself and lies_below does not.
TEST_F(SitePathResolution, ComparesWholeComponents) {
  EXPECT_TRUE(lies_within("/a/teach", "/a/teach"));
  EXPECT_TRUE(lies_within("/a/teach", "/a/teach/x"));
  EXPECT_FALSE(lies_within("/a/teach", "/a/teach2"));
  EXPECT_FALSE(lies_within("/a/teach", "/a"));
  EXPECT_TRUE(teacher_apis::lies_below("/a/teach", "/a/teach/x"));
  EXPECT_FALSE(teacher_apis::lies_below("/a/teach", "/a/teach"));
}

// An administrator with an empty target gets root mode at templates/, and a teacher gets their own
// site. A user name of .. gives no base at all.
TEST_F(SitePathResolution, GivesRootModeOnlyToAdministrators) {
  const auto administrator = resolution_base("teach", true, "");
  ASSERT_TRUE(administrator.has_value());
  EXPECT_TRUE(administrator->root_mode);
  EXPECT_EQ(administrator->folder, fs::canonical(templates()));
  const auto teacher = resolution_base("teach", false, "");
  ASSERT_TRUE(teacher.has_value());
  EXPECT_FALSE(teacher->root_mode);
  EXPECT_EQ(teacher->folder, fs::canonical(site()));
  EXPECT_FALSE(resolution_base("..", false, std::nullopt).has_value());
}

}  // namespace

}  // namespace teacher_apis_test
