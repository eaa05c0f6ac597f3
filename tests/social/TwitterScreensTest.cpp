// The Twitter tab on the shared feed screen and the settings screens, against
// the fake service: merging into a full list, replies, the follow offer, the
// sign-in states, the white list, and the tweet editor's sample.

#include <memory>
#include <string>
#include <vector>

#include "SocialTestSupport.h"
#include "foundation/Identity.h"
#include "messaging/ComposeVC.h"
#include "ns/NotificationCenter.h"
#include "social/twitter/TwitterSettingsVC.h"
#include "social/twitter/TwitterTweetVC.h"
#include "social/twitter/TwitterVC.h"
#include "ui/ActionSheet.h"
#include "ui/Driver.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Newest first, as the fake timeline wants them: statuses(301, 10) runs from "status 310" down to
// "status 301". The number in the text is also the offset in the ID, so a test can work out one
// from the other.
std::vector<FakeTwitter::Status> statuses(int first, int n) {
  std::vector<FakeTwitter::Status> out;
  for (int i = first + n - 1; i >= first; --i)
    out.push_back({std::to_string(9007199254740000LL + i), "status " + std::to_string(i), "friend", "Friend"});
  return out;
}

// The fixture puts a screen into a real window through show(), and the tests then work it by its
// rows, sheets and alerts. Window, animations and sign-in state are put back after each test,
// since the latter two are shared by the whole process.
class TwitterScreensTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    ui::View::resetAnimationsForTesting();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // Work still queued may touch the screens, so it runs while they exist. The navigation
    // controller and the window are let go after that.
    ns::RunLoop::main().runUntilIdle();
    nav_.reset();
    window_.reset();
    ui::View::resetAnimationsForTesting();
    // The sign-in state is a global that a test may leave at an error or at signed in; the next
    // test starts signed out.
    gTwitterSignInState = kTwitterSignedOut;
    SocialTest::TearDown();
  }
  // A second call replaces the navigation controller and with it the screen on display. A test
  // that still needs the former screen must hold its own pointer to it.
  void show(std::shared_ptr<ui::ViewController> vc) {
    nav_ = std::make_shared<ui::NavigationController>(vc);
    window_->setRootViewController(nav_);
    ns::RunLoop::main().runUntilIdle();
  }
  // One timeline update, run until the tab merged it.
  bool updated(TwitterVC* vc, std::size_t expectedRows) {
    TwitterFriendsTimeline::updateAndShowAlertOnError(false);
    // Both conditions are needed. An update asked for while another is in flight sends no request
    // of its own, so the next batch would be lost if this returned too early.
    return waitFor(
        [&] { return vc->array().size() == expectedRows && !TwitterFriendsTimeline::shared()->requestInFlight(); });
  }
  void answerAlert(std::int32_t index) {
    ASSERT_NE(topAlert(), nullptr);
    topAlert()->userClickedButtonAtIndex(index);
    ns::RunLoop::main().runFor(1.0);
  }

  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
  ui::Driver driver_;
};

// Six batches of 50 fill the list to 300. Ten more make 310, and the cut back to 300 leaves
// "status 310" to "status 11".
TEST_F(TwitterScreensTest, TenNewStatusesIntoAFullListDropTheTenOldest) {
  signIn();
  // Marked as already asked, the tab doesn't open the follow offer over the list.
  SQLStatement::executeWithSQL("UPDATE kelvo SET askedToFollow=1 WHERE key=1");
  auto vc = std::make_shared<TwitterVC>();
  show(vc);
  // A request started by showing the tab has to be over before the first batch, or the first
  // update would merely join it.
  ASSERT_TRUE(waitFor([&] { return !TwitterFriendsTimeline::shared()->requestInFlight(); }));
  for (int batch = 0; batch < 6; ++batch) {
    // A batch has the 50 statuses that one timeline request asks for, so none is left behind:
    // batch 2 brings 101 to 150.
    twitter.addToTimeline(statuses(batch * 50 + 1, 50));
    ASSERT_TRUE(updated(vc.get(), static_cast<std::size_t>(batch + 1) * 50)) << batch;
  }
  // The table has one row more than there are statuses, and that row comes first: 300 statuses
  // make 301 rows.
  ASSERT_EQ(vc->tableView()->numberOfRowsInSection(0), 301);
  twitter.addToTimeline(statuses(301, 10));
  TwitterFriendsTimeline::updateAndShowAlertOnError(false);
  // The size is 300 before and after this merge, so updated() couldn't tell when it is done. The
  // new front can.
  ASSERT_TRUE(waitFor([&] { return vc->array().front().text == std::string("status 310"); }));
  ASSERT_EQ(vc->array().size(), 300u);
  EXPECT_EQ(vc->array().back().text, "status 11");
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(0), 301);
  EXPECT_EQ(vc->cellToolbar()->items().size(), 5u);

  // A failed update leaves the list as it is.
  fake.server().setFault("/1/statuses/friends_timeline.json", {.status = 500, .times = 1});
  // Status 311 waits at the service, so a list that changed in spite of the failure would show it
  // in front.
  twitter.addToTimeline(statuses(311, 1));
  TwitterFriendsTimeline::updateAndShowAlertOnError(false);
  ASSERT_TRUE(waitFor([] { return TwitterFriendsTimeline::updateFailed(); }));
  EXPECT_EQ(vc->array().front().text, "status 310");
}

TEST_F(TwitterScreensTest, ReplyRetweetAndComposeSendTheirTweets) {
  signIn();
  SQLStatement::executeWithSQL("UPDATE kelvo SET askedToFollow=1 WHERE key=1");
  twitter.setTimeline(statuses(1, 3));
  auto vc = std::make_shared<TwitterVC>();
  show(vc);
  ASSERT_TRUE(waitFor([&] { return vc->array().size() == 3; }));

  // Row 0 is the extra row, then the newest come first: row 1 is status 3 and row 2 is status 2.
  ASSERT_TRUE(driver_.selectRow(vc->tableView().get(), ui::IndexPath{0, 2}));  // status 2
  ASSERT_NE(vc->actionSheet(), nullptr);
  EXPECT_EQ(vc->actionSheet()->numberOfButtons(), 3) << "no speak button without a loaded voice";
  // The first of the other buttons is the reply: it opens the compose screen with the author's
  // name already filled in.
  vc->actionSheet()->userClickedButtonAtIndex(vc->actionSheet()->firstOtherButtonIndex());
  ns::RunLoop::main().runUntilIdle();
  // The compose screen is the top of a navigation controller that is itself presented modally,
  // hence the two casts. The pointer doesn't own the screen.
  auto* compose = dynamic_cast<ComposeVC*>(
      dynamic_cast<ui::NavigationController*>(vc->modalViewController().get())->topViewController());
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->text(), "@friend ");
  EXPECT_EQ(compose->charLimit(), 140);
  compose->setText("@friend nice one");
  compose->submitAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return twitter.calls("/1/statuses/update.json").size() == 1; }));
  auto update = twitter.calls("/1/statuses/update.json")[0];
  EXPECT_EQ(update["status"], "@friend nice one");
  // The ID belongs to the row chosen above: 9007199254740000 + 2.
  EXPECT_EQ(update["in_reply_to_status_id"], "9007199254740002");

  // The first compose screen gets time to leave before the next is presented. `compose` is then
  // fetched anew, because the old pointer belongs to the former screen.
  ns::RunLoop::main().runFor(1.0);
  vc->compose();
  ns::RunLoop::main().runUntilIdle();
  compose = dynamic_cast<ComposeVC*>(
      dynamic_cast<ui::NavigationController*>(vc->modalViewController().get())->topViewController());
  ASSERT_NE(compose, nullptr);
  compose->setText("out riding");
  compose->submitAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return twitter.calls("/1/statuses/update.json").size() == 2; }));
  // A tweet written from scratch must not carry the ID of the earlier reply; the field is absent,
  // not blank.
  EXPECT_FALSE(twitter.calls("/1/statuses/update.json")[1].count("in_reply_to_status_id"));
  EXPECT_TRUE(twitter.refused().empty());
}

// The answer is kept in the database, not in the screen, so a second TwitterVC makes no offer
// either. The follow request names the app's own account.
TEST_F(TwitterScreensTest, TheFollowOfferIsMadeOnceAndOnlyInEnglish) {
  signIn();
  auto vc = std::make_shared<TwitterVC>();
  show(vc);
  ASSERT_NE(vc->followAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), "Follow " + GetAppName() + "?");
  answerAlert(1);  // Yes
  ASSERT_TRUE(waitFor([&] { return twitter.calls("/1/friendships/create/id.json").size() == 1; }));
  EXPECT_EQ(twitter.calls("/1/friendships/create/id.json")[0]["screen_name"], GetAppName());
  EXPECT_EQ(queryString("SELECT askedToFollow FROM kelvo"), "1");

  auto again = std::make_shared<TwitterVC>();
  show(again);
  EXPECT_EQ(again->followAlert(), nullptr);

  // With the mark taken back, the language is the one reason left for the German screen to make no
  // offer.
  SQLStatement::executeWithSQL("UPDATE kelvo SET askedToFollow=0 WHERE key=1");
  useLanguage("de");
  auto german = std::make_shared<TwitterVC>();
  show(german);
  EXPECT_EQ(german->followAlert(), nullptr);
}

// signIn() is left out here on purpose. The tab first puts up its message panel, and the settings
// screen follows after some run loop time.
TEST_F(TwitterScreensTest, PanelsWhenTwitterCannotBeUsed) {
  auto vc = std::make_shared<TwitterVC>();
  show(vc);
  ASSERT_NE(vc->messagePanel(), nullptr);
  EXPECT_EQ(vc->messagePanel()->tag(), FeedVC::kMessagePanelTag);
  ns::RunLoop::main().runFor(0.5);
  // Not signed in: the settings screen is opened for the sign-in.
  EXPECT_NE(dynamic_cast<TwitterSettingsVC*>(nav_->topViewController()), nullptr);
}

TEST_F(TwitterScreensTest, SignInFromTheSettingsScreenAndAnOlderToken) {
  auto settings = TwitterSettingsVC::initWithPopUpOnSignIn(false);
  show(settings);
  EXPECT_EQ(settings->tableView()->numberOfSections(), 3);
  // This first row starts the sign-in; once signed in, the same row carries the sign-out text, as
  // the end of the test checks.
  ASSERT_TRUE(driver_.selectRow(settings->tableView().get(), ui::IndexPath{0, 0}));
  ASSERT_NE(settings->actionSheet(), nullptr);
  EXPECT_EQ(settings->actionSheet()->buttonTitleAtIndex(settings->actionSheet()->destructiveButtonIndex()),
            LocStr("SwitchToBrowser"));
  settings->actionSheet()->userClickedButtonAtIndex(settings->actionSheet()->destructiveButtonIndex());
  // The state changes at the tap, before any URL is opened. The wait below covers the time until
  // the browser page is asked for.
  EXPECT_EQ(gTwitterSignInState, kTwitterSigningIn);
  ASSERT_TRUE(waitFor([] { return !ui::Application::sharedApplication().openedURLs().empty(); }));

  // The browser comes back with the token of an older sign-in: nothing is sent.
  shell.url = "kelvo://oauth/twitter?oauth_token=old&oauth_verifier=x";
  // The count is taken before the notification and compared after half a second, so that a request
  // sent late would be noticed too.
  const std::size_t before = fake.server().requestCount();
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  EXPECT_EQ(gTwitterSignInState, kTwitterSignInError);
  EXPECT_EQ(settings->tableView_titleForFooterInSection(settings->tableView().get(), 0), LocStr("TwitterSignInError"));
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(fake.server().requestCount(), before);

  // Its own return signs in.
  shell.url = fake.playBrowser(ui::Application::sharedApplication().openedURLs().back());
  ASSERT_TRUE(shell.url);
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  ASSERT_TRUE(waitFor([] { return gTwitterSignInState == kTwitterSignedIn; }));
  EXPECT_EQ(Twitter::accessToken(), "at-1");
  EXPECT_EQ(settings->tableView_titleForFooterInSection(settings->tableView().get(), 0),
            ns::format(LocStr("TwitterSignedInAsFmt").c_str(), "rider"));
  EXPECT_EQ(settings->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(),
            LocStr("TwitterSignOutWithTwitter"));
}

TEST_F(TwitterScreensTest, WhiteListAndAnnouncementSettings) {
  // Commas and line breaks separate names, spaces around them go, and blank entries are dropped:
  // "ann", "bob", nothing, "carl", nothing becomes "ann,bob,carl".
  EXPECT_EQ(TwitterSettingsVC::cleanWhiteList("ann, bob\n\ncarl,"), "ann,bob,carl");
  EXPECT_EQ(TwitterSettingsVC::cleanWhiteList(" , \n"), "");
  auto settings = TwitterSettingsVC::initWithPopUpOnSignIn(false);
  show(settings);
  // Through the screen, the raw text is cleaned before it is stored.
  settings->setName("ann, bob\n\ncarl,");
  EXPECT_EQ(Twitter::userWhiteList(), "ann,bob,carl");
  // This goes past the screen, so the table has to be reloaded before its row can show the new
  // list. The row cuts the 23 characters to the first 15 and adds three dots.
  Twitter::setUserWhiteList("someone,somebody,anyone");
  settings->tableView()->reloadData();
  EXPECT_EQ(settings->tableView()->cellForRowAtIndexPath(ui::IndexPath{2, 1})->detailTextLabel()->text(),
            "someone,somebod...");
  settings->chooseVC_setSelectionForRow(nullptr, 2);
  EXPECT_EQ(queryString("SELECT twitterAnnouncementsType FROM twitter"), "2");

  // In Japanese the settings have two sections instead of the three seen in the sign-in test.
  useLanguage("ja");
  auto japanese = TwitterSettingsVC::initWithPopUpOnSignIn(false);
  show(japanese);
  EXPECT_EQ(japanese->tableView()->numberOfSections(), 2);
}

TEST_F(TwitterScreensTest, TweetEditorShowsWhatDoesNotFit) {
  auto overview = std::make_shared<TwitterTweetVC>();
  show(overview);
  EXPECT_EQ(overview->title(), LocStr("TwitterTweet"));
  // A list long enough to pass the limit.
  Twitter::setTweetAtTimeIntervalItems("11,0,2,3,4,5,12,9,10,18,19,7,6,1,8,20,13,14,15,21,22,23");
  auto detail = TwitterTweetDetailVC::initWithAutoMessageType_andTitle(4, LocStr("AutoMessageAtTimeInterval"));
  show(detail);
  const std::int32_t full = detail->autoMessage()->fullLength();
  // If the text fitted, nothing would be left out and the checks below would have nothing to look
  // at.
  ASSERT_GT(full, 140);
  // The label counts what is left of 140 and goes below zero when the text is too long: a length
  // of 150 would show "-10".
  EXPECT_EQ(detail->countLabel()->text(), std::to_string(140 - full));
  const std::int32_t firstOut = detail->autoMessage()->firstOmittedItemIndex();
  // At least the first item must fit, because row 0 serves below as the example of a normal color.
  ASSERT_GE(firstOut, 1);
  ui::TableView* choice = detail->choiceTableView();
  auto cellAt = [&](std::int32_t row) {
    return detail->tableView_cellForRowAtIndexPath(choice, ui::IndexPath{0, row});
  };
  EXPECT_NE(cellAt(firstOut)->textLabel()->textColor(), cellAt(0)->textLabel()->textColor());
  EXPECT_EQ(cellAt(firstOut)->textLabel()->textColor(), detail->countLabel()->textColor()) << "both red";
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
