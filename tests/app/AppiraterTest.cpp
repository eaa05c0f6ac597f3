// The rate-this-app prompt: counters per version in the user defaults, the
// thresholds, the network check against the configured (loopback) page and the
// answers.
#include <gtest/gtest.h>

#include <string>

#include "app/Appirater.h"
#include "app/LaunchedAppSupport.h"
#include "foundation/EditionConfig.h"
#include "foundation/Identity.h"
#include "ns/Bundle.h"
#include "ns/Format.h"
#include "ns/UserDefaults.h"
#include "platform/Environment.h"
#include "recording/Model.h"
#include "storage/SQLStatement.h"
#include "support/HttpTestServer.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Drives the rating prompt through complete launches, with the counters, the ride time and the
// network state set beforehand. The fixture starts a loopback page and then the app; a test writes
// user defaults and run rows, calls launchPrompts() and reads back the alert, the globals and the
// defaults. These two constants are the smallest passing values the cases use: 72960 seconds of
// riding prompts while 72959 does not, and an age of 259201 seconds prompts while 259200, three
// full days, does not.
constexpr double kEligibleRunTime = 72960;
constexpr double kEligibleAge = 259201;

class AppiraterTest : public LaunchedAppTest {
 protected:
  // The page and the host override must be in place before launch(), so that a check started by
  // the launch already finds the loopback server on its port.
  void SetUp() override {
    LaunchedAppTest::SetUp();
    server_.on("/", HttpTestServer::text(200, "<html></html>", "text/html"));
    EditionConfig::setHostOverride("network-check", ns::format("127.0.0.1:%d", server_.port()));
    launch();
  }
  // The override is cleared last, so whatever still runs while the base class tears down keeps
  // resolving to the loopback host.
  void TearDown() override {
    LaunchedAppTest::TearDown();
    EditionConfig::clearHostOverrides();
  }
  static ns::UserDefaults& defaults() { return ns::UserDefaults::standardUserDefaults(); }
  static std::string version() { return ns::Bundle::main().buildNumber(); }
  // Counters as if this version was first launched `age` seconds ago and has had `launches` launches.
  static void setCounters(double age, std::int32_t launches, bool declined = false, bool rated = false) {
    // Storing the running build's own number keeps the next launch from treating this as a new
    // version and resetting the counters written below.
    defaults().setString_forKey(version(), "kAppiraterCurrentVersion");
    defaults().setDouble_forKey(ns::Clock::now().timeIntervalSince1970() - age, "kAppiraterLaunchDate");
    defaults().setInteger_forKey(launches, "kAppiraterLaunchCount");
    defaults().setBool_forKey(declined, "kAppiraterDeclinedToRate");
    defaults().setBool_forKey(rated, "kAppiraterRatedCurrentVersion");
  }
  // Replaces all runs by two rows of half the time each, so a threshold is reached only if run
  // times are added up: 72960 becomes twice 36480, and neither row would do alone.
  static void setTotalRunTime(double seconds) {
    SQLStatement::executeWithSQL("DELETE FROM run");
    SQLStatement s("INSERT INTO run (runTime) VALUES (?)");
    s.bindDouble(seconds / 2);
    s.step();
    // A stepped SQLite statement has to be reset before it takes a new binding and can insert the
    // second row.
    s.reset();
    s.bindDouble(seconds / 2);
    s.step();
  }
  // One launch's check, to its end.
  bool launchPrompts() {
    // appLaunched() only begins the check, so the alert is looked up after settle(). Requiring the
    // top alert to be gAlertView keeps some other alert from counting as the prompt, and a null
    // top alert gives false.
    Appirater::appLaunched();
    settle();
    auto* alert = topAlert();
    return alert && alert == gAlertView.get();
  }

  HttpTestServer server_;
};

// One row of the threshold table. launchesBefore is the stored count before the launch under test,
// which itself adds one.
struct ThresholdCase {
  const char* name;
  double runTime;
  double age;
  std::int32_t launchesBefore;
  bool declined, rated, online;
  bool prompts;
};

class AppiraterThresholdTest : public AppiraterTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(AppiraterThresholdTest, PromptsOnlyWhenEveryThresholdIsPassed) {
  const ThresholdCase& c = GetParam();
  setTotalRunTime(c.runTime);
  setCounters(c.age, c.launchesBefore, c.declined, c.rated);
  platform::Environment::current().networkOnline = c.online;
  EXPECT_EQ(launchPrompts(), c.prompts);
  // The count rises even where the prompt is held back: the declined, rated and offline rows go
  // from 9 to 10.
  EXPECT_EQ(defaults().integerForKey("kAppiraterLaunchCount"), c.launchesBefore + 1) << "every launch counts";
  if (c.prompts) {
    EXPECT_EQ(gAlertView->title(), "Rate Pedaltrace");
    ASSERT_EQ(gAlertView->numberOfButtons(), 3);
    EXPECT_EQ(gAlertView->buttonTitleAtIndex(1), "Rate Pedaltrace");
    // The request may reach the server after the alert is up, so the main loop runs until it is
    // counted, for 10 at most.
    EXPECT_TRUE(ns::RunLoop::main().runUntil([this] { return server_.requestCount() >= 1; }, 10))
        << "the network check asks the configured page";
  } else {
    EXPECT_EQ(gAppirater, nullptr) << "a check without prompt releases its instance";
  }
}

// Each refusing row spoils one condition of an otherwise passing set. The count is compared after
// the launch is added: 5 before makes 6 and prompts, 4 before makes 5 and does not.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, AppiraterThresholdTest,
    ::testing::Values(ThresholdCase{"eligible", kEligibleRunTime, kEligibleAge, 5, false, false, true, true},
                      ThresholdCase{"rideTimeShort", kEligibleRunTime - 1, kEligibleAge, 5, false, false, true, false},
                      ThresholdCase{"threeDaysExactly", kEligibleRunTime, 259200, 5, false, false, true, false},
                      ThresholdCase{"fifthLaunch", kEligibleRunTime, kEligibleAge, 4, false, false, true, false},
                      ThresholdCase{"declined", kEligibleRunTime, kEligibleAge, 9, true, false, true, false},
                      ThresholdCase{"rated", kEligibleRunTime, kEligibleAge, 9, false, true, true, false},
                      ThresholdCase{"offline", kEligibleRunTime, kEligibleAge, 9, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored "0.9" differs from the running build, so the old date, count and both answers are
// dropped. The ride time stays at ten times the threshold, which leaves the fresh count of 1 and
// the age of 0 to hold the prompt back.
TEST_F(AppiraterTest, ANewVersionStartsCountingAfreshAndNeverPromptsAtOnce) {
  setTotalRunTime(kEligibleRunTime * 10);
  setCounters(kEligibleAge * 10, 50, true, true);
  defaults().setString_forKey("0.9", "kAppiraterCurrentVersion");
  EXPECT_FALSE(launchPrompts());
  EXPECT_EQ(defaults().stringForKey("kAppiraterCurrentVersion"), version());
  EXPECT_EQ(defaults().integerForKey("kAppiraterLaunchCount"), 1);
  EXPECT_DOUBLE_EQ(defaults().doubleForKey("kAppiraterLaunchDate"), ns::Clock::now().timeIntervalSince1970());
  EXPECT_FALSE(defaults().boolForKey("kAppiraterDeclinedToRate"));
  EXPECT_FALSE(defaults().boolForKey("kAppiraterRatedCurrentVersion"));
}

// The stopped ride is checked as well as the running one, because stopping alone does not end it.
// Both suppressed launches still count, 9 to 11.
TEST_F(AppiraterTest, ARideRunningOrStoppedNeverPrompts) {
  setTotalRunTime(kEligibleRunTime);
  setCounters(kEligibleAge, 9);
  Model::startAndWarn(false);
  EXPECT_FALSE(launchPrompts());
  Model::stopAndWarn(false);
  EXPECT_FALSE(launchPrompts());
  EXPECT_EQ(defaults().integerForKey("kAppiraterLaunchCount"), 11);
}

TEST_F(AppiraterTest, LaterAsksAgainCancelAndRateDoNot) {
  setTotalRunTime(kEligibleRunTime);
  setCounters(kEligibleAge, 9);
  ASSERT_TRUE(launchPrompts());
  gAlertView->userClickedButtonAtIndex(2);  // later
  EXPECT_EQ(gAlertView, nullptr);
  EXPECT_EQ(gAppirater, nullptr);
  ASSERT_TRUE(launchPrompts()) << "later: the prompt comes again";
  gAlertView->userClickedButtonAtIndex(1);  // rate
  EXPECT_TRUE(defaults().boolForKey("kAppiraterRatedCurrentVersion"));
  ASSERT_FALSE(app().openedURLs().empty());
  EXPECT_EQ(app().openedURLs().back(), "store-apps://store.kelvo.invalid/reviews?id=" + GetAppID() +
                                           "&onlyLatestVersion=true&pageNumber=0&sortOrdering=1");
  EXPECT_FALSE(launchPrompts());

  // With the rated flag cleared the prompt returns, so the later refusal can come only from the
  // declined answer.
  defaults().setBool_forKey(false, "kAppiraterRatedCurrentVersion");
  ASSERT_TRUE(launchPrompts());
  gAlertView->userClickedButtonAtIndex(0);  // no, thanks
  EXPECT_TRUE(defaults().boolForKey("kAppiraterDeclinedToRate"));
  EXPECT_FALSE(launchPrompts());
  // The answers are on disk, not only in memory.
  ns::UserDefaults::resetStandardUserDefaults();
  EXPECT_TRUE(defaults().boolForKey("kAppiraterDeclinedToRate"));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
