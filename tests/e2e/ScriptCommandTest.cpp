// `kelvo script`: a small tour of the generic screens, the echo of each step,
// what the sample delegates are told, a dump and a render.
#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"

namespace {

using namespace kelvo::e2e;

class ScriptCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  Result script(const std::string& text) {
    std::ofstream(dir_ + "/script.txt") << text;
    return runKelvo("--home " + dir_ + "/home script " + dir_ + "/script.txt", Stderr::Drop);
  }
  ScratchDir scratch_{"kelvo-script"};
  const std::string dir_ = scratch_.path();
};

TEST_F(ScriptCommandTest, ToursTheGenericScreens) {
  Result r = script(
      "# choice, editor, alert, sheet\n"
      "show choice\n"
      "row 0 1\n"
      "show text\n"
      "type \" Anna \"\n"
      "dump\n"
      "back\n"
      "show alert\n"
      "png " +
      dir_ +
      "/alert.png\n"
      "alert 0\n"
      "show sheet\n"
      "tap \"Done\"\n"
      "wait 1s\n"
      "battery 0.05\n"
      "resign\n"
      "activate\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const char* expected[] = {
      "> show choice\n> row 0 1\nchoice: row 1 \"Kilometers\" selected\n",
      "> type \" Anna \"\n> dump\nUIWindow {0,0,320,480}\n",
      "UITextField {10,50,300,40} text=\"Kelvo Rider Anna \"",
      "> back\ntext: check \"Kelvo Rider Anna\" -> accepted\ntext: set \"Kelvo Rider Anna\"\n",
      "> alert 0\nalert: button 0\n",
      "> tap \"Done\"\nsheet: button 0\n",
      "> battery 0.05\n> resign\n> activate\n",
  };
  for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n---\n" << r.out;
  EXPECT_GT(std::filesystem::file_size(dir_ + "/alert.png"), 1000u);
}

TEST_F(ScriptCommandTest, WrongStepsAreReportedAndTheScriptGoesOn) {
  Result r = script("row 0 5\nshow choice\nrow 0 7\nalert 3\ntap \"Nowhere\nbogus\ntab 2\nshow choice\n");
  EXPECT_EQ(r.status, 1);
  for (const char* e : {"> row 0 5\nfailed: no table on screen\n", "> row 0 7\nfailed: no row 0 7\n",
                        "> alert 3\nfailed: no alert button 3\n", "line 5: unterminated quote\n",
                        "> bogus\nunknown step \"bogus\"\n", "> tab 2\ntab: no tab bar, skipped\n"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n---\n" << r.out;
  EXPECT_EQ(runKelvo("--home " + dir_ + "/home script", Stderr::Drop).status, 2);
  EXPECT_EQ(runKelvo("--home " + dir_ + "/home script " + dir_ + "/missing.txt", Stderr::Drop).status, 2);
}

}  // namespace
