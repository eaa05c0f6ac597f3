// The Dailymile settings screen: sign-in through the browser and the account's
// names fetched after it, signing out, the white list as typed, the
// announcement section left out in Japanese.

#include <memory>
#include <string>

#include "SocialTestSupport.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "messaging/ComposeVC.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/dailymile/DailymileSendVC.h"
#include "social/dailymile/DailymileSettingsVC.h"
#include "social/dailymile/DailymileVC.h"
#include "support/FakeDailymile.h"
#include "support/LabelFit.h"
#include "ui/ActionSheet.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// A feed of n entries with IDs from `first` up, newest first; `text` of the newest one.
std::string feed(int first, int n, const std::string& newestText = "") {
  // IDs run downward from first + n - 1, which gives the newest-first order: feed(1001, 2) lists
  // 1002 and then 1001.
  std::string json = "{\"entries\":[";
  for (int id = first + n - 1; id >= first; --id) {
    // The text goes into the JSON unescaped, so newestText must hold no quote or backslash. An
    // empty newestText leaves the newest entry with the default "entry N".
    const std::string text = id == first + n - 1 && !newestText.empty() ? newestText : "entry " + std::to_string(id);
    json += "{\"id\":" + std::to_string(id) + ",\"at\":\"2011-05-01T08:00:00Z\",\"message\":\"" + text +
            "\",\"user\":{\"username\":\"ann\",\"display_name\":\"Ann\"}}" + (id > first ? "," : "");
  }
  return json + "]}";
}

// The fixture's screens live in nav_, which hangs in window_. dm_ plays the service on the
// inherited fake server and keeps the calls that the tests count.
class DailymileScreensTest : public SocialTest {
 protected:
  void SetUp() override {
    SocialTest::SetUp();
    Dailymile::classInit();
    DailymilePersonEntries::classInit();
    ui::View::resetAnimationsForTesting();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  // Queued work runs first, while the controllers it may refer to still exist. Then the screens go
  // before the two classes they read from, and the classes are released in the reverse order of
  // SetUp.
  void TearDown() override {
    ns::RunLoop::main().runUntilIdle();
    nav_.reset();
    window_.reset();
    ui::View::resetAnimationsForTesting();
    DailymilePersonEntries::classRelease();
    Dailymile::classRelease();
    SocialTest::TearDown();
  }
  // Makes vc the root of a fresh navigation controller, so topViewController() is vc until
  // something is pushed. The run loop is drained so that work queued by showing the screen is done
  // when this returns.
  void show(std::shared_ptr<ui::ViewController> vc) {
    nav_ = std::make_shared<ui::NavigationController>(vc);
    window_->setRootViewController(nav_);
    ns::RunLoop::main().runUntilIdle();
  }
  // Matches by prefix from the start of the path. "/entries.json" therefore counts neither
  // "/people/rider.one/entries.json" nor "/entries/1001/comments.json".
  std::size_t calls(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& c : dm_.calls()) n += c.path.rfind(path, 0) == 0;
    return n;
  }

  FakeDailymile dm_{fake};
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
  ui::Driver driver_;
};

TEST_F(DailymileScreensTest, SignInThroughTheBrowserFetchesTheNamesThenTheFeed) {
  Dailymile::setDailymileEnabled(true);
  auto root = std::make_shared<ui::ViewController>();
  show(root);
  auto settings = std::make_shared<DailymileSettingsVC>(true);
  // Pushed above root, so that leaving the settings shows as root being on top again.
  nav_->pushViewController_animated(settings, false);
  ns::RunLoop::main().runUntilIdle();
  ui::TableView* table = settings->tableView().get();
  EXPECT_EQ(table->numberOfSections(), 3);
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("DailymileLogin"));
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 0}));
  ASSERT_NE(settings->actionSheet(), nullptr);
  EXPECT_EQ(settings->actionSheet()->buttonTitleAtIndex(settings->actionSheet()->destructiveButtonIndex()),
            LocStr("SwitchToBrowser"));
  settings->actionSheet()->userClickedButtonAtIndex(settings->actionSheet()->destructiveButtonIndex());
  // The shell's URL must be in place before the notification is posted, because the notification
  // itself carries no URL.
  shell.url = fake.playBrowserForLastOpenedURL();
  ASSERT_TRUE(shell.url);
  ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");
  // The display name is fetched after the token, so once it is there the token and the username
  // can be checked without another wait.
  ASSERT_TRUE(waitFor([] { return Dailymile::displayName() == "Rider One"; }));
  EXPECT_EQ(Dailymile::accessToken(), dm_.token());
  EXPECT_EQ(Dailymile::username(), "rider.one");
  ASSERT_TRUE(waitFor([&] { return calls("/people/rider.one/entries.json") >= 1; })) << "then the feed";
  // Gives the screen time to leave the stack before the top controller is read.
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(nav_->topViewController(), root.get()) << "it leaves after the sign-in";
  EXPECT_EQ(settings->tableView_titleForFooterInSection(table, 0),
            ns::format(LocStr("DailymileLoggedInAsFmt").c_str(), "Rider One"));
  EXPECT_TRUE(dm_.refused().empty());
}

TEST_F(DailymileScreensTest, SignOutTheAutomaticEntriesAndTheWhiteList) {
  // Token and username are set directly, which signs the user in without the browser.
  Dailymile::setAccessToken(dm_.token());
  Dailymile::setUsername("rider.one");
  auto settings = std::make_shared<DailymileSettingsVC>(false);
  show(settings);
  ui::TableView* table = settings->tableView().get();
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("DailymileLogout"));
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 0}));
  ASSERT_NE(settings->actionSheet(), nullptr);
  settings->actionSheet()->userClickedButtonAtIndex(settings->actionSheet()->destructiveButtonIndex());
  // Checked without running the loop: signing out, and the row's change back to the login title,
  // must be complete when the button's handler returns.
  EXPECT_FALSE(Dailymile::dailymileLoggedIn());
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{0, 0})->textLabel()->text(), LocStr("DailymileLogin"));

  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, 0}));
  ns::RunLoop::main().runUntilIdle();
  auto* send = dynamic_cast<DailymileSendVC*>(nav_->topViewController());
  ASSERT_NE(send, nullptr);
  // The intervals show whole beside their titles, the other titles whole beside their switches and marks.
  Dailymile::setSendAtTimeInterval(4);
  // The interval was set behind the screen's back, so the cells must be built again before their
  // labels are measured.
  send->tableView()->reloadData();
  for (const ui::IndexPath path : {ui::IndexPath{0, 0}, ui::IndexPath{3, 3}, ui::IndexPath{4, 0}, ui::IndexPath{4, 2},
                                   ui::IndexPath{5, 0}, ui::IndexPath{5, 2}}) {
    ui::TableViewCell* cell = ShownCell(*send->tableView(), path);
    ASSERT_NE(cell, nullptr) << path.section << " " << path.row;
    EXPECT_EQ(LabelsCutShort(*cell), std::vector<std::string>{}) << path.section << " " << path.row;
  }
  nav_->popViewControllerAnimated(false);
  ns::RunLoop::main().runUntilIdle();

  // Blanks around names go, empty lines and trailing commas too; a piece of blanks stays, empty.
  settings->setName(" ann ,\n\n bob\t,carl,");
  EXPECT_EQ(Dailymile::userWhiteList(), "ann,bob,carl");
  // Here the middle piece is a lone blank. It is trimmed to nothing but keeps its place, hence the
  // two commas in a row.
  EXPECT_EQ(DailymileSettingsVC::cleanWhiteList("ann, ,bob"), "ann,,bob");
  Dailymile::setUserWhiteList("someone,somebody,anyone");
  // The row shows a shortened list: the first 15 characters, "someone,somebod", and three dots.
  // The stored list stays whole.
  table->reloadData();
  EXPECT_EQ(settings->tableView_cellForRowAtIndexPath(table, ui::IndexPath{2, 1})->detailTextLabel()->text(),
            "someone,somebod...");
}

TEST_F(DailymileScreensTest, TheTabShowsAtMost300RowsAndChangesOnlyTheRowsThatDiffer) {
  Dailymile::setAccessToken(dm_.token());
  Dailymile::setUsername("rider.one");
  Dailymile::setDisplayName("Rider One");
  // The feed is set before the service is enabled, because enabling starts the fetch that the wait
  // below relies on.
  dm_.setPersonEntries(feed(1, 350));
  Dailymile::setDailymileEnabled(true);
  // entries() can be null until the first reply has been taken in, so it is tested before it is
  // dereferenced.
  ASSERT_TRUE(waitFor([] { return DailymilePersonEntries::entries() && !DailymilePersonEntries::entries()->empty(); }));
  auto vc = std::make_shared<DailymileVC>();
  show(vc);
  ui::TableView* table = vc->tableView().get();
  EXPECT_EQ(table->numberOfRowsInSection(0), 301) << "300 entries and the toolbar row";

  // Waits for two things: a call beyond those counted before, and no request in flight. The call
  // alone would not do, as the fake records it before the client has handled the reply.
  auto refresh = [&](const std::string& json) {
    dm_.setPersonEntries(json);
    const std::size_t before = calls("/people/rider.one/entries.json");
    vc->refreshAndShowErrorAlert(false);
    return waitFor([&] {
      return calls("/people/rider.one/entries.json") > before && !DailymilePersonEntries::shared()->requestInFlight();
    });
  };
  // One new entry on top: row 1 comes in, and only the row pushed past 300 goes.
  ASSERT_TRUE(refresh(feed(1, 351)));
  // Row 0 is the toolbar, so the old rows 1 to 300 held entries 350 down to 51. Entry 351 enters
  // at row 1 and entry 51, at old row 300, leaves. Deleted rows count in the old table, inserted
  // ones in the new.
  EXPECT_EQ(vc->lastInsertedRows(), std::vector<std::int32_t>{1});
  EXPECT_EQ(vc->lastDeletedRows(), std::vector<std::int32_t>{300});
  EXPECT_EQ(table->numberOfRowsInSection(0), 301);
  // A changed text keeps its place: its old row out and its new row in, in one batch.
  ASSERT_TRUE(refresh(feed(1, 351, "edited")));
  EXPECT_EQ(vc->lastDeletedRows(), std::vector<std::int32_t>{1});
  EXPECT_EQ(vc->lastInsertedRows(), std::vector<std::int32_t>{1});
  // Asks the data source directly, so the cell is built from the current entries whether or not
  // the row is on the screen.
  auto cell = std::dynamic_pointer_cast<DailymileCell>(vc->tableView_cellForRowAtIndexPath(table, ui::IndexPath{0, 1}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->entry()->text, "edited");
}

TEST_F(DailymileScreensTest, TheItemMenuCommentsOnTheEntryAndTheComposeButtonPostsANote) {
  Dailymile::setAccessToken(dm_.token());
  Dailymile::setUsername("rider.one");
  dm_.setPersonEntries(feed(1001, 2));
  Dailymile::setDailymileEnabled(true);
  ASSERT_TRUE(waitFor([] { return DailymilePersonEntries::entries() && !DailymilePersonEntries::entries()->empty(); }));
  auto vc = std::make_shared<DailymileVC>();
  show(vc);
  ASSERT_EQ(vc->array().size(), 2u);
  // The composer is shown modally inside a navigation controller of its own. The result is null
  // when no modal is up or when something else is on top of it.
  auto composeShown = [&]() -> ComposeVC* {
    ns::RunLoop::main().runUntilIdle();
    auto* nav = dynamic_cast<ui::NavigationController*>(vc->modalViewController().get());
    return nav ? dynamic_cast<ComposeVC*>(nav->topViewController()) : nullptr;
  };

  // The index counts entries from 0, not table rows: the array holds 1002 and then 1001, so item 1
  // is entry 1001, as the comment's path below confirms.
  vc->feedDidSelectItem(1);
  ASSERT_NE(vc->actionSheet(), nullptr);
  EXPECT_EQ(vc->actionSheet()->numberOfButtons(), 2) << "comment and cancel; no voice loaded to speak";
  vc->actionSheet()->userClickedButtonAtIndex(vc->actionSheet()->firstOtherButtonIndex());
  ComposeVC* compose = composeShown();
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->title(), LocStr("DailymileComment"));
  EXPECT_EQ(compose->charLimit(), gDailymileMaxMessageLength);
  compose->setText("well done");
  compose->submitAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return calls("/entries/1001/comments.json") == 1; }));

  // Lets the first composer go away. composeShown() looks at whatever modal is up and could
  // otherwise return the old one.
  ns::RunLoop::main().runFor(1.0);
  vc->note();
  compose = composeShown();
  ASSERT_NE(compose, nullptr);
  EXPECT_EQ(compose->title(), LocStr("TabDailymile"));
  compose->setText("short ride");
  compose->submitAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return calls("/entries.json") == 1; }));
  bool noted = false;
  // The calls also hold the feed's fetches and the comment, so the note is recognised by its
  // method and its text.
  for (const auto& c : dm_.calls())
    noted = noted || (c.method == "POST" && c.body.find("short ride") != std::string::npos);
  EXPECT_TRUE(noted);
}

TEST_F(DailymileScreensTest, TheCellsGeometryAndTheSignedOutTab) {
  DailymileEntry entry;
  entry.text = "";
  EXPECT_EQ(DailymileCell::heightForDailymileEntry(entry), 58) << "room for the photo";
  // The text is long enough to set the height by itself. With a short one the photo's minimum of
  // 58 could swallow part of the workout line, and the difference would not be 18.
  entry.text = std::string(400, 'w') + " and more words to wrap over several lines of the column";
  entry.isWorkout = true;
  const float workout = DailymileCell::heightForDailymileEntry(entry);
  entry.isWorkout = false;
  EXPECT_EQ(workout - DailymileCell::heightForDailymileEntry(entry), 18) << "the workout line";
  // The column leaves 63 of the 320 points: 58 on the photo's side and 5 on the other. An entry's
  // text runs from 5 to 262, a comment's from 58 to 315.
  EXPECT_EQ(DailymileCell::textColumnWidth(320), 257);
  EXPECT_EQ(DailymileCell::textColumnX(entry), 5) << "an entry's photo is at the right";
  entry.isComment = true;
  EXPECT_EQ(DailymileCell::textColumnX(entry), 58) << "a comment is indented, its photo at the left";

  // Signed out and online: taken to the settings once.
  Dailymile::setDailymileEnabled(true);
  auto vc = std::make_shared<DailymileVC>();
  show(vc);
  ASSERT_NE(vc->messagePanel(), nullptr);
  ns::RunLoop::main().runFor(0.5);
  EXPECT_NE(dynamic_cast<DailymileSettingsVC*>(nav_->topViewController()), nullptr);
  nav_->popViewControllerAnimated(false);
  // As long as the wait that brought the settings up the first time, so a second push would have
  // shown by now.
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(nav_->topViewController(), vc.get()) << "only once";

  // Offline: the bubble says so.
  gAppOffline = true;
  // A new controller is made after the flag is set, since the earlier one has already had its one
  // trip to the settings.
  auto offline = std::make_shared<DailymileVC>();
  show(offline);
  ASSERT_NE(offline->messagePanel(), nullptr);
  ns::RunLoop::main().runFor(0.5);
  EXPECT_EQ(nav_->topViewController(), offline.get());
  EXPECT_EQ(offline->feedPanelText(), ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName()));
  // The flag is global and would otherwise stay set for the code that runs next.
  gAppOffline = false;
}

TEST_F(DailymileScreensTest, JapaneseHasNoAnnouncementSection) {
  // The language is set before the controller exists, so its sections are laid out for Japanese.
  // The sign-in test counts three sections where this one expects two.
  useLanguage("ja");
  auto settings = std::make_shared<DailymileSettingsVC>(false);
  show(settings);
  EXPECT_EQ(settings->tableView()->numberOfSections(), 2);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
