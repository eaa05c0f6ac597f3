// `kelvo script` on the help page: a link is clicked by its text, a tab link
// switches tabs, and a link the page does not have is reported.
#include <fstream>
#include <string>

#include "E2ESupport.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

TEST(HelpScriptTest, ALinkOfTheHelpPageSwitchesTabs) {
  ScratchDir scratch("kelvo-help-script");
  const std::string dir = scratch.path();
  std::ofstream(dir + "/script.txt") << "launch\nwait 2s\ntap More\ntap Help\nlink Nowhere\nlink Graphs\ndump\n";
  Result r = runKelvo("--home " + dir + "/home script " + dir + "/script.txt", Stderr::Merge);
  EXPECT_EQ(r.status, 1) << r.out;  // the missing link
  EXPECT_NE(r.out.find("> link Nowhere\nkelvo script: line 5: failed: no link \"Nowhere\"\n"), std::string::npos)
      << r.out;
  const std::size_t dump = r.out.find("> dump\n");
  ASSERT_NE(dump, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("GraphsView {0,44,", dump), std::string::npos) << r.out.substr(dump);
  EXPECT_EQ(r.out.find("UIWebView", dump), std::string::npos) << r.out.substr(dump);
}

}  // namespace KELVO_FILE_NS
