// The summary screens' sections and rows over runs written in SQL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Environment.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "gfx/Font.h"
#include "gfx/RecordingContext.h"
#include "history/CalendarRunArray.h"
#include "history/CalendarVC.h"
#include "history/SelectActivityVC.h"
#include "storage/RecordsTestSupport.h"
#include "support/LabelFit.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace kelvo {
namespace KELVO_FILE_NS {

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

// What a label draws, as the recording context saw it: the text and the rectangle it is laid out in.
struct Drawn {
  std::string text;
  gfx::Rect rect;
};

Drawn drawnBy(ui::Label& label) {
  gfx::RecordingContext rc;
  label.drawRect(rc);
  for (const std::string& line : rc.lines()) {
    if (line.rfind("text \"", 0) != 0) continue;
    std::size_t end = 6;
    while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
    Drawn out{gfx::RecordingContext::drawnText(line), {}};
    std::istringstream(line.substr(end + 1)) >> out.rect.origin.x >> out.rect.origin.y >> out.rect.size.width >>
        out.rect.size.height;
    return out;
  }
  return {};
}

// Where each line of `drawn` that holds text begins, below the top of its rectangle, and that text.
std::vector<std::pair<float, std::string>> lineTops(const Drawn& drawn, const gfx::Font& font) {
  std::vector<std::pair<float, std::string>> out;
  for (std::size_t at = 0;;) {
    const std::size_t next = drawn.text.find('\n', at);
    std::string line = drawn.text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (!line.empty()) {
      const float above = at == 0 ? 0
                                  : gfx::sizeWithFont_constrainedToSize_lineBreakMode(
                                        drawn.text.substr(0, at - 1), font, {drawn.rect.size.width, 100000},
                                        gfx::kLineBreakModeWordWrap)
                                        .height;
      out.emplace_back(drawn.rect.origin.y + above, line);
    }
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return out;
}

class CalendarSpanLocaleTest : public CalendarSpanTest, public ::testing::WithParamInterface<const char*> {};

// However an activity is named (long enough to wrap, past what a row can hold, one unbroken word, with
// line breaks or tabs typed into it), every value of a summary row is drawn on the line of its own
// caption and none is cut off, in every span, with and without calories, by speed and by pace.
TEST_P(CalendarSpanLocaleTest, EveryValueStaysBesideItsCaption) {
  platform::Environment::current().localeIdentifier = GetParam();
  const std::string longName = "Saturday Group Ride Loop around the Lake and Back";
  const struct {
    std::string name, shown;  // shown: the name as the row draws it; "" when cut short
  } names[] = {
      {"Saturday Group Ride Loop", "Saturday Group Ride Loop"},
      {longName, longName},
      {"Saturday\rGroup Ride Loop", "Saturday Group Ride Loop"},
      {"Saturday\r\nGroup\nRide\tLoop", "Saturday Group Ride Loop"},
      {"Saturday\xE2\x80\xA8Group\xC2\x85Ride\xE2\x80\xA9Loop", "Saturday Group Ride Loop"},
      {"Ausfahrt \xC3\xBC"
       "ber die H\xC3\xB6henstra\xC3\x9F"
       "e am Sonntagmorgen",
       "Ausfahrt \xC3\xBC"
       "ber die H\xC3\xB6henstra\xC3\x9F"
       "e am Sonntagmorgen"},
      {"Saturdaygroupridelooparoundthelakeandback", "Saturdaygroupridelooparoundthelakeandback"},
      {longName + " " + longName + " " + longName + " " + longName, ""},
  };
  // One ride per name (8.95 mi in an hour), on days apart so that every span has several periods.
  int day = 0;
  for (const auto& n : names) {
    const bool speed = day % 2 == 0;
    const std::int32_t id = Activity::addActivityWithActivityTypeID_name_speedBased_distanceMeasure_filterLocations(
        3, n.name, speed, 1 + day % 2, false);
    insertRun(id, ns::format("20%02d-%02d-%02d 08:00:00", 10 + day / 3, 1 + 4 * (day % 3), 3 + 9 * (day % 2)), 3600,
              14404, day % 3 == 0 ? 0 : 450);
    ++day;
  }
  const gfx::Font captionFont = gfx::Font::systemFontOfSize(14), valueFont = gfx::Font::boldSystemFontOfSize(14);
  for (int span = 1; span <= 5; ++span) {
    CalendarSpanVC screen(span);
    screen.view()->setFrame(gfx::RectMake(0, 0, 320, 480));
    ui::TableView* table = screen.tableView().get();
    table->reloadData();
    int rows = 0;
    for (int section = 0; section < table->numberOfSections(); ++section) {
      for (int row = 0; row < table->numberOfRowsInSection(section); ++row, ++rows) {
        const auto entry = screen.runSpans()->runWithIndexPath({section, row});
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->activity, nullptr);
        SCOPED_TRACE(ns::format("span %d, %@", span, ui::quoteText(entry->activity->name())));
        const auto texts = CalendarSpanVC::rowTexts(*entry);
        const std::vector<std::string> captions = lines(texts.captions), values = lines(texts.values);
        ASSERT_EQ(captions.size(), values.size());
        // In the locale's own numbers.
        EXPECT_NE(values[2].find(std::string(GetParam()) == "en_US" ? "." : ","), std::string::npos) << values[2];

        auto cell = screen.tableView_cellForRowAtIndexPath(table, {section, row});
        auto* captionLabel = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(2000));
        auto* valueLabel = dynamic_cast<ui::Label*>(cell->contentView()->viewWithTag(2001));
        ASSERT_TRUE(captionLabel && valueLabel);
        const Drawn drawnCaptions = drawnBy(*captionLabel), drawnValues = drawnBy(*valueLabel);
        const auto captionTops = lineTops(drawnCaptions, captionFont);
        const auto valueTops = lineTops(drawnValues, valueFont);
        ASSERT_EQ(captionTops.size(), captions.size());
        ASSERT_EQ(valueTops.size(), values.size());
        for (std::size_t i = 0; i < captions.size(); ++i) {
          EXPECT_EQ(captionTops[i].second, captions[i]);
          if (i > 0) {
            EXPECT_EQ(valueTops[i].second, values[i]) << captions[i];
          }
          EXPECT_NEAR(valueTops[i].first, captionTops[i].first, 1.5)
              << captions[i] << " beside " << valueTops[i].second;
        }

        // The name whole on one line of text, or its start with an ellipsis.
        const auto& expected = std::find_if(std::begin(names), std::end(names),
                                            [&](const auto& n) { return n.name == entry->activity->name(); });
        ASSERT_NE(expected, std::end(names));
        if (!expected->shown.empty()) {
          EXPECT_EQ(values[0], expected->shown);
          EXPECT_EQ(valueTops[0].second, expected->shown);
        } else {
          const std::string& cut = valueTops[0].second;
          ASSERT_GT(cut.size(), 3u);
          EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
          EXPECT_EQ(expected->name.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << cut;
        }

        // Nothing below the label's edge, and the label within its row.
        const float needed =
            gfx::sizeWithFont_constrainedToSize_lineBreakMode(
                drawnValues.text, valueFont, {valueLabel->frame().size.width, 100000}, gfx::kLineBreakModeWordWrap)
                .height;
        EXPECT_GE(drawnValues.rect.size.height + 0.5f, needed);
        EXPECT_LE(needed, valueLabel->frame().size.height + 0.5f);
        EXPECT_LE(gfx::RectGetMaxY(valueLabel->frame()),
                  *screen.tableView_heightForRowAtIndexPath(table, {section, row}) + 0.5f);
        EXPECT_EQ(captionLabel->frame().size.height, valueLabel->frame().size.height);
      }
    }
    EXPECT_GE(rows, static_cast<int>(std::size(names))) << span;
    EXPECT_EQ(test::RowLabelsCutShort(*table), std::vector<std::string>{}) << span;
  }
}

// Numbers are formatted by formatters made once per process: each locale runs on its own.
INSTANTIATE_TEST_SUITE_P(EnUS, CalendarSpanLocaleTest, ::testing::Values("en_US"));
INSTANTIATE_TEST_SUITE_P(DeDE, CalendarSpanLocaleTest, ::testing::Values("de_DE"));
INSTANTIATE_TEST_SUITE_P(FrFR, CalendarSpanLocaleTest, ::testing::Values("fr_FR"));

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
