// The stored ride's screen, the run lists and the leaderboard panel in the
// launched application: the map link asked for only without a stored short
// link, the layout numbers of a path and of notes, the live ride left out of
// the lists until it is done, and the leaderboard's rows, icons and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/LaunchedAppSupport.h"
#include "foundation/Identity.h"
#include "foundation/net/ShortenURL.h"
#include "history/LeaderboardView.h"
#include "history/RoutesRunVC.h"
#include "history/RunCell.h"
#include "history/RunHistoryVC.h"
#include "messaging/EmailUpdates.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "support/FakeServices.h"
#include "support/FakeTwitter.h"
#include "ui/NavigationController.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunScreensTest : public LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    launch();
  }
  static std::int32_t addRoute(const std::string& name, bool ranks) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            name, ranks, ranks, true, true, false, 0, 0, false);
  }
  // A stored run of `distance` metres in `runTime` seconds.
  static std::int32_t addRun(std::int32_t routeID, double distance, double runTime, const char* start) {
    SQLStatement stmt(
        "INSERT INTO run (routeID, activityID, competitorID, startTime, runTime, stoppedTime, distance, ascent, "
        "descent, calories, import, official, pathOnly, runEditFlags) VALUES (?, ?, 0, ?, ?, 0, ?, 12, 3, 50, 0, 0, "
        "0, 0)");
    stmt.bindInt(routeID);
    stmt.bindInt(Activity::selectedActivityID());
    stmt.bindNSString(start);
    stmt.bindDouble(runTime);
    stmt.bindDouble(distance);
    stmt.step();
    stmt.reset();
    SQLStatement last("SELECT max(runID) FROM run");
    last.step();
    return last.columnInt();
  }
  static std::vector<std::int32_t> listed(RunHistoryVC& list) {
    list.reload();
    std::vector<std::int32_t> ids;
    for (const auto& data : list.runs()) ids.push_back(data->runID());
    return ids;
  }
};

// Mailing the map link: without a stored short link the screen asks for one and stores the answer;
// with one it asks nothing.
TEST_F(RunScreensTest, TheMapLinkAsksForAShortLinkOnlyWithoutOne) {
  FakeServices fake;
  FakeTwitter shortener(fake, "", "");
  shortener.userHash = "h4sh";
  const std::int32_t runID = addRun(0, 5000, 1200, "2026-01-01 07:00:00.000");
  auto nav = std::make_shared<ui::NavigationController>(RoutesRunVC::initEditRun(runID));
  auto* screen = dynamic_cast<RoutesRunVC*>(nav->topViewController());
  ASSERT_NE(screen, nullptr);
  screen->emailExport();
  ASSERT_NE(screen->emailActionSheet(), nullptr);
  screen->actionSheet_clickedButtonAtIndex(screen->emailActionSheet(), 0);
  ShortenURL* request = ShortenURL::newestPending();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request, screen->shortenURLRunDataExport());
  EXPECT_NE(request->longURL().find(".kml"), std::string::npos) << request->longURL();
  EXPECT_NE(screen->aiaView(), nullptr);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return ShortenURL::newestPending() == nullptr; }, 10));
  EXPECT_EQ(Run::shortenedURLUserHashForRun(runID), "h4sh");
  EXPECT_EQ(screen->aiaView(), nullptr);
  // A run typed in has no track: its map file is empty, and the screen says so instead of mailing.
  EXPECT_EQ(screen->mailSheet(), nullptr);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("NoDataTitle"));
  topAlert()->dismissWithClickedButtonIndex_animated(0, false);

  // A second time the stored hash serves: no request; the file is made after the indicator's half second.
  screen->emailExport();
  screen->actionSheet_clickedButtonAtIndex(screen->emailActionSheet(), 0);
  EXPECT_EQ(ShortenURL::newestPending(), nullptr);
  EXPECT_NE(screen->aiaView(), nullptr);
  runFor(1);
  EXPECT_EQ(screen->aiaView(), nullptr);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("NoDataTitle"));
  topAlert()->dismissWithClickedButtonIndex_animated(0, false);
  // A finish reported for no sheet is ignored.
  screen->mailComposeController_didFinishWithResult_error(nullptr, mail::kMailComposeResultFailed, nullptr);
  EXPECT_EQ(topAlert(), nullptr);
}

// Share without a stored short link asks for one first and shares after the answer; a failed request
// leaves nothing stored.
TEST_F(RunScreensTest, ShareAsksForAShortLinkThenSaysItCannotShare) {
  FakeServices fake;
  FakeTwitter shortener(fake, "", "");
  fake.server().setFault("/shorten", {.status = 500, .contentType = "text/html", .body = "<p>down</p>"});
  const std::int32_t runID = addRun(0, 5000, 1200, "2026-01-01 07:00:00.000");
  auto nav = std::make_shared<ui::NavigationController>(RoutesRunVC::initEditRun(runID));
  auto* screen = dynamic_cast<RoutesRunVC*>(nav->topViewController());
  ASSERT_NE(screen, nullptr);
  const ui::IndexPath shareRow{1, 1};
  screen->tableView_didSelectRowAtIndexPath(screen->tableView().get(), shareRow);
  ShortenURL* first = ShortenURL::newestPending();
  ASSERT_NE(first, nullptr);
  // Asked again before the answer: the first request is dropped.
  screen->tableView_didSelectRowAtIndexPath(screen->tableView().get(), shareRow);
  ShortenURL* second = ShortenURL::newestPending();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return ShortenURL::newestPending() == nullptr; }, 10));
  EXPECT_EQ(Run::shortenedURLUserHashForRun(runID), "");
  EXPECT_EQ(screen->aiaView(), nullptr);
  while (topAlert()) topAlert()->dismissWithClickedButtonIndex_animated(0, false);
  fake.server().clearFault("/shorten");
  shortener.userHash = "s4are";
  screen->tableView_didSelectRowAtIndexPath(screen->tableView().get(), shareRow);
  ASSERT_NE(ShortenURL::newestPending(), nullptr);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return ShortenURL::newestPending() == nullptr; }, 10));
  EXPECT_EQ(Run::shortenedURLUserHashForRun(runID), "s4are");
  // E-mail updates are on: the share menu opens their form, no alert.
  EXPECT_EQ(topAlert(), nullptr);
  // With no service to share to, the stored link is used at once and the alert says so.
  EmailUpdates::setEmailUpdatesEnabled(false);
  screen->tableView_didSelectRowAtIndexPath(screen->tableView().get(), shareRow);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), LocStr("NoShareTitle"));
}

// Layout numbers: a path has eight record rows and one action; empty notes take 23 points, written
// notes their wrapped height, plus 22 in edit mode.
TEST_F(RunScreensTest, PathRowsAndNotesHeights) {
  const std::int32_t runID = addRun(0, 5000, 1200, "2026-01-01 07:00:00.000");
  Run::setPathOnly_forRun(true, runID);
  auto path = RoutesRunVC::initEditRun(runID);
  EXPECT_EQ(path->numRunRows(), 8);
  EXPECT_EQ(path->numActionRows(), 1);
  EXPECT_EQ(path->cmdForRunRow(7), 14);
  EXPECT_EQ(path->notesHeight(), 23);
  EXPECT_EQ(path->tableView_heightForRowAtIndexPath(nullptr, ui::IndexPath{0, 0}), 23 * 7 + 23);

  Run::setPathOnly_forRun(false, runID);
  Run::setNotes_forRun("A long note about the headwind on the dam and the climb after it, and then some more.", runID);
  auto screen = RoutesRunVC::initEditRun(runID);
  EXPECT_EQ(screen->numRunRows(), 15);
  const float notes = screen->notesHeight();
  EXPECT_GT(notes, 23 * 2);
  EXPECT_EQ(screen->tableView_heightForRowAtIndexPath(nullptr, ui::IndexPath{0, 0}), 23 * 14 + notes);
  screen->setEditing_animated(true, false);
  EXPECT_EQ(screen->tableView_heightForRowAtIndexPath(nullptr, ui::IndexPath{0, 14}), notes + 22);
  EXPECT_EQ(screen->tableView_heightForRowAtIndexPath(nullptr, ui::IndexPath{0, 3}), 44);
}

// The add form from a list of all runs uses the selected route and starts from zeros even when that
// route has a best run; Cancel writes nothing.
TEST_F(RunScreensTest, TheAddFormWithANegativeRoute) {
  const std::int32_t routeID = addRoute("Dam loop", true);
  addRun(routeID, 5000, 1200, "2026-01-01 07:00:00.000");
  addRun(routeID, 5000, 1300, "2026-01-02 07:00:00.000");
  Route::setSelectedRouteID_setSelectedActivity(routeID, false);
  const std::int32_t runs = Run::count();
  auto form = RoutesRunVC::initAddRunWithRouteID_andDate_andTZ(-1, std::nullopt, std::nullopt);
  EXPECT_TRUE(form->isAdd());
  EXPECT_EQ(form->routeID(), routeID);
  EXPECT_EQ(form->distance(), 0);
  EXPECT_EQ(form->ascent(), 0);
  EXPECT_TRUE(form->isEditing());
  auto fromRoute = RoutesRunVC::initAddRunWithRouteID_andDate_andTZ(routeID, std::nullopt, std::nullopt);
  EXPECT_EQ(fromRoute->distance(), 5000);
  EXPECT_EQ(fromRoute->ascent(), 12);
  fromRoute->cancel();
  EXPECT_EQ(Run::count(), runs);
}

// The ride being recorded is left out of every list until it is done.
TEST_F(RunScreensTest, TheLiveRideIsListedOnlyWhenDone) {
  const std::int32_t stored = addRun(0, 5000, 1200, "2026-01-01 07:00:00.000");
  Model::startAndWarn(false);
  runFor(2);
  const std::int32_t live = Model::getCurrentRunID();
  ASSERT_GT(live, 0);
  ASSERT_TRUE(Run::exists(live));
  auto list = RunHistoryVC::initWithRouteID(-1);
  EXPECT_EQ(listed(*list), std::vector<std::int32_t>{stored});
  Model::stopAndWarn(false);
  Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  runFor(2);
  ASSERT_EQ(Model::getRunState(), 3);
  const auto ids = listed(*list);
  EXPECT_NE(std::find(ids.begin(), ids.end(), live), ids.end());
}

// The leaderboard: under two rows a zero frame; the current run that is also the best has the current
// icon; a row per run with its icon, 25 points each and 36 for the border.
TEST_F(RunScreensTest, TheLeaderboardsRowsIconsAndSize) {
  const std::int32_t routeID = addRoute("Dam loop", true);
  const std::int32_t only = addRun(routeID, 5000, 1200, "2026-01-01 07:00:00.000");
  EXPECT_EQ(LeaderboardView(routeID).frame().size.height, 0);
  EXPECT_EQ(LeaderboardView(addRoute("Canyon", false)).frame().size.width, 0);

  std::vector<std::int32_t> runs{only};
  const char* starts[] = {"2026-01-02 07:00:00.000", "2026-01-03 07:00:00.000", "2026-01-04 07:00:00.000",
                          "2026-01-05 07:00:00.000"};
  for (int i = 0; i < 4; ++i) runs.push_back(addRun(routeID, 5000, 1300 + 100 * i, starts[i]));
  LeaderboardView board(routeID);
  ASSERT_GE(board.leaderboardArray().size(), 2u);
  EXPECT_EQ(board.frame().size.height, 25.0f * static_cast<float>(board.leaderboardArray().size()) + 36);
  EXPECT_EQ(board.frame().size.width, board.maxPrimaryStringWidth() + 70);
  const auto& first = board.leaderboardArray().front();
  EXPECT_EQ(first->runID(), only);
  ASSERT_NE(first->image(), nullptr);
  EXPECT_EQ(first->image()->name(), "best");

  // The fastest run as the current run: the current icon wins over the best icon.
  Route::setSelectedRouteID_setSelectedActivity(routeID, false);
  Model::startAndWarn(false);
  runFor(2);
  Model::stopAndWarn(false);
  Model::doneAndWarn_discard_autoSendMessages(false, false, false);
  runFor(2);
  const std::int32_t current = Model::getCurrentRunID();
  ASSERT_GT(current, 0);
  SQLStatement fast("UPDATE run SET distance=50000, runTime=1200, competitorID=0, pathOnly=0 WHERE runID=?");
  fast.bindInt(current);
  fast.step();
  fast.reset();
  LeaderboardView withCurrent(routeID);
  ASSERT_FALSE(withCurrent.leaderboardArray().empty());
  EXPECT_EQ(withCurrent.leaderboardArray().front()->runID(), current);
  ASSERT_NE(withCurrent.leaderboardArray().front()->image(), nullptr);
  EXPECT_EQ(withCurrent.leaderboardArray().front()->image()->name(), "iconCurrent");
  // What the rows show follows what runs are ranked by.
  const std::int32_t saved = gBestRunHas;
  gBestRunHas = 3;
  EXPECT_EQ(board.primaryString(*first), first->strDistance());
  gBestRunHas = 1;
  EXPECT_EQ(board.primaryString(*first), first->strRunTime());
  gBestRunHas = saved;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
