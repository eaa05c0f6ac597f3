// The staged launch and the tab bar, driven in-process on the fake clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "history/CalendarVC.h"
#include "history/HelpVC.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"
#include "platform/Environment.h"
#include "runscreen/GraphsVC.h"
#include "runscreen/RunVC.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFuncs.h"
#include "support/TestHost.h"
#include "ui/Accelerometer.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/Device.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Runs the app's staged launch inside the test process and checks what each stage leaves behind:
// globals, database rows, tabs, alerts and log text. The fixture starts an AppHost in a temporary
// test home and borrows its delegate; a test sets device readings, environment or globals first,
// calls launch(), then moves the main loop to a moment with runUntil(). Times count from start_,
// taken in SetUp, so stages can be observed between two points. The database, the log and the
// shared UI objects are process-wide, which is why set-up and tear-down reset them in a fixed
// order.
class LaunchTest : public ::testing::Test {
 protected:
  // The shared application and accelerometer are reset before anything else, so readings,
  // delegates or alerts of the previous test do not reach this launch. start_ is the zero point
  // for runUntil().
  void SetUp() override {
    ui::Application::resetForTesting();
    ui::Accelerometer::resetForTesting();
    applogInit();
    start_ = ns::Clock::now();
    gAppStartTime = ns::Clock::now();
  }
  void TearDown() override {
    // The launch's rate check runs on a thread of its own; left running it outlives the test's home.
    EXPECT_TRUE(ns::Thread::waitForDetached(10)) << "a detached thread is still running";
    // Detached threads may have queued work on the main loop before they ended, so it is drained
    // while the app still exists. The log is released last because releasing the host can still
    // write to it.
    ns::RunLoop::main().runUntilIdle();
    appHost_.release();
    ui::Application::resetForTesting();
    ui::Accelerometer::resetForTesting();
    applogRelease();
  }
  // Must come before any use of delegate_, which is null until then. Globals and environment
  // values that the launch reads have to be set before this call.
  void launch(const ns::Value& options = {}) {
    appHost_.start(options);
    delegate_ = appHost_.delegate();
  }
  // Runs the main loop until `seconds` after the launch began.
  void runUntil(double seconds) {
    // The target is absolute, not a further delay: runUntil(0.02) followed by runUntil(0.031)
    // moves on by only 0.011 seconds.
    ns::RunLoop::main().runUntil(ns::Date(start_.timeIntervalSinceReferenceDate() + seconds));
  }
  // Takes a single step and reads one column, so the query has to yield a row; the callers pick
  // the row with key 1.
  static std::string sqlText(const char* sql) {
    SQLStatement s(sql);
    s.step();
    return s.columnNSString();
  }
  static std::int32_t sqlInt(const char* sql) {
    SQLStatement s(sql);
    s.step();
    return s.columnInt();
  }
  // Goes by position in the tab bar's current order, which customizing changes, and returns the
  // fixed tab number found there.
  std::int32_t tabNumberAt(std::size_t i) {
    return delegate_->tabNumberFromVC(delegate_->tabBarController()->viewControllers().at(i).get());
  }

  // Members are destroyed in reverse order, so declaring the test home first keeps it in place
  // until the app host is gone.
  test::TestHost host_;
  ns::Date start_;
  AppHost appHost_;
  KelvoAppDelegate* delegate_ = nullptr;
};

// Three upright readings are enough. They arrive at 0.01, 0.02 and 0.03 s, so at 0.02 the launch
// is still in stage 1 and at 0.031 it has moved on, after which the accelerometer has no delegate
// and the count stays at 3.
TEST_F(LaunchTest, StageTwoStartsFromTheAccelerometerOrAtHalfASecond) {
  // The default readings are upright, one every 0.01 s.
  launch();
  runUntil(0.02);
  EXPECT_EQ(delegate_->launchStage(), 1);
  runUntil(0.031);
  EXPECT_GE(delegate_->launchStage(), 2);
  EXPECT_EQ(gAccReadCount, 3);
  EXPECT_FALSE(gSupportModeRequest);
  EXPECT_EQ(ui::Accelerometer::sharedAccelerometer().delegate(), nullptr);
}

// With no readings only the timer can end stage 1: nothing has happened at 0.49 s, and stage 2 has
// begun at 0.5 s. One second later the launch has gone through to stage 5.
TEST_F(LaunchTest, WithoutReadingsStageTwoWaitsForTheTimer) {
  ui::Accelerometer::sharedAccelerometer().setReadings({});
  launch();
  runUntil(0.49);
  EXPECT_EQ(delegate_->launchStage(), 1);
  runUntil(0.5);
  EXPECT_GE(delegate_->launchStage(), 2);
  runUntil(1.5);
  EXPECT_EQ(delegate_->launchStage(), 5);
}

TEST_F(LaunchTest, AnUpsideDownReadingRequestsSupportModeAtOnce) {
  // The second reading is the upside-down one, with 0.8 in place of -1. It ends stage 1 at about
  // 0.02 s, so the third reading is not counted.
  ui::Accelerometer::sharedAccelerometer().setReadings({{0, 0, -1, 0}, {0, 0, 0.8, 0}, {0, 0, -1, 0}});
  launch();
  runUntil(0.025);
  EXPECT_TRUE(gSupportModeRequest);
  EXPECT_EQ(gAccReadCount, 2);
  EXPECT_GE(delegate_->launchStage(), 2);
  // One launch only makes the marker.
  EXPECT_FALSE(gSupportMode);
  EXPECT_TRUE(ns::FileManager::defaultManager().fileExistsAtPath(host_.documentsPath("SupportMode.txt")));
}

// The ID is made from four pieces of four characters: the end of the device identifier, the low
// and then the high half of the start time in hex, and the beginning of the identifier. A time of
// 4f1a2b3c would give 2b3c4f1a in the middle. The whole is lower case.
TEST_F(LaunchTest, InstanceIDIsMadeOnceFromDeviceAndTime) {
  launch();
  runUntil(1);
  std::string u = ui::Device::currentDevice().uniqueIdentifier();
  // The padding to eight digits matters, since the two halves are cut at fixed positions.
  std::string h = ns::format("%08x", static_cast<unsigned>(start_.timeIntervalSince1970()));
  std::string expected = u.substr(u.size() - 4) + h.substr(4) + h.substr(0, 4) + u.substr(0, 4);
  for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(gAppInstanceID, expected);
  EXPECT_EQ(sqlText("SELECT appInstanceID FROM kelvo WHERE key=1"), expected);

  // A stored ID is kept.
  SQLStatement::executeWithSQL("UPDATE kelvo SET appInstanceID='0123456789abcdef'");
  // Loading again finds a stored ID and takes it over unchanged instead of making another from the
  // clock.
  delegate_->loadPreferences();
  EXPECT_EQ(gAppInstanceID, "0123456789abcdef");
}

// A transaction left open would hold back the launch's writes and everything stored later. Both
// the wrapper's own depth and SQLite's autocommit state are asked, as either could disagree with
// the other.
TEST_F(LaunchTest, StageThreeLeavesItsWritesCommittedAndNoTransactionOpen) {
  launch();
  runUntil(1);
  ASSERT_GE(delegate_->launchStage(), 3);
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);
  ASSERT_NE(gSQL, nullptr);
  EXPECT_TRUE(sqlite3_get_autocommit(gSQL));
  // Another connection sees what the launch stored: it is on disk, not pending.
  sqlite3* other = nullptr;
  // A separate read-only connection sees only committed data, whereas gSQL would also show its own
  // pending writes.
  ASSERT_EQ(sqlite3_open_v2(SQLStatement::databasePath().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* read = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(other, "SELECT appLaunchCount, appInstanceID FROM kelvo WHERE key=1", -1, &read, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(read, 0), sqlInt("SELECT appLaunchCount FROM kelvo WHERE key=1"));
  EXPECT_GE(sqlite3_column_int(read, 0), 1);
  // The text belongs to the statement and is valid only until it is finalized, so the comparison
  // comes first.
  EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(read, 1)), gAppInstanceID);
  sqlite3_finalize(read);
  sqlite3_close(other);
}

TEST_F(LaunchTest, PreferencesComeFromTheSettingsAndSupportRows) {
  launch();
  runUntil(0.1);
  // The rows are changed behind the globals' back, so the values show up only once
  // loadPreferences() reads them again.
  SQLStatement::executeWithSQL(
      "UPDATE settings SET appDistanceMeasure=2, batterySaverTime=1200, screenOn=2, weight=71.5 WHERE key=1");
  SQLStatement::executeWithSQL("UPDATE support SET debugMode=1, demoTimeRatio=4.0 WHERE key=1");
  delegate_->loadPreferences();
  EXPECT_EQ(gAppDistanceMeasure, 2);
  EXPECT_EQ(gBatterySaverTime, 1200);
  EXPECT_EQ(gScreenOn, 2);
  EXPECT_EQ(gWeight, 71.5);
  EXPECT_TRUE(gDebugMode);
  EXPECT_EQ(gDemoTimeRatio, 4.0);
  EXPECT_EQ(gDecimalSeparator, ".");
}

// The time ratios are kept in single precision. One stored that it cannot hold (by an older release, or an
// edit) is not used: the log names it and the ratio a new home has comes instead; the row keeps what it holds.
TEST_F(LaunchTest, StoredTimeRatiosSinglePrecisionCannotHoldGiveANewHomesRatio) {
  launch();
  runUntil(0.1);
  delegate_->loadPreferences();
  EXPECT_EQ(gDemoTimeRatio, 0.0);
  EXPECT_EQ(gFauxLMTimeRatio, 1.0);
  // The limits are those of a float: 1e39 lies above FLT_MAX, about 3.4e38, and 1e-50 would shrink
  // to zero. FLT_MAX and FLT_MIN themselves still fit, and so do zero and negative ratios.
  const struct {
    const char* name;
    double stored;
    bool used;
  } cases[] = {{"inf", INFINITY, false}, {"-inf", -INFINITY, false}, {"NaN", NAN, false},       {"1e39", 1e39, false},
               {"-1e39", -1e39, false},  {"1e-50", 1e-50, false},    {"2.5", 2.5, true},        {"-2", -2, true},
               {"0", 0, true},           {"FLT_MAX", FLT_MAX, true}, {"FLT_MIN", FLT_MIN, true}};
  // The two ratios have different defaults, 0 and 1, so a fallback that mixed them up would be
  // noticed.
  const struct {
    const char* column;
    double* setting;
    double newHome;
  } fields[] = {{"demoTimeRatio", &gDemoTimeRatio, 0.0}, {"fauxLocationTimeRatio", &gFauxLMTimeRatio, 1.0}};
  for (const auto& f : fields) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.column) + " " + c.name);
      {
        // The statement lives in a block of its own so that it is finished before the row is read
        // back.
        SQLStatement set(ns::format("UPDATE support SET %s=? WHERE key=1", f.column).c_str());
        set.bindDouble(c.stored);
        set.step();
      }
      // quote() turns any stored value into text, NULL included, which is what SQLite makes of a
      // bound NaN. Comparing these texts before and after loading shows that the row was not
      // rewritten.
      const std::string select = ns::format("SELECT quote(%s) FROM support WHERE key=1", f.column);
      const std::string row = sqlText(select.c_str());
      // Counts how often the log names the column. The log keeps growing over the cases, so only
      // the difference to an earlier count tells whether this load added a line.
      const auto mentions = [&] {
        const std::string log = applogText(1000), word = std::string(f.column) + " ";
        std::size_t n = 0;
        for (std::size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++n;
        return n;
      };
      // The setting is then put to 7, which is neither a stored case nor a default, so a load that
      // left it alone would fail either way.
      const std::size_t before = mentions();
      *f.setting = 7;
      delegate_->loadPreferences();
      if (c.used) {
        EXPECT_EQ(*f.setting, c.stored);
      } else {
        EXPECT_EQ(*f.setting, f.newHome);
        EXPECT_EQ(mentions(), before + 1) << applogText(20);
      }
      EXPECT_EQ(sqlText(select.c_str()), row);
    }
    // Puts the default back before the next field is tried, so the last case of this one does not
    // affect it.
    SQLStatement::executeWithSQL(ns::format("UPDATE support SET %s=%g WHERE key=1", f.column, f.newHome).c_str());
  }
}

TEST_F(LaunchTest, TabsUnderMoreAreOpenedOnceAndUnknownTabsRefused) {
  launch();
  runUntil(1);
  ui::TabBarController* tbc = delegate_->tabBarController();
  ASSERT_NE(tbc, nullptr);
  EXPECT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(10));
  EXPECT_TRUE(delegate_->offMore());
  // Selecting the same tab again must succeed without pushing its screen a second time; the count
  // over the stack below expects exactly one.
  EXPECT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(10));
  runUntil(2);
  // Above the More list itself.
  const auto& stack = tbc->moreNavigationController()->viewControllers();
  std::size_t onStack = 0;
  // Index 0 is the More list, so the search starts at 1.
  for (std::size_t i = 1; i < stack.size(); ++i) onStack += delegate_->tabNumberFromVC(stack[i].get()) == 10;
  EXPECT_EQ(onStack, 1u);

  EXPECT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(1));
  // Tab 1 sits on the bar itself, so selecting it clears the mark that a screen under More is
  // showing.
  EXPECT_FALSE(delegate_->offMore());
  EXPECT_EQ(delegate_->tabNumberFromVC(tbc->selectedViewController()), 1);
  EXPECT_FALSE(KelvoAppDelegate::selectTabWithTabNumber(8));  // no support access
  EXPECT_FALSE(KelvoAppDelegate::selectTabWithTabNumber(42));
  // Number 12 stands for the More list. Selecting it pops whatever was open there, leaving one
  // controller on the stack.
  EXPECT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(12));
  EXPECT_EQ(tbc->moreNavigationController()->viewControllers().size(), 1u);

  KelvoAppDelegate::selectHelpTabWithAnchor("#gps-required");
  ASSERT_NE(delegate_->helpVC(), nullptr);
  EXPECT_EQ(delegate_->helpVC()->anchorForJump(), "#gps-required");
  // A screen that is no tab is a fault the tab bar cannot go on from.
  ui::ViewController stranger;
  EXPECT_THROW(delegate_->tabNumberFromVC(&stranger), Exception);
  EXPECT_THROW(delegate_->tabNumberFromVC(&stranger), Exception) << "also when asked again";
  // Numbers are kept by class: asked again, every tab answers the same, and no two tabs share one.
  std::vector<std::int32_t> numbers;
  // The first pass asks for each number once and the second must get the same answers. Sorting
  // then brings equal numbers side by side, where adjacent_find would meet them.
  for (std::size_t i = 0; i < tbc->viewControllers().size(); ++i) numbers.push_back(tabNumberAt(i));
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(tabNumberAt(i), numbers[i]) << i;
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
  EXPECT_EQ(delegate_->tabNumberFromVC(tbc->moreNavigationController()), 12);  // the More list
}

// Containers under More are navigation controllers pushed onto the More
// stack: each shows one bar, whose back button leads to the More list.
TEST_F(LaunchTest, EveryTabUnderMoreShowsOneNavigationBar) {
  launch();
  runUntil(1);
  ui::TabBarController* tbc = delegate_->tabBarController();
  ASSERT_NE(tbc, nullptr);
  std::vector<ui::NavigationBar*> shown;
  // Collects the navigation bars that can be seen. A hidden view ends the descent, so bars inside
  // hidden containers do not count.
  std::function<void(ui::View*)> walk = [&](ui::View* v) {
    if (v->isHidden()) return;
    if (auto* bar = dynamic_cast<ui::NavigationBar*>(v)) shown.push_back(bar);
    for (const auto& child : v->subviews()) walk(child.get());
  };
  double at = 1;
  int opened = 0;
  for (const std::int32_t tab : {7, 4, 11, 10, 5, 13, 14, 17, 15, 16, 6, 9}) {
    SCOPED_TRACE(tab);
    // A tab may be refused, as those needing special access are, and is then skipped. The final
    // check wants at least 10 of the 12 opened, so the loop cannot pass by skipping nearly
    // everything.
    if (!KelvoAppDelegate::selectTabWithTabNumber(tab)) continue;
    // Two seconds per tab let the push finish before the views are walked; the first tab is looked
    // at 3 s after the start, the second at 5.
    runUntil(at += 2);
    ui::NavigationController* more = tbc->moreNavigationController();
    // Two controllers mean the More list and the chosen tab, with nothing left from the tab
    // before.
    ASSERT_EQ(more->viewControllers().size(), 2u);
    ASSERT_EQ(delegate_->tabNumberFromVC(more->topViewController()), tab);
    ++opened;
    shown.clear();
    walk(tbc->view().get());
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(shown[0]->backButton(), nullptr);
    // At the container's root the way back leads to the More list.
    auto* container = dynamic_cast<ui::NavigationController*>(more->topViewController());
    // A container that opens deeper than its root has a back button for its own previous screen,
    // so the title is checked only at the root or for a plain screen.
    if (!container || container->viewControllers().size() == 1) {
      EXPECT_EQ(shown[0]->backButton()->currentTitle(), "More");
    }
    EXPECT_EQ(shown[0]->frame().origin.y, 0);
  }
  EXPECT_GE(opened, 10);
}

TEST_F(LaunchTest, SelectingAndCustomizingAreStored) {
  launch();
  runUntil(1);
  ui::TabBarController* tbc = delegate_->tabBarController();
  tbc->userSelectTab(1);
  EXPECT_EQ(sqlInt("SELECT selectedTabNumber FROM kelvo WHERE key=1"), 1);

  auto order = tbc->viewControllers();
  // Position 7 holds tab 10 and position 0 holds tab 0. The array is a copy, so the bar changes
  // only when it is handed to customizeViewControllers().
  std::swap(order[0], order[7]);  // Announcements (10) to the front, Run behind More
  tbc->customizeViewControllers(order);
  std::string stored = sqlText("SELECT tabOrder FROM kelvo WHERE key=1");
  // The stored text is the order exactly as the user left it, with 0 in eighth place. The live bar
  // differs: behind the first four, tab 0 moves up to position 4, followed by 7 and 4.
  EXPECT_EQ(stored, "10,1,2,3,7,4,11,0,5,13,14,17,15,16,6,9");
  // Past the first four the fixed More order rules again.
  EXPECT_EQ(tabNumberAt(0), 10);
  EXPECT_EQ(tabNumberAt(4), 0);
  EXPECT_EQ(tabNumberAt(5), 7);
  EXPECT_EQ(tabNumberAt(6), 4);
  // One controller is kept out of customizing, so the list is one shorter than the tabs.
  EXPECT_EQ(tbc->customizableViewControllers().size(), tbc->viewControllers().size() - 1);
}

TEST_F(LaunchTest, RetappingTheCalendarShowsTodayOrWalksToTheMonth) {
  launch();
  runUntil(1);
  ui::TabBarController* tbc = delegate_->tabBarController();
  tbc->userSelectTab(2);
  auto* calendarNC = dynamic_cast<ui::NavigationController*>(tbc->selectedViewController());
  ASSERT_NE(calendarNC, nullptr);
  ASSERT_EQ(calendarNC->viewControllers().size(), 6u);
  // The first selection only switches to the tab; this second one is the re-tap, and with the
  // calendar already on top it selects today.
  tbc->userSelectTab(2);
  EXPECT_EQ(delegate_->calendarVC()->selectTodayCount(), 1);

  // Pop to the root never reaches the "all" summary; the Back buttons do.
  calendarNC->popToRootViewControllerAnimated(false);
  EXPECT_EQ(calendarNC->topViewController(), delegate_->calendarVC());
  // Popping to the very first controller, as the Back buttons can, leaves a stack of one. The next
  // re-tap then rebuilds the path down to the month, for which the loop gets 0.6 s, until six
  // controllers are stacked again.
  calendarNC->popToViewController_animated(calendarNC->viewControllers().front().get(), false);
  ASSERT_EQ(calendarNC->viewControllers().size(), 1u);
  tbc->userSelectTab(2);
  runUntil(1.6);
  EXPECT_EQ(calendarNC->topViewController(), delegate_->calendarVC());
  EXPECT_EQ(calendarNC->viewControllers().size(), 6u);
}

// Button 1 does three things at once: it closes the alert, stores the silencing flag and opens the
// help at the GPS section. Stage 5 is then called directly, which repeats its check without a
// second launch.
TEST_F(LaunchTest, ADeviceWithoutGPSWarnsUntilTheUserLearnsMore) {
  platform::Environment::current().deviceMachine = "Phone1,1";
  launch();
  runUntil(1);
  ASSERT_NE(delegate_->alertNoGPS(), nullptr);
  EXPECT_EQ(delegate_->alertNoGPS()->title(), "No GPS");
  delegate_->alertNoGPS()->userClickedButtonAtIndex(1);
  EXPECT_EQ(delegate_->alertNoGPS(), nullptr);
  EXPECT_EQ(sqlInt("SELECT noNoGPSWarning FROM kelvo WHERE key=1"), 1);
  EXPECT_EQ(delegate_->helpVC()->anchorForJump(), "#gps-required");
  // Silenced: the next stage 5 shows nothing.
  delegate_->appInitStage5();
  EXPECT_EQ(delegate_->alertNoGPS(), nullptr);
}

// The warning calls what cannot be recorded by the edition's own word for it.
TEST_F(LaunchTest, TheNoGPSWarningSaysTheEditionsWord) {
  struct Case {
    const char* edition;
    const char* message;
  } cases[] = {{"Pedaltrace", "This device has no GPS receiver, so rides cannot be recorded from location fixes."},
               {"Stridelo", "This device has no GPS receiver, so runs cannot be recorded from location fixes."},
               {"Amblewise", "This device has no GPS receiver, so walks cannot be recorded from location fixes."}};
  platform::Environment::current().deviceMachine = "Phone1,1";
  launch();
  runUntil(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    // OK leaves the warning on, so the next stage 5 (in this edition) shows it again.
    if (delegate_->alertNoGPS()) delegate_->alertNoGPS()->userClickedButtonAtIndex(0);
    // The edition name is changed after the launch, so the message must be put together when the
    // warning is shown and not be kept from the first time.
    platform::Environment::current().appName = c.edition;
    delegate_->appInitStage5();
    ASSERT_NE(delegate_->alertNoGPS(), nullptr);
    EXPECT_EQ(delegate_->alertNoGPS()->message(), c.message);
  }
}

// The simulator is recognised by the device model, and the warning stays away there even when the
// launch has run for a full second.
TEST_F(LaunchTest, TheSimulatorNeverWarnsOfMissingGPS) {
  platform::Environment::current().deviceModel = "Phone Simulator";
  launch();
  runUntil(1);
  EXPECT_TRUE(gPhoneSimulator);
  EXPECT_EQ(delegate_->alertNoGPS(), nullptr);
}

TEST_F(LaunchTest, AnOpenedURLIsPostedOnlyInStageFive) {
  std::int32_t stageAtPost = -1;
  bool tabsAtPost = false;
  int token = 0;
  // The observer is registered before the launch so that an early post would be caught:
  // stageAtPost would then hold a stage below 5 instead of -1. The address of token identifies the
  // observer for removal.
  ns::NotificationCenter::defaultCenter().addObserver(&token, "ApplicationHandleOpenURLNotification",
                                                      [&](const ns::Notification&) {
                                                        stageAtPost = delegate_->launchStage();
                                                        tabsAtPost = delegate_->tabBarController() != nullptr;
                                                      });
  launch(ns::Value(ns::Dict{{"UIApplicationLaunchOptionsURLKey", ns::Value("kelvo://x")}}));
  runUntil(0.1);
  EXPECT_EQ(stageAtPost, -1);
  runUntil(1);
  EXPECT_EQ(stageAtPost, 5);
  EXPECT_TRUE(tabsAtPost);
  ASSERT_TRUE(delegate_->url());
  EXPECT_EQ(delegate_->url()->absoluteString(), "kelvo://x");
  // The callback refers to local variables, so it has to be removed before they go out of scope.
  ns::NotificationCenter::defaultCenter().removeObserver(&token);
}

TEST_F(LaunchTest, TurningTheDeviceOnTheRunTabSlidesInMapOrGraphs) {
  launch();
  runUntil(4);
  // The mode is switched on by hand after the launch, so landscapeInit() has to be called for the
  // map and graphs screens to exist.
  gLandscapeModeEnabled = 1;
  KelvoAppDelegate::landscapeInit();
  ASSERT_NE(delegate_->graphsVC(), nullptr);
  ASSERT_NE(delegate_->mapNC(), nullptr);
  ASSERT_TRUE(KelvoAppDelegate::selectTabWithTabNumber(0));
  // Turning takes both steps: the device holds the orientation and the notification makes the app
  // look at it. The current time is converted back to an offset from start_, because runUntil()
  // wants one, plus a second for the slide.
  auto rotate = [&](int orientation) {
    ui::Device::currentDevice().setOrientation(orientation);
    ns::NotificationCenter::defaultCenter().post("UIDeviceOrientationDidChangeNotification");
    runUntil(ns::Clock::now().timeIntervalSinceDate(start_) + 1);
  };
  // Lying face up is no turn and must leave the screens alone. After that, landscape right shows
  // the graphs, landscape left swaps them for the map, and portrait hides both.
  rotate(ui::kDeviceOrientationFaceUp);
  EXPECT_FALSE(delegate_->didRotateCalled());
  rotate(ui::kDeviceOrientationLandscapeRight);
  EXPECT_TRUE(delegate_->didRotateCalled());
  EXPECT_FALSE(delegate_->graphsVC()->view()->isHidden());
  EXPECT_TRUE(delegate_->mapNC()->view()->isHidden());
  rotate(ui::kDeviceOrientationLandscapeLeft);
  EXPECT_TRUE(delegate_->graphsVC()->view()->isHidden());
  EXPECT_FALSE(delegate_->mapNC()->view()->isHidden());
  rotate(ui::kDeviceOrientationPortrait);
  EXPECT_TRUE(delegate_->graphsVC()->view()->isHidden());
  EXPECT_TRUE(delegate_->mapNC()->view()->isHidden());
  EXPECT_NE(applogText(100).find("landscapeModeGraphs-vdaGraphsVC"), std::string::npos);
}

TEST_F(LaunchTest, AFacebookLoginReplacedByTheUpgradeAsksToLogInAgain) {
  // Set before the launch because the alert is decided on while it runs. The flag is global and no
  // reset in the fixture touches it, so the test clears it at the end.
  gSQLFacebookLogin = true;
  launch();
  runUntil(1);
  const auto& alerts = ui::Application::sharedApplication().visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  auto* alert = dynamic_cast<ui::AlertView*>(alerts.front().get());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Facebook");
  EXPECT_EQ(alert->numberOfButtons(), 1);
  gSQLFacebookLogin = false;
}

TEST_F(LaunchTest, TheUncaughtExceptionHandlerLogsRecordsAndReleasesOnce) {
  installUncaughtExceptionHandler();
  launch();
  runUntil(1);
  // Reopening the log first gives the handler a fresh one to write its lines to.
  applogRelease();
  applogInit();
  uncaughtExceptionHandler(Exception("Boom", "went wrong"));
  // The handler has let go of the database and the log on its way out, so the log is opened again
  // before its text can be read.
  EXPECT_EQ(gSQL, nullptr);
  applogInit();
  std::string log = applogText(400);
  EXPECT_NE(log.find("uncaughtExceptionHandler, caught exception, name=\"Boom\", reason=\"went wrong\"\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Stack Trace"), std::string::npos);
  EXPECT_NE(log.find("Analytics logError, uncaughtExceptionHandler, uncaughtExceptionHandler caught exception, Boom, "
                     "went wrong\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("appQuitCounts"), std::string::npos);
  EXPECT_NE(log.find("KelvoAppDelegate, releasing SQLStatement"), std::string::npos);
  EXPECT_NE(log.find("application terminated"), std::string::npos);
  // A second exception is not handled again.
  uncaughtExceptionHandler(Exception("Again", "twice"));
  EXPECT_EQ(applogText(400).find("Again"), std::string::npos);
  // The handler has already released what the host would release, so the host drops its hold
  // before TearDown calls release().
  appHost_.forget();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
