// `kelvo script` driving the launched application through its lifecycle: a
// ride kept alive while inactive, stopped by a low battery, the log's lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

// Positions of the lines in order; npos for the first one missing.
std::size_t findInOrder(const std::string& text, std::initializer_list<const char*> lines) {
  // Each search starts where the previous match began, not after it, so two equal entries in a row
  // would both match one log line. A repeated entry needs a different one between them, as the
  // memory warning has in the first test below.
  std::size_t at = 0;
  for (const char* line : lines) {
    at = text.find(line, at);
    if (at == std::string::npos) return at;
  }
  return at;
}

// The commands of a test are separate processes that share only the folder in dir_: script() runs
// first and leaves its log under home, and log() then reads it back from there.
class LifecycleScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kelvo-lifecycle-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  Result script(const std::string& text, Stderr err = Stderr::Drop) {
    // The stream is a temporary, closed at the end of this statement, so the script is fully on
    // disk before the process starts.
    std::ofstream(dir_ + "/script.txt") << text;
    return runKelvo("--home " + dir_ + "/home script " + dir_ + "/script.txt", err);
  }
  Result log() { return runKelvo("--home " + dir_ + "/home log -n 300", Stderr::Drop); }
  std::string dir_;
};

TEST_F(LifecycleScriptTest, ALowBatteryWhileInactiveStopsTheRide) {
  // The battery drops at minute 5. The dumps come 4 and 5 minutes after that, at 5 + 4 = 9 and 9 +
  // 1 = 10 minutes.
  Result r = script(
      "launch\n"
      "start\n"
      "resign\n"
      "wait 5m\n"
      "battery 0.05\n"
      "wait 4m\n"
      "dump\n"
      "wait 1m\n"
      "dump\n"
      "activate\n"
      "memory-warning\n"
      "background\n"
      "foreground\n"
      "terminate\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("> launch\nlaunched: stage 5\n> start\nrun state: 1\n"), std::string::npos) << r.out;
  // Nothing on screen at 9 minutes; the stopped-ride alert at 10.
  std::size_t firstDump = r.out.find("> dump\n"), secondDump = r.out.find("> dump\n", firstDump + 1);
  ASSERT_NE(secondDump, std::string::npos) << r.out;
  // Cutting at the second dump keeps its alert out of this check.
  EXPECT_EQ(r.out.substr(firstDump, secondDump - firstDump).find("Ride Stopped"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Ride Stopped", secondDump), std::string::npos) << r.out;

  Result l = log();
  ASSERT_EQ(l.status, 0);
  // The script has one memory-warning and one activate step, yet both lines are expected twice:
  // the second warning follows entering the background, the second activation follows the
  // foreground step.
  EXPECT_NE(
      findInOrder(
          l.out,
          {"KelvoAppDelegate applicationWillResignActive, keep-alive started", "Model stop",
           "KelvoAppDelegate applicationDidBecomeActive", "KelvoAppDelegate applicationDidReceiveMemoryWarning",
           "KelvoAppDelegate applicationDidEnterBackground", "KelvoAppDelegate applicationDidReceiveMemoryWarning",
           "KelvoAppDelegate applicationWillEnterForeground", "KelvoAppDelegate applicationDidBecomeActive",
           "KelvoAppDelegate applicationWillTerminate", "KelvoAppDelegate appRelease, application terminated"}),
      std::string::npos)
      << l.out;
  EXPECT_EQ(l.out.find("keep-alive terminated"), std::string::npos) << "the battery watch stopped it, not the check";
}

TEST_F(LifecycleScriptTest, WithoutARideTheKeepAliveIsNotStarted) {
  // The ride starts only after activate, so there is none when resign is reached.
  Result r = script("launch\nresign\nwait 30s\nactivate\nstart\nstop\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("> stop\nrun state: 2\n"), std::string::npos) << r.out;
  Result l = log();
  EXPECT_NE(findInOrder(l.out, {"KelvoAppDelegate applicationWillResignActive, keep-alive not started",
                                "KelvoAppDelegate applicationDidBecomeActive"}),
            std::string::npos)
      << l.out;
}

TEST_F(LifecycleScriptTest, RideStepsNeedTheApplication) {
  Result r = script("start\n", Stderr::Merge);  // what failed is said on stderr
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("failed: start needs the application: launch first"), std::string::npos) << r.out;
}

}  // namespace KELVO_FILE_NS
