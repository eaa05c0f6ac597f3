// The run list row drawn on the recording context: which text goes where for
// each list kind and ranking, its height with and without notes, the icon
// scaled to 32 points, the start date as a relative word or "EEE, medium
// date", and the run ID with "L" when run IDs are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LaunchedAppSupport.h"
#include "foundation/Globals.h"
#include "gfx/CairoContext.h"
#include "gfx/PangoText.h"
#include "gfx/RecordingContext.h"
#include "history/RunCell.h"
#include "storage/Activity.h"
#include "storage/Route.h"
#include "storage/SQLStatement.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunCellTest : public LaunchedAppTest {
 protected:
  void SetUp() override {
    LaunchedAppTest::SetUp();
    launch();
    routeID_ = Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            "Dam loop", true, true, true, true, false, 0, 0, false);
  }
  std::int32_t addRun(const std::string& startTime, const std::string& notes) {
    return addRun(startTime, notes, routeID_);
  }
  std::int32_t addRun(const std::string& startTime, const std::string& notes, std::int32_t routeID) {
    SQLStatement stmt(
        "INSERT INTO run (routeID, activityID, competitorID, startTime, startTimeZone, runTime, distance, "
        "ascent, notes, import, official, pathOnly) VALUES (?, ?, 0, ?, 'UTC', 1800, 16093.44, 100, ?, "
        "0, 0, 0)");
    stmt.bindInt(routeID);
    stmt.bindInt(Activity::selectedActivityID());
    stmt.bindNSString(startTime);
    stmt.bindNSString(notes);
    stmt.step();
    SQLStatement last("SELECT max(runID) FROM run");
    last.step();
    return last.columnInt();
  }
  // The texts drawn, each as "text|x|colour-ish line".
  static std::vector<std::string> draw(RunCellView& view, std::vector<std::string>* images = nullptr) {
    gfx::RecordingContext context;
    view.drawRect(context);
    std::vector<std::string> texts;
    for (const std::string& line : context.lines()) {
      if (line.rfind("text \"", 0) == 0) texts.push_back(gfx::RecordingContext::drawnText(line));
      if (images && line.rfind("image ", 0) == 0) images->push_back(line);
    }
    return texts;
  }
  std::int32_t routeID_ = 0;
};

TEST_F(RunCellTest, TextsPerListKindAndRanking) {
  const std::int32_t runID = addRun("2026-11-02 07:00:00.000", "");
  auto data = std::make_shared<RunCellData>(0, runID);
  data->refresh();
  const std::string& time = data->strRunTime();
  const std::string& dist = data->strDistance();
  const std::string& pace = data->strSpeedPace();
  const std::string& date = *data->strStartDate();
  const std::string& clock = data->strStartTime();
  const std::string& route = data->strRouteName();
  const std::string& ascent = data->strAscent();
  EXPECT_EQ(route, "Dam loop");
  EXPECT_EQ(time, "30:00");
  EXPECT_EQ(dist, "10.00 mi");
  struct Case {
    int type, bestRunHas;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {1, 0, {time, route, pace, dist}},   {2, 0, {dist, date, ascent, clock}}, {3, 0, {time, date, pace, route}},
      {4, 0, {dist, date, ascent, route}}, {0, 0, {pace, clock, time, date}},   {0, 3, {dist, clock, time, date}},
      {0, 1, {time, date, pace, clock}},   {0, 2, {time, date, pace, clock}},   {9, 0, {pace, clock, time, date}},
  };
  RunCellView view(gfx::Rect{{0, 0}, {300, 44}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.bestRunHas);
    gBestRunHas = c.bestRunHas;
    data->setRunCellType(c.type);
    view.setRunCellData(data);
    EXPECT_EQ(draw(view), c.texts);
  }
  gBestRunHas = 0;
  EXPECT_EQ(RunCellView::heightForRunCellData(*data), 44);
}

TEST_F(RunCellTest, NotesDatesIconsAndRunIDs) {
  // Long ago: weekday, comma, medium date; notes make a third line.
  const std::int32_t old = addRun("2011-04-01 07:00:00.000", "Windy on the dam");
  auto data = std::make_shared<RunCellData>(0, old);
  data->refresh();
  EXPECT_EQ(*data->strStartDate(), "Fri, Apr 1, 2011");
  EXPECT_EQ(RunCellView::heightForRunCellData(*data), 66);
  data->setImage(gfx::Image::imageNamed("case.png"));
  ASSERT_NE(data->image(), nullptr);
  const gfx::Size big = data->image()->size();
  ASSERT_GT(big.width, 32);
  RunCellView view(gfx::Rect{{0, 0}, {300, 66}});
  view.setRunCellData(data);
  std::vector<std::string> images;
  const auto texts = draw(view, &images);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[4], "Windy on the dam");
  ASSERT_EQ(images.size(), 1u);
  const float h = big.height * 32 / big.width;
  char expect[96];
  std::snprintf(expect, sizeof expect, "%g %g 32 %g", (22 - 32) / 2.0, (22 - h) / 2 + 9, h);
  EXPECT_NE(images[0].find(expect), std::string::npos) << images[0] << " wants " << expect;

  // With run IDs shown the pace carries the ID (no location records: no "L").
  gShowRunID = true;
  auto shown = std::make_shared<RunCellData>(0, old);
  shown->refresh();
  EXPECT_EQ(shown->strSpeedPace(), data->strSpeedPace() + " (" + std::to_string(old) + ")");
  gShowRunID = false;
  // A disposition of none has no icon; best has one.
  EXPECT_EQ(RunCellData::imageForDisposition(5), nullptr);
  EXPECT_NE(RunCellData::imageForDisposition(0), nullptr);
}

// A damaged database may hold a megabyte in a route's name and in a run's notes:
// the row keeps no more of them than a line can show and draws them as their start.
TEST_F(RunCellTest, MegabyteNameAndNotesDrawAsTheirStart) {
  std::string name;
  for (std::size_t i = 0; i < (1u << 20); ++i) name += static_cast<char>('a' + i % 26);
  const auto addRoute = [](const std::string& routeName) {
    return Route::
        addRouteWithName_bmwEnabled_competitorsEnabled_showMapIcons_showGraphsIcons_officialEnabled_officialDistance_officialRunTime_useOfficialDistance(
            routeName, true, true, true, true, false, 0, 0, false);
  };
  const std::string shortName = name.substr(0, 300);
  const std::int32_t longRun = addRun("2011-04-01 07:00:00.000", name, addRoute(name));
  const std::int32_t shortRun = addRun("2011-04-01 07:00:00.000", shortName, addRoute(shortName));
  auto data = std::make_shared<RunCellData>(3, longRun);
  data->refresh();
  // Compared, not printed: a failure would print a megabyte.
  EXPECT_EQ(data->strRouteName().size(), 1024u);
  EXPECT_TRUE(data->strRouteName() == name.substr(0, 1024));
  EXPECT_EQ(data->notes().size(), 1024u);
  EXPECT_TRUE(data->notes() == name.substr(0, 1024));
  EXPECT_EQ(RunCellView::heightForRunCellData(*data), 66);
  auto same = std::make_shared<RunCellData>(3, shortRun);
  const auto pixels = [](const std::shared_ptr<RunCellData>& cellData, std::int32_t type) {
    cellData->setRunCellType(type);
    RunCellView view(gfx::Rect{{0, 0}, {300, 66}});
    view.setRunCellData(cellData);
    gfx::CairoContext context({300, 66}, 1);
    view.drawRect(context);
    std::vector<gfx::Color> out;
    for (int y = 0; y < 66; ++y)
      for (int x = 0; x < 300; ++x) out.push_back(context.pixelAt(x, y));
    return out;
  };
  for (std::int32_t type : {1, 3}) {  // the route's name on the first line, then on the second
    SCOPED_TRACE(type);
    gfx::detail::resetLongestLaidOutText();
    EXPECT_TRUE(pixels(data, type) == pixels(same, type));
    EXPECT_LE(gfx::detail::longestLaidOutText(), 4u * 1024);
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
