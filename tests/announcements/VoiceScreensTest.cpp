// The announcement, remote-control and voice settings screens driven as a user
// would (taps, drags, switches, the slider), each change read back from the
// database; the voice screen against the loopback catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../storage/StorageTestSupport.h"
#include "Environment.h"
#include "announcements/Announcements.h"
#include "announcements/AnnouncementsVC.h"
#include "announcements/AudioList.h"
#include "announcements/RemoteControlVC.h"
#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "announcements/VoiceSettingsVC.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ChooseVC.h"
#include "ns/Bundle.h"
#include "ns/FileManager.h"
#include "ns/RunLoop.h"
#include "platform/Environment.h"
#include "storage/ActivityType.h"
#include "support/FakeServices.h"
#include "support/LabelFit.h"
#include "support/VoiceArchives.h"
#include "ui/ActionSheet.h"
#include "ui/Application.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/Window.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

// Shows a real settings screen in a window, operates it through ui::Driver and then compares the
// table's text and the database with what the change should have left. A test prepares globals,
// rows or folders, calls start() to bring up the announcement and voice classes, and hands a
// controller to show(), which pushes it on a fresh navigation controller. text() and
// announcements() read the two sides back. The run loop has to be turned after a tap that pushes
// or pops a screen, before the top controller is looked up. VoiceSettingsScreenTest adds the fake
// server to the same fixture.
class VoiceScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogInit();
    resetGlobalsToDefaults();
    gAppOffline = false;
    SQLStatement::classInit();
    window_ = std::make_unique<ui::Window>();
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // The screens go first, while the classes they draw on are still up; the classes follow in the
    // reverse of the order in start(), and the database after them.
    nav_.reset();
    window_.reset();
    TXVoice::classRelease();
    Speak::classRelease();
    Announcements::classRelease();
    AudioList::classRelease();
    SQLStatement::classRelease();
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    applogRelease();
  }
  // Left out of SetUp so that a test can first place voices, rows or a language for the classes to
  // find. TXVoice comes after Speak and is released before it.
  void start() {
    AudioList::classInit();
    Announcements::classInit();
    Speak::classInit();
    TXVoice::classInit();
  }
  template <class VC>
  VC* show(std::shared_ptr<VC> vc) {
    // The empty controller underneath gives the shown screen something to be pushed on. The raw
    // pointer returned is good while nav_ holds the screen, so it should not be used after the
    // next show().
    nav_ = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    window_->setRootViewController(nav_);
    nav_->pushViewController_animated(vc, false);
    ns::RunLoop::main().runFor(1);
    return vc.get();
  }
  static std::string text(ui::TableView* table, std::int32_t section, std::int32_t row, bool detail = false) {
    // A row out of sight may have no cell, so it is scrolled in and laid out before the lookup;
    // "<no cell>" keeps that failure apart from an empty label.
    table->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{section, row},
                                                            ui::kTableViewScrollPositionNone, false);
    table->layoutIfNeeded();
    ui::TableViewCell* cell = table->cellForRowAtIndexPath(ui::IndexPath{section, row});
    if (!cell) return "<no cell>";
    ui::Label* label = detail ? cell->detailTextLabel() : cell->textLabel();
    return label ? label->text() : "";
  }
  static std::string announcements(const char* column) {
    // The column name goes into the SQL as it is, so callers pass a plain column name; the value
    // comes back as text, which is why numbers are compared as "4" or "0.25".
    return queryString((std::string("SELECT ") + column + " FROM announcements WHERE key=1").c_str());
  }

  TestHost host_;
  std::unique_ptr<ui::Window> window_;
  std::shared_ptr<ui::NavigationController> nav_;
  ui::Driver driver_;
};

TEST_F(VoiceScreensTest, AnnouncementSettingsAreSavedAsTheyChange) {
  start();
  // Two items take rows 0 and 1 of section 1, which puts the add row at 2.
  Announcements::setItemList("0,3");
  AnnouncementsVC* vc = show(std::make_shared<AnnouncementsVC>());
  ui::TableView* table = vc->tableView().get();
  ASSERT_EQ(table->numberOfSections(), 4);
  EXPECT_TRUE(table->isEditing());
  EXPECT_EQ(text(table, 1, 0), LocStr("AnnouncementItemRunTime"));
  EXPECT_EQ(text(table, 1, 2), LocStr("AnnouncementsAddItem"));
  EXPECT_EQ(text(table, 3, 0, true), LocStr("NoVoiceInstalled"));

  // Intervals: 4 takes the singular unit, 5 the plural; the chooser saves the row.
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 1}));
  ns::RunLoop::main().runFor(1);
  auto* chooser = dynamic_cast<ChooseVC*>(nav_->topViewController());
  ASSERT_NE(chooser, nullptr);
  // The row number is the stored ID: row 4 saves "4".
  ASSERT_TRUE(driver_.selectRow(chooser->tableView().get(), ui::IndexPath{0, 4}));
  ns::RunLoop::main().runFor(1);
  ASSERT_EQ(nav_->topViewController(), vc);  // the chooser goes back by itself
  EXPECT_EQ(announcements("distanceIntervalID"), "4");
  EXPECT_EQ(text(table, 0, 1, true), "1 " + DistanceMajorLabelShortSingular(gAppDistanceMeasure));
  Announcements::setDistanceIntervalID(5);
  table->reloadData();
  EXPECT_EQ(text(table, 0, 1, true), "2 " + DistanceMajorLabelShort(gAppDistanceMeasure));
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{0, 0}));
  ns::RunLoop::main().runFor(1);
  chooser = dynamic_cast<ChooseVC*>(nav_->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->tableView()->numberOfRowsInSection(0), 10);
  ASSERT_TRUE(driver_.selectRow(chooser->tableView().get(), ui::IndexPath{0, 9}));
  ns::RunLoop::main().runFor(1);
  EXPECT_EQ(announcements("timeIntervalID"), "9");

  // Switches and the slider.
  struct Case {
    std::int32_t row;
    const char* column;
  } switches[] = {{2, "onPassingEvent"}, {3, "shorten"}, {4, "interruptMusic"}};
  for (const Case& c : switches) {
    SCOPED_TRACE(c.column);
    // Compared with its former value, so the test does not depend on the defaults of the three
    // columns.
    const std::string before = announcements(c.column);
    table->layoutIfNeeded();
    auto* sw = dynamic_cast<ui::Switch*>(table->cellForRowAtIndexPath(ui::IndexPath{0, c.row})->accessoryView().get());
    ASSERT_NE(sw, nullptr);
    ASSERT_TRUE(driver_.tap(sw));
    EXPECT_NE(announcements(c.column), before);
  }
  vc->volumeSlider()->setValue(0.25f);
  // The event a finger would cause is sent by hand, so that the screen's handler runs. 0.25 is
  // exact in a float and so reads back without rounding.
  vc->volumeSlider()->sendActionsForControlEvents(ui::kControlEventValueChanged);
  EXPECT_EQ(announcements("volume"), "0.25");
}

TEST_F(VoiceScreensTest, TheItemListIsEditedInPlace) {
  start();
  Announcements::setItemList("0,3,5");
  AnnouncementsVC* vc = show(std::make_shared<AnnouncementsVC>());
  ui::TableView* table = vc->tableView().get();

  // Added twice, it is there twice, at the end.
  for (int round = 0; round < 2; ++round) {
    // The add row is the last of the section: row 3 with three items, row 4 once the first round
    // has added one.
    ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, table->numberOfRowsInSection(1) - 1}));
    ns::RunLoop::main().runFor(1);
    auto* choice = dynamic_cast<AnnouncementsChoiceVC*>(nav_->topViewController());
    ASSERT_NE(choice, nullptr);
    // Item numbers run from 0 to 25, and 10 is not offered, which leaves 25 of 26.
    EXPECT_EQ(choice->announcementNumbers().size(), 25u);
    std::int32_t distanceRow = -1;
    for (std::size_t i = 0; i < choice->announcementNumbers().size(); ++i) {
      EXPECT_NE(choice->announcementNumbers()[i].value, 10);
      // The row is looked up by its value, so the test does not depend on the order of the
      // choices.
      if (choice->announcementNumbers()[i].value == 3) distanceRow = static_cast<std::int32_t>(i);
    }
    ASSERT_GE(distanceRow, 0);
    ASSERT_TRUE(driver_.selectRow(choice->tableView().get(), ui::IndexPath{0, distanceRow}));
    ns::RunLoop::main().runFor(1);
    EXPECT_EQ(nav_->topViewController(), vc);
  }
  EXPECT_EQ(announcements("itemList"), "0,3,5,3,3");
  EXPECT_EQ(table->numberOfRowsInSection(1), 6);

  // A drag onto the add row leaves the item where it was; within the items it moves.
  EXPECT_FALSE(driver_.moveRow(table, ui::IndexPath{1, 0}, ui::IndexPath{1, 5}));
  EXPECT_FALSE(driver_.moveRow(table, ui::IndexPath{1, 0}, ui::IndexPath{2, 0}));
  EXPECT_EQ(announcements("itemList"), "0,3,5,3,3");
  // Item 0 is taken out, leaving 3,5,3,3, and put in at index 2: 3,5,0,3,3. Deleting row 1 then
  // removes the 5.
  EXPECT_TRUE(driver_.moveRow(table, ui::IndexPath{1, 0}, ui::IndexPath{1, 2}));
  EXPECT_EQ(announcements("itemList"), "3,5,0,3,3");
  EXPECT_TRUE(driver_.commitDelete(table, ui::IndexPath{1, 1}));
  EXPECT_EQ(announcements("itemList"), "3,0,3,3");
  EXPECT_EQ(table->numberOfRowsInSection(1), 5);
  EXPECT_EQ(text(table, 1, 1), LocStr("AnnouncementItemRunTime"));
}

// The items about the ride itself and the rides it races say the edition's own word, as its run screen
// does (WALK TIME).
TEST_F(VoiceScreensTest, ItemsAboutTheRideSayTheEditionsWord) {
  start();
  ActivityType::classInit();
  // The order matches the five names in each case: 0 is the time, 17 and 18 the nearest by time
  // and distance, 11 the best, 16 the worst.
  Announcements::setItemList("0,17,18,11,16");
  struct Case {
    const char* edition;
    const char* names[5];
  } cases[] = {
      {"Pedaltrace",
       {"Ride Time", "Nearest Ride (Time)", "Nearest Ride (Distance)", "Best Ride (Time)", "Worst Ride (Distance)"}},
      {"Stridelo",
       {"Run Time", "Nearest Run (Time)", "Nearest Run (Distance)", "Best Run (Time)", "Worst Run (Distance)"}},
      {"Amblewise",
       {"Walk Time", "Nearest Walk (Time)", "Nearest Walk (Distance)", "Best Walk (Time)", "Worst Walk (Distance)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    // The word follows the environment's app name, so that is set before the new screen is built
    // and its rows are read.
    platform::Environment::current().appName = c.edition;
    ui::TableView* table = show(std::make_shared<AnnouncementsVC>())->tableView().get();
    for (int row = 0; row < 5; ++row) EXPECT_EQ(text(table, 1, row), c.names[row]);
    EXPECT_EQ(AnnouncementsVC::nameForItemNumber(0), c.names[0]);
  }
  ActivityType::classRelease();
}

// Every item's name shows whole beside its editing controls, on two lines where it needs them; so do the
// names of the list to add from.
TEST_F(VoiceScreensTest, EveryRowShowsItsWholeText) {
  start();
  std::string all = "0";
  for (int item = 1; item <= 25; ++item) all += "," + std::to_string(item);
  // 26 items, 0 to 25, plus the add row make 27 rows, with the add row at 26. The stored list may
  // hold 10 although the choice screen does not offer it.
  Announcements::setItemList(all);
  AnnouncementsVC* vc = show(std::make_shared<AnnouncementsVC>());
  ui::TableView* table = vc->tableView().get();
  ASSERT_EQ(table->numberOfRowsInSection(1), 27);
  EXPECT_EQ(RowLabelsCutShort(*table), std::vector<std::string>{});
  EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath{1, 0}).size.height, 44) << "one line keeps its height";

  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, 26}));
  ns::RunLoop::main().runFor(1);
  auto* choice = dynamic_cast<AnnouncementsChoiceVC*>(nav_->topViewController());
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(RowLabelsCutShort(*choice->tableView()), std::vector<std::string>{});
}

TEST_F(VoiceScreensTest, AJapaneseInterfaceHasNoVoiceSection) {
  const std::string res = host_.home() + "/res";
  // Empty language folders are enough for the bundle to count ja and en as available.
  fs::create_directories(res + "/ja.lproj");
  fs::create_directories(res + "/en.lproj");
  platform::Environment::current().resourcesDir = res;
  platform::Environment::current().preferredLanguages = {"ja"};
  // The bundle is reset so that it looks at the new resource folder and language; this must come
  // before start(). The second reset at the end keeps Japanese from the next test.
  ns::Bundle::resetForTesting();
  start();
  AnnouncementsVC* vc = show(std::make_shared<AnnouncementsVC>());
  // Three sections where the first test of this fixture finds four: the voice section is the
  // missing one.
  EXPECT_EQ(vc->tableView()->numberOfSections(), 3);
  ns::Bundle::resetForTesting();
}

TEST_F(VoiceScreensTest, TheRemoteControlScreenWritesBothSettings) {
  start();
  gRemoteControlEnabled = true;
  Announcements::setRemoteControl(1);
  RemoteControlVC* vc = show(std::make_shared<RemoteControlVC>());
  ui::TableView* table = vc->tableView().get();
  // The switch writes settings.remoteControl, while the choice of mode below goes to a column of
  // the same name in announcements.
  ASSERT_TRUE(driver_.tap(vc->switchStopStart()));
  EXPECT_FALSE(gRemoteControlEnabled);
  EXPECT_EQ(queryInt64("SELECT remoteControl FROM settings WHERE key=1"), 0);
  ASSERT_TRUE(driver_.tap(vc->switchStopStart()));
  EXPECT_EQ(queryInt64("SELECT remoteControl FROM settings WHERE key=1"), 1);

  table->layoutIfNeeded();
  // The row in section 1 is the mode number, so mode 1 has its mark at row 1 and picking row 2
  // saves "2".
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{1, 1})->accessoryType(), ui::kTableViewCellAccessoryCheckmark);
  ASSERT_TRUE(driver_.selectRow(table, ui::IndexPath{1, 2}));
  EXPECT_EQ(announcements("remoteControl"), "2");
  table->layoutIfNeeded();
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{1, 1})->accessoryType(), ui::kTableViewCellAccessoryNone);
  EXPECT_EQ(table->cellForRowAtIndexPath(ui::IndexPath{1, 2})->accessoryType(), ui::kTableViewCellAccessoryCheckmark);
}

class VoiceSettingsScreenTest : public VoiceScreensTest {
 protected:
  // Two voices in list order: kitvoice is row 0 and second is row 1. A test serves them before it
  // shows the screen, because the screen loads the catalogue by itself.
  void serveCatalogue() {
    const std::string entries =
        "[{\"voiceID\": \"kitvoice\", \"voiceLocale\": \"en_US\", \"voiceFileName\": \"kitvoice.zip\", "
        "\"voiceSampleFileName\": \"kitvoice.wav\", \"names\": {\"en\": \"Kit\"}, \"descriptions\": {\"en\": \"A "
        "kit\"}}, {\"voiceID\": \"second\", \"voiceLocale\": \"fr_CA\", \"voiceFileName\": \"second.zip\", "
        "\"voiceSampleFileName\": \"second.wav\", \"names\": {\"en\": \"Second\"}, \"descriptions\": {\"en\": \"B "
        "voice\"}}]";
    fake_.serveFile("/voices/voices.json", {entries, std::string("application/json")});
  }
  VoiceCell* cell(VoiceSettingsVC* vc, std::int32_t row) {
    vc->tableView()->layoutIfNeeded();
    return dynamic_cast<VoiceCell*>(vc->tableView()->cellForRowAtIndexPath(ui::IndexPath{0, row}));
  }
  // A tap in the middle of the row (its left end is the flag button).
  bool tapRow(VoiceSettingsVC* vc, std::int32_t row) {
    VoiceCell* c = cell(vc, row);
    if (!c) return false;
    // The driver taps at a point in the window, so the cell's rectangle is converted first.
    const gfx::Rect f = c->convertRect_toView(c->bounds(), window_.get());
    return driver_.tapAt({f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2});
  }
  // True when no catalogue request, archive download or sample request is open; used as the end
  // condition for waits. It says nothing about success.
  static bool idle() {
    return !TXVoice::globals()->connectionVoicesJSON && !TXVoice::globals()->voiceDownload &&
           !TXVoice::globals()->connectionSample;
  }
  FakeServices fake_;
};

TEST_F(VoiceSettingsScreenTest, TheTutorialShowsUntilTheCatalogueFillsTheList) {
  start();
  serveCatalogue();
  // The first catalogue request is held back once, which keeps the list empty long enough to see
  // the tutorial view, tag 252.
  fake_.server().setFault("/voices/voices.json", {.stall = true, .times = 1});
  VoiceSettingsVC* vc = show(std::make_shared<VoiceSettingsVC>());
  EXPECT_NE(vc->view()->viewWithTag(252), nullptr);
  EXPECT_EQ(vc->tableView()->numberOfRowsInSection(0), 0);
  // Released before the request has arrived, the stall would still lie ahead, so the test waits
  // for the server to hold it.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([this] { return fake_.server().stalledCount() >= 1; }, 20));
  fake_.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return idle(); }, 20));
  EXPECT_EQ(vc->view()->viewWithTag(252), nullptr);
  ASSERT_EQ(vc->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(cell(vc, 0)->textLabel()->text(), "Kit");
  EXPECT_EQ(cell(vc, 0)->imageNameForLocale(), "usFlag.png");
  // The flag goes by the region, not the language: fr_CA shows Canada's.
  EXPECT_EQ(cell(vc, 1)->imageNameForLocale(), "caFlag.png");
  EXPECT_NE(cell(vc, 1)->voiceAccessoryView(), nullptr);  // the download icon
}

TEST_F(VoiceSettingsScreenTest, PlayingOneRowThenAnothersButtonStopsTheFirst) {
  start();
  serveCatalogue();
  // With both samples held back, a row stays in its playing state, 1, until a tap changes it;
  // otherwise the clip's end could reset it in mid-test.
  fake_.server().setFault("/voices/kitvoice.wav", {.stall = true});
  fake_.server().setFault("/voices/second.wav", {.stall = true});
  VoiceSettingsVC* vc = show(std::make_shared<VoiceSettingsVC>());
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return idle(); }, 20));
  ASSERT_EQ(vc->tableView()->numberOfRowsInSection(0), 2);
  // Row 0: Play from the action sheet.
  ASSERT_TRUE(tapRow(vc, 0));
  ASSERT_NE(vc->actionSheet(), nullptr);
  EXPECT_EQ(vc->actionSheet()->numberOfButtons(), 3);  // Install, Play, Cancel
  ASSERT_TRUE(driver_.answerAlertTitled(LocStr("Play")));
  ns::RunLoop::main().runFor(0.1);
  EXPECT_EQ(cell(vc, 0)->state(), 1);
  EXPECT_EQ(vc->tappedVoiceIndex(), 0);
  // Row 1's flag button: row 0 goes idle, row 1 plays.
  ASSERT_TRUE(driver_.tap(cell(vc, 1)->button()));
  EXPECT_EQ(cell(vc, 0)->state(), 0);
  EXPECT_EQ(cell(vc, 1)->state(), 1);
  EXPECT_EQ(vc->tappedVoiceIndex(), 1);
  EXPECT_EQ(vc->tappedVoiceState(), 1);
  // A second tap stops it.
  ASSERT_TRUE(driver_.tap(cell(vc, 1)->button()));
  EXPECT_EQ(cell(vc, 1)->state(), 0);
  EXPECT_EQ(vc->tappedVoiceState(), 0);
  fake_.server().releaseStalled();
  fake_.server().clearFault("/voices/kitvoice.wav");
  fake_.server().clearFault("/voices/second.wav");
  ns::RunLoop::main().runUntil([] { return idle(); }, 20);
  while (ui::Application::sharedApplication().topAlert()) driver_.answerAlert(0);
}

TEST_F(VoiceSettingsScreenTest, ReinstallingTheSelectedVoiceSelectsItAgain) {
  // The voice needs both its folder and its row before start(): the folder makes it installed, the
  // row recorded. As the one installed voice it is selected at once.
  ASSERT_TRUE(writeKitVoice(ns::FileManager::documentsDirectory() + "/Voices/second", "second"));
  SQLStatement::executeWithSQL(
      "INSERT INTO voice (voiceID, voiceLocale, voiceFileName, voiceSampleFileName, nameDict, descriptionDict) VALUES "
      "('second', 'fr_CA', 'second.zip', 'second.wav', '', '')");
  start();
  ASSERT_TRUE(TXVoice::voiceDictionary().at("second")->selected());
  serveCatalogue();
  // The lambda runs on the spot and yields the archive's bytes, so the file it writes can be
  // deleted. EXPECT is used in it because ASSERT needs a function that returns void.
  fake_.serveVoiceArchive("kitvoice.zip", [] {
    const std::string path = ns::FileManager::temporaryDirectory() + "kit.zip";
    EXPECT_TRUE(writeZip(path, kitVoiceEntries("kitvoice")));
    std::string bytes = readBytes(path);
    std::remove(path.c_str());
    return bytes;
  }());
  VoiceSettingsVC* vc = show(std::make_shared<VoiceSettingsVC>());
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return idle(); }, 20));
  // Install the kit voice (row 0) from the sheet; it becomes the selected one.
  ASSERT_TRUE(tapRow(vc, 0));
  ASSERT_TRUE(driver_.answerAlertTitled(LocStr("Install")));
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return idle(); }, 20));
  ns::RunLoop::main().runFor(3);
  auto kit = TXVoice::voiceDictionary().at("kitvoice");
  ASSERT_TRUE(kit->installed());
  ASSERT_TRUE(kit->selected());
  EXPECT_EQ(cell(vc, 0)->accessoryType(), ui::kTableViewCellAccessoryCheckmark);

  // Reinstall: deleted, the other voice takes over, and the kit voice is selected again once back.
  ASSERT_TRUE(tapRow(vc, 0));
  ASSERT_EQ(vc->actionSheet()->numberOfButtons(), 4);  // Select, Play, Reinstall, Cancel
  // Holding the new archive back makes the state in between visible: the kit voice deleted, the
  // other one selected.
  fake_.server().setFault("/get-voice-file-1/", {.stall = true, .times = 1});
  ASSERT_TRUE(driver_.answerAlertTitled(LocStr("Reinstall")));
  EXPECT_FALSE(kit->installed());
  EXPECT_TRUE(TXVoice::voiceDictionary().at("second")->selected());
  ASSERT_TRUE(ns::RunLoop::main().runUntil([this] { return fake_.server().stalledCount() >= 1; }, 20));
  fake_.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return idle(); }, 20));
  // The same object as before the deletion: the reinstall updates the voice in place.
  EXPECT_TRUE(kit->installed());
  EXPECT_TRUE(kit->selected());
  EXPECT_EQ(queryString("SELECT selectedVoiceID FROM kelvo WHERE key=1"), "kitvoice");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
