// The Twitter client against the fake service: the sign-in through the browser,
// the answers of the return URL, status updates with IDs above 2^53, the
// service's errors, the settings row, and a second opinion on every signature.

#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "foundation/Identity.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// The delegate counts answers and keeps the content of the latest one. The counts let a test wait
// for an answer, or for two, and the kept values show what the client made of it.
struct Heard : TwitterApiDelegate {
  int successes = 0, failures = 0;
  ns::Value response;
  bool duplicate = false;
  std::optional<ns::Error> error;
  std::optional<std::string> text, type;
  void twitterApiSucceeded_response_isDuplicateUpdate(Twitter*, const ns::Value& r, bool d) override {
    ++successes;
    response = r;
    duplicate = d;
  }
  void twitterApiFailed_error_textResponse_textContentType(Twitter*, const std::optional<ns::Error>& e,
                                                           const std::optional<std::string>& t,
                                                           const std::optional<std::string>& ct) override {
    ++failures;
    error = e;
    text = t;
    type = ct;
  }
  // This stays true after the first answer, so a test calls reset() before it waits for the next
  // one.
  bool ended() const { return successes + failures > 0; }
  // Assigning a fresh value keeps the object at its address, so the pointer given to setDelegate()
  // stays good.
  void reset() { *this = Heard(); }
};

using TwitterTest = SocialTest;

// The steps depend on each other: the request token comes first, the browser page is opened with
// it, and the URL that comes back is exchanged for the access token.
TEST_F(TwitterTest, SignInThroughTheBrowserStoresTheAccount) {
  // Declared before the client, the delegate is destroyed after it, so the client's pointer holds
  // for its whole life.
  Heard heard;
  Twitter client;
  client.setDelegate(&heard);
  client.apiRequestToken();
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  ASSERT_EQ(heard.successes, 1);
  EXPECT_EQ(Twitter::requestToken(), "rt-1");
  EXPECT_EQ(Twitter::requestTokenSecret(), "rts-1");

  ASSERT_TRUE(Twitter::apiAuthenticate());
  const auto& opened = ui::Application::sharedApplication().openedURLs();
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), "https://api.twitter.kelvo.invalid/oauth/authenticate?oauth_token=rt-1&force_login=true");
  // The fake plays the user who agrees in the browser and gives back the URL with which the app is
  // opened again.
  shell.url = fake.playBrowser(opened.back());
  ASSERT_TRUE(shell.url);
  EXPECT_EQ(*shell.url, "kelvo://oauth/twitter?oauth_token=rt-1&oauth_verifier=vf-1");

  heard.reset();
  // The answer 2 means the return belongs to this sign-in and the request for the access token is
  // on its way. The account is stored when that reply arrives, hence the wait.
  EXPECT_EQ(client.apiSignInWithTwitter(), 2);
  EXPECT_FALSE(shell.url) << "the return URL is consumed";
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  ASSERT_EQ(heard.successes, 1) << heard.text.value_or("");
  EXPECT_EQ(Twitter::accessToken(), "at-1");
  EXPECT_EQ(Twitter::accessTokenSecret(), "ats-1");
  // This is 2^64 - 1, too large for a signed 64-bit number and not exact as a double; it has to
  // come through digit for digit.
  EXPECT_EQ(Twitter::userID(), "18446744073709551615");
  EXPECT_EQ(Twitter::screenName(), "rider");
  EXPECT_TRUE(Twitter::twitterSignedIn());
  EXPECT_EQ(queryString("SELECT accessToken || '/' || accessTokenSecret || '/' || screenName FROM twitter"),
            "at-1/ats-1/rider");
  auto access = twitter.calls("/oauth/access_token");
  ASSERT_EQ(access.size(), 1u);
  // The verifier from the return URL goes out with the request token it was given for.
  EXPECT_EQ(access[0]["oauth_verifier"], "vf-1");
  EXPECT_EQ(access[0]["oauth_token"], "rt-1");
  // Storing the secret fetched the timeline.
  ASSERT_TRUE(waitFor([&] { return !twitter.calls("/1/statuses/friends_timeline.json").empty(); }));
  EXPECT_TRUE(twitter.refused().empty());

  // Signing out keeps the rest of the account.
  Twitter::twitterSignOut();
  EXPECT_FALSE(Twitter::twitterSignedIn());
  EXPECT_EQ(Twitter::screenName(), "rider");
  EXPECT_EQ(Twitter::userID(), "18446744073709551615");
  EXPECT_EQ(queryString("SELECT accessToken FROM twitter"), "");

  std::optional<std::string> oauthlib = twitter.verifyWithOauthlib();
  // The skip stands at the end, so the checks above have run even where oauthlib can't be used.
  if (!oauthlib) GTEST_SKIP() << "python3 with oauthlib is not installed; the second opinion is skipped";
  EXPECT_EQ(*oauthlib, "");
}

TEST_F(TwitterTest, ReturnURLAnswers) {
  Twitter::setRequestToken("rt-1");
  struct Case {
    std::optional<std::string> url;
    std::int32_t answer;
    bool consumed;
  };
  // Answer 0 stands for a URL that brings no sign-in, and 1 for one with the token of another
  // sign-in, here rt-0 against the stored rt-1. URLs for oauth/twitter are taken away whatever the
  // answer; the import URL stays for its own handler.
  const std::vector<Case> cases = {
      {std::nullopt, 0, false},
      {"kelvo://import/file.gpx?oauth_token=rt-1", 0, false},
      {"kelvo://oauth/twitter", 0, true},
      {"kelvo://oauth/twitter?denied=rt-1", 0, true},
      {"kelvo://oauth/twitter?oauth_token=rt-0&oauth_verifier=x", 1, true},
  };
  Twitter client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.value_or("none"));
    shell.url = c.url;
    EXPECT_EQ(client.apiSignInWithTwitter(), c.answer);
    // Without a URL there is nothing to consume, yet the field is empty afterwards, so !c.url
    // makes up for it: for the first case both sides are true.
    EXPECT_EQ(!shell.url.has_value(), c.consumed || !c.url);
  }
  // A second of run loop gives a request sent by mistake time to show up in the count.
  ns::RunLoop::main().runFor(1.0);
  EXPECT_EQ(fake.server().requestCount(), 0u) << "nothing is sent for these";
  // The denied return may or may not have cleared the token. Either is accepted; what can't be is
  // a page opened without one.
  EXPECT_FALSE(Twitter::apiAuthenticate() && Twitter::requestToken().empty());
  Twitter::setRequestToken("");
  EXPECT_FALSE(Twitter::apiAuthenticate());
}

TEST_F(TwitterTest, StatusUpdatesKnowTheirIDsExactly) {
  signIn();
  Heard heard;
  Twitter client;
  client.setDelegate(&heard);
  const std::string big = "9007199254740993";  // 2^53 + 1: a double would read 2^53
  twitter.nextStatusID = big;
  client.apiStatusesUpdateWithStatus_inReplyToStatusID("first", ns::Decimal::fromString("9007199254740995"));
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  EXPECT_EQ(heard.successes, 1);
  EXPECT_FALSE(heard.duplicate);
  // The ID of the user's own update is known to the timeline at once. Read as a double, ...40993
  // would become ...40992 and the two checks would come out the other way round.
  EXPECT_TRUE(TwitterFriendsTimeline::isDuplicate(*ns::Decimal::fromString(big)));
  EXPECT_FALSE(TwitterFriendsTimeline::isDuplicate(*ns::Decimal::fromString("9007199254740992")));
  auto updates = twitter.calls("/1/statuses/update.json");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["in_reply_to_status_id"], "9007199254740995");

  // The service answers a repeated text with the status it already has.
  heard.reset();
  client.apiStatusesUpdateWithStatus_inReplyToStatusID("first", std::nullopt);
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  // A repeated text is still a success for the caller, marked by the flag and by a line in the
  // log.
  EXPECT_TRUE(heard.duplicate);
  EXPECT_FALSE(twitter.calls("/1/statuses/update.json")[1].count("in_reply_to_status_id"));
  EXPECT_NE(applogText(100000).find("duplicate update, first"), std::string::npos);

  // A friendship request goes out beside a timeline request of the same object.
  heard.reset();
  client.apiStatusesFriendshipsCreateWithScreenName("kelvo");
  const std::int32_t count = 5;
  client.apiStatusesFriendsTimelineWithSinceID_maxID_pCount_pPage(std::nullopt, std::nullopt, &count, nullptr);
  // ended() would be true after the first of the two answers, so the wait is for both. Neither
  // request may cancel the other.
  ASSERT_TRUE(waitFor([&] { return heard.successes == 2; }));
  EXPECT_EQ(twitter.calls("/1/friendships/create/id.json").size(), 1u);
  EXPECT_EQ(twitter.calls("/1/statuses/friends_timeline.json").back()["count"], "5");
}

// The delegate gets the message taken out of the JSON, with the type changed to plain text, while
// the alert shows the body as it came.
TEST_F(TwitterTest, ServiceErrorsReachTheCallerAsText) {
  signIn();
  fake.server().setFault("/1/statuses/update.json",
                         {.status = 403, .contentType = "application/json", .body = R"({"error":"Over the limit"})"});
  Heard heard;
  Twitter client;
  client.setDelegate(&heard);
  client.setShowAlertOnError(true);
  client.apiStatusesUpdateWithStatus_inReplyToStatusID("x", std::nullopt);
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  EXPECT_EQ(heard.failures, 1);
  EXPECT_EQ(heard.text, "Over the limit");
  EXPECT_EQ(heard.type, "text/plain");
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("TwitterErrorTitle"));
  EXPECT_EQ(topAlert()->message(), R"({"error":"Over the limit"})");

  // A request-token reply without its secret fails.
  fake.server().setFault("/oauth/request_token",
                         {.contentType = "application/x-www-form-urlencoded", .body = "oauth_token=t"});
  heard.reset();
  client.setShowAlertOnError(false);
  client.apiRequestToken();
  ASSERT_TRUE(waitFor([&] { return heard.ended(); }));
  // A token without its secret can't sign anything, so the reply counts as a failure without text,
  // and "t" isn't kept as the request token.
  EXPECT_EQ(heard.failures, 1);
  EXPECT_FALSE(heard.text);
  EXPECT_EQ(Twitter::requestToken(), "");

  // The messages of each kind of failure.
  struct Case {
    std::optional<ns::Error> error;
    const char* title;
  };
  // The title depends on both domain and code. Being offline and a refused connection count as no
  // network, a timeout as a network error, and an unknown domain or no error at all gets the
  // general title.
  const std::vector<Case> cases = {
      {ns::Error{-1009, ns::kURLErrorDomain, "offline", {}}, "TwitterNoNetworkTitle"},
      {ns::Error{61, ns::kPOSIXErrorDomain, "refused", {}}, "TwitterNoNetworkTitle"},
      {ns::Error{-1001, ns::kURLErrorDomain, "timed out", {}}, "TwitterNetworkErrorTitle"},
      {ns::Error{3, "OtherDomain", "odd", {}}, "TwitterErrorTitle"},
      {std::nullopt, "TwitterErrorTitle"},
  };
  for (const Case& c : cases) {
    std::string title;
    Twitter::messageFromError_textResponse_textContentType_pTitle(c.error, std::nullopt, std::nullopt, &title);
    EXPECT_EQ(title, LocStr(c.title));
  }
}

TEST_F(TwitterTest, SettingsRowAndChecks) {
  EXPECT_FALSE(Twitter::twitterFullyEnabled());
  EXPECT_FALSE(Twitter::twitterCheckAndShowErrorAlert(true));
  ASSERT_NE(topAlert(), nullptr);
  // The sign-in text is looked for within the message, which may hold more than that.
  EXPECT_NE(topAlert()->message().find(LocStr("TwitterCheckErrorSignInMessage")), std::string::npos);
  signIn();
  EXPECT_TRUE(Twitter::twitterFullyEnabled());
  // Being offline is enough to turn the check false for an account that is signed in. The flag is
  // global, so it is put back at once.
  gAppOffline = true;
  EXPECT_FALSE(Twitter::twitterFullyEnabled());
  gAppOffline = false;
  Twitter::setTwitterAnnouncementsType(2);
  Twitter::setUserWhiteList("a,b");
  // The setters write through to the database row, which is read here without going through the
  // class.
  EXPECT_EQ(queryString("SELECT twitterAnnouncementsType || '/' || userWhiteList FROM twitter"), "2/a,b");
  // The new row's "-1" lists became the defaults at launch.
  EXPECT_EQ(Twitter::tweetOnDoneItems(), "11,0,2,9,12,5");
  EXPECT_TRUE(Twitter::promptOnDone());
  auto date = Twitter::dateFromString("Sun May 01 08:00:00 +0000 2011");
  ASSERT_TRUE(date);
  // May 1, 2011 is day 15095 since 1970: 15095 * 86400 + 8 * 3600 = 1304236800.
  EXPECT_EQ(date->timeIntervalSince1970(), 1304236800.0);

  useLanguage("ja");
  // Type 2 was stored above, but in Japanese the getter answers 0, so announcements are off
  // whatever was chosen.
  EXPECT_EQ(Twitter::twitterAnnouncementsType(), 0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
