// Service credentials stay in the database. Each client signs in through
// `kelvo script` against its fake in this process with tokens the test knows,
// then uses them; afterwards no token, secret or verifier is in any file of
// the home but the database (and its journal, and a queued upload of it), nor
// in what kelvo printed (the log echoed with --verbose included), nor in
// `kelvo log`; the home is the user's alone, while a file the user names
// follows the umask.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "foundation/Identity.h"
#include "foundation/net/ShortenURL.h"
#include "social/twitter/Twitter.h"
#include "support/FakeDailymile.h"
#include "support/FakeFacebook.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"
#include "ui/Application.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;
using test::FakeDailymile;
using test::FakeFacebook;
using test::FakeServices;
using test::FakeTwitter;
using test::HttpTestServer;

constexpr const char* kDailymileToken = "dm-known-token-4711";
constexpr const char* kFacebookToken = "fb-known-token-4712";

// The printed text without the "opened: " lines: those hand the browser its page,
// which for Twitter's sign-in carries the request token, as a browser's address would.
std::string withoutBrowserPages(const std::string& text) {
  std::istringstream in(text);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("opened: ", 0) != 0) kept += line + "\n";
  return kept;
}

class CredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    oldMask = ::umask(022);
    home = dir.path() + "/home";
    fake = std::make_unique<FakeServices>();
    twitter = std::make_unique<FakeTwitter>(*fake, Twitter::consumerKey(), Twitter::consumerSecret());
    twitter->requestToken = "tw-request-token-4701";
    twitter->requestTokenSecret = "tw-request-secret-4702";
    twitter->verifier = "tw-verifier-4703";
    twitter->accessToken = "tw-access-token-4704";
    twitter->accessTokenSecret = "tw-access-secret-4705";
    facebook = std::make_unique<FakeFacebook>(*fake, kFacebookToken);
    dailymile = std::make_unique<FakeDailymile>(*fake, kDailymileToken);
    dailymile->setRequireTls(false);
    server = "http://127.0.0.1:" + std::to_string(fake->port());
  }
  void TearDown() override {
    ::umask(oldMask);
    ui::Application::resetForTesting();
  }

  std::vector<std::string> secrets() const {
    return {twitter->requestToken,      twitter->requestTokenSecret, twitter->verifier, twitter->accessToken,
            twitter->accessTokenSecret, Twitter::consumerSecret(),   kFacebookToken,    kDailymileToken};
  }
  Result kelvo(const std::string& args) {
    Result r = runKelvo("--home " + home + " --edition " + GetAppName() +
                        " --now 2011-05-01T08:00:00Z --verbose --host-override twitter=" + server +
                        " --host-override facebook-dialog=" + server + " --host-override facebook-rest=" + server +
                        " --host-override facebook-graph=" + server + " --host-override dailymile=" + server +
                        " --host-override shortener=" + server + " " + args);
    printed += r.out;
    return r;
  }
  Result script(const std::string& steps) {
    const std::string path = dir.path() + "/steps.txt";
    std::ofstream(path) << steps;
    return kelvo("script " + path);
  }
  // Plays the browser for the page the last run opened; the URL it returns to.
  std::string browse(const Result& run, const std::string& page) {
    const std::string marker = "opened: " + server + page;
    const std::size_t at = run.out.find(marker);
    if (at == std::string::npos) return "";
    const std::string opened = run.out.substr(at + 8, run.out.find('\n', at) - at - 8);
    std::optional<std::string> back = fake->playBrowser(opened);
    ui::Application::resetForTesting();
    return back.value_or("");
  }
  std::string db() const { return home + "/Documents/Kelvo.db"; }

  ScratchDir dir{"kelvo-credentials"};
  mode_t oldMask = 022;
  std::string home, server, printed;
  std::unique_ptr<FakeServices> fake;
  std::unique_ptr<FakeTwitter> twitter;
  std::unique_ptr<FakeFacebook> facebook;
  std::unique_ptr<FakeDailymile> dailymile;
};

TEST_F(CredentialsTest, TheDailymileTokenIsInNeitherTheLogFilesNorKelvoLog) {
  dailymile->setPersonEntries(R"({"entries":[]})");
  ASSERT_EQ(script("launch\n").status, 0);
  sqlExec(db(), "UPDATE dailymile SET dailymileEnabled=1");
  Result first = script(
      "launch\n"
      "show dailymile-settings\n"
      "wait 1s\n"
      "tap \"Sign In to Dailymile\"\n"
      "tap \"Switch to the Browser\"\n"
      "opened-url\n");
  ASSERT_EQ(first.status, 0) << first.out;
  const std::string back = browse(first, "/oauth/authorize?");
  ASSERT_FALSE(back.empty()) << first.out;
  // Signed in, the feed refreshed; then refreshed again while the service fails.
  Result second = script(
      "launch\n"
      "show dailymile-settings\n"
      "open-url " +
      back +
      "\n"
      "wait-network\n"
      "wait 1s\n"
      "show dailymile\n"
      "wait-network\n");
  ASSERT_EQ(second.status, 0) << second.out;
  ASSERT_EQ(
      sqlInt(db(), ("SELECT instr(accessToken, '" + std::string(kDailymileToken) + "') = 1 FROM dailymile").c_str()),
      1);
  dailymile->setPersonEntries("", true);
  ASSERT_EQ(script("launch\nshow dailymile\nwait-network\n").status, 0);
  EXPECT_TRUE(dailymile->refused().empty()) << dailymile->refused().front();

  std::string files;
  for (const char* name : {"applog.01", "applog.02", "applog.03", "applog.04"})
    files += readAll(home + "/Documents/" + name);
  Result log = kelvo("log -n 100000");
  ASSERT_EQ(log.status, 0);
  for (const std::string& text : {files, log.out, withoutBrowserPages(printed)})
    EXPECT_FALSE(has(text, kDailymileToken)) << text;
  // The lines are still there, whole but for the token.
  EXPECT_TRUE(has(files, "HTTPAsyncConnection initWithURLString, " + server +
                             "/people/rider.one/entries.json?oauth_token=[REDACTED]\n"))
      << files;
  EXPECT_TRUE(has(log.out, "Dailymile httpAsyncConnectionDidFinish, failed, status=500, url=" + server +
                               "/people/rider.one/entries.json?oauth_token=[REDACTED], contentType=\"application/json"))
      << log.out;
  EXPECT_TRUE(has(files, "KelvoAppDelegate applicationHandleOpenURL, url=")) << files;
}

TEST_F(CredentialsTest, EveryServiceSignedInAndUsedLeavesItsSecretsOnlyInThePrivateDatabase) {
  ASSERT_EQ(script("launch\n").status, 0);
  // A home left readable by an earlier run: the next launch tightens it.
  for (const auto& entry : fs::recursive_directory_iterator(home))
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
  fs::permissions(home, fs::perms(0755));

  // Twitter: request token, browser, verifier, access token.
  Result twitterFirst = script(
      "launch\n"
      "show twitter-settings\n"
      "wait 1s\n"
      "tap \"Sign In with Twitter\"\n"
      "tap \"Switch to the Browser\"\n"
      "wait-network\n"
      "opened-url\n");
  ASSERT_EQ(twitterFirst.status, 0) << twitterFirst.out;
  const std::string twitterBack = browse(twitterFirst, "/oauth/authenticate?");
  ASSERT_FALSE(twitterBack.empty()) << twitterFirst.out;
  ASSERT_EQ(script("launch\nshow twitter-settings\nopen-url " + twitterBack + "\nwait-network\nwait 1s\n").status, 0);
  EXPECT_EQ(sqlInt(db(), "SELECT accessToken = 'tw-access-token-4704' FROM twitter"), 1);

  // Facebook: the login dialog in the browser, the token in the return's fragment, then the wall.
  Result facebookFirst = script(
      "launch\n"
      "show facebook-settings\n"
      "tap \"Log In to Facebook\"\n"
      "tap \"Switch to the Browser\"\n"
      "opened-url\n");
  ASSERT_EQ(facebookFirst.status, 0) << facebookFirst.out;
  const std::string facebookBack = browse(facebookFirst, "/dialog/oauth?");
  ASSERT_FALSE(facebookBack.empty()) << facebookFirst.out;
  ASSERT_EQ(script("launch\nshow facebook-settings\nopen-url " + facebookBack +
                   "\nwait-network\nwait 1s\nshow facebook\nwait-network\ndump\n")
                .status,
            0);
  EXPECT_EQ(sqlInt(db(), "SELECT accessToken = 'fb-known-token-4712' FROM facebook"), 1);

  // Dailymile: the token in the return's fragment, then the feed.
  sqlExec(db(), "UPDATE dailymile SET dailymileEnabled=1");
  Result dailymileFirst = script(
      "launch\n"
      "show dailymile-settings\n"
      "wait 1s\n"
      "tap \"Sign In to Dailymile\"\n"
      "tap \"Switch to the Browser\"\n"
      "opened-url\n");
  ASSERT_EQ(dailymileFirst.status, 0) << dailymileFirst.out;
  const std::string dailymileBack = browse(dailymileFirst, "/oauth/authorize?");
  ASSERT_FALSE(dailymileBack.empty()) << dailymileFirst.out;
  // A file the user names keeps the umask.
  const std::string png = dir.path() + "/feed.png";
  ASSERT_EQ(script("launch\nshow dailymile-settings\nopen-url " + dailymileBack +
                   "\nwait-network\nwait 1s\nshow dailymile\nwait-network\ndump\npng " + png + "\n")
                .status,
            0);
  EXPECT_EQ(
      sqlInt(db(), ("SELECT instr(accessToken, '" + std::string(kDailymileToken) + "') = 1 FROM dailymile").c_str()),
      1);
  Result log = kelvo("log -n 100000");
  ASSERT_EQ(log.status, 0);
  EXPECT_TRUE(twitter->refused().empty());
  EXPECT_TRUE(facebook->refused().empty());
  EXPECT_TRUE(dailymile->refused().empty());

  const std::string out = withoutBrowserPages(printed);
  for (const std::string& secret : secrets()) EXPECT_FALSE(has(out, secret)) << secret << " printed:\n" << out;

  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    const std::string path = entry.path().string();
    const auto mode = static_cast<unsigned>(fs::symlink_status(entry.path()).permissions());
    if (entry.is_directory()) {
      EXPECT_EQ(mode, 0700u) << path;
      continue;
    }
    ++files;
    EXPECT_EQ(mode, 0600u) << path;
    const std::string name = entry.path().filename().string();
    const std::string bytes = readAll(path);
    const bool database = entry.path().parent_path() == fs::path(home + "/Documents") &&
                          (name == "Kelvo.db" || name == "Kelvo.db-journal" ||
                           (name.size() > 10 && name.ends_with(".postBody2") && has(bytes, "SQLite format 3")));
    if (database) continue;
    for (const std::string& secret : secrets()) EXPECT_FALSE(has(bytes, secret)) << secret << " in " << path;
  }
  EXPECT_GT(files, 5);
  EXPECT_EQ(static_cast<unsigned>(fs::status(home).permissions()), 0700u);
  EXPECT_EQ(static_cast<unsigned>(fs::status(png).permissions()), 0644u);
}

// Services that answer a refusal with the request echoed whole in a JSON body (the Authorization header
// with its token and signature in escaped quotes, the query, the form or multipart body): every client's
// refusal is logged with that body, and still no token, secret, key or signature reaches the log or stderr.
TEST_F(CredentialsTest, ServicesEchoingEachRequestInTheirRefusalLeaveNoSecretInTheLog) {
  ASSERT_EQ(script("launch\n").status, 0);
  HttpTestServer::Fault echo;
  echo.status = 401;
  echo.echo = true;
  const std::vector<std::string> echoed = {"/oauth/access_token",
                                           "/1/statuses/friends_timeline.json",
                                           "/1/statuses/update.json",
                                           "/shorten",
                                           "/method/facebook.fql.multiquery",
                                           "/method/stream.publish",
                                           "/people/rider.one/entries.json",
                                           "/entries.json"};
  for (const std::string& path : echoed) fake->server().setFault(path, echo);

  // Twitter's token exchange: the sign-in's return as the browser hands it back.
  sqlExec(db(), ("UPDATE twitter SET requestToken='" + twitter->requestToken + "', requestTokenSecret='" +
                 twitter->requestTokenSecret + "' WHERE key=1")
                    .c_str());
  ASSERT_EQ(script("launch\nshow twitter-settings\nopen-url " + twitter->returnURL + "?oauth_token=" +
                   twitter->requestToken + "&oauth_verifier=" + twitter->verifier + "\nwait-network\nwait 1s\n")
                .status,
            0);
  // Signed in to every service, as the sign-ins leave the rows: the feeds, then a ride's messages.
  sqlExec(db(), ("UPDATE twitter SET accessToken='" + twitter->accessToken + "', accessTokenSecret='" +
                 twitter->accessTokenSecret +
                 "', userID='42', screenName='rider', twitterEnabled=1, tweetOnStart=1, tweetOnStartItems='12', "
                 "promptOnDone=0 WHERE key=1")
                    .c_str());
  sqlExec(db(), ("UPDATE facebook SET facebookEnabled=1, accessToken='" + std::string(kFacebookToken) +
                 "', expirationInterval=1e9, uid='100001', userName='Rider One', postOnStart=1 WHERE key=1")
                    .c_str());
  sqlExec(db(), ("UPDATE dailymile SET dailymileEnabled=1, accessToken='" + std::string(kDailymileToken) +
                 "', username='rider.one', displayName='Rider One', sendOnStart=1, promptOnDone=0 WHERE key=1")
                    .c_str());
  Result used = script(
      "launch\n"
      "show facebook\nwait-network\n"
      "show dailymile\nwait-network\n"
      "start\nwait-network\nwait 30s\nstop\nwait-network\n");
  ASSERT_EQ(used.status, 0) << used.out;

  // Every client met the echo; the signatures it sent are secrets as well.
  std::vector<std::string> secrets = this->secrets();
  secrets.push_back(ShortenURL::kAPIKey);
  std::set<std::string> reached;
  for (const HttpTestServer::Request& request : fake->server().requests()) {
    reached.insert(request.path);
    const std::string authorization = request.header("Authorization");
    const std::size_t at = authorization.find("oauth_signature=\"");
    if (at == std::string::npos) continue;
    const std::size_t start = at + 17;
    const std::string signature = authorization.substr(start, authorization.find('"', start) - start);
    secrets.push_back(signature);
    secrets.push_back(FakeServices::parseQuery("s=" + signature)["s"]);
  }
  for (const std::string& path : echoed) EXPECT_EQ(reached.count(path), 1u) << path;

  std::string files;
  for (const char* name : {"applog.01", "applog.02", "applog.03", "applog.04"})
    files += readAll(home + "/Documents/" + name);
  EXPECT_TRUE(has(files, R"({"echo":")")) << files;
  EXPECT_TRUE(has(files, "Authorization: [REDACTED]")) << files;
  const Result log = kelvo("log -n 100000");
  ASSERT_EQ(log.status, 0);
  for (const std::string& text : {files, log.out, withoutBrowserPages(printed)})
    for (const std::string& secret : secrets) EXPECT_FALSE(has(text, secret)) << secret << " in:\n" << text;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
