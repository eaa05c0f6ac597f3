// The Facebook client: its settings row, login by the browser's redirect, the
// calls of a ride and their replies, and the expired session.

#include <string>
#include <vector>

#include "FacebookTestSupport.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using FacebookClientTest = FacebookTest;

// The row is changed by SQL behind the class's back, so it takes classRelease and then classInit
// to make the class read it again. Only the start list is set to -1 here, yet all six lists are
// checked, so the test also relies on the other five holding their defaults.
TEST_F(FacebookClientTest, AFreshRowGetsTheDefaultListsAndJapaneseReadsNothing) {
  SQLStatement::executeWithSQL(
      "UPDATE facebook SET postOnStartItems='-1', promptOnDone=0, facebookAnnouncementsType=1 WHERE key=1");
  TXFacebook::classRelease();
  TXFacebook::classInit();
  EXPECT_EQ(TXFacebook::postOnStartItems(), "11,12,13");
  EXPECT_EQ(TXFacebook::postOnStopItems(), "11,0,2,5,9,12");
  EXPECT_EQ(TXFacebook::postOnContinueItems(), "11,0,2,5,9,12");
  EXPECT_EQ(TXFacebook::postOnDoneItems(), "11,0,2,9,12,5");
  EXPECT_EQ(TXFacebook::postAtTimeIntervalItems(), "11,0,2,4,5,9,12");
  EXPECT_EQ(TXFacebook::postAtDistanceIntervalItems(), "11,0,2,4,5,9,12");
  EXPECT_TRUE(TXFacebook::promptOnDone()) << "although the column's default is off";
  // Reading the columns directly proves that the defaults were written back to the row and not
  // merely held in memory.
  EXPECT_EQ(queryString("SELECT postOnDoneItems FROM facebook"), "11,0,2,9,12,5");
  EXPECT_EQ(queryString("SELECT promptOnDone FROM facebook"), "1");

  EXPECT_EQ(TXFacebook::facebookAnnouncementsType(), 1);
  // The language is applied when the value is read: the getter turns 1 into 0 with no new
  // classInit, and the column is left alone.
  useLanguage("ja");
  EXPECT_EQ(TXFacebook::facebookAnnouncementsType(), 0);
  EXPECT_EQ(queryString("SELECT facebookAnnouncementsType FROM facebook"), "1") << "the stored value stays";
}

// uid and userName are blanked first, so the values checked after the login can only have come
// from the user fetch that follows it.
TEST_F(FacebookClientTest, TheBrowsersRedirectLogsInAndFetchesTheUser) {
  SQLStatement::executeWithSQL("UPDATE facebook SET uid='', userName='' WHERE key=1");
  TXFacebook::facebookConnect();
  // No other application: the browser opens the login page; the fake plays the browser.
  std::optional<std::string> redirect = fake.playBrowserForLastOpenedURL();
  ASSERT_TRUE(redirect);
  // rfind with position 0 can match only at the very start, so this is a prefix test; the token
  // after the equals sign may be anything.
  EXPECT_EQ(redirect->rfind("fb" + TXFacebook::appID() + "://authorize#access_token=", 0), 0u) << *redirect;
  ASSERT_EQ(facebook.callsTo("/dialog/oauth").size(), 1u);
  EXPECT_EQ(facebook.callsTo("/dialog/oauth")[0].params["scope"], "read_stream,publish_stream,offline_access");

  // A redirect of another scheme is left for its owner.
  shell.url = "pedaltrace://oauth/dailymile/x#access_token=1";
  // The notification carries no URL: the client looks at shell.url and empties it when it takes
  // the redirect. A URL still set afterwards therefore means that the client declined it.
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  EXPECT_TRUE(shell.url);
  EXPECT_FALSE(TXFacebook::facebookConnected());

  shell.url = *redirect;
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  EXPECT_FALSE(shell.url) << "taken by the client";
  EXPECT_TRUE(TXFacebook::facebookConnected());
  // The token is checked without waiting because it is stored while the notification is being
  // posted. The user's ID and name need a reply from the service, hence the waitFor before those
  // are checked.
  EXPECT_EQ(queryString("SELECT accessToken FROM facebook"), facebook.token());
  EXPECT_EQ(TXFacebook::expirationInterval(), ns::Date::distantFuture().timeIntervalSinceReferenceDate());
  ASSERT_TRUE(waitFor([&] { return count("FacebookConnectedNotification") == 1; }));
  EXPECT_EQ(TXFacebook::uid(), "100001");
  EXPECT_EQ(queryString("SELECT userName FROM facebook"), "Rider One");
  EXPECT_EQ(count("FacebookSessionDidLoginNotification"), 1u);
  EXPECT_TRUE(facebook.refused().empty());

  // A login the user refuses reports without storing anything.
  facebook.setLoginError("error=access_denied");
  TXFacebook::facebookLogout();
  // Logging out empties the stored token, which lets the last check of this test show that the
  // refused login brought no session back.
  EXPECT_EQ(count("FacebookSessionDidLogoutNotification"), 1u);
  EXPECT_EQ(queryString("SELECT accessToken FROM facebook"), "");
  EXPECT_EQ(TXFacebook::userName(), "Rider One") << "kept until the next login";
  TXFacebook::facebookConnect();
  shell.url = fake.playBrowserForLastOpenedURL();
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  EXPECT_EQ(count("FacebookSessionDidNotLoginNotification"), 1u);
  EXPECT_FALSE(TXFacebook::facebookConnected());
}

// The ID is seeded with 100001_1 while the fake's new IDs begin with 100001_9, so the prefix tells
// a stored reply from the old value. The reply is a quoted JSON string, and its quotes must go
// because the ID is later sent as post_id.
TEST_F(FacebookClientTest, APublishStoresThePostIDWithoutQuotesAndFalseStoresNothing) {
  connect();
  TXFacebook::setOnStartPostID(std::string("100001_1"));
  auto call = std::make_shared<TXFacebook>();
  call->facebookStreamPublishAndSaveOnStartPostID("first");
  ASSERT_TRUE(waitFor([&] { return count("FacebookPostNotification") == 1; }));
  const std::optional<std::string> id = TXFacebook::onStartPostID();
  ASSERT_TRUE(id);
  EXPECT_EQ(id->find('"'), std::string::npos);
  EXPECT_EQ(id->rfind("100001_9", 0), 0u) << *id;

  // A bare false ends in requestDidFailWithError. No notification or alert marks the failure, so
  // the log text is what the test waits for before it checks that the ID is unchanged.
  facebook.answerNext("stream.publish", "false");
  call->facebookStreamPublishAndSaveOnStartPostID("second");
  ASSERT_TRUE(
      waitFor([&] { return applogText(100000).find("TXFacebook requestDidFailWithError") != std::string::npos; }));
  EXPECT_EQ(TXFacebook::onStartPostID(), id);
  // This reply is a well-formed string, and the log shows it already unquoted, but it is still
  // rejected as a post ID. It is logged as a stream.publish failure, not through
  // requestDidFailWithError.
  facebook.answerNext("stream.publish", "\"short\"");
  call->facebookStreamPublishAndSaveOnStartPostID("third");
  ASSERT_TRUE(
      waitFor([&] { return applogText(100000).find("stream.publish, failure, result=short") != std::string::npos; }));
  EXPECT_EQ(TXFacebook::onStartPostID(), id);
  // A hotspot's sign-in page answering in the service's place is no post ID.
  facebook.answerNextWithStatus("stream.publish", 200, "<html><body>Sign in to the hotspot</body></html>", "text/html");
  // The status is 200, so only a look at the body can reject this reply.
  call->facebookStreamPublishAndSaveOnStartPostID("fourth");
  ASSERT_TRUE(waitFor([&] {
    return applogText(100000).find("stream.publish, failure, result=<html><body>Sign") != std::string::npos;
  }));
  EXPECT_EQ(TXFacebook::onStartPostID(), id);
  EXPECT_EQ(topAlert(), nullptr) << "automatic calls show no alerts";

  // Not connected: nothing is sent.
  TXFacebook::setFacebookEnabled(false);
  call->facebookSetStatus("off");
  // Something that must not happen cannot be waited for, so the run loop is drained first to give
  // a wrongly queued request its chance to go out.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(facebook.callsTo("/method/status.set").empty());
}

TEST_F(FacebookClientTest, AnErrorPageFailsTheCallAndStoresNoPostID) {
  connect();
  TXFacebook::setOnStartPostID(std::string("100001_1"));
  auto call = std::make_shared<TXFacebook>();
  facebook.answerNextWithStatus("stream.publish", 502, "<html><body>Bad Gateway, try later</body></html>", "text/html");
  call->facebookStreamPublishAndSaveOnStartPostID("first");
  ASSERT_TRUE(
      waitFor([&] { return applogText(100000).find("TXFacebook requestDidFailWithError") != std::string::npos; }));
  EXPECT_EQ(TXFacebook::onStartPostID(), std::optional<std::string>("100001_1"));
  EXPECT_EQ(count("FacebookPostNotification"), 0u);

  // A status typed on the tab: the alert names the HTTP status.
  call = std::make_shared<TXFacebook>();
  // The flag belongs to the object, so a new one is made and the calls above stay silent.
  call->setShowAlertOnError(true);
  facebook.answerNextWithStatus("status.set", 500, "Internal Server Error", "text/plain");
  call->facebookSetStatus("hello");
  ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
  EXPECT_NE(topAlert()->message().find("500"), std::string::npos) << topAlert()->message();
  EXPECT_EQ(count("FacebookPostNotification"), 0u);
  EXPECT_TRUE(TXFacebook::facebookConnected()) << "not an expired session";
}

// The call asks for alerts on errors, so both an expiry alert and an ordinary error alert could
// appear; exactly one visible alert with the expiry title shows that the first replaces the
// second.
TEST_F(FacebookClientTest, AnExpiredTokenShowsOneAlertAndLogsOut) {
  connect();
  facebook.answerNext("status.set", R"({"error_code":190,"error_msg":"Error validating access token"})");
  auto call = std::make_shared<TXFacebook>();
  call->setShowAlertOnError(true);
  call->facebookSetStatus("hello");
  ASSERT_TRUE(waitFor([&] { return count("FacebookSessionDidLogoutNotification") == 1; }));
  EXPECT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("FacebookSessionExpiredTitle"));
  EXPECT_FALSE(TXFacebook::facebookConnected());
  EXPECT_EQ(queryString("SELECT accessToken FROM facebook"), "");

  // Other failures alert only when asked to, with the service's message.
  topAlert()->dismissWithClickedButtonIndex_animated(0, false);
  // The expired token ended the session, and without a new one the next status would not be sent.
  // The old alert had to be dismissed too, or the wait below would end on it at once.
  connect();
  facebook.answerNext("status.set", R"({"error_code":506,"error_msg":"Duplicate status message"})");
  call = std::make_shared<TXFacebook>();
  call->setShowAlertOnError(true);
  call->facebookSetStatus("again");
  ASSERT_TRUE(waitFor([&] { return topAlert() != nullptr; }));
  EXPECT_NE(topAlert()->message().find("Duplicate status message"), std::string::npos) << topAlert()->message();
  EXPECT_TRUE(TXFacebook::facebookConnected());
}

TEST_F(FacebookClientTest, TheSessionFollowsTheOfflineSettingAndTheSwitch) {
  connect();
  ASSERT_TRUE(TXFacebook::facebookFullyEnabled());
  // The flag must be set before the notification is posted, since the client reacts to the
  // notification. It is a global, so only EXPECTs stand before its reset: a failing ASSERT would
  // leave the test with it still true.
  gAppOffline = true;
  ns::NotificationCenter::defaultCenter().post("SettingsOfflineChangedNotification");
  EXPECT_FALSE(TXFacebook::facebookConnected());
  EXPECT_EQ(queryString("SELECT accessToken FROM facebook"), facebook.token()) << "the stored token stays";
  gAppOffline = false;
  ns::NotificationCenter::defaultCenter().post("SettingsOfflineChangedNotification");
  // The session comes back from the stored token, with no new login.
  EXPECT_TRUE(TXFacebook::facebookFullyEnabled());

  TXFacebook::setFacebookEnabled(false);
  EXPECT_FALSE(TXFacebook::facebookConnected());
  EXPECT_FALSE(TXFacebook::facebookCheckAndShowErrorAlert(true));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_NE(topAlert()->message().find(LocStr("FacebookCheckErrorTurnOnMessage")), std::string::npos);
  // Unlike the offline flag, the switch needs no notification: the setter itself ends and restores
  // the session.
  TXFacebook::setFacebookEnabled(true);
  EXPECT_TRUE(TXFacebook::facebookFullyEnabled());

  // An expired stored token is not restored.
  connect(-10);
  EXPECT_FALSE(TXFacebook::facebookConnected());
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
