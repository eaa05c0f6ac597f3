// Facebook through `kelvo script` against the fake service in this process:
// the login by the browser spans two runs (the test plays the browser), the
// login in the in-app dialog is driven by tapping the dialog page's link, and a
// ride posts its start message and comments the later ones on it until the
// service says the token expired.

#include <memory>
#include <string>

#include "E2ESupport.h"
#include "foundation/Identity.h"
#include "social/facebook/TXFacebook.h"
#include "support/FakeFacebook.h"
#include "support/FakeServices.h"
#include "ui/Application.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeFacebook;
using test::FakeServices;

// Drives scripted runs of the app against a fake Facebook and checks three things: what the app
// printed, what its database holds and which calls the fake received. Each test passes step text
// to `script`, which runs it on the fixture's one home, so a login stored by one run serves the
// next. The fake outlives the runs and its call lists keep growing, so later counts include
// earlier calls. Application state is process-wide and is reset between the two halves of the
// browser login and after each test.
class FacebookScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With an empty scratch path, `home` would become "/home", outside the scratch folder, so the
    // test stops here.
    ASSERT_FALSE(dir.path().empty());
    home = dir.path() + "/home";
    // The order matters: FakeFacebook is built on the running FakeServices, and the port in
    // `server` is known only once that exists.
    fake = std::make_unique<FakeServices>();
    facebook = std::make_unique<FakeFacebook>(*fake);
    server = "http://127.0.0.1:" + std::to_string(fake->port());
  }
  void TearDown() override { ui::Application::resetForTesting(); }
  Result script(const std::string& steps) {
    const std::string path = dir.path() + "/steps.txt";
    // The temporary stream is closed at the end of this statement, so the steps are wholly on disk
    // before the run reads them; each call overwrites the previous steps.
    std::ofstream(path) << steps;
    return runKelvo("--home " + home + " --edition " + GetAppName() +
                    " --now 2011-05-01T08:00:00Z --host-override facebook-dialog=" + server +
                    " --host-override facebook-rest=" + server + " --host-override facebook-graph=" + server +
                    " script " + path);
  }
  std::string db() const { return home + "/Documents/Kelvo.db"; }

  ScratchDir dir{"kelvo-facebook"};
  std::string home, server;
  // Declared before `facebook` so that it is destroyed after it, since `facebook` is built on a
  // reference to this object.
  std::unique_ptr<FakeServices> fake;
  std::unique_ptr<FakeFacebook> facebook;
};

TEST_F(FacebookScriptTest, LoginByTheBrowserThenARidePostsAndCommentsUntilTheTokenExpires) {
  Result first = script(
      "launch\n"
      "show facebook-settings\n"
      "tap \"Log In to Facebook\"\n"
      "tap \"Switch to the Browser\"\n"
      "opened-url\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string marker = "opened: ";
  const std::size_t at = first.out.find(marker + server + "/dialog/oauth?");
  ASSERT_NE(at, std::string::npos) << first.out;
  // The address runs from behind the marker to the end of its line: with `at` 100 and the newline
  // at 180, it starts at 108 and has 72 characters.
  const std::string opened = first.out.substr(at + marker.size(), first.out.find('\n', at) - at - marker.size());
  std::optional<std::string> back = fake->playBrowser(opened);
  // The second run must start as a fresh launch, knowing only what the home stores and the address
  // handed to `open-url`.
  ui::Application::resetForTesting();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rfind("fb" + TXFacebook::appID() + "://authorize#access_token=fb-token-1", 0), 0u) << *back;

  Result second = script(
      "launch\n"
      "show facebook-settings\n"
      "open-url " +
      *back +
      "\n"
      "wait-network\n"
      "wait 1s\n"
      "dump\n");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(sqlInt(db().c_str(), "SELECT accessToken = 'fb-token-1' AND uid = '100001' FROM facebook"), 1);
  EXPECT_TRUE(has(second.out, "Logged in as Rider One")) << second.out;
  EXPECT_EQ(facebook->callsTo("/me").size(), 1u);

  // A ride: its start message is the wall post, its stop message a comment on it.
  sqlExec(db(), "UPDATE facebook SET postOnStop=1, postOnStartItems='11,13' WHERE key=1");
  // No login steps here: the token stored by the second run is used. Waiting for the network
  // before `stop` lets the wall post finish first, because the stop comment has to name that
  // post's id.
  Result ride = script(
      "launch\n"
      "start\n"
      "wait-network\n"
      "wait 30s\n"
      "stop\n"
      "wait-network\n");
  ASSERT_EQ(ride.status, 0) << ride.out;
  auto published = facebook->callsTo("/method/stream.publish");
  auto comments = facebook->callsTo("/method/stream.addComment");
  // Both sizes are asserted, not just expected, because `comments[0]` is read below.
  ASSERT_EQ(published.size(), 1u) << ride.out;
  ASSERT_EQ(comments.size(), 1u) << ride.out;
  EXPECT_EQ(comments[0].params["post_id"].rfind("100001_", 0), 0u);
  EXPECT_EQ(sqlInt(db().c_str(), ("SELECT onStartPostID = '" + comments[0].params["post_id"] + "' FROM kelvo").c_str()),
            1);
  // The message after `<<` is evaluated only when the check fails, so `front()` is not called on
  // an empty list.
  EXPECT_TRUE(facebook->refused().empty()) << facebook->refused().front();

  // Continued, the service refuses the token: the client logs out.
  facebook->answerNext("stream.addComment", R"({"error_code":190,"error_msg":"Session has expired"})");
  sqlExec(db(), "UPDATE facebook SET postOnContinue=1 WHERE key=1");
  Result expired = script(
      "launch\n"
      "start\n"
      "wait-network\n"
      "dump\n");
  ASSERT_EQ(expired.status, 0) << expired.out;
  // One comment from the finished ride plus the refused one makes 2; a retry after the refusal
  // would make 3.
  EXPECT_EQ(facebook->callsTo("/method/stream.addComment").size(), 2u) << expired.out;
  EXPECT_EQ(sqlInt(db().c_str(), "SELECT accessToken = '' FROM facebook"), 1);
  EXPECT_TRUE(has(expired.out, LocStr("FacebookSessionExpiredTitle"))) << expired.out;
}

TEST_F(FacebookScriptTest, LoginInTheInAppDialogThenTheWall) {
  facebook->setWall({{"100001_2", "1304236000", "200002", "Hill repeats tonight, who is in?"},
                     {"100001_1", "1304230000", "100001", "Forty miles along the coast road this morning."}},
                    {{"100001_2", "200003", "1304236100", "Count me in", "c1", ""},
                     {"100001_2", "0", "1304236200", "Me too, bringing lights", "c2", "Guest Rider"}},
                    {{"200002", "Friend One", ""}, {"200003", "Friend Two", ""}, {"100001", "Rider One", ""}});
  const std::string png = dir.path() + "/wall.png";
  // The dialog page has to be loaded before `link` can tap it, hence the first `wait-network`; the
  // second lets the login's own requests end before the dump.
  Result run = script(
      "launch\n"
      "background-support off\n"
      "show facebook-settings\n"
      "tap \"Log In to Facebook\"\n"
      "wait-network\n"
      "link \"Log In\"\n"
      "wait-network\n"
      "wait 1s\n"
      "dump\n");
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(sqlInt(db().c_str(), "SELECT accessToken = 'fb-token-1' FROM facebook"), 1);
  EXPECT_TRUE(has(run.out, "Logged in as Rider One")) << run.out;
  // No opened address means the login stayed in the app. This is read before TearDown resets the
  // application.
  EXPECT_TRUE(ui::Application::sharedApplication().openedURLs().empty());
  EXPECT_TRUE(facebook->refused().empty());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
