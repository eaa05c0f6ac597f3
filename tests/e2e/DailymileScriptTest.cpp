// The Dailymile sign-in through `kelvo script` in each edition, against the
// fake service in this process: the first run opens the browser on the
// authorize page; the test plays the browser; the second run is handed the
// edition's redirect and stores the account, fetches the feed and shows it.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "E2ESupport.h"
#include "support/FakeDailymile.h"
#include "support/FakeServices.h"
#include "ui/Application.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeDailymile;
using test::FakeServices;

// Runs once per edition name; each run has a scratch home and a fake service of its own, so no
// account or database carries over between editions.
class DailymileScriptTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    home = dir.path() + "/home";
    fake = std::make_unique<FakeServices>();
    dailymile = std::make_unique<FakeDailymile>(*fake);
    // The server address below is plain http, so the fake must accept requests made without TLS.
    dailymile->setRequireTls(false);
    server = "http://127.0.0.1:" + std::to_string(fake->port());
  }
  // Each call overwrites steps.txt; the temporary stream closes at the end of its statement, so
  // the steps are on disk before kelvo reads them. Calls share one home, which is how the second
  // run finds what the first one stored.
  Result script(const std::string& steps) {
    const std::string path = dir.path() + "/steps.txt";
    std::ofstream(path) << steps;
    return runKelvo("--home " + home + " --edition " + GetParam() +
                    " --now 2011-05-01T08:00:00Z --host-override dailymile=" + server + " script " + path);
  }

  ScratchDir dir{"kelvo-dailymile"};
  std::string home, server;
  // Declared before dailymile, which is built on it: members are destroyed in reverse order, so
  // dailymile goes first.
  std::unique_ptr<FakeServices> fake;
  std::unique_ptr<FakeDailymile> dailymile;
};

TEST_P(DailymileScriptTest, SignInThroughTheBrowserThenTheFeed) {
  dailymile->setPersonEntries(
      R"({"entries":[{"id":7,"at":"2011-05-01T07:00:00Z","message":"Lake loop done","user":{"username":"rider.one",)"
      R"("display_name":"Rider One"},"workout":{"title":"Lake","distance":{"value":5,"units":"kilometers"},)"
      R"("duration":1500},"comments":[{"created_at":"2011-05-01T07:30:00Z","body":"Nice pace",)"
      R"("user":{"username":"ann","display_name":"Ann"}}]}]})");
  // This launch makes the home's database, so that the UPDATE below has a dailymile table to
  // change.
  ASSERT_EQ(script("launch\n").status, 0);
  const std::string db = home + "/Documents/Kelvo.db";
  sqlExec(db, "UPDATE dailymile SET dailymileEnabled=1");

  Result first = script(
      "launch\n"
      "show dailymile-settings\n"
      "wait 1s\n"
      "tap \"Sign In to Dailymile\"\n"
      "tap \"Switch to the Browser\"\n"
      "opened-url\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string marker = "opened: ";
  const std::size_t at = first.out.find(marker + server + "/oauth/authorize?");
  ASSERT_NE(at, std::string::npos) << first.out;
  // The URL runs from the end of the marker to the line's end. With the 8-character marker at 100
  // and the newline at 150, it starts at 108 and is 42 long.
  const std::string opened = first.out.substr(at + marker.size(), first.out.find('\n', at) - at - marker.size());
  std::optional<std::string> back = fake->playBrowser(opened);
  ui::Application::resetForTesting();
  ASSERT_TRUE(back);
  // The redirect's scheme carries the edition in lower case: Pedaltrace gives "tavix-pedaltrace".
  // The rfind from position 0 tests for a prefix only.
  std::string scheme = std::string("tavix-") + GetParam();
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(back->rfind(scheme + "://", 0), 0u) << *back;

  const std::string png = dir.path() + "/feed.png";
  // The redirect is opened and its network work waited for before the feed is shown, as the feed
  // needs the stored account.
  Result second = script(
      "launch\n"
      "show dailymile-settings\n"
      "open-url " +
      *back +
      "\n"
      "wait-network\n"
      "wait 1s\n"
      "show dailymile\n"
      "wait-network\n"
      "wait 1s\n"
      "dump\n"
      "png " +
      png + "\n");
  ASSERT_EQ(second.status, 0) << second.out;
  // The SQL yields 1 only if all three columns match.
  EXPECT_EQ(sqlInt(db,
                   "SELECT accessToken = 'dm-token-1' AND username = 'rider.one' AND displayName = 'Rider One' "
                   "FROM dailymile"),
            1);
  EXPECT_TRUE(has(second.out, "Lake loop done")) << second.out;
  EXPECT_TRUE(has(second.out, "Nice pace")) << second.out;
  EXPECT_GT(readAll(png).size(), 1000u);
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(dailymile->refused().empty()) << dailymile->refused().front();
}

INSTANTIATE_TEST_SUITE_P(Editions, DailymileScriptTest, ::testing::Values("Pedaltrace", "Stridelo", "Amblewise"));

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
