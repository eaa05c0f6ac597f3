// tools/locstr-check: every LocStr key the code uses is in the English table.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include "TestPaths.h"

namespace KELVO_FILE_NS {

// Runs the key checker in a shell and judges it by exit status: 0 for a complete table, 1 for a
// missing key, 2 for a table it cannot read. One test checks the real tree, the other a scratch
// tree broken step by step. Extra text is joined straight on, so it must begin with a space.
int runCheck(const std::string& extra) {
  std::string command = "cd '" KELVO_SOURCE_DIR "' && python3 tools/locstr-check" + extra;
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LocStrCheckTest, EnglishTableHasEveryKeyTheCodeUses) { EXPECT_EQ(runCheck(""), 0); }

// The checker itself must notice a missing key, or the test above proves nothing.
TEST(LocStrCheckTest, ReportsMissingKeysOfAScratchTree) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/locstr-check-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  const fs::path root = pattern;
  fs::create_directories(root / "src" / "x");
  fs::create_directories(root / "resources" / "en.lproj");
  std::ofstream(root / "src" / "x" / "a.cpp") << "auto t = LocStr(\"Present\");\n"
                                                 "// LocStr(\"OnlyInAComment\")\n";
  std::ofstream(root / "resources" / "en.lproj" / "Localizable.strings") << "\"Present\" = \"here\";\n";
  const std::string args = " --root '" + root.string() + "' >/dev/null";
  EXPECT_EQ(runCheck(args), 0);
  // Both arms of a conditional count as keys: "Present" is in the table, so the 1 comes from
  // "Absent" alone.
  std::ofstream(root / "src" / "x" / "b.cpp") << "auto u = LocStr(n == 1 ? \"Present\" : \"Absent\");\n";
  EXPECT_EQ(runCheck(args), 1);
  std::ofstream(root / "resources" / "en.lproj" / "Localizable.strings") << "\"Present\" = \"unterminated;\n";
  EXPECT_EQ(runCheck(args), 2);
  fs::remove_all(root);
}

}  // namespace KELVO_FILE_NS
