// The Twitter sign-in through `kelvo script` against the fake service in this
// process: the first run asks for the request token and opens the browser; the
// test plays the browser; the second run is handed the return URL and stores
// the account. The request token kept in the settings row bridges the runs.

#include <memory>
#include <string>

#include "E2ESupport.h"
#include "foundation/Identity.h"
#include "social/twitter/Twitter.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"
#include "ui/Application.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

using test::FakeServices;
using test::FakeTwitter;

class TwitterScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    home = dir.path() + "/home";
    fake = std::make_unique<FakeServices>();
    // The child runs as this process's edition, so it signs with the same keys.
    twitter = std::make_unique<FakeTwitter>(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
    server = "http://127.0.0.1:" + std::to_string(fake->port());
  }
  Result script(const std::string& steps) {
    const std::string path = dir.path() + "/steps.txt";
    std::ofstream(path) << steps;
    return runKelvo("--home " + home + " --edition " + GetAppName() +
                    " --now 2011-05-01T08:00:00Z --host-override twitter=" + server + " script " + path);
  }

  ScratchDir dir{"kelvo-twitter"};
  std::string home, server;
  std::unique_ptr<FakeServices> fake;
  std::unique_ptr<FakeTwitter> twitter;
};

TEST_F(TwitterScriptTest, SignInSpansTwoRunsThroughTheBrowser) {
  Result first = script(
      "launch\n"
      "show twitter-settings\n"
      "wait 1s\n"
      "tap \"Sign In with Twitter\"\n"
      "tap \"Switch to the Browser\"\n"
      "wait-network\n"
      "opened-url\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string marker = "opened: ";
  const std::size_t at = first.out.find(marker + server + "/oauth/authenticate?oauth_token=rt-1");
  ASSERT_NE(at, std::string::npos) << first.out;
  const std::string opened = first.out.substr(at + marker.size(), first.out.find('\n', at) - at - marker.size());
  const std::string db = home + "/Documents/Kelvo.db";
  EXPECT_EQ(sqlInt(db, "SELECT requestToken = 'rt-1' AND requestTokenSecret = 'rts-1' FROM twitter"), 1);

  // The browser: the fake's sign-in page sends it back to the application's scheme.
  std::optional<std::string> back = fake->playBrowser(opened);
  ui::Application::resetForTesting();
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, "kelvo://oauth/twitter?oauth_token=rt-1&oauth_verifier=vf-1");

  Result second = script(
      "launch\n"
      "show twitter-settings\n"
      "open-url " +
      *back +
      "\n"
      "wait-network\n"
      "wait 1s\n"
      "dump\n");
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(sqlInt(db,
                   "SELECT accessToken = 'at-1' AND accessTokenSecret = 'ats-1' AND screenName = 'rider' "
                   "FROM twitter"),
            1);
  EXPECT_TRUE(has(second.out, "Signed in as @rider")) << second.out;
  EXPECT_EQ(twitter->calls("/oauth/access_token").size(), 1u);
  EXPECT_EQ(twitter->calls("/oauth/access_token")[0]["oauth_verifier"], "vf-1");
  EXPECT_TRUE(twitter->refused().empty());
  std::optional<std::string> oauthlib = twitter->verifyWithOauthlib();
  if (!oauthlib) GTEST_SKIP() << "python3 with oauthlib is not installed; the second opinion is skipped";
  EXPECT_EQ(*oauthlib, "");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
