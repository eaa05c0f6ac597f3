// Routes, the ranking of their runs (best, median, worst), dispositions and the
// one official run per route, including runs moved between routes.
#include <functional>

#include "RecordsTestSupport.h"
#include "foundation/Identity.h"
#include "ns/NotificationCenter.h"
#include "storage/LiveRun.h"
#include "storage/RunState.h"
#include "storage/SpecialRuns.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// Checks how a route's runs are counted, ranked by pace, marked official, moved and deleted, on
// the database and record classes that the base class sets up for each test. Runs are stored
// through the calls of Run and Route, then read back as rankings, as lists of run IDs or straight
// from the run table. Raw SQL stands in where a change has to go past those calls. In the expected
// rankings -1 means that no run holds the place. A live ride is played by a test double, in the
// one test that needs it.
class RouteTest : public RecordsTest {
 protected:
  // Runs of 1 km at the given paces in seconds per km, on a running route.
  std::vector<std::int32_t> addPacedRuns(std::int32_t routeID, std::initializer_list<double> paces) {
    std::vector<std::int32_t> ids;
    int minute = 0;
    // Over 1000 m the run time equals the pace, so 320 stores a ride of 320 s. Each run starts a
    // minute after the one before. The IDs come back in the order of the given paces, not in rank
    // order, so callers pick them by position.
    for (double pace : paces) ids.push_back(addRun(routeID, pace, 1000, 1, false, 70, minute++));
    return ids;
  }
  // Asks the table itself and returns every official run of the route, so a missing flag and a
  // second one both show as a wrong list. The step result 100 is SQLITE_ROW.
  static std::vector<std::int32_t> officialRuns(std::int32_t routeID) {
    std::vector<std::int32_t> ids;
    SQLStatement stmt("SELECT runID FROM run WHERE routeID=? AND official=1 ORDER BY runID");
    stmt.bindInt(routeID);
    while (stmt.step() == 100) ids.push_back(stmt.columnInt());
    return ids;
  }
};

TEST_F(RouteTest, RoutesSortByLocalisedNameAndNameSpecialIDs) {
  addRoute("zebra");
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // c of "clair" would join the escape.
  std::int32_t eclair = addRoute(
      "\xC3\x89"
      "clair");  // É
  addRoute("Apple");
  std::vector<std::string> names;
  for (const auto& r : Route::routes()) names.push_back(r->name());
  // Plain byte order would put the accented name last, as its first byte C3 is above the 7A of z.
  // It has to sort as an E, between Apple and zebra.
  EXPECT_EQ(names, (std::vector<std::string>{"Apple",
                                             "\xC3\x89"
                                             "clair",
                                             "zebra"}));
  // 0 and -1 are not stored routes but still have names to show. Other IDs without a route,
  // negative or not, give no name at all.
  EXPECT_EQ(Route::nameForRouteID(0), "New Route");
  EXPECT_EQ(Route::nameForRouteID(-1), "All");
  EXPECT_EQ(Route::nameForRouteID(-5), std::nullopt);
  EXPECT_EQ(Route::nameForRouteID(99), std::nullopt);
  Route::setName_forRouteID("Eclair", eclair);
  EXPECT_EQ(Route::nameForRouteID(eclair), "Eclair");
}

TEST_F(RouteTest, CannotDeleteRouteAlertIsShown) {
  Route::cannotDeleteRouteAlert();
  auto* alert = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  // The cast gives null both when no alert is up and when the top one is of another kind, so the
  // test has to stop here before using the pointer.
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), LocStr("CannotDeleteRouteTitle"));
  EXPECT_EQ(alert->message(), LocStr("CannotDeleteRouteMessage"));
  ASSERT_EQ(alert->numberOfButtons(), 1);
  EXPECT_EQ(alert->buttonTitleAtIndex(0), LocStr("OK"));
  // The alert was put up on the shared application, which outlives this test.
  ui::Application::resetForTesting();
}

TEST_F(RouteTest, RunCountStatementClauses) {
  // The arguments are route, competitor, path only and the live ride's flag. A route of -1, a
  // competitor of -3 and a path-only value of -2 each add no clause, which leaves the bare count.
  EXPECT_EQ(Route::runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(-1, -3, -2, true),
            "SELECT COUNT(*) FROM run");
  // Competitor -2 means the run of any competitor, hence the test for non-zero. Leaving out the
  // live ride adds no clause here, where no ride is live.
  EXPECT_EQ(Route::runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(-1, -2, 0, false),
            "SELECT COUNT(*) FROM run WHERE competitorID<>0 AND pathOnly=0");
  EXPECT_EQ(Route::runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(7, 3, 1, true),
            "SELECT COUNT(*) FROM run WHERE routeID=7 AND competitorID=3 AND pathOnly=1");
  // Route -2 and competitor -1 add no clause either, and a path-only value other than 0, 1 or -2
  // is taken as 0.
  EXPECT_EQ(Route::runCountSQLForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(-2, -1, 5, true),
            "SELECT COUNT(*) FROM run WHERE pathOnly=0");

  std::int32_t route = addRoute("R");
  addRun(route, 60, 100);
  std::int32_t path = addRun(route, 60, 100);
  kelvo::Run::setPathOnly_forRun(true, path);
  // The route holds one timed run and one path: 0 counts just the timed one, while -2 counts both.
  EXPECT_EQ(Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(route, -3, 0, true), 1);
  EXPECT_EQ(Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(route, -3, -2, true), 2);
  EXPECT_FALSE(Route::canDeleteRouteID(route));
  EXPECT_TRUE(Route::canDeleteRouteID(addRoute("Empty")));
}

TEST_F(RouteTest, SelectingAndDeletingRoutes) {
  std::vector<ns::Value> posted;
  ns::NotificationCenter::defaultCenter().addObserver(this, kRouteSetSelectedRouteNotification,
                                                      [&](const ns::Notification& n) { posted.push_back(n.object); });
  std::int32_t b = addRoute("B");
  std::int32_t c = addRoute("C");
  std::int32_t keepImport = addRun(b, 60, 100, 1);
  kelvo::Run::setImport_forRun(true, keepImport);
  // Starts five minutes after the import and has another activity, so selecting the route must
  // bring up activity 2, not the import's 1.
  std::int32_t walk = addRun(b, 60, 100, 2, false, 70, 5);
  Route::setSelectedRouteID_setSelectedActivity(b, true);
  EXPECT_EQ(Route::selectedRouteID(), b);
  EXPECT_EQ(queryInt64("SELECT selectedRouteID FROM kelvo WHERE key=1"), b);
  EXPECT_EQ(Activity::selectedActivityID(), 2);  // the route's most recent run's
  Route::setDefaultRouteID(b);

  // The route is at this point both the selected and the default one, so deleting it has to
  // replace both settings, in memory and in the table, besides removing its runs.
  Route::deleteRouteID(b);
  EXPECT_FALSE(kelvo::Run::exists(walk));
  EXPECT_TRUE(kelvo::Run::exists(keepImport));  // pending imports stay
  EXPECT_EQ(Route::routeWithRouteID(b), nullptr);
  // The selection passes to the route that is left rather than to none.
  EXPECT_EQ(Route::selectedRouteID(), c);
  EXPECT_EQ(gDefaultRouteID, 0);
  EXPECT_EQ(queryInt64("SELECT defaultRouteID FROM settings WHERE key=1"), 0);
  // The delete must close every transaction it opens; a depth left above 0 would keep later writes
  // uncommitted.
  EXPECT_EQ(SQLStatement::transactionDepth(), 0);

  // With the last route gone there is nothing to pass the selection to: it becomes 0, and the
  // notification carries a null object in place of a route.
  Route::deleteRouteID(c);
  EXPECT_EQ(Route::selectedRouteID(), 0);
  ASSERT_FALSE(posted.empty());
  EXPECT_TRUE(posted.back().isNull());
  // The observer writes to a local vector by reference, so it has to be removed before that vector
  // goes away.
  ns::NotificationCenter::defaultCenter().removeObserver(this);
}

// Every ride's calendar event written one after another (a calendar sync of every ride, whose notes race each
// ride against the route's best, median and worst) leaves what was read of the run table standing: the ranking
// is read once, not once a ride. Any other column written has it read again.
TEST_F(RouteTest, CalendarEventIDsLeaveTheRankingStanding) {
  std::int32_t route = addRoute("Track");
  auto ids = addPacedRuns(route, {320, 300, 340});
  SpecialRuns before;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&before, route, false, false);
  // Taken after the ranking was read, so an unchanged number later means that what was read then
  // still holds.
  const std::uint64_t generation = SQLStatement::runTableGeneration();
  for (std::int32_t id : ids) kelvo::Run::setCalendarEventID_forRun("event-" + std::to_string(id), id);
  EXPECT_EQ(SQLStatement::runTableGeneration(), generation);
  for (std::int32_t id : ids) EXPECT_EQ(kelvo::Run::getCalendarEventIDForRun(id), "event-" + std::to_string(id));
  kelvo::Run::setCalendarEventID_forRun("", ids[0]);
  EXPECT_EQ(kelvo::Run::getCalendarEventIDForRun(ids[0]), "");
  EXPECT_EQ(SQLStatement::runTableGeneration(), generation);
  SpecialRuns after;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&after, route, false, false);
  EXPECT_EQ(after.best, before.best);
  EXPECT_EQ(after.median, before.median);
  EXPECT_EQ(after.worst, before.worst);
  // The slowest run, at 340 s, now takes 1 s and must lead. The raw update has to move the
  // generation too, or the kept ranking would go on naming the run of 300 s.
  SQLStatement::executeWithSQLFormat("UPDATE run SET runTime=1 WHERE runID=%d", ids[2]);
  EXPECT_NE(SQLStatement::runTableGeneration(), generation);
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&after, route, false, false);
  EXPECT_EQ(after.best, ids[2]);
}

TEST_F(RouteTest, FiveRunsByPaceGiveEverySpecialRunAndDisposition) {
  std::int32_t route = addRoute("Track");
  // Added out of order so the ranking, not the insertion, decides.
  auto ids = addPacedRuns(route, {320, 300, 340, 310, 330});
  // Positions follow the insertion order 320, 300, 340, 310, 330, so the run of 310 s is ids[3].
  std::int32_t p300 = ids[1], p310 = ids[3], p320 = ids[0], p330 = ids[4], p340 = ids[2];

  SpecialRuns sr;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, false, false);
  // Ranked, the runs are 300, 310, 320, 330, 340. The third is the median, and with just five runs
  // its neighbours are also the second best and the second to last.
  EXPECT_EQ(sr.best, p300);
  EXPECT_EQ(sr.secondBest, p310);
  EXPECT_EQ(sr.medianMinus1, p310);
  EXPECT_EQ(sr.median, p320);
  EXPECT_EQ(sr.medianPlus1, p330);
  EXPECT_EQ(sr.secondToLast, p330);
  EXPECT_EQ(sr.worst, p340);

  auto dispositions = Route::getSpecialRunDispositionsForRouteID_speedBased(route, false);
  ASSERT_TRUE(dispositions);
  // Between the three named places, a run ahead of the median counts as better and one behind it
  // as worse: 310 and 330 here.
  EXPECT_EQ((*dispositions)[p300], kSpecialRunDispositionBest);
  EXPECT_EQ((*dispositions)[p310], kSpecialRunDispositionBetter);
  EXPECT_EQ((*dispositions)[p320], kSpecialRunDispositionMedian);
  EXPECT_EQ((*dispositions)[p330], kSpecialRunDispositionWorse);
  EXPECT_EQ((*dispositions)[p340], kSpecialRunDispositionWorst);

  // Path-only runs and competitors' runs do not rank among the user's runs.
  std::int32_t path = addRun(route, 100, 1000);
  kelvo::Run::setPathOnly_forRun(true, path);
  std::int32_t rival = addRun(route, 200, 1000);
  kelvo::Run::setCompetitorID_forRun(5, rival);
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, false, false);
  EXPECT_EQ(sr.best, p300);
  // Starts at a count no call can give, so a count left unwritten shows.
  std::int32_t n = -1;
  auto withRivals = GetRunInfoArray(route, false, true, -1, &n);
  // The five own runs and the rival's make six; the path is left out even when competitors are
  // asked for. At 200 s the rival comes first.
  EXPECT_EQ(n, 6);
  ASSERT_EQ(withRivals.size(), 6u);
  EXPECT_EQ(withRivals[0].runID, rival);

  auto order =
      Route::getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
          route, false, p300, p320, p340, -1, true);
  ASSERT_TRUE(order);
  // The competitor is placed by pace among the three named runs: 200, 300, 320, 340. The other run
  // is given as -1 and adds no entry.
  EXPECT_EQ(*order, (std::vector<std::int32_t>{rival, p300, p320, p340}));
  auto rivals = Route::competitorRunIDsForRouteID(route);
  ASSERT_TRUE(rivals);
  EXPECT_EQ(*rivals, std::vector<std::int32_t>{rival});
}

// A path (a track without times, as an import stores it: path only and of competitor -1) is no competitor's
// ride, however it is marked: it is neither raced nor ranked, while the competitors' timed rides are.
TEST_F(RouteTest, APathIsNoCompetitorsRide) {
  const std::int32_t route = addRoute("Hill");
  const auto ids = addPacedRuns(route, {320, 300, 340});
  const std::int32_t p320 = ids[0], p300 = ids[1], p340 = ids[2];
  const std::int32_t rival = addRun(route, 280, 1000);
  kelvo::Run::setCompetitorID_forRun(3, rival);
  // The two marks are set independently, because either one alone must keep a run out: path only
  // with competitor 3, and competitor -1 without path only.
  struct Marking {
    const char* what;
    std::int32_t competitorID;
    bool pathOnly;
  };
  for (const Marking& m : {Marking{"an imported path", -1, true}, Marking{"a competitor's ride made a path", 3, true},
                           Marking{"of competitor -1, not marked path only", -1, false}}) {
    SCOPED_TRACE(m.what);
    // At a pace that would lead every ranking.
    const std::int32_t path = addRun(route, 100, 1000);
    kelvo::Run::setCompetitorID_forRun(m.competitorID, path);
    kelvo::Run::setPathOnly_forRun(m.pathOnly, path);
    // The call gives no list when the route has no competitor's run, and value_or turns that into
    // an empty one to compare.
    EXPECT_EQ(Route::competitorRunIDsForRouteID(route).value_or(std::vector<std::int32_t>{}),
              std::vector<std::int32_t>{rival});
    std::int32_t n = -1;
    std::vector<std::int32_t> ranked;
    for (const RunInfo& info : GetRunInfoArray(route, false, true, -1, &n)) ranked.push_back(info.runID);
    EXPECT_EQ(ranked, (std::vector<std::int32_t>{rival, p300, p320, p340}));
    // The count covers the runs after filtering, so the path must not be in it either.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(
        Route::getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
            route, false, p300, p320, p340, -1, true),
        (std::vector<std::int32_t>{rival, p300, p320, p340}));
    SpecialRuns sr;
    Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, false, false);
    EXPECT_EQ(sr.best, p300);
    // Removed in each round, so that the next marking is tried with the same four timed runs.
    kelvo::Run::deleteRun(path);
  }
}

TEST_F(RouteTest, FewRunsLeaveTheMedianEmpty) {
  std::int32_t route = addRoute("Short");
  SpecialRuns sr;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, false, false);
  // An empty route fills the places with -1, and asking for its dispositions gives no map rather
  // than an empty one.
  EXPECT_EQ(sr.best, -1);
  EXPECT_FALSE(Route::getSpecialRunDispositionsForRouteID_speedBased(route, false));

  auto ids = addPacedRuns(route, {400, 350});
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, false, false);
  EXPECT_EQ(sr.best, ids[1]);
  EXPECT_EQ(sr.secondBest, ids[0]);
  // Two runs are too few for a median, so it and both its neighbours stay empty while best and
  // worst are filled.
  EXPECT_EQ(sr.medianMinus1, -1);
  EXPECT_EQ(sr.median, -1);
  EXPECT_EQ(sr.medianPlus1, -1);
  // Of two runs the second to last is the first, so the best run of 350 s holds this place as
  // well.
  EXPECT_EQ(sr.secondToLast, ids[1]);
  EXPECT_EQ(sr.worst, ids[0]);

  // Ranking by greatest time puts the slowest first, whatever the activity.
  gBestRunHas = 2;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, true, false);
  EXPECT_EQ(sr.best, ids[0]);

  // Without best-median-worst comparison there are no special runs.
  std::int32_t off = addRoute("Off", false);
  addPacedRuns(off, {300});
  // The same struct still holds the ranking of the other route, so the call has to reset it to -1
  // even though it ranks nothing.
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, off, false, false);
  EXPECT_EQ(sr.best, -1);
}

TEST_F(RouteTest, DispositionDisplayOrder) {
  struct Case {
    // The display order is not the numeric order of the dispositions. Values outside 0 to 5, here
    // 6 and -1, get place 0, the same as disposition 5.
    int disposition, order;
  } cases[] = {{5, 0}, {2, 1}, {4, 2}, {1, 3}, {3, 4}, {0, 5}, {6, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_EQ(Route::orderForSpecialRunDisposition(c.disposition), c.order);
}

TEST_F(RouteTest, OneOfficialRunPerRoute) {
  std::int32_t route = addRoute("Hill");
  auto ids = addPacedRuns(route, {300});
  // The run was stored without the flag; being the first on its route, it became official by
  // itself.
  EXPECT_EQ(officialRuns(route), std::vector<std::int32_t>{ids[0]});
  // Clearing the only run's flag leaves it official.
  kelvo::Run::setOfficial_forRun(false, ids[0]);
  EXPECT_TRUE(kelvo::Run::getOfficialForRun(ids[0]));

  auto more = addPacedRuns(route, {320, 340});  // median is 320
  // Storing further runs does not move the flag, although the new median is another run.
  EXPECT_EQ(officialRuns(route), std::vector<std::int32_t>{ids[0]});
  kelvo::Run::setOfficial_forRun(false, ids[0]);
  // With the flag cleared and other runs to choose from, the median of 300, 320 and 340 takes
  // over.
  EXPECT_EQ(officialRuns(route), std::vector<std::int32_t>{more[0]});

  // An official run added clears the others first.
  std::int32_t added = addRun(route, 500, 1000, 1, true);
  EXPECT_EQ(officialRuns(route), std::vector<std::int32_t>{added});
  EXPECT_EQ(Route::getOfficialRunIDForRouteID(route), added);

  double d = 0, t = 0;
  // The return value tells whether a value was found, 1.0 or 0.0; the value itself comes through
  // the pointer.
  EXPECT_EQ(Route::getOfficialDistance_forRouteID(&d, route), 1.0);
  EXPECT_EQ(d, 1000);
  EXPECT_EQ(Route::getOfficialRunTime_forRouteID(&t, route), 1.0);
  EXPECT_EQ(t, 500);
  EXPECT_EQ(Route::getOfficialRunTime_forRouteID(&t, 0), 0.0);  // no new-route setting

  // Deleting the official run picks the median again.
  kelvo::Run::deleteRun(added);
  // Without the run of 500 s the route is back to 300, 320 and 340, so the median is 320 again.
  EXPECT_EQ(officialRuns(route), std::vector<std::int32_t>{more[0]});
}

TEST_F(RouteTest, PathOnlyRunIsPreferredWhenNothingRanks) {
  std::int32_t route = addRoute("Paths", false);
  // Both runs are stored off the route and moved by SQL, so no official run has been chosen when
  // validation is called. The plain run is stored first, so picking simply the first one would
  // fail the test.
  std::int32_t plain = addRun(0, 60, 100);
  std::int32_t path = addRun(0, 60, 100);
  kelvo::Run::setPathOnly_forRun(true, path);
  SQLStatement::executeWithSQLFormat("UPDATE run SET routeID=%d WHERE runID IN (%d, %d)", route, plain, path);
  Route::validateOfficialRunIDForRouteID(route);
  EXPECT_EQ(officialRuns(route), std::vector<std::int32_t>{path});
}

TEST_F(RouteTest, MovingTheOfficialRunLeavesBothRoutesWithOneOfficialRun) {
  std::int32_t a = addRoute("A");
  std::int32_t b = addRoute("B");
  auto onA = addPacedRuns(a, {300, 310, 320});
  auto onB = addPacedRuns(b, {400, 410, 420});
  std::int32_t officialA = onA[0];
  kelvo::Run::setOfficial_forRun(true, officialA);
  ASSERT_EQ(officialRuns(a), std::vector<std::int32_t>{officialA});
  ASSERT_EQ(officialRuns(b), std::vector<std::int32_t>{onB[0]});

  // Through the record's field mask, as the run editor saves a route change.
  kelvo::Run record(officialA, kRunFieldAllColumns);
  // The record still carries the official flag it was loaded with. The mask names just the route
  // and the notes, so the save must not bring that flag to route B.
  ASSERT_TRUE(record.official());
  record.setRouteID(b);
  RunFieldUpdateMask mask(kRunFieldRouteID | kRunFieldNotes);
  record.updateWithRunID_runFieldUpdateMask(officialA, mask);
  EXPECT_EQ(kelvo::Run::getRouteForRun(officialA), b);
  // The run already official on the new route keeps its place, and the one moved in loses its
  // flag.
  EXPECT_EQ(officialRuns(b), std::vector<std::int32_t>{onB[0]});
  ASSERT_EQ(officialRuns(a).size(), 1u);
  // Which of the two runs left on A takes over is not pinned down, just that it is one of them.
  EXPECT_NE(officialRuns(a)[0], officialA);

  // And back through setRoute_forRun.
  kelvo::Run::setOfficial_forRun(true, officialA);
  // The run now belongs to B, so making it official takes the flag from B's own run.
  ASSERT_EQ(officialRuns(b), std::vector<std::int32_t>{officialA});
  kelvo::Run::setRoute_forRun(a, officialA);
  EXPECT_EQ(officialRuns(a).size(), 1u);
  ASSERT_EQ(officialRuns(b).size(), 1u);
  EXPECT_NE(officialRuns(b)[0], officialA);

  // A run made official through the mask is its route's only official run.
  kelvo::Run other(onA[2], kRunFieldAllColumns);
  other.setOfficial(true);
  RunFieldUpdateMask officialMask(kRunFieldOfficial);
  other.updateWithRunID_runFieldUpdateMask(onA[2], officialMask);
  EXPECT_EQ(officialRuns(a), std::vector<std::int32_t>{onA[2]});

  // Validation repairs a route left with two official runs by hand.
  SQLStatement::executeWithSQLFormat("UPDATE run SET official=1 WHERE routeID=%d", b);
  // The update flags all three runs on B at once, past the code that clears the others, and
  // validation must leave a single one.
  Route::validateOfficialRunIDForRouteID(b);
  EXPECT_EQ(officialRuns(b).size(), 1u);
}

// A ride's rankings are kept while it is live; every change of the route's runs made meanwhile shows at the
// next look, and so do the saves of the live ride's own row wherever that row counts.
TEST_F(RouteTest, RankingsFollowTheRouteWhileARideIsLive) {
  const std::int32_t route = addRoute("Daily");
  const auto ids = addPacedRuns(route, {320, 300, 340});
  // A named -1, because the steps below hold pointers and need something to point at when no run
  // is worst.
  const std::int32_t p320 = ids[0], p300 = ids[1], p340 = ids[2], none = -1;
  const std::int32_t rival = addRun(route, 280, 1000);
  kelvo::Run::setCompetitorID_forRun(3, rival);
  const std::int32_t live = addRun(route, 600, 1000);
  LiveRun::TestDouble ride;
  ride.runState = RunStateRunning;
  ride.currentRunID = live;
  LiveRun::setTestDouble(&ride);
  // Takes the test double away however the test ends. It is declared after the ride and so
  // destroyed before it, and the pointer to the ride is cleared while the ride still exists.
  struct Undo {
    ~Undo() { LiveRun::setTestDouble(nullptr); }
  } undo;
  // Captured by reference and pointed at by the steps, so each step is compared with the run
  // stored last.
  std::int32_t added = -1;
  // Writes straight to the table, so the kept rankings must notice a change that no setter
  // announced.
  const auto setRunTime = [](std::int32_t runID, double runTime) {
    SQLStatement::executeWithSQLFormat("UPDATE run SET runTime=%f WHERE runID=%d", runTime, runID);
  };

  struct Step {
    const char* what;
    std::function<void()> change;
    // Pointers: some runs are only stored by the steps.
    const std::int32_t *best, *worst;
    std::vector<const std::int32_t*> competitors;
  };
  // Each step builds on the ones before, so the order matters. After the edit to 200 s, for
  // example, the ranking is 200, 300, 320 and the run of 320 s is worst; once the edited run has
  // moved away, 300 and 320 remain. A lone run is best and leaves worst at -1. The 100 s saved
  // early for the live ride counts once it is done, beating 300, until 900 puts it last.
  const Step steps[] = {
      {"as stored", [] {}, &p300, &p340, {&rival}},
      {"the live ride saved, faster than all", [&] { setRunTime(live, 100); }, &p300, &p340, {&rival}},
      {"a faster ride stored", [&] { added = addRun(route, 290, 1000); }, &added, &p340, {&rival}},
      {"and deleted", [&] { kelvo::Run::deleteRun(added); }, &p300, &p340, {&rival}},
      {"the slowest edited to the fastest", [&] { setRunTime(p340, 200); }, &p340, &p320, {&rival}},
      {"it moved to another route", [&] { kelvo::Run::setRoute_forRun(0, p340); }, &p300, &p320, {&rival}},
      {"a run made path only", [&] { kelvo::Run::setPathOnly_forRun(true, p320); }, &p300, &none, {&rival}},
      {"a run stored", [&] { added = addRun(route, 250, 1000); }, &added, &p300, {&rival}},
      {"it made a competitor's", [&] { kelvo::Run::setCompetitorID_forRun(4, added); }, &p300, &none, {&rival, &added}},
      {"it made a path", [&] { kelvo::Run::setPathOnly_forRun(true, added); }, &p300, &none, {&rival}},
      {"and timed again", [&] { kelvo::Run::setPathOnly_forRun(false, added); }, &p300, &none, {&rival, &added}},
      {"the first competitor's run deleted", [&] { kelvo::Run::deleteRun(rival); }, &p300, &none, {&added}},
      {"the live ride made a competitor's",
       [&] { kelvo::Run::setCompetitorID_forRun(5, live); },
       &p300,
       &none,
       {&live, &added}},
      {"and the rider's again", [&] { kelvo::Run::setCompetitorID_forRun(0, live); }, &p300, &none, {&added}},
      // Done, the ride ranks with what it saved last.
      {"the ride done", [&] { ride.runState = RunStateDone; }, &live, &p300, {&added}},
      {"and saved once more", [&] { setRunTime(live, 900); }, &p300, &live, {&added}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    SpecialRuns sr;
    // The live ride is left out here while it runs, however fast its saved row is.
    Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, route, false, false);
    EXPECT_EQ(sr.best, *step.best);
    EXPECT_EQ(sr.worst, *step.worst);
    std::vector<std::int32_t> competitors;
    for (const std::int32_t* id : step.competitors) competitors.push_back(*id);
    // The order is compared too, and it is not by pace: the rival of 280 s comes before the later
    // stored run of 250 s.
    EXPECT_EQ(Route::competitorRunIDsForRouteID(route).value_or(std::vector<std::int32_t>{}), competitors);
  }
}

TEST_F(RouteTest, ActivityOfARoute) {
  std::int32_t route = addRoute("Mixed");
  // Without runs to judge by, the route takes the selected activity, and there are no counts to
  // give.
  EXPECT_EQ(Route::activityIDForRouteID(route), Activity::selectedActivityID());
  EXPECT_EQ(Route::activityCountsForRouteID(route), nullptr);
  addRun(route, 60, 100, 2);
  addRun(route, 60, 100, 1);
  addRun(route, 60, 100, 1);
  // Activity 1 has two of the three runs, against one for activity 2.
  EXPECT_EQ(Route::activityIDForRouteID(route), 1);
  ASSERT_TRUE(Route::activityTypeForRouteID(route));
  EXPECT_EQ(Route::activityTypeForRouteID(route)->activityTypeID(), 0);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
