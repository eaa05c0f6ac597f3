// The run tab from outside: `kelvo ride --snapshot` in each run state, a
// `kelvo script` that rides through the screen's buttons with the values it
// shows checked against the stored run row, `kelvo render run --run ID` on a
// stored ride, and a broken slot list in the settings row repaired at launch.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

// The PNG's width and height from its header, or 0 x 0.
std::pair<int, int> pngSize(const std::string& path) {
  const std::string bytes = readAll(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {word(16), word(20)};
}

// The texts of a dump's labels in order.
std::vector<std::string> labelTexts(const std::string& dump) {
  std::vector<std::string> texts;
  const std::string mark = "UILabel {";
  for (std::size_t at = dump.find(mark); at != std::string::npos; at = dump.find(mark, at + 1)) {
    const std::size_t line = dump.find('\n', at);
    const std::size_t text = dump.find(" text=\"", at);
    if (text == std::string::npos || text > line) continue;
    const std::size_t from = text + 7;
    texts.push_back(dump.substr(from, dump.find('"', from) - from));
  }
  return texts;
}
bool buttonShown(const std::string& dump, const std::string& title) {
  return has(dump, "title=\"" + title + "\"\n") || has(dump, "title=\"" + title + "\" accessibilityLabel");
}
// The part of the output after the n-th "> dump" and before the next step.
std::string dumpNumber(const std::string& out, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = out.find("> dump\n", at);
    if (at == std::string::npos) return "";
    at += 7;
  }
  return out.substr(at, out.find("\n> ", at) - at);
}

std::string sqlText(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  std::string value;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      if (const unsigned char* t = sqlite3_column_text(stmt, 0)) value = reinterpret_cast<const char*>(t);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

std::string minutesSeconds(double seconds) {
  const int s = static_cast<int>(std::lround(seconds));
  return std::to_string(s / 60) + ":" + (s % 60 < 10 ? "0" : "") + std::to_string(s % 60);
}
std::string miles(double meters) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", meters / 1609.344);
  return text;
}

class RunScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string home() const { return dir_ + "/home"; }
  std::string db() const { return home() + "/Documents/Kelvo.db"; }
  Result kelvo(const std::string& args) { return runKelvo("--home " + home() + " --now 2011-05-01T08:00:00Z " + args); }
  ScratchDir scratch_{"kelvo-runscreen"};
  const std::string dir_ = scratch_.path();
};

TEST_F(RunScreenTest, RideSnapshotsDrawTheRunScreenInEachState) {
  const Result r =
      kelvo("ride --gpx " + kTrack + " --every 0 --stop-at 60 --resume-at 90 --snapshot 30:run:" + dir_ +
            "/running.png --snapshot 75s:run:" + dir_ + "/stopped.png --snapshot end:run:" + dir_ + "/done.png");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* name : {"running", "stopped", "done"}) {
    EXPECT_TRUE(has(r.out, "snapshot of the run screen: " + dir_ + "/" + name + ".png")) << r.out;
    EXPECT_EQ(pngSize(dir_ + "/" + name + ".png"), std::make_pair(320, 480)) << name;
  }
  // A kind the command does not know, and a malformed moment, are usage errors.
  EXPECT_EQ(kelvo("ride --gpx " + kTrack + " --snapshot 30:weather:" + dir_ + "/x.png").status, 2);
  EXPECT_EQ(kelvo("ride --gpx " + kTrack + " --snapshot soon:run:" + dir_ + "/x.png").status, 2);
}

// Several screens at one moment: each is drawn once.
TEST_F(RunScreenTest, SnapshotsAtOneMomentAreEachTakenOnce) {
  const Result r = kelvo("ride --gpx " + kTrack + " --every 0 --snapshot 30:run:" + dir_ +
                         "/a.png --snapshot 30:map:" + dir_ + "/b.png --snapshot 30:graphs:" + dir_ + "/c.png");
  ASSERT_EQ(r.status, 0) << r.out;
  std::size_t notes = 0;
  for (std::size_t at = r.out.find("snapshot of the "); at != std::string::npos;
       at = r.out.find("snapshot of the ", at + 1))
    ++notes;
  EXPECT_EQ(notes, 3u) << r.out;
  EXPECT_TRUE(has(r.out, "snapshot of the run screen: " + dir_ + "/a.png")) << r.out;
  EXPECT_TRUE(has(r.out, "snapshot of the map screen: " + dir_ + "/b.png")) << r.out;
  EXPECT_TRUE(has(r.out, "snapshot of the graphs screen: " + dir_ + "/c.png")) << r.out;
}

// A snapshot shows its moment: the run screen already shown draws what it draws when shown afresh at that
// second (its own timers last refreshed it up to a second before).
TEST_F(RunScreenTest, ASnapshotShowsItsMomentOnTheScreenAlreadyShown) {
  const Result r = kelvo("ride --gpx " + kTrack + " --every 0 --snapshot 30:run:" + dir_ +
                         "/shown.png --snapshot 30:map:" + dir_ + "/map.png --snapshot 30:run:" + dir_ + "/afresh.png");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string shown = readAll(dir_ + "/shown.png");
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown == readAll(dir_ + "/afresh.png")) << "the two drawings of 30 s differ";
}

// A snapshot that cannot be written does not cost the ride, but the command fails once it is stored.
TEST_F(RunScreenTest, ASnapshotThatCannotBeWrittenFailsTheRideAfterItIsStored) {
  for (const std::string when : {"30", "end"}) {
    SCOPED_TRACE(when);
    const std::string missing = dir_ + "/no/such/folder/x.png";
    const Result r = kelvo("ride --gpx " + kTrack + " --every 0 --snapshot " + when + ":run:" + missing +
                           " --snapshot end:map:" + dir_ + "/map.png");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "cannot write " + missing + ": No such file or directory")) << r.out;
    EXPECT_TRUE(has(r.out, ": done")) << r.out;
    EXPECT_EQ(pngSize(dir_ + "/map.png"), std::make_pair(320, 480));
  }
  // The ride's length is known only at its end: a moment after it is not drawn, which is said, and one at
  // the Start is drawn there.
  const Result r = kelvo("ride --gpx " + kTrack + " --every 0 --snapshot 999s:map:" + dir_ +
                         "/late.png --snapshot 0:run:" + dir_ + "/start.png");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(
      has(r.out, "kelvo ride: the ride ended before 999 s, so the map screen was not drawn to " + dir_ + "/late.png\n"))
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/late.png"));
  EXPECT_EQ(pngSize(dir_ + "/start.png"), std::make_pair(320, 480));
  EXPECT_TRUE(has(r.out, ": done")) << r.out;
  EXPECT_EQ(sqlText(db(), "SELECT COUNT(*) FROM run"), "3");
}

TEST_F(RunScreenTest, AScriptRidesThroughTheButtonsAndShowsWhatIsStored) {
  std::ofstream(dir_ + "/ride.script") << "launch\n"
                                          "tab 0\n"
                                          "dump\n"
                                          "tap \"Start\"\n"
                                          "fix 40.0 -105.0 1600\n"
                                          "wait 10s\n"
                                          "fix 40.0005 -105.0 1601\n"
                                          "wait 10s\n"
                                          "fix 40.0010 -105.0 1602\n"
                                          "wait 10s\n"
                                          "dump\n"
                                          "tap \"Stop\"\n"
                                          "dump\n"
                                          "tap \"Continue\"\n"
                                          "fix 40.0015 -105.0 1605\n"
                                          "wait 10s\n"
                                          "fix 40.0020 -105.0 1606\n"
                                          "wait 10s\n"
                                          "tap \"Stop\"\n"
                                          "tap \"Done\"\n"
                                          "tap \"Done\" 2\n"
                                          "wait 1s\n"
                                          "dump\n"
                                          "tap \"Reset\"\n"
                                          "dump\n";
  const Result r = kelvo("script " + dir_ + "/ride.script");
  ASSERT_EQ(r.status, 0) << r.out;

  struct State {
    const char* status;
    std::vector<const char*> shown, hidden;
  };
  const State states[] = {
      {"Warming up GPS...", {"Start"}, {"Stop", "Continue", "Done", "Reset"}},
      {"Started May 1, 2011, 8:00 AM", {"Stop"}, {"Start", "Continue", "Done", "Reset"}},
      {"Stopped May 1, 2011, 8:00 AM", {"Continue", "Done"}, {"Start", "Stop", "Reset"}},
      {"Finished May 1, 2011, 8:01 AM", {"Reset"}, {"Start", "Stop", "Continue", "Done"}},
      {"Ready to start", {"Start"}, {"Stop", "Continue", "Done", "Reset"}},
  };
  for (int i = 0; i < 5; ++i) {
    const std::string dump = dumpNumber(r.out, i);
    SCOPED_TRACE(dump);
    EXPECT_TRUE(has(dump, "text=\"" + std::string(states[i].status) + "\""));
    for (const char* b : states[i].shown) EXPECT_TRUE(buttonShown(dump, b)) << b;
    for (const char* b : states[i].hidden) EXPECT_TRUE(has(dump, "title=\"" + std::string(b) + "\" hidden")) << b;
    EXPECT_TRUE(has(dump, "text=\"New Route\"")) << "route 0";
  }

  // After Done the slots show the stored row: time over stopped time, distance, average.
  const double runTime = std::stod(sqlText(db(), "SELECT runTime FROM run WHERE runID=1"));
  const double stopped = std::stod(sqlText(db(), "SELECT stoppedTime FROM run WHERE runID=1"));
  const double distance = std::stod(sqlText(db(), "SELECT distance FROM run WHERE runID=1"));
  const std::vector<std::string> done = labelTexts(dumpNumber(r.out, 3));
  auto after = [&](const std::string& caption, int offset) {
    for (std::size_t i = 0; i + offset < done.size(); ++i)
      if (done[i] == caption) return done[i + static_cast<std::size_t>(offset)];
    return std::string("(no " + caption + ")");
  };
  EXPECT_EQ(after("RIDE TIME", 1), minutesSeconds(runTime));
  EXPECT_EQ(after("RIDE TIME", 2), minutesSeconds(stopped));
  EXPECT_EQ(after("DISTANCE", 1), miles(distance));
  EXPECT_EQ(after("DISTANCE", 2), "mi");
  char average[32];
  std::snprintf(average, sizeof average, "%.2f", distance / runTime * 3600 / 1609.344);
  EXPECT_EQ(after("AVERAGE", 1), average);
}

TEST_F(RunScreenTest, RenderShowsAStoredRideReviewed) {
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0").status, 0);
  const Result r = kelvo("render run --run 1 --out " + dir_ + "/review.png --dump");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, dir_ + "/review.png\n"));
  EXPECT_EQ(pngSize(dir_ + "/review.png"), std::make_pair(320, 480));
  const double runTime = std::stod(sqlText(db(), "SELECT runTime FROM run WHERE runID=1"));
  EXPECT_TRUE(has(r.out, "text=\"" + minutesSeconds(runTime) + "\"")) << r.out;
  EXPECT_TRUE(buttonShown(r.out, "Reset")) << r.out;
  EXPECT_TRUE(has(r.out, "text=\"Finished May 1, 2011,")) << r.out;

  EXPECT_EQ(kelvo("render run --run 9 --out " + dir_ + "/none.png").status, 1);
  EXPECT_EQ(kelvo("render weather --out " + dir_ + "/none.png").status, 2);
  EXPECT_EQ(kelvo("render run").status, 2);
}

TEST_F(RunScreenTest, ABrokenSlotRowIsRepairedAtLaunch) {
  ASSERT_EQ(kelvo("launch").status, 0);
  for (const char* stored : {"7,9", "a,b,c,d,e,f", "7,9,10,13,15,3,1"}) {
    sqlExec(db(), (std::string("UPDATE settings SET runViewSlots='") + stored + "' WHERE key=1").c_str());
    const Result r = kelvo("render run --out " + dir_ + "/slots.png --dump");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(sqlText(db(), "SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,3") << stored;
    EXPECT_TRUE(has(kelvo("log -n 400").out, "runViewSlots \"" + std::string(stored) + "\" is not six numbers"))
        << stored;
  }
  // A valid list keeps an unknown kind; its slot stays blank.
  sqlExec(db(), "UPDATE settings SET runViewSlots='7,9,10,13,15,99' WHERE key=1");
  const Result r = kelvo("render run --out " + dir_ + "/slots.png --dump");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlText(db(), "SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,99");
  EXPECT_TRUE(has(r.out, "UILabel {165,240,129,15} text=\"\"\n      UILabel {165,249,129,48} text=\"\"")) << r.out;
}

// The display chooser and the notes editor, driven by a script; what they
// store is read from the database afterwards.
TEST_F(RunScreenTest, ChoicesResetAndNotesAreStored) {
  std::ofstream(dir_ + "/choose.script") << "launch\n"
                                            "tab 0\n"
                                            "tap \"Displays\"\n"
                                            "row 0 5\n"
                                            "tap \"Descent\"\n"
                                            "row 0 0\n"
                                            "tap \"Grade\"\n"
                                            "row 1 0\n"
                                            "alert 0\n"
                                            "tap \"Done\"\n";
  Result r = kelvo("script " + dir_ + "/choose.script");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlText(db(), "SELECT runViewSlots FROM settings WHERE key=1"), "19,9,10,13,15,4");

  std::ofstream(dir_ + "/reset.script") << "launch\n"
                                           "tab 0\n"
                                           "tap \"Displays\"\n"
                                           "row 1 0\n"
                                           "alert 1\n"
                                           "tap \"Done\"\n"
                                           "dump\n";
  r = kelvo("script " + dir_ + "/reset.script");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlText(db(), "SELECT runViewSlots FROM settings WHERE key=1"), "7,9,10,13,15,3");
  // The run screen shows the defaults again: fastest speed bottom right.
  EXPECT_TRUE(has(r.out, "UILabel {165,240,129,15} text=\"FASTEST\"")) << r.out;

  std::ofstream(dir_ + "/notes.script") << "launch\n"
                                           "tab 0\n"
                                           "tap \"Start\"\n"
                                           "fix 40.0 -105.0 1600\n"
                                           "wait 10s\n"
                                           "fix 40.0005 -105.0 1601\n"
                                           "wait 10s\n"
                                           "tap \"Stop\"\n"
                                           "tap \"Done\"\n"
                                           "tap \"Done\" 2\n"
                                           "wait 1s\n"
                                           "tap \"Notes\"\n"
                                           "type \"Windy on the dam\"\n"
                                           "tap \"Save\"\n";
  r = kelvo("script " + dir_ + "/notes.script");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(sqlText(db(), "SELECT notes FROM run WHERE runID=1"), "Windy on the dam");
}

}  // namespace KELVO_FILE_NS
