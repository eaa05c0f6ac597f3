// Every command that launches the application, on a home where the launch leaves an alert up for the
// rider: the rate prompt due (about a day of riding, launches over ten days), a ride that the process's
// end cut short, or the simulated locations of the support screens set to a ride without raw locations. A command has
// no rider to answer it: it goes on as on the same home without the alert (the same status and output), and the alert
// is left as not answering it would leave it.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;
namespace fs = std::filesystem;

const std::string kFixtures = KELVO_TEST_FIXTURES;
const std::string kNow = " --now 2011-05-11T08:00:00Z ";

// The one file of the user defaults in a home ("" without one).
std::string defaultsFile(const std::string& home) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home + "/Library/Preferences", ec))
    if (entry.path().extension() == ".plist") return entry.path().string();
  return "";
}

// The value of a key of the user defaults as the file writes it ("<true/>", "<integer>6</integer>").
std::string defaultsValue(const std::string& home, const std::string& key) {
  const std::string text = readAll(defaultsFile(home));
  const std::size_t at = text.find("<key>" + key + "</key>");
  if (at == std::string::npos) return "";
  const std::size_t from = text.find('<', at + key.size() + 11);
  const std::size_t to = text.find('\n', from);
  return from == std::string::npos ? "" : text.substr(from, to - from);
}

void setDefaultsValue(const std::string& home, const std::string& key, const std::string& value) {
  const std::string path = defaultsFile(home);
  std::string text = readAll(path);
  const std::string old = defaultsValue(home, key);
  if (old.empty())
    text.insert(text.find("</dict>"), "\t<key>" + key + "</key>\n\t" + value + "\n");
  else
    text.replace(text.find(old, text.find("<key>" + key + "</key>")), old.size(), value);
  std::ofstream(path, std::ios::binary) << text;
}

bool run(const std::string& home, const std::string& args) {
  return runKelvo("--home " + home + " " + args, Stderr::Drop).status == 0;
}

// Homes, each with the alert and without it: "due/home" and "declined/home" (the same rides and launches, the
// prompt once declined), "cut/home" and "stopped/home" (a ride stopped, as the launch after the cut leaves it),
// "faux/home" and "real/home" (the simulated locations named a ride without raw locations, or off).
bool makeHomes(const std::string& dir) {
  const std::string due = dir + "/due/home", cut = dir + "/cut/home";
  // A day of riding; the first launch of this version ten days before the commands, four more since.
  if (!run(due, "--now 2011-05-01T08:00:00Z ride --gpx " + kFixtures + "/ride-small.gpx --every 100h")) return false;
  sqlExec(due + "/Documents/Kelvo.db", "UPDATE run SET runTime=86400 WHERE runID=1");
  if (defaultsValue(due, "kAppiraterLaunchCount") != "<integer>1</integer>") return false;
  setDefaultsValue(due, "kAppiraterLaunchCount", "<integer>5</integer>");
  std::error_code ec;
  fs::create_directories(dir + "/declined", ec);
  fs::copy(due, dir + "/declined/home", fs::copy_options::recursive, ec);
  setDefaultsValue(dir + "/declined/home", "kAppiraterDeclinedToRate", "<true/>");
  // The last ride left stopped, then as a process ended while it was running leaves it.
  if (!run(cut, "--now 2011-05-01T08:00:00Z ride --gpx " + kFixtures + "/ride-small.gpx --every 100h --no-done"))
    return false;
  fs::create_directories(dir + "/stopped", ec);
  fs::copy(cut, dir + "/stopped/home", fs::copy_options::recursive, ec);
  sqlExec(cut + "/Documents/Kelvo.db", "UPDATE kelvo SET runState=1 WHERE key=1");
  // The support screens' simulated locations set to a ride without raw location records, and the same home
  // with the setting off.
  for (const char* which : {"faux", "real"}) {
    fs::create_directories(dir + "/" + which, ec);
    fs::copy(dir + "/declined/home", dir + "/" + which + "/home", fs::copy_options::recursive, ec);
    sqlExec(dir + "/" + which + "/home/Documents/Kelvo.db", "DELETE FROM locationBlob WHERE runID=1");
  }
  sqlExec(dir + "/faux/home/Documents/Kelvo.db", "UPDATE support SET fauxLocation=1, fauxLocationRunID=1");
  return !ec && !::testing::Test::HasFailure();
}

struct CommandCase {
  const char* name;
  std::string args;  // {FIX}: the fixtures, {OUT}: a scratch folder outside the home
  bool sameOutput = true;
  bool countsLaunch = true;  // a demo and the bare list of uploads tell the rate prompt of no launch
};

class LaunchAlertsTest : public ::testing::TestWithParam<CommandCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    made_ = madeOncePerRun("launch-alert-homes", makeHomes);
    if (made_.empty()) {
      // Outside a ctest run: made here.
      made_ = dir_.path() + "/made";
      ASSERT_TRUE(makeHomes(made_));
    }
  }
  // The command on a copy of a made home, always at the same place, so that what it prints can be compared.
  Result onCopyOf(const std::string& which) {
    std::error_code ec;
    fs::remove_all(home(), ec);
    fs::copy(made_ + "/" + which + "/home", home(), fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << ec.message();
    fs::remove_all(out(), ec);
    fs::create_directories(out(), ec);
    std::ofstream(out() + "/tap.txt") << "launch\nshow announcements\nrow 0 1\n";
    std::string args = GetParam().args;
    for (const auto& [mark, with] : {std::pair<std::string, std::string>{"{FIX}", kFixtures}, {"{OUT}", out()}})
      for (std::size_t at = args.find(mark); at != std::string::npos; at = args.find(mark))
        args.replace(at, mark.size(), with);
    return runKelvo("--home " + home() + kNow + args);
  }
  std::string home() const { return dir_.path() + "/home"; }
  std::string out() const { return dir_.path() + "/out"; }

  ScratchDir dir_{"kelvo-alerts"};
  std::string made_;
};

TEST_P(LaunchAlertsTest, TheCommandGoesOnAsWithoutTheAlert) {
  const CommandCase& c = GetParam();
  struct Pair {
    const char* with;
    const char* without;
    const char* title;
  } pairs[] = {{"due", "declined", "Rate Pedaltrace"},
               {"cut", "stopped", "Pedaltrace Interrupted"},
               {"faux", "real", "No Recorded Locations"}};
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.with);
    const Result without = onCopyOf(p.without);
    std::map<std::string, std::string> filesWithout;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(out(), ec))
      filesWithout[entry.path().filename().string()] = readAll(entry.path().string());
    const Result with = onCopyOf(p.with);
    EXPECT_EQ(with.status, without.status) << with.out << "\n-- without the alert:\n" << without.out;
    if (c.sameOutput) {
      EXPECT_EQ(with.out, without.out);
    }
    EXPECT_FALSE(has(with.out, p.title)) << with.out;
    // The files it writes (PNG, WAV, GPX) too.
    for (const auto& entry : fs::directory_iterator(out(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name != "tap.txt") {
        EXPECT_EQ(readAll(entry.path().string()), filesWithout[name]) << name;
      }
    }
    if (std::string(p.with) == "due") {
      // The launch counted; neither a refusal nor a rating was stored: the prompt may come again.
      EXPECT_EQ(defaultsValue(home(), "kAppiraterLaunchCount"),
                c.countsLaunch ? "<integer>6</integer>" : "<integer>5</integer>");
      EXPECT_NE(defaultsValue(home(), "kAppiraterDeclinedToRate"), "<true/>");
      EXPECT_NE(defaultsValue(home(), "kAppiraterRatedCurrentVersion"), "<true/>");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LaunchAlertsTest,
    ::testing::Values(CommandCase{"ride", "ride --gpx {FIX}/ride-small.gpx --every 100h"},
                      CommandCase{"replay", "replay --run 1 --every 100h"},
                      CommandCase{"demo", "demo --run 1 --every 100h", true, false}, CommandCase{"runs", "runs"},
                      CommandCase{"routes", "routes"}, CommandCase{"run", "run 1"}, CommandCase{"splits", "splits 1"},
                      CommandCase{"leaderboard", "leaderboard 1"}, CommandCase{"calendar", "calendar 2011-05"},
                      CommandCase{"export", "export 1 --format gpx --out {OUT}/out.gpx"},
                      CommandCase{"importConfirmed", "import {FIX}/ride-small.gpx --confirm --route 0"},
                      CommandCase{"importShown", "import {FIX}/ride-small.gpx"},
                      CommandCase{"renderRun", "render run --out {OUT}/run.png"},
                      CommandCase{"renderMap", "render map --run 1 --out {OUT}/map.png"},
                      CommandCase{"announce", "announce --run 1 --what on-demand --out {OUT}/a.wav"},
                      CommandCase{"messages", "messages --run 1 --transport email --type done"},
                      CommandCase{"uploads", "uploads", true, false}, CommandCase{"uploadsSend", "uploads send"},
                      CommandCase{"script", "script {OUT}/tap.txt"}, CommandCase{"launch", "launch", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
