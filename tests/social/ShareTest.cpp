// Sharing a ride by hand with the services that are set up, against the fake
// Twitter and Dailymile: which services a finish asks about, the single-service
// form, the menu with its Dailymile form and feel chooser, and what reaches
// the services.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../transfer/ExportTestSupport.h"
#include "SocialTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/Identity.h"
#include "foundation/codec/SBJSON.h"
#include "foundation/ui/ChooseVC.h"
#include "messaging/AutoMessage.h"
#include "messaging/ComposeVC.h"
#include "messaging/DailymileShareVC.h"
#include "messaging/EmailUpdates.h"
#include "messaging/ShareVC.h"
#include "ns/RunLoop.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/SQLStatement.h"
#include "support/FakeDailymile.h"
#include "support/FakeFacebook.h"
#include "support/LabelFit.h"
#include "transfer/UploadFile.h"
#include "ui/Driver.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Presents the flow's screens over a plain root screen.
struct PresentingShell : ShellDouble {
  // SetUp fills this in before the shell becomes the host, and presented() starts its search here.
  std::shared_ptr<ui::ViewController> root;
  // Makes the controller root's modal screen, so the tests can reach the flow through
  // root->modalViewController(). The answer is true whatever happens.
  bool presentModalOverSelectedTab(std::shared_ptr<ui::ViewController> controller) override {
    root->presentModalViewController_animated(std::move(controller), true);
    return true;
  }
};

// The form's reports, without a cancel method of its own.
struct SubmitOnly : DailymileShareVCDelegate {
  // Stays 0 through a cancel; a form that reported a cancel as a submit would raise it.
  int submits = 0;
  void dailymileShareVCSubmit(DailymileShareVC*) override { ++submits; }
};

// Each test starts with ride 5 stored, a root screen in a key window and no service set up. The
// tests then set up the services they need, and that choice decides the screen: one service opens
// its compose screen at once, several open the menu.
class ShareTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    gAppOffline = false;
    applogInit();
    // Static application and animation state is cleared before the window is made, and again in
    // TearDown, so no test inherits another's screens.
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    // TearDown releases these classes in exactly the reverse order, ShareVC first and UploadFile
    // last. Keep the two lists in step when adding a class.
    UploadFile::classInit();
    AutoMessage::classInit();
    EmailUpdates::classInit();
    Twitter::classInit();
    Dailymile::classInit();
    TXFacebook::classInit();
    ShareVC::classInit();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
    shell_.root = std::make_shared<ui::ViewController>();
    window_->setRootViewController(shell_.root);
    // The host is a plain pointer to a member of this fixture, so TearDown has to clear it before
    // the fixture goes.
    AppShell::setHost(&shell_);
    // The first argument is the ride's ID, the 5 that the tests pass to the share calls.
    addStraightRide(5, 20, 50);
    // Switched on, email updates add a section of their own to the menu, as the three-section test
    // shows. Off, they leave the single-service tests with one service.
    EmailUpdates::setEmailUpdatesEnabled(false);
  }
  void TearDown() override {
    // Work still queued on the main loop runs here, while the classes, the window and the host it
    // may use still exist.
    ns::RunLoop::main().runUntilIdle();
    ShareVC::classRelease();
    window_.reset();
    AppShell::setHost(nullptr);
    TXFacebook::classRelease();
    Dailymile::classRelease();
    Twitter::classRelease();
    EmailUpdates::classRelease();
    AutoMessage::classRelease();
    UploadFile::classRelease();
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogRelease();
    EditionConfig::clearHostOverrides();
    ExportTest::TearDown();
  }
  // The tokens are the fake's own, so requests made with them are ones it accepts; tests confirm
  // that through refused().
  void setUpTwitter() {
    Twitter::setAccessToken(twitter_.accessToken);
    Twitter::setAccessTokenSecret(twitter_.accessTokenSecret);
    Twitter::setScreenName(twitter_.screenName);
    Twitter::setTwitterEnabled(true);
  }
  void setUpDailymile() {
    Dailymile::setAccessToken(dailymile_.token());
    Dailymile::setUsername("rider.one");
    Dailymile::setDailymileEnabled(true);
  }
  // Gives the top screen of the navigation controller that root presents, or null when nothing is
  // presented or the modal screen is of another kind. Presenting goes through the main loop, so
  // callers run it until idle first.
  ui::ViewController* presented() {
    auto* nav = dynamic_cast<ui::NavigationController*>(shell_.root->modalViewController().get());
    return nav ? nav->topViewController() : nullptr;
  }
  // Returns whether the condition came true within the bound; callers assert on it, so a timeout
  // fails the test there.
  static bool waitFor(const std::function<bool()>& done) { return ns::RunLoop::main().runUntil(done, 20); }

  PresentingShell shell_;
  std::unique_ptr<ui::Window> window_;
  // Must stay declared before the three fakes below: members are built in declaration order, and
  // each fake takes a reference to this one.
  FakeServices fake_;
  FakeTwitter twitter_{fake_, Twitter::consumerKey(), Twitter::consumerSecret()};
  FakeDailymile dailymile_{fake_};
  FakeFacebook facebook_{fake_};
  ui::Driver driver_;
};

// Two settings per service matter here: whether it sends on done, and whether it prompts first. A
// prompt from one service opens the screen, and sending on done decides who is offered on it.
TEST_F(ShareTest, AFinishAsksOnlyWhenAServicePromptsAndThenOffersEveryOneSwitchedOn) {
  setUpTwitter();
  setUpDailymile();
  Twitter::setTweetOnDone(true);
  Dailymile::setSendOnDone(true);
  Twitter::setPromptOnDone(false);
  Dailymile::setPromptOnDone(false);
  // Starting from -1 shows that the call itself writes the 0 expected below.
  std::int32_t count = -1;
  EXPECT_EQ(ShareVC::getShowFlagsForOnDone(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(ShareVC::shareForOnDoneWithRunID(5)) << "nobody asked: the automatic messages go out";
  // Sharing by hand does not look at the prompt settings: both are off here, yet both services are
  // offered.
  EXPECT_EQ(ShareVC::getShowFlagsForShare(&count), ShareVC::kShareTwitter | ShareVC::kShareDailymile);
  EXPECT_EQ(count, 2);

  Twitter::setPromptOnDone(true);
  EXPECT_EQ(ShareVC::getShowFlagsForOnDone(&count), ShareVC::kShareTwitter | ShareVC::kShareDailymile)
      << "Dailymile did not ask but has its on-done entry switched on";
  // Dailymile is still signed in and enabled, but without its on-done entry it drops out of the
  // flags, leaving Twitter's alone.
  Dailymile::setSendOnDone(false);
  EXPECT_EQ(ShareVC::getShowFlagsForOnDone(&count), ShareVC::kShareTwitter);
  // Offline, both ways of sharing offer nothing, although Twitter still prompts. The next SetUp
  // puts the flag back.
  gAppOffline = true;
  EXPECT_EQ(ShareVC::getShowFlagsForOnDone(&count), 0);
  EXPECT_EQ(ShareVC::getShowFlagsForShare(&count), 0);
  EXPECT_FALSE(ShareVC::shareForShareWithRunID(5));
}

// The share screen a Done opens, answered with Share as the ride command does: its tweet is the ride's done
// message, sent as the automatic ones are, after the stop tweet still on its way, and said when it was not
// sent. Once pressed, the screen is gone: a second press sends nothing.
TEST_F(ShareTest, TheOnDoneShareGoesAsTheRidesDoneMessageBehindThoseBeforeIt) {
  setUpTwitter();
  Twitter::setTweetOnDone(true);
  Twitter::setPromptOnDone(true);
  EXPECT_FALSE(ShareVC::shareOnDoneAsShown()) << "no screen yet";
  // Delays just the first status request, so the stop tweet is still under way when Share is
  // pressed. Without the delay the order checked below could come out right by chance.
  fake_.server().setFault("/1/statuses/update.json", {.delay = 1, .times = 1});
  AutoMessage::postText_transport_type("Stopped by the lake", kAutoMessageTransportTwitter, kAutoMessageTypeOnStop);
  ASSERT_TRUE(ShareVC::shareForOnDoneWithRunID(5));
  ns::RunLoop::main().runUntilIdle();
  auto* compose = dynamic_cast<ComposeVC*>(presented());
  ASSERT_NE(compose, nullptr);
  compose->setText("Home again");
  EXPECT_TRUE(ShareVC::shareOnDoneAsShown());
  EXPECT_FALSE(ShareVC::shareOnDoneAsShown());
  // Waits for both tweets to leave the queue, so the count of two below would also show an extra
  // tweet from the second press.
  ASSERT_TRUE(waitFor([&] { return AutoMessage::messagesOnTheirWay() == 0; }));
  const auto calls = twitter_.calls("/1/statuses/update.json");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].at("status"), "Stopped by the lake");
  EXPECT_EQ(calls[1].at("status"), "Home again");
  EXPECT_EQ(AutoMessage::takeMessagesNotSent(), std::vector<std::string>{});
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(shell_.root->modalViewController(), nullptr);

  // The fault applies to one request, the done tweet sent next.
  fake_.server().setFault("/1/statuses/update.json", {.status = 500, .times = 1});
  ASSERT_TRUE(ShareVC::shareForOnDoneWithRunID(5));
  ns::RunLoop::main().runUntilIdle();
  // True says that the press was taken, not that the tweet arrived: this one fails, and the
  // failure shows up in takeMessagesNotSent().
  EXPECT_TRUE(ShareVC::shareOnDoneAsShown());
  ASSERT_TRUE(waitFor([&] { return AutoMessage::messagesOnTheirWay() == 0; }));
  const std::vector<std::string> notSent = AutoMessage::takeMessagesNotSent();
  ASSERT_EQ(notSent.size(), 1u);
  // rfind with position 0 can match only at the start, so this is a prefix test; what follows the
  // prefix is left open.
  EXPECT_EQ(notSent[0].rfind("Twitter tweet (done): ", 0), 0u) << notSent[0];
}

TEST_F(ShareTest, WithOnlyTwitterTheComposeScreenOpensWithTheLimitAndTweetsTheEditedText) {
  setUpTwitter();
  ASSERT_TRUE(ShareVC::shareForShareWithRunID(5));
  ns::RunLoop::main().runUntilIdle();
  auto* compose = dynamic_cast<ComposeVC*>(presented());
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->title(), LocStr("TabTwitter"));
  // The label shows 140 less the text's length: 140 characters leave 0, and 141 give -1, so text
  // over the limit is counted rather than cut.
  compose->setText(std::string(140, 'x'));
  ASSERT_NE(compose->countLabel(), nullptr);
  EXPECT_EQ(compose->countLabel()->text(), "0");
  compose->setText(std::string(141, 'x'));
  EXPECT_EQ(compose->countLabel()->text(), "-1");
  compose->setText("Rode to the lake");
  ASSERT_TRUE(driver_.tapText(LocStr("Share")));
  ASSERT_TRUE(waitFor([&] { return twitter_.calls("/1/statuses/update.json").size() == 1; }));
  EXPECT_EQ(twitter_.calls("/1/statuses/update.json")[0]["status"], "Rode to the lake");
  EXPECT_TRUE(twitter_.refused().empty());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(shell_.root->modalViewController(), nullptr);
}

TEST_F(ShareTest, WithOnlyFacebookTheComposeScreenHasItsLimitAndSetsTheStatus) {
  // A stored login, restored as the session's at launch.
  SQLStatement stmt("UPDATE facebook SET accessToken=?, expirationInterval=?, uid='100001', userName='Rider One'");
  stmt.bindNSString(facebook_.token());
  // The expiry is stored in seconds since the reference date; an hour from now keeps the login
  // valid throughout the test.
  stmt.bindDouble(ns::Date::date().timeIntervalSinceReferenceDate() + 3600);
  stmt.step();
  // The row was written behind the class's back, after SetUp had already initialised it. Releasing
  // and initialising again makes it read the stored login.
  TXFacebook::classRelease();
  TXFacebook::classInit();
  std::int32_t count = 0;
  ASSERT_EQ(ShareVC::getShowFlagsForShare(&count), ShareVC::kShareFacebook);
  // A post carrying the map link needs the ride's map file on the sharing server, switched on or not.
  TXFacebook::setPostOnDone(false);
  TXFacebook::setPostOnDoneItems("11,12");
  EXPECT_TRUE(ShareVC::onDoneTextsHaveMapLink(ShareVC::kShareFacebook));
  // Facebook's items hold the link at this point, but they count only when Facebook's flag is
  // among those asked about.
  EXPECT_FALSE(ShareVC::onDoneTextsHaveMapLink(ShareVC::kShareTwitter | ShareVC::kShareEmailUpdates));
  // With the second item changed from 12 to 0 the link is gone, so the same question now gets
  // false.
  TXFacebook::setPostOnDoneItems("11,0");
  EXPECT_FALSE(ShareVC::onDoneTextsHaveMapLink(ShareVC::kShareFacebook));
  ASSERT_TRUE(ShareVC::shareForShareWithRunID(5));
  ns::RunLoop::main().runUntilIdle();
  auto* compose = dynamic_cast<ComposeVC*>(presented());
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->title(), LocStr("TabFacebook"));
  // Facebook's limit is 255 where Twitter's is 140, so 255 characters leave 0.
  compose->setText(std::string(255, 'x'));
  ASSERT_NE(compose->countLabel(), nullptr);
  EXPECT_EQ(compose->countLabel()->text(), "0");
  compose->setText("Lake loop done");
  ASSERT_TRUE(driver_.tapText(LocStr("Share")));
  ASSERT_TRUE(waitFor([&] { return facebook_.callsTo("/method/status.set").size() == 1; }));
  EXPECT_EQ(facebook_.callsTo("/method/status.set")[0].params.at("status"), "Lake loop done");
}

// Each row is as tall as its texts on as many lines as they take: the labels start 5 points down, fill
// the row but for 5 points below, hold their whole text at the width they are given, and keep clear of
// the feel's picture.
TEST_F(ShareTest, TheMenuRowsShowTheirWholeTexts) {
  setUpTwitter();
  setUpDailymile();
  EmailUpdates::setEmailUpdatesEnabled(true);
  // Several addresses, split by a newline and a comma and one of them long, make the email row's
  // text wrap.
  EmailUpdates::setToList("anna@example.com\nbob@example.com, carol.with.a.long.address@example.com");
  ASSERT_TRUE(ShareVC::shareForShareWithRunID(5));
  ns::RunLoop::main().runUntilIdle();
  auto* menu = dynamic_cast<ShareVC*>(presented());
  ASSERT_NE(menu, nullptr);
  ui::TableView* table = menu->tableView().get();
  ASSERT_EQ(table->numberOfSections(), 3);
  for (std::int32_t section = 0; section < 3; ++section) {
    SCOPED_TRACE(*menu->tableView_titleForHeaderInSection(table, section));
    ui::TableViewCell* cell = ShownCell(*table, ui::IndexPath{section, 0});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(LabelsCutShort(*cell), std::vector<std::string>{});
    const gfx::Rect text = cell->textLabel()->frame(), detail = cell->detailTextLabel()->frame();
    EXPECT_GE(text.size.height + detail.size.height, 2 * cell->textLabel()->font().lineHeight())
        << "the texts take several lines";
    // For example, a title 40 high and a detail 20 high put the detail at 45 and make the row 70
    // high: 40 + 20 + 10.
    EXPECT_EQ(text.origin.y, 5);
    EXPECT_EQ(detail.origin.y, text.origin.y + text.size.height);
    EXPECT_EQ(cell->frame().size.height, text.size.height + detail.size.height + 10);
    // Rows without the tagged picture skip this check.
    if (ui::View* feel = cell->contentView()->viewWithTag(ShareVC::kFeelImageTag)) {
      EXPECT_LE(gfx::RectGetMaxX(text), feel->frame().origin.x);
    }
  }
}

TEST_F(ShareTest, TheMenuEditsTheDailymileEntryWithItsFeelAndSendsBothServices) {
  setUpTwitter();
  setUpDailymile();
  ASSERT_TRUE(ShareVC::shareForShareWithRunID(5));
  ns::RunLoop::main().runUntilIdle();
  auto* menu = dynamic_cast<ShareVC*>(presented());
  ASSERT_NE(menu, nullptr);
  ui::TableView* table = menu->tableView().get();
  ASSERT_EQ(table->numberOfSections(), 2);
  EXPECT_EQ(menu->tableView_titleForHeaderInSection(table, 1), LocStr("TabDailymile"));
  EXPECT_NE(table->cellForRowAtIndexPath(ui::IndexPath{1, 0})->contentView()->viewWithTag(ShareVC::kFeelImageTag),
            nullptr);

  // The Dailymile form: its message one space in, the feel chosen from the list.
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, 0}));
  ns::RunLoop::main().runUntilIdle();
  // The form is modal over the menu, not over root, so presented() would still give the menu here.
  auto* formNav = dynamic_cast<ui::NavigationController*>(menu->modalViewController().get());
  ASSERT_NE(formNav, nullptr);
  auto* form = dynamic_cast<DailymileShareVC*>(formNav->topViewController());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->messageView()->text(), " " + menu->dailymileMessage());
  form->setWorkoutTitle("Lake loop");
  // The chooser is pushed onto the form's own navigation controller, which is why it is looked up
  // there next.
  ASSERT_TRUE(driver_.selectRow(form->tableView().get(), ui::IndexPath{0, 1}));
  ns::RunLoop::main().runUntilIdle();
  auto* chooser = dynamic_cast<ChooseVC*>(formNav->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), DailymileShareVC::kFeelCount);
  // The row number is the feel's ID: row 3 gives ID 3, which goes out to Dailymile as "alright"
  // below.
  ASSERT_TRUE(driver_.selectRow(chooser->tableView().get(), ui::IndexPath{0, 3}));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(formNav->topViewController(), form) << "an exclusive choice closes the list";
  EXPECT_EQ(form->dailymileFeelID(), 3);
  // Share on the form hands its title and feel back to the menu; the menu then has to be shared
  // itself.
  ASSERT_TRUE(driver_.tapText(LocStr("Share")));

  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(menu->dailymileTitle(), "Lake loop");
  EXPECT_EQ(menu->dailymileFeelID(), 3);

  menu->share(nullptr);
  // The entry has to come first, since its body is read from calls()[0] below.
  ASSERT_TRUE(waitFor([&] { return dailymile_.calls().size() >= 2; })) << "the entry, then its track";
  ASSERT_TRUE(waitFor([&] { return twitter_.calls("/1/statuses/update.json").size() == 1; }));
  EXPECT_EQ(twitter_.calls("/1/statuses/update.json")[0]["status"], menu->twitterMessage());
  std::optional<ns::Value> entry = SBJSON().objectWithString(dailymile_.calls()[0].body);
  ASSERT_TRUE(entry && entry->asDict());
  ns::Dict workout = *(*entry->asDict())["workout"].asDict();
  EXPECT_EQ(workout["title"].description(), "Lake loop");
  EXPECT_EQ(workout["felt"].description(), "alright");
  EXPECT_TRUE(dailymile_.refused().empty());
}

TEST_F(ShareTest, TheDailymileFormTypesBeforeTheTextAndCancelWithoutACancelMethodOnlyCloses) {
  auto form = std::make_shared<DailymileShareVC>();
  SubmitOnly listener;
  form->setDelegate(&listener);
  form->setMessage("Windy");
  // 6 has a picture and 7 has none, which the checks below use as the upper edge.
  form->setDailymileFeelID(6);
  shell_.root->presentModalViewController_animated(std::make_shared<ui::NavigationController>(form), true);
  ns::RunLoop::main().runUntilIdle();
  auto* feelRow = form->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, 1});
  ASSERT_NE(feelRow, nullptr);
  bool hasFeelImage = false;
  for (const auto& v : feelRow->contentView()->subviews())
    if (auto* image = dynamic_cast<ui::ImageView*>(v.get()))
      hasFeelImage = image->image() == Dailymile::imageForDailymileFeelID(6);
  EXPECT_TRUE(hasFeelImage);
  EXPECT_EQ(Dailymile::imageForDailymileFeelID(7), nullptr);
  EXPECT_TRUE(form->messageView()->isFirstResponder()) << "typing starts in the message";
  // The form shows " Windy", with a space put in front. Typing "Hard" at position 0 therefore
  // gives "Hard Windy" without a space being typed.
  ASSERT_TRUE(driver_.type(form->messageView(), "Hard"));
  EXPECT_EQ(form->messageView()->text(), "Hard Windy") << "the cursor starts before the text";
  EXPECT_EQ(form->message(), "Hard Windy");
  // The listener inherits the delegate's own cancel handling, and the form must still close
  // without counting a submit.
  form->cancel(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(listener.submits, 0);
  EXPECT_EQ(shell_.root->modalViewController(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
