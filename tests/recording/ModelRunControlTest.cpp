// Run control: a ride through start, stop, resume and done on the fake clock,
// what it leaves in the database, and what the neighbours are told.
#include <sqlite3.h>

#include "ModelTestSupport.h"
#include "foundation/Identity.h"
#include "foundation/net/ShortenURL.h"
#include "platform/Environment.h"
#include "recording/ActionSheetDonePrompt.h"
#include "recording/AlertTooMuchBadGPSTime.h"
#include "recording/AlertTooMuchStoppedTime.h"
#include "recording/RunStateMachine.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

using Calls = std::vector<std::string>;

// The tests share one fake clock, and runUntil takes an absolute second on it, not a duration.
// State log entries read as state@seconds, with 1 for running and 2 for stopped, and the seconds
// count from the ride's own start. kelvoRow pairs the saved run state with the current run ID,
// where 0 is ready, 3 is done and -1 means no ride.
class ModelRunControlTest : public ModelTest {};

TEST_F(ModelRunControlTest, ScriptedSessionLogsStatesAndStoresRunAndStoppedTime) {
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  ASSERT_GT(runID, 0);
  EXPECT_EQ(Model::getCurrentStartTime(), at(0));
  runUntil(600);
  Model::stopAndWarn(true);
  runUntil(900);
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getCurrentRunID(), runID) << "a resume keeps the ride";
  runUntil(1000);
  double runTime = 0;
  // Running from 0 to 600 s and again from 900 to 1000 s gives 600 + 100 = 700 s; the gap from 600
  // to 900 s is the 300 s of stopped time.
  ASSERT_TRUE(Model::getRunTime(&runTime));
  EXPECT_DOUBLE_EQ(runTime, 700) << "the stopwatch continues from the state log's run time";
  EXPECT_DOUBLE_EQ(Model::getStoppedTime(), 300);
  runUntil(1500);
  Model::stopAndWarn(true);
  // The three flags mean no prompt, no discard, and let the services send their messages. With the
  // prompt flag false the ride is finished within the call.
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);

  EXPECT_EQ(Model::getRunState(), RunStateDone);
  EXPECT_EQ(stateLogRows(runID), (Calls{"1@0", "2@600", "1@900", "2@1500"}));
  // The second stretch ran on to 1500 s, so the stored total is 600 + 600 = 1200 s. The stopped
  // time stays at 300 s because Done follows the last stop at once.
  EXPECT_DOUBLE_EQ(runColumn("runTime", runID), 1200);
  EXPECT_DOUBLE_EQ(runColumn("stoppedTime", runID), 300);
  EXPECT_EQ(kelvoRow(), std::make_pair(3, runID));

  Model::reset();
  EXPECT_EQ(Model::getRunState(), RunStateReady);
  EXPECT_EQ(Model::getCurrentRunID(), -1);
  EXPECT_EQ(kelvoRow(), std::make_pair(0, -1));
  EXPECT_EQ(stateLogRows(runID).size(), 4u) << "done and reset log nothing";
}

TEST_F(ModelRunControlTest, CallsOutsideTheirStatesChangeNothing) {
  // Stop, Done and reset are tried with no ride at all. None may create a run row or move the
  // state away from ready (0).
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  Model::reset();
  EXPECT_EQ(Model::getRunState(), 0);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM run"), 0);
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  Model::startAndWarn(true);  // running: ignored
  Model::reviewRunID(runID);  // running: ignored
  // Done and reset are refused while the ride runs; it has to be stopped first. The single log row
  // afterwards shows that the second start was not logged either.
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  Model::reset();
  EXPECT_EQ(Model::getRunState(), 1);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM run"), 1);
  EXPECT_EQ(stateLogRows(runID).size(), 1u);
}

TEST_F(ModelRunControlTest, NeighboursAreToldInOrder) {
  const std::vector<std::string> neighbours = {"Announcements", "AutoMessage",  "Twitter",
                                               "TXFacebook",    "EmailUpdates", "Dailymile"};
  Model::startAndWarn(true);
  // The vectors are compared element by element, so this checks the order of the calls as well as
  // their presence. The NO after startRun marks a new ride; the resume further down passes YES.
  EXPECT_EQ(callsStartingWith(neighbours),
            (Calls{"Announcements startRun", "AutoMessage startRun NO", "Twitter startRun NO", "TXFacebook startRun NO",
                   "EmailUpdates startRun NO", "Dailymile startRun NO"}));
  // The recorded calls pile up until cleared, so each step clears them before the action it wants
  // to look at.
  NeighbourCalls::clear();
  runUntil(60);
  Model::stopAndWarn(true);
  EXPECT_EQ(callsStartingWith(neighbours), (Calls{"Announcements stopRun", "AutoMessage stopRun", "Twitter stopRun",
                                                  "TXFacebook stopRun", "EmailUpdates stopRun", "Dailymile stopRun"}));
  NeighbourCalls::clear();
  Model::startAndWarn(true);
  EXPECT_EQ(callsStartingWith(neighbours),
            (Calls{"Announcements startRun", "AutoMessage startRun YES", "Twitter startRun YES",
                   "TXFacebook startRun YES", "EmailUpdates startRun YES", "Dailymile startRun YES"}));
  runUntil(200);
  Model::stopAndWarn(true);
  NeighbourCalls::clear();
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  // AutoMessage is in the list of neighbours but not in this result: Done makes no call that
  // starts with its name here. The YES values reflect a ride that is kept with automatic sending
  // on.
  EXPECT_EQ(callsStartingWith(neighbours),
            (Calls{"Announcements doneRun", "Twitter doneRunWithTweet YES", "TXFacebook doneRunWithPost YES",
                   "EmailUpdates doneRunWithSend YES", "Dailymile doneRunWithSend YES"}));
  EXPECT_EQ(callsStartingWith({"RunVC", "MapVC", "GraphsVC"}),
            (Calls{"RunVC update", "MapVC update", "GraphsVC update"}));
}

TEST_F(ModelRunControlTest, DiscardTellsServicesNoAndKeepsNotesAndSendsNoMail) {
  // Mail is switched on for every run, so a missing mail after the discard comes from the discard
  // flag and not from the settings. The second half uses the same settings and does get its mail.
  SQLStatement::executeWithSQL("UPDATE register SET emailEveryRun=1, status=1, emailAddr='me@example.com' WHERE key=1");
  Model::setKelvoNotes("windy");
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  EXPECT_EQ(Run::getNotesForRun(runID), "windy") << "a new ride takes the notes typed before it";
  runUntil(300);
  Model::stopAndWarn(true);
  NeighbourCalls::clear();
  // Automatic sending is still true here, yet Twitter is told NO: the discard flag outweighs it.
  Model::doneAndWarn_discard_autoSendMessages(false, true, true);
  EXPECT_EQ(callsStartingWith({"Twitter", "Run uploadRunDoneEmail"}), (Calls{"Twitter doneRunWithTweet NO"}));
  EXPECT_EQ(Model::getKelvoNotes(), "windy");

  // Without discarding the mail is queued and the notes go.
  Model::reset();
  Model::startAndWarn(true);
  runUntil(600);
  Model::stopAndWarn(true);
  NeighbourCalls::clear();
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  EXPECT_EQ(callsStartingWith({"Run uploadRunDoneEmail"}),
            (Calls{ns::format("Run uploadRunDoneEmailForRun %d me@example.com", Model::getCurrentRunID())}));
  EXPECT_EQ(callsStartingWith({"AutoMessage mapLinkUpdate"}).size(), 1u) << "the mail carries the map link";
  EXPECT_EQ(Model::getKelvoNotes(), "");
}

TEST_F(ModelRunControlTest, RunRecordIsSavedEveryTwentySecondsWhileRunning) {
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  runUntil(19);
  // The row exists from the start but its run time stays 0 until the first save at 20 s.
  EXPECT_DOUBLE_EQ(runColumn("runTime", runID), 0);
  runUntil(45);
  EXPECT_DOUBLE_EQ(runColumn("runTime", runID), 40) << "saved at 20 and 40";
  Model::stopAndWarn(true);
  EXPECT_FALSE(Model::shared()->updateRunRecordTimerRunning());
  runUntil(100);
  // Stopping at 45 s writes the exact time, replacing the 40 from the last periodic save. The
  // clock then moves on to 100 s to show that a stopped ride's row is left alone.
  EXPECT_DOUBLE_EQ(runColumn("runTime", runID), 45);
}

// A process killed mid-ride keeps the raw fixes up to the last save, not only those of
// full blobs: the blob being filled is written with the run row and replaced as it grows.
TEST_F(ModelRunControlTest, RawFixesAreSavedWithTheRunRecord) {
  Model::loadLocationManager();
  for (int t = 1; t <= 70; ++t) {
    loc::ScriptedSource::shared().addLocation(
        loc::Location({47.0 + t * 1e-5, 8.0}, 400, 5, 8, TestHost::kDefaultStart.dateByAddingTimeInterval(t)));
  }
  // A fix is in before the ride starts at 1 s. The saves every 20 s therefore fall at 21 s and 41
  // s, and the checks sit half a second after them.
  runUntil(1);
  Model::startAndWarn(true);
  const std::int32_t runID = Model::getCurrentRunID();
  // The division turns bytes into records, at 40 bytes each, so 800 stored bytes read as 20.
  // SQLite's total() gives 0.0 when no row matches, where sum() would give NULL, so the ride
  // without blobs yields the pair (0, 0).
  auto storedRecords = [runID] {
    SQLStatement stmt("SELECT COUNT(*), total(length(blob)) FROM locationBlob WHERE runID=?");
    stmt.bindInt(runID);
    stmt.step();
    const int rows = stmt.columnInt();
    return std::make_pair(rows, static_cast<int>(stmt.columnDouble()) / 40);
  };
  runUntil(19.5);
  EXPECT_EQ(storedRecords(), std::make_pair(0, 0)) << "nothing before the first save";
  runUntil(21.5);
  EXPECT_EQ(storedRecords(), std::make_pair(1, 20)) << "the start fix and those up to 21 s";
  runUntil(41.5);
  EXPECT_EQ(storedRecords(), std::make_pair(1, 40)) << "the same row, rewritten";
}

// The warnings after Done call the finished ride by its own activity's word, as the edition's screens do.
TEST_F(ModelRunControlTest, WarningsAfterDoneSayTheRidesWord) {
  struct Case {
    const char* edition;
    std::int32_t activityID;  // 1 running, 2 walking, 4 cycling
    const char* stoppedTime;
    const char* badGPS;
  } cases[] = {
      {"Pedaltrace", 4,
       "This ride holds more stopped time than moving time. Pedaltrace keeps recording only while it runs; keep "
       "Pedaltrace running during a ride.",
       "The GPS signal was poor for 6:40 of this ride, so its distance may be short."},
      {"Stridelo", 1,
       "This run holds more stopped time than moving time. Stridelo keeps recording only while it runs; keep "
       "Stridelo running during a run.",
       "The GPS signal was poor for 6:40 of this run, so its distance may be short."},
      {"Amblewise", 2,
       "This walk holds more stopped time than moving time. Amblewise keeps recording only while it runs; keep "
       "Amblewise running during a walk.",
       "The GPS signal was poor for 6:40 of this walk, so its distance may be short."},
  };
  // Warnings left by the rides of earlier tests would hide these.
  AlertTooMuchBadGPSTime::done();
  AlertTooMuchStoppedTime::done();
  ui::Application::resetForTesting();
  // The stopped-time warning is given on systems before 4 only.
  platform::Environment::current().systemVersion = "3.1";
  // The fake clock runs on from case to case, so the target times are accumulated. Each case takes
  // 100 + 300 + 10 = 410 s: the first ends at 410 s, the second at 820 s.
  double clock = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edition);
    platform::Environment::current().appName = c.edition;
    Activity::setSelectedActivityID(c.activityID);
    // 110 s moving around a 300 s stop.
    Model::startAndWarn(true);
    runUntil(clock += 100);
    Model::stopAndWarn(true);
    runUntil(clock += 300);
    Model::startAndWarn(true);
    runUntil(clock += 10);
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(false, false, true);
    ASSERT_EQ(Model::getRunState(), RunStateDone);
    ui::AlertView* alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), c.stoppedTime);
    // The first alert is answered before the next is raised, so that topAlert() below returns the
    // bad GPS warning and not this one.
    alert->userClickedButtonAtIndex(0);
    EXPECT_FALSE(AlertTooMuchStoppedTime::alertShown());
    // The argument is in seconds: 400 s is 6 min 40 s, the 6:40 in the expected texts.
    AlertTooMuchBadGPSTime::showAlertWithBadGPSTime(400);
    alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), c.badGPS);
    alert->userClickedButtonAtIndex(0);
    // The model must leave the done state before the next case can start a ride of its own.
    Model::reset();
  }
}

TEST_F(ModelRunControlTest, InterruptedRideComesBackStoppedWithTheAlert) {
  Model::loadModelState();
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  runUntil(50);
  // The process is killed: nothing is saved, the kelvo row still says running.
  EXPECT_EQ(kelvoRow(), std::make_pair(1, runID));
  EXPECT_EQ(ui::Application::sharedApplication().applicationIconBadgeNumber(), 1);
  // Releasing the model without saveModelState leaves the database as a killed process would. The
  // run loop and the application are reset too, so no timer or alert of the old process reaches
  // the new one.
  Model::classRelease();
  ns::RunLoop::resetMainForTesting();
  ui::Application::resetForTesting();
  // The clock moves on while no model exists, so the ride lies dead from its last save at 40 s
  // until 400 s.
  runUntil(400);

  Model::classInit();
  Model::loadModelState();
  // A row that says running is loaded as stopped; the ride goes on when startAndWarn is called,
  // not by loading.
  EXPECT_EQ(Model::getRunState(), RunStateStopped);
  EXPECT_EQ(Model::getCurrentRunID(), runID);
  EXPECT_EQ(Model::getCurrentStartTime(), at(0));
  ui::AlertView* alert = topAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), ns::format(LocStr("AppInterruptedTitleFmt").c_str(), GetAppName()));
  EXPECT_EQ(alert->numberOfButtons(), 2);

  // The ride's data ends at the last 20 s save (40 s); continuing counts the
  // time from there until the resume as stopped time.
  EXPECT_EQ(stateLogRows(runID), (Calls{"1@0", "2@40"}));
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getCurrentRunID(), runID);
  runUntil(410);
  double runTime = 0;
  // The run time continues from the 40 s in the log: 40 + (410 - 400) = 50. The stopped time runs
  // from that log entry to the resume: 400 - 40 = 360. The 10 s ridden between the save and the
  // kill count as stopped.
  Model::getRunTime(&runTime);
  EXPECT_DOUBLE_EQ(runTime, 50);
  EXPECT_DOUBLE_EQ(Model::getStoppedTime(), 360);
}

TEST_F(ModelRunControlTest, SaveOnTheWayOutStopsTheRideAndKeepsRunningInTheRow) {
  Model::loadModelState();
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  runUntil(30);
  Model::saveModelState();
  EXPECT_EQ(Model::getRunState(), RunStateStopped);
  // Memory and row differ on purpose: the model is stopped, but the row keeps 1. On the next load
  // that value marks the ride as interrupted, as in the test above, while the log already has the
  // true end at 30 s.
  EXPECT_EQ(kelvoRow(), std::make_pair(1, runID));
  EXPECT_EQ(stateLogRows(runID), (Calls{"1@0", "2@30"}));
  EXPECT_DOUBLE_EQ(runColumn("runTime", runID), 30);
}

TEST_F(ModelRunControlTest, DamagedSavedStateIsTakenAsReady) {
  // The value 7 is none of the states used here, and no ride goes with it. Loading must fall back
  // to ready, or the start below would have no valid state to begin from.
  SQLStatement::executeWithSQL("UPDATE kelvo SET runState=7, currentRunID=-1 WHERE key=1");
  Model::loadModelState();
  EXPECT_EQ(Model::getRunState(), RunStateReady);
  Model::startAndWarn(true);
  EXPECT_EQ(Model::getRunState(), RunStateRunning);
}

TEST_F(ModelRunControlTest, DeletedRideIsForgottenAndAStartMakesANewOne) {
  Model::startAndWarn(true);
  std::int32_t first = Model::getCurrentRunID();
  runUntil(60);
  Model::stopAndWarn(true);
  // The row is removed behind the model's back while the ride is stopped. getCurrentRunID has to
  // notice this by itself and answer -1.
  SQLStatement::executeWithSQLFormat("DELETE FROM run WHERE runID=%d", first);
  EXPECT_EQ(Model::getCurrentRunID(), -1);
  runUntil(120);
  NeighbourCalls::clear();
  Model::startAndWarn(true);
  std::int32_t second = Model::getCurrentRunID();
  EXPECT_GT(second, 0);
  EXPECT_EQ(Model::getCurrentStartTime(), at(120));
  // The entry reads 0 although the clock is at 120 s, since the log counts from the new ride's
  // start.
  EXPECT_EQ(stateLogRows(second), (Calls{"1@0"}));
  EXPECT_EQ(callsStartingWith({"AutoMessage startRun"}), (Calls{"AutoMessage startRun YES"}))
      << "told as a resume: the state before was stopped";
}

// The screens ask for the current ride several times a second: whether its row is
// still there is answered without reading the row's texts, however long its notes.
TEST_F(ModelRunControlTest, StoppedRideIsFoundWithoutReadingItsNotes) {
  Model::startAndWarn(true);
  const std::int32_t runID = Model::getCurrentRunID();
  runUntil(60);
  Model::stopAndWarn(true);
  // 8 << 20 is 8,388,608 bytes, so reading the notes would touch far more pages than the limit of
  // 100 below allows.
  Run::setNotes_forRun(std::string(8 << 20, 'n'), runID);
  // Pages looked at, found in the cache or read: the notes alone fill two thousand.
  const auto pages = [] {
    int hits = 0, misses = 0, highwater = 0;
    // The last argument, 0, leaves SQLite's counters running, so the test takes a difference
    // between two readings. Hits and misses are added because a page already in the cache would
    // not show up as a miss.
    sqlite3_db_status(gSQL, SQLITE_DBSTATUS_CACHE_HIT, &hits, &highwater, 0);
    sqlite3_db_status(gSQL, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highwater, 0);
    return hits + misses;
  };
  const int before = pages();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Model::getCurrentRunID(), runID);
  EXPECT_LT(pages() - before, 100);
}

TEST_F(ModelRunControlTest, DonePrunesRawRecordsToTheFiveNewestRides) {
  gLocationRecordsEnabled = true;
  // Seven rides, 10 to 70, get two blobs each. Pruning to the five newest drops 10 and 20, which
  // leaves 30 as the smallest ID and 5 * 2 = 10 rows. The ride recorded below adds no blobs of its
  // own.
  for (int id = 1; id <= 7; ++id) {
    SQLStatement::executeWithSQLFormat("INSERT INTO locationBlob (runID, blobID, blob) VALUES (%d, 0, x'00')", id * 10);
    SQLStatement::executeWithSQLFormat("INSERT INTO locationBlob (runID, blobID, blob) VALUES (%d, 1, x'00')", id * 10);
  }
  Model::startAndWarn(true);
  runUntil(300);
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  EXPECT_EQ(rowCount("SELECT COUNT(DISTINCT runID) FROM locationBlob"), 5);
  EXPECT_EQ(rowCount("SELECT MIN(runID) FROM locationBlob"), 30);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM locationBlob"), 10);
}

TEST_F(ModelRunControlTest, FewerRidesWithRawRecordsArePrunedNot) {
  gLocationRecordsEnabled = true;
  // Four rides are below the limit of five, so each of the four rows must survive Done.
  for (int id = 101; id <= 104; ++id) {
    SQLStatement::executeWithSQLFormat("INSERT INTO locationBlob (runID, blobID, blob) VALUES (%d, 0, x'00')", id);
  }
  Model::startAndWarn(true);
  runUntil(300);
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  EXPECT_EQ(rowCount("SELECT COUNT(*) FROM locationBlob"), 4);
}

TEST_F(ModelRunControlTest, DonePromptShortRideOffersDiscardAndDiscardDeletesTheRide) {
  struct Case {
    double seconds;
    bool shortRun;
  } cases[] = {{119, true}, {120, true /* distance 0 m is below 100 m */}};
  for (const Case& c : cases) {
    Model::startAndWarn(true);
    // The target is relative to now() because the second case begins where the first one left the
    // clock.
    runUntil(now() + c.seconds);
    Model::stopAndWarn(true);
    Model::doneAndWarn_discard_autoSendMessages(true, false, true);
    ActionSheetDonePrompt* prompt = ActionSheetDonePrompt::current();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->discard(), c.shortRun);
    EXPECT_EQ(prompt->topView(), nullptr);
    EXPECT_EQ(Model::getRunState(), RunStateStopped) << "nothing happens before the answer";
    std::int32_t runID = Model::getCurrentRunID();
    // Button 1 is Discard on a short ride's sheet; on a long ride's sheet, in the next test, the
    // same index is Cancel. Discard deletes the run row and brings the model back to ready without
    // a call to reset.
    prompt->actionSheetVC_clickedButtonAtIndex(prompt->actionSheet(), 1);  // Discard
    EXPECT_FALSE(ActionSheetDonePrompt::shown());
    EXPECT_EQ(Model::getRunState(), RunStateReady);
    EXPECT_FALSE(Run::exists(runID));
  }
}

TEST_F(ModelRunControlTest, DonePromptForALongRideShowsTheLeaderboardAndDoneFinishes) {
  // A ride long enough by time and distance: 1 km stored as its distance.
  Model::startAndWarn(true);
  std::int32_t runID = Model::getCurrentRunID();
  runUntil(600);
  Model::stopAndWarn(true);
  // No fixes are fed in, so the distance is written straight into the row. It has to be there
  // before Done is called, which decides between the short and the long form of the prompt.
  SQLStatement::executeWithSQLFormat("UPDATE run SET distance=1000 WHERE runID=%d", runID);
  Model::doneAndWarn_discard_autoSendMessages(true, false, true);
  ActionSheetDonePrompt* prompt = ActionSheetDonePrompt::current();
  ASSERT_NE(prompt, nullptr);
  EXPECT_FALSE(prompt->discard());
  ASSERT_NE(prompt->topView(), nullptr);
  EXPECT_LE(prompt->topView()->frame().size.height, ActionSheetDonePrompt::kMaxLeaderboardHeight);
  prompt->actionSheetVC_clickedButtonAtIndex(prompt->actionSheet(), 1);  // Cancel
  EXPECT_EQ(Model::getRunState(), RunStateStopped);

  Model::doneAndWarn_discard_autoSendMessages(true, false, true);
  NeighbourCalls::clear();
  // The second Done puts up a prompt of its own after Cancel, so the pointer is fetched again and
  // the earlier one is not reused.
  prompt = ActionSheetDonePrompt::current();
  prompt->actionSheetVC_clickedButtonAtIndex(prompt->actionSheet(), 0);  // Done
  EXPECT_EQ(callsStartingWith({"ShareVC"}), (Calls{ns::format("ShareVC shareForOnDoneWithRunID %d", runID)}));
  EXPECT_EQ(Model::getRunState(), RunStateDone);
  EXPECT_FALSE(ActionSheetDonePrompt::shown());
  EXPECT_FALSE(Model::doneInvoked());
}

// The map link needs an installation ID; the shortener refuses an empty link.
struct InstallationID {
  InstallationID() { gAppInstanceID = "abcdefghijklmnop"; }
  ~InstallationID() { gAppInstanceID.clear(); }
};

TEST_F(ModelRunControlTest, LateShortenedLinkIsStoredOnTheRideItWasAskedFor) {
  FakeServices fake;
  FakeTwitter shortener(fake, "", "");
  shortener.userHash = "abc123";
  fake.server().setFault("/shorten", {.stall = true});
  InstallationID installation;
  SQLStatement::executeWithSQL("UPDATE register SET emailEveryRun=1, status=1, emailAddr='me@example.com' WHERE key=1");
  Model::startAndWarn(true);
  std::int32_t first = Model::getCurrentRunID();
  ShortenURL* request = ShortenURL::newestPending();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->longURL(), Run::googleMapsURLForRun_fileType(first, "kml"));
  // The request must have reached the server before the test goes on. Otherwise the answer would
  // not be held back there, and releaseStalled would have nothing to let go.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() >= 1; }, 10));
  runUntil(200);
  Model::stopAndWarn(true);
  Model::doneAndWarn_discard_autoSendMessages(false, false, true);
  // Reset, review and reset again make the first ride current and drop it once more while its
  // request is out. The answer must therefore find its ride by the ID kept with the request, not
  // by what the model holds when it arrives.
  Model::reset();
  Model::reviewRunID(first);
  Model::reset();
  runUntil(300);
  // A second ride is current when the first one's answer comes.
  Model::startAndWarn(true);
  std::int32_t second = Model::getCurrentRunID();
  ASSERT_NE(second, first);
  NeighbourCalls::clear();
  fake.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return ShortenURL::newestPending() == nullptr; }, 10));
  EXPECT_EQ(Run::shortenedURLUserHashForRun(first), "abc123");
  EXPECT_EQ(Run::shortenedURLUserHashForRun(second), "");
  EXPECT_EQ(callsStartingWith({"AutoMessage urlShortened"}).size(), 1u);
  EXPECT_EQ(shortener.shortened(), (Calls{Run::googleMapsURLForRun_fileType(first, "kml")}));
}

TEST_F(ModelRunControlTest, FailedShorteningIsRetriedEveryTwoMinutesWhileRunning) {
  FakeServices fake;
  FakeTwitter shortener(fake, "", "");
  shortener.userHash = "h";
  InstallationID installation;
  // The fault applies to one request: the first attempt gets status 500 and a later one can
  // succeed.
  fake.server().setFault("/shorten", {.status = 500, .contentType = "text/html", .times = 1});
  SQLStatement::executeWithSQL("UPDATE register SET emailEveryRun=1, status=1, emailAddr='me@example.com' WHERE key=1");
  Model::startAndWarn(true);
  ASSERT_NE(ShortenURL::newestPending(), nullptr);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return ShortenURL::newestPending() == nullptr; }, 10));
  EXPECT_EQ(Run::shortenedURLUserHashForRun(Model::getCurrentRunID()), "");
  // Stalling the next request keeps it pending long enough to be seen at 121 s. Nothing is pending
  // at 119 s, so the retry falls at the two-minute mark.
  fake.server().setFault("/shorten", {.stall = true});
  runUntil(119);
  EXPECT_EQ(ShortenURL::newestPending(), nullptr);
  runUntil(121);
  ASSERT_NE(ShortenURL::newestPending(), nullptr);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return fake.server().stalledCount() >= 1; }, 10));
  fake.server().releaseStalled();
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return ShortenURL::newestPending() == nullptr; }, 10));
  // Success ends the retries: the timer is off although the ride is still running.
  EXPECT_FALSE(Model::shared()->shortenURLTimerRunning());
  EXPECT_EQ(Run::shortenedURLUserHashForRun(Model::getCurrentRunID()), "h");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
