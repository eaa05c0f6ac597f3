// The model's location manager: loading, the no-fix watchdog, denied access.
#include "ModelTestSupport.h"
#include "foundation/Identity.h"
#include "recording/AlertLocationDenied.h"
#include "recording/RunStateMachine.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// The one argument sets both place and time: fixAt(12) lies 12 * 1e-5 degrees north of latitude 47
// and is stamped 12 s after the host's start. A test can therefore name a fix by its second on the
// fake clock and compare its timestamp with at(12).
loc::Location fixAt(double seconds) {
  return loc::Location({47.0 + seconds * 1e-5, 8.0}, 400, 5, 8,
                       TestHost::kDefaultStart.dateByAddingTimeInterval(seconds));
}

class ModelLocationTest : public ModelTest {
 protected:
  // The search resumes one character past the last hit, so a needle that overlaps itself would be
  // counted at each overlap.
  static int countInLog(const std::string& text, const std::string& needle) {
    int n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
};

TEST_F(ModelLocationTest, FixesReachTheModelAndMarkAccessGranted) {
  Model::loadLocationManager();
  ASSERT_NE(Model::shared()->clManager(), nullptr);
  loc::ScriptedSource::shared().addLocations({fixAt(1), fixAt(2)});
  // The clock has to pass both stamps, 1 s and 2 s, before the newer fix can be the current one.
  runUntil(3);
  EXPECT_EQ(gModelLocationAccessState, 1);
  ASSERT_TRUE(Model::getCurrentLocation());
  EXPECT_EQ(Model::getCurrentLocation()->timestamp(), at(2));
  double elevation = 0;
  EXPECT_TRUE(Model::getElevation(&elevation));
  EXPECT_EQ(elevation, 400);
  Model::unloadLocationManager();
  EXPECT_FALSE(Model::getCurrentLocation());
  EXPECT_FALSE(Model::shared()->watchdogRunning());
}

TEST_F(ModelLocationTest, WatchdogRestartsUpdatesAfterTenSecondsWithoutAFixAtMostEveryTwenty) {
  LogCapture log;
  Model::loadLocationManager();
  EXPECT_TRUE(Model::shared()->watchdogRunning());
  for (int t = 1; t <= 12; ++t) loc::ScriptedSource::shared().addLocation(fixAt(t));
  // Fixes until 12 s, then none: checks at 15 and 20 find the last fix fresh
  // enough; 25 restarts; 30 and 35 are within 20 s of that; 45 restarts again.
  loc::ScriptedSource::shared().addLocation(fixAt(100));
  // Stopping at 47 s takes in the check at 45 s and leaves out the one at 50 s, which would change
  // the counts below.
  runUntil(47);
  std::string text = log.text();
  EXPECT_EQ(countInLog(text, "Model noLocationUpdate"), 5) << text;  // 25, 30, 35, 40, 45
  EXPECT_EQ(countInLog(text, "Model restartLocationManager"), 2) << text;
  // The check at 25 s looks back to the last fix at 12 s: 25 - 12 = 13, the first gap above ten
  // seconds.
  EXPECT_NE(text.find("13.0 seconds"), std::string::npos) << text;
  // The fixes queued behind the gap still arrive after the restarts.
  runUntil(101);
  EXPECT_EQ(Model::getCurrentLocation()->timestamp(), at(100));
}

TEST_F(ModelLocationTest, WatchdogDoesNotRunOnTheSimulator) {
  gPhoneSimulator = true;
  Model::loadLocationManager();
  EXPECT_FALSE(Model::shared()->watchdogRunning());
  // The flag is a global and would outlast this test. EXPECT_FALSE does not leave the test when it
  // fails, so this line is still reached.
  gPhoneSimulator = false;
}

TEST_F(ModelLocationTest, DeniedAccessWarnsOnceAndBlocksStarts) {
  Model::loadLocationManager();
  // The denial is handled inside this call: the state and the alert are checked next without
  // moving the clock.
  loc::ScriptedSource::shared().failWithError(loc::kErrorDomain, loc::kErrorDenied);
  EXPECT_EQ(gModelLocationAccessState, 2);
  EXPECT_TRUE(AlertLocationDenied::alertShown());
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("LocationDeniedTitle"));
  EXPECT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u);

  loc::ScriptedSource::shared().failWithError(loc::kErrorDomain, loc::kErrorDenied);
  EXPECT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u) << "a second denial shows nothing new";

  // With the access state at 2 the start is refused: the model stays ready and no run row appears.
  // The same call succeeds at the end, once a fix has set the state back to 1.
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getRunState(), RunStateReady);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM run"), 0);

  topAlert()->userClickedButtonAtIndex(0);
  EXPECT_FALSE(AlertLocationDenied::alertShown());
  // Once the application became active again the next denial warns again.
  gWarnedLocationAccessDenied = false;
  loc::ScriptedSource::shared().failWithError(loc::kErrorDomain, loc::kErrorDenied);
  EXPECT_TRUE(AlertLocationDenied::alertShown());
  topAlert()->userClickedButtonAtIndex(0);

  // A fix grants access again and rides can start.
  loc::ScriptedSource::shared().addLocation(fixAt(1));
  runUntil(2);
  EXPECT_EQ(gModelLocationAccessState, 1);
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getRunState(), RunStateRunning);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
