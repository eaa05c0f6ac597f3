// The summary screens' sections and rows over runs written in SQL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Environment.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "gfx/Font.h"
#include "history/CalendarRunArray.h"
#include "history/CalendarVC.h"
#include "history/SelectActivityVC.h"
#include "storage/RecordsTestSupport.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {
namespace {

class CalendarSpanTest : public test::RecordsTest {
 protected:
  void SetUp() override {
    platform::Environment::current().localeIdentifier = "en_GB";
    platform::Environment::current().timeZoneName = "Europe/Berlin";
    RecordsTest::SetUp();
  }
  static void insertRun(int activityID, const std::string& startUTC, double runTime, double distance, double calories) {
    SQLStatement(("INSERT INTO run (routeID, activityID, startTime, startTimeZone, runTime, stoppedTime, distance, "
                  "ascent, descent, calories, competitorID, pathOnly) VALUES (0, " +
                  std::to_string(activityID) + ", '" + startUTC + ".000', 'Europe/Berlin', " + std::to_string(runTime) +
                  ", 0, " + std::to_string(distance) + ", 30, 20, " + std::to_string(calories) + ", 0, 0)")
                     .c_str())
        .step();
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find('\n', at)) != std::string::npos; at = next + 1)
      out.push_back(text.substr(at, next - at));
    if (at < text.size()) out.push_back(text.substr(at));
    return out;
  }
};

TEST_F(CalendarSpanTest, AWeekOfTwoActivitiesIsOneSectionOfTwoRows) {
  // Two rides (1 h for 30 km, 0.5 h for 6 km) and a walk in the week of Monday 5 March 2012.
  insertRun(4, "2012-03-05 08:00:00", 3600, 30000, 0.6);
  insertRun(2, "2012-03-06 08:00:00", 1800, 3000, 150);
  insertRun(4, "2012-03-10 08:00:00", 1800, 6000, 0);
  CalendarSpanVC weeks(2);
  EXPECT_EQ(weeks.title(), "Weeks");
  ASSERT_EQ(weeks.numberOfSectionsInTableView(nullptr), 1);
  EXPECT_EQ(weeks.tableView_titleForHeaderInSection(nullptr, 0), "Week of 5 March 2012");
  ASSERT_EQ(weeks.tableView_numberOfRowsInSection(nullptr, 0), 2);

  auto ride = CalendarSpanVC::rowTexts(*weeks.runSpans()->runWithIndexPath({0, 0}));
  auto walk = CalendarSpanVC::rowTexts(*weeks.runSpans()->runWithIndexPath({0, 1}));
  // The rides have no calories: 11 lines; the walk 13.
  EXPECT_EQ(ride.lines, 11);
  EXPECT_EQ(lines(ride.captions).size(), 11u);
  EXPECT_EQ(lines(ride.values), (std::vector<std::string>{"Cycle", "2", "36.00 km", "1:30:00", "60 m", "40 m",
                                                          "18.00 km", "45:00", "30 m", "20 m", "24.00 km/h"}));
  EXPECT_EQ(walk.lines, 13);
  EXPECT_EQ(lines(walk.captions)[6], "Total Calories");
  EXPECT_EQ(lines(walk.values)[0], "Walk");
  EXPECT_EQ(lines(walk.values)[6], "150");
  EXPECT_EQ(weeks.tableView_heightForRowAtIndexPath(nullptr, {0, 0}),
            CalendarSpanVC::labelSizeWithLabelStrings({"CalendarAverageDistance"}).height * 11 + 6);

  // With energy instead of calories: kilojoules.
  gAppUseCalories = false;
  walk = CalendarSpanVC::rowTexts(*weeks.runSpans()->runWithIndexPath({0, 1}));
  EXPECT_EQ(lines(walk.captions)[6], "Total Energy");
  EXPECT_EQ(lines(walk.captions)[11], "Avg Energy");
  EXPECT_EQ(lines(walk.values)[6], "628 kJ");

  CalendarSpanVC all(5);
  EXPECT_EQ(all.numberOfSectionsInTableView(nullptr), 1);
  EXPECT_FALSE(all.tableView_titleForHeaderInSection(nullptr, 0).has_value());
}

// The navigation bar's button opens the activity chooser in its summary mode, which sets the
// activities the summaries count.
TEST_F(CalendarSpanTest, TheSummarizeButtonOpensTheChooserInItsSummaryMode) {
  CalendarSpanVC days(1);
  days.navigationItem()->rightBarButtonItem()->performAction();
  auto* nc = dynamic_cast<ui::NavigationController*>(days.modalViewController().get());
  ASSERT_NE(nc, nullptr);
  auto* chooser = dynamic_cast<SelectActivityVC*>(nc->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_TRUE(chooser->summarize());
  EXPECT_EQ(chooser->title(), LocStr("SummarizeActivities"));
  days.dismissModalViewControllerAnimated(false);
}

// A row's caption column is as wide as its widest caption and its lines as high as the tallest, for
// each row kind, measured when the rows are shown rather than when the screen was made.
TEST_F(CalendarSpanTest, RowCaptionColumnsFitAFreshMeasureOfTheirCaptions) {
  CalendarSpanVC weeks(2);
  insertRun(4, "2012-03-05 08:00:00", 3600, 30000, 0);
  insertRun(2, "2012-03-06 08:00:00", 1800, 3000, 150);
  ASSERT_EQ(weeks.numberOfSectionsInTableView(nullptr), 1);
  ASSERT_EQ(weeks.tableView_numberOfRowsInSection(nullptr, 0), 2);
  ui::TableView table(gfx::RectMake(0, 0, 320, 400), ui::kTableViewStylePlain);
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    const auto texts = CalendarSpanVC::rowTexts(*weeks.runSpans()->runWithIndexPath({0, row}));
    gfx::Size largest{0, 0};
    for (const auto& caption : lines(texts.captions)) {
      const gfx::Size size = gfx::sizeWithFont(caption, gfx::Font::systemFontOfSize(14));
      largest.width = std::max(largest.width, size.width);
      largest.height = std::max(largest.height, size.height);
    }
    EXPECT_EQ(weeks.tableView_heightForRowAtIndexPath(nullptr, {0, row}),
              largest.height * static_cast<float>(texts.lines) + 6);
    auto cell = weeks.tableView_cellForRowAtIndexPath(&table, {0, row});
    auto* captions = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(2000));
    ASSERT_NE(captions, nullptr);
    EXPECT_EQ(captions->frame().size.width, largest.width);
    EXPECT_EQ(captions->frame().size.height, largest.height * static_cast<float>(texts.lines));
  }
}

// The caption sizes are kept between screens; they must match a fresh measure of the texts, also once
// the texts change with the string tables.
TEST_F(CalendarSpanTest, CaptionSizesMatchAFreshMeasureWhenTheTextsChange) {
  const std::vector<std::vector<std::string>> keySets = {
      {"CalendarActivity", "CalendarCount", "CalendarTotalDistance", "CalendarAverageSpeed"},
      {"CalendarActivity", "CalendarTotalCalories", "CalendarAveragePace"},
      {"CalendarAverageDistance"}};
  auto fresh = [](const std::vector<std::string>& keys) {
    gfx::Size largest{0, 0};
    for (const auto& key : keys) {
      gfx::Size size = gfx::sizeWithFont(LocStr(key), gfx::Font::systemFontOfSize(14));
      largest.width = std::max(largest.width, size.width);
      largest.height = std::max(largest.height, size.height);
    }
    return largest;
  };
  auto expectFresh = [&](const char* when) {
    for (const auto& keys : keySets) {
      SCOPED_TRACE(std::string(when) + ": " + keys.front() + " .. " + keys.back());
      gfx::Size kept = CalendarSpanVC::labelSizeWithLabelStrings(keys), measured = fresh(keys);
      EXPECT_EQ(kept.width, measured.width);
      EXPECT_EQ(kept.height, measured.height);
    }
  };
  expectFresh("first");
  const gfx::Size shortActivity = CalendarSpanVC::labelSizeWithLabelStrings({"CalendarActivity"});
  expectFresh("again");

  // Other wording for the same keys: one caption far longer, one on two lines.
  auto& env = platform::Environment::current();
  const std::string saved = env.resourcesDir;
  const std::string res = host_.home() + "/other-resources";
  std::filesystem::create_directories(res + "/en.lproj");
  std::ofstream(res + "/en.lproj/Localizable.strings")
      << "\"CalendarActivity\" = \"A very much longer activity caption\";\n"
         "\"CalendarCount\" = \"Number\\nof rides\";\n";
  env.resourcesDir = res;
  expectFresh("other tables");
  EXPECT_GT(CalendarSpanVC::labelSizeWithLabelStrings({"CalendarActivity"}).width, shortActivity.width);
  env.resourcesDir = saved;
  expectFresh("tables back");
  EXPECT_EQ(CalendarSpanVC::labelSizeWithLabelStrings({"CalendarActivity"}).width, shortActivity.width);
}

}  // namespace
}  // namespace kelvo
