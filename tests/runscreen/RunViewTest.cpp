// The run view's class side (the stored slot list, its defaults and repair)
// and its display setters (captions, values, units, signs, fonts).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../storage/RecordsTestSupport.h"
#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Bundle.h"
#include "platform/Environment.h"
#include "runscreen/RunView.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "support/LabelFit.h"
#include "ui/Inspect.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

class RunViewTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    RunView::classInit();
  }
  void TearDown() override {
    view_.reset();
    RunView::classRelease();
    RecordsTest::TearDown();
  }
  static void setRow(const std::string& text) {
    SQLStatement stmt("UPDATE settings SET runViewSlots=? WHERE key=1");
    stmt.bindNSString(text);
    stmt.step();
  }
  static std::string row() { return queryString("SELECT runViewSlots FROM settings WHERE key=1"); }
  static std::string slots() {
    std::string s;
    for (int i = 0; i < kRunViewSlotCount; ++i) s += (i ? "," : "") + std::to_string(RunView::getDisplayForSlot(i));
    return s;
  }
  // A laid-out view whose slots hold the given kinds.
  RunView& view(std::initializer_list<std::int32_t> kinds) {
    int slot = 0;
    for (std::int32_t kind : kinds) RunView::setDisplay_forSlot(kind, slot++);
    view_ = std::make_shared<RunView>(nullptr, gfx::RectMake(0, 0, 320, 411));
    view_->createSubviews();
    return *view_;
  }
  std::string shown(int slot) const {
    return view_->topCaptionLabel(slot)->text() + "|" + view_->dataLabel(slot)->text() + "|" +
           view_->botCaptionLabel(slot)->text();
  }

  std::shared_ptr<RunView> view_;
};

// A row that is not exactly six whole numbers would be read past its end or as
// zeros: it is logged and replaced by the edition's defaults, stored back.
TEST_F(RunViewTest, ABadSlotRowIsRepairedWithTheDefaultsAndRewritten) {
  struct Case {
    const char* stored;
    const char* slots;
    bool logged;
  };
  const Case cases[] = {
      {"-1", "7,9,10,13,15,3", false},
      {"7,9", "7,9,10,13,15,3", true},
      {"", "7,9,10,13,15,3", true},
      {"a,b,c,d,e,f", "7,9,10,13,15,3", true},
      {"1,2,3,4,5,6,7", "7,9,10,13,15,3", true},
      {"7,9,,13,15,1", "7,9,10,13,15,3", true},
      {"7,9,10,13,15,99", "7,9,10,13,15,99", false},
      {"8,8,8,8,8,8", "8,8,8,8,8,8", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    RunView::classRelease();
    setRow(c.stored);
    const std::size_t before = applogText(100000).size();
    RunView::classInit();
    EXPECT_EQ(slots(), c.slots);
    EXPECT_EQ(row(), c.logged || std::string(c.stored) == "-1" ? std::string(c.slots) : std::string(c.stored));
    const std::string log = applogText(100000).substr(before);
    EXPECT_EQ(log.find("RunView classInit") != std::string::npos, c.logged) << log;
  }
}

TEST_F(RunViewTest, DefaultsFollowTheEdition) {
  struct Case {
    const char* edition;
    const char* slots;
  };
  for (const Case& c : {Case{"Pedaltrace", "7,9,10,13,15,3"}, Case{"Stridelo", "7,9,10,13,15,1"},
                        Case{"Amblewise", "7,9,10,13,15,0"}}) {
    platform::Environment::current().appName = c.edition;
    RunView::setDefaultSlots();
    EXPECT_EQ(slots(), c.slots) << c.edition;
    EXPECT_EQ(row(), c.slots) << c.edition;
  }
}

TEST_F(RunViewTest, SlotsAreFoundInOrderAndAChoiceIsStored) {
  view({23, 9, 23, 99, 1, 23});
  EXPECT_EQ(row(), "23,9,23,99,1,23");
  EXPECT_EQ(RunView::nextSlot_runViewDisplayID(-1, 23), 0);
  EXPECT_EQ(RunView::nextSlot_runViewDisplayID(0, 23), 2);
  EXPECT_EQ(RunView::nextSlot_runViewDisplayID(2, 23), 5);
  EXPECT_EQ(RunView::nextSlot_runViewDisplayID(5, 23), -1);
  EXPECT_TRUE(RunView::showDisplay(99));
  EXPECT_FALSE(RunView::showDisplay(7));

  // Every slot holding the kind shows it; an unknown kind keeps empty labels.
  view_->setDiffTime_displayID_kind(65, 23, 0);
  for (int slot : {0, 2, 5}) EXPECT_EQ(shown(slot), "FROM BEST|+1:05|") << slot;
  EXPECT_EQ(shown(3), "||");
}

// showDisplay is asked dozens of times a tick and kept beside the slot list:
// after every way the list changes it answers as a look through the list does.
TEST_F(RunViewTest, ShownKindsFollowEveryChangeOfTheSlots) {
  auto expectAsTheList = [](const char* when) {
    for (std::int32_t kind : {-7, -1, 0, 1, 7, 9, 23, 40, 41, 63, 64, 99, 1000}) {
      bool inList = false;
      for (int slot = 0; slot < kRunViewSlotCount; ++slot) inList = inList || RunView::getDisplayForSlot(slot) == kind;
      EXPECT_EQ(RunView::showDisplay(kind), inList) << when << ", kind " << kind;
    }
  };
  expectAsTheList("loaded");
  view({23, 9, 23, 99, 63, 64});
  expectAsTheList("chosen");
  RunView::setDisplay_forSlot(7, 1);
  RunView::setDisplay_forSlot(-1, 3);
  expectAsTheList("one replaced");
  RunView::setDefaultSlots();
  expectAsTheList("defaults");
  setRow("1000,0,41,40,1,-7");
  RunView::classRelease();
  EXPECT_FALSE(RunView::showDisplay(0));
  RunView::classInit();
  expectAsTheList("read again");
}

// Time differences: a sign only where a digit 1-9 shows; beyond the largest time, 0.
TEST_F(RunViewTest, TimeDifferencesCarryASignOnlyWhenTheyShowADigit) {
  view({23, 31, 8, 7, 7, 7});
  const std::pair<double, const char*> cases[] = {
      {0, "0:00"},        {0.3, "0:00"},         {-0.4, "0:00"},   {5, "+0:05"},      {-5, "-0:05"},
      {3725, "+1:02:05"}, {359999, "+99:59:59"}, {360000, "0:00"}, {-360000, "0:00"},
  };
  for (const auto& [seconds, text] : cases) {
    view_->setDiffTime_displayID_kind(seconds, 23, 0);
    EXPECT_EQ(view_->dataLabel(0)->text(), text) << seconds;
  }
  // A plain time never has a sign, and a negative one is 0.
  view_->setTime_displayID(-30, 8);
  EXPECT_EQ(shown(2), "STOPPED|0:00|");
}

TEST_F(RunViewTest, DistancesAndFonts) {
  gAppDistanceMeasure = 2;
  view({9, 24, 7, 7, 1, 19});
  // -0.4 km where negatives are not allowed is 0; a comparison keeps its sign.
  view_->setDistance_distanceMeasure_displayID(-400, 2, 9);
  EXPECT_EQ(shown(0), "DISTANCE|0.00|km");
  view_->setDiffDistance_distanceMeasure_displayID_kind(-400, 2, 24, 0);
  EXPECT_EQ(shown(1), "FROM BEST|-0.40|km");
  view_->setDiffDistance_distanceMeasure_displayID_kind(-4, 2, 24, 0);
  EXPECT_EQ(shown(1), "FROM BEST|0.00|km");

  // Five characters take the big font, six or more the small one.
  view_->setRunTime_stoppedTime_activity(600, 0, nullptr);
  EXPECT_EQ(view_->dataLabel(2)->text(), "10:00");
  EXPECT_EQ(view_->dataLabel(2)->font().pointSize(), 45);
  view_->setRunTime_stoppedTime_activity(3600, 75, nullptr);
  EXPECT_EQ(view_->dataLabel(2)->text(), "1:00:00");
  EXPECT_EQ(view_->dataLabel(2)->font().pointSize(), 40);
  // The stopped time below keeps the caption font.
  EXPECT_EQ(view_->botCaptionLabel(2)->text(), "1:15");
  EXPECT_EQ(view_->botCaptionLabel(2)->font().pointSize(), 12);
}

// The values as wide as they get, in every slot, in the three editions: each shrinks to fit its slot, whole,
// and no icon (the display chooser's, the notes') covers a glyph. The captions and units stand clear of the
// icons too, whatever their text: no slot's label reaches under one.
TEST_F(RunViewTest, TheWidestValuesFitAndNoIconCoversThem) {
  using Format = std::function<void(RunView&, ui::Label*)>;
  const std::vector<std::pair<const char*, Format>> widest = {
      {"99:59:59",
       [](RunView& v, ui::Label* l) {
         v.formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(359999, l, false, false, true);
       }},
      {"-99:59:59",
       [](RunView& v, ui::Label* l) {
         v.formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(-359999, l, true, true, true);
       }},
      {"+999.99",
       [](RunView& v, ui::Label* l) {
         v.formatDistanceMajor_distanceMeasure_intoLabel_allowNegative_showPlus_adjustFontSize(1e9, 1, l, true, true,
                                                                                               true);
       }},
      {"-99999",
       [](RunView& v, ui::Label* l) {
         v.formatDistanceMinor_distanceMeasure_intoLabel_allowNegative_adjustFontSize(-1e9, 1, l, true, true);
       }},
      {"999.99",
       [](RunView& v, ui::Label* l) {
         v.formatSpeedMajor_distanceMeasure_intoLabel_adjustFontSize(447.0355, 1, l, true);
       }},
      {"99999", [](RunView& v, ui::Label* l) { v.formatZeroDecimalsNumber_intoLabel_adjustFontSize(99999, l, true); }},
  };
  for (const char* edition : {"Pedaltrace", "Stridelo", "Amblewise"}) {
    SCOPED_TRACE(edition);
    platform::Environment::current().appName = edition;
    view({7, 9, 10, 13, 15, 0});
    std::vector<const ui::View*> icons;
    for (const auto& sub : view_->subviews())
      if (sub->accessibilityLabel() == "Notes" || sub->accessibilityLabel() == "Displays") icons.push_back(sub.get());
    ASSERT_EQ(icons.size(), 2u);
    for (int slot = 0; slot < kRunViewSlotCount; ++slot) {
      for (const ui::Label* label :
           {view_->topCaptionLabel(slot), view_->dataLabel(slot), view_->botCaptionLabel(slot)})
        for (const ui::View* icon : icons)
          EXPECT_FALSE(gfx::RectIntersectsRect(label->frame(), icon->frame()))
              << "slot " << slot << " " << ui::describeRect(label->frame()) << " under "
              << ui::describeRect(icon->frame());
    }
    // The run control buttons of a ride not started: the start button alone.
    for (ui::Button* button : {view_->stopButton(), view_->continueButton(), view_->doneButton(), view_->resetButton()})
      button->setHidden(true);
    // The longest caption shrinks to show whole, beside an icon too.
    for (int slot = 0; slot < kRunViewSlotCount; ++slot) {
      view_->topCaptionLabel(slot)->setText(LocStr("fromCompetitorsRunViewLabel"));
      view_->botCaptionLabel(slot)->setText("min/mi");
    }
    for (const std::string& line : LabelsCutShort(*view_))
      EXPECT_EQ(line.find(LocStr("fromCompetitorsRunViewLabel")), std::string::npos) << line;
    for (const auto& [text, format] : widest) {
      for (int slot = 0; slot < kRunViewSlotCount; ++slot) format(*view_, view_->dataLabel(slot));
      EXPECT_EQ(view_->dataLabel(4)->text(), text);
      // What the check finds on the slots' values (the route and activity buttons' titles are others').
      std::vector<std::string> found;
      for (const std::string& line : LabelsCutShort(*view_))
        if (line.find(text) != std::string::npos) found.push_back(line);
      EXPECT_EQ(found, std::vector<std::string>{});
    }
  }
}

// Captions and units are kept between ticks: a change of language or of the
// tables shows on the next tick of the same view.
TEST_F(RunViewTest, CaptionsFollowAChangeOfLanguageOrTables) {
  view({10, 9, 7, 7, 7, 7});
  auto tick = [&] {
    view_->setSpeed_distanceMeasure_displayID(5, 2, 10);
    return shown(0);
  };
  EXPECT_EQ(tick(), "SPEED|18.00|km/h");
  auto& env = platform::Environment::current();
  const auto builtIn = env.resourcesDir;
  const auto languages = env.preferredLanguages;
  const std::string dir = host_.home() + "/res";
  std::filesystem::create_directories(dir + "/de.lproj");
  auto writeTable = [&](const char* caption) {
    std::ofstream(dir + "/de.lproj/Localizable.strings")
        << "\"speedRunViewLabel\" = \"" << caption << "\";\n\"majorSpeedMeasureKilometers\" = \"km/h-de\";\n";
  };
  writeTable("TEMPO");
  env.resourcesDir = dir;
  env.preferredLanguages = {"de"};
  EXPECT_EQ(tick(), "TEMPO|18.00|km/h-de");
  writeTable("GESCHWINDIGKEIT");
  ns::Bundle::resetForTesting();
  EXPECT_EQ(tick(), "GESCHWINDIGKEIT|18.00|km/h-de");
  env.resourcesDir = builtIn;
  env.preferredLanguages = languages;
  EXPECT_EQ(tick(), "SPEED|18.00|km/h");
}

// The run time's caption names the activity's type, and follows a change of it.
TEST_F(RunViewTest, RunTimeCaptionFollowsTheActivitysType) {
  std::vector<std::shared_ptr<Activity>> kinds;
  for (const auto& a : Activity::activities()) {
    auto type = a->activityType();
    if (!type) continue;
    bool seen = false;
    for (const auto& k : kinds) seen = seen || k->activityType()->code() == type->code();
    if (!seen) kinds.push_back(a);
  }
  ASSERT_GE(kinds.size(), 2u);
  view({7, 7, 1, 1, 1, 1});
  for (const auto* a : {kinds[0].get(), kinds[1].get(), static_cast<Activity*>(nullptr), kinds[0].get()}) {
    view_->setRunTime_stoppedTime_activity(65, 5, a);
    const std::string caption = a ? LocStr(a->activityType()->code() + "TimeUpper") : "";
    EXPECT_EQ(shown(1), caption + "|1:05|0:05");
  }
}

TEST_F(RunViewTest, NoValueForms) {
  view({11, 12, 1, 19, 20, 0});
  view_->setNoSpeed_distanceMeasure_displayID(1, 11);
  view_->setNoPace_distanceMeasure_displayID(2, 12);
  view_->setNoElevation();
  view_->setNoGradePercent();
  view_->setNoSpeed_distanceMeasure_displayID(1, 20);
  view_->setNoCalories();
  EXPECT_EQ(shown(0), "SPEED|0.00|mph");
  EXPECT_EQ(shown(1), "PACE|0:00|min/km");
  EXPECT_EQ(shown(2), "ELEVATION||");
  EXPECT_EQ(shown(3), "GRADE||%");
  EXPECT_EQ(shown(4), "SPLIT|0.00|mph");
  EXPECT_EQ(shown(5), "CALORIES||");
}

TEST_F(RunViewTest, EnergyInKilojoulesWhenCaloriesAreOff) {
  view({0, 7, 7, 7, 7, 7});
  gAppUseCalories = true;
  view_->setCalories(100.4);
  EXPECT_EQ(shown(0), "CALORIES|100|");
  gAppUseCalories = false;
  view_->setCalories(100);
  EXPECT_EQ(shown(0), "ENERGY|419|kJ");
}

// The catalogue: sorted by name, kind 7 named by the selected activity's type,
// kind 37 never offered, the support-only kinds only with support open.
TEST_F(RunViewTest, TheCatalogueOffersSupportKindsOnlyWithSupport) {
  RunView::DisplayArray array;
  RunView::DisplayDict dict;
  gPhoneSimulator = false;
  RunView::getRunViewDisplayArray_dict(&array, &dict);
  EXPECT_EQ(array.size(), 37u);
  EXPECT_EQ(dict.count(37), 0u);
  EXPECT_EQ(dict.count(38) + dict.count(39) + dict.count(40), 0u);
  for (std::size_t i = 1; i < array.size(); ++i)
    EXPECT_LE(array[i - 1]->compareDisplayNameForRunViewDisplay(*array[i]), 0) << array[i]->displayName();
  auto activity = Activity::selectedActivity();
  ASSERT_TRUE(activity && activity->activityType());
  EXPECT_EQ(dict.at(7)->displayName(), activity->activityType()->activityTypeLocStrWithFormat("%@Time"));

  gPhoneSimulator = true;
  RunView::getRunViewDisplayArray_dict(&array, nullptr);
  EXPECT_EQ(array.size(), 40u);
}

// The nearest of the rides raced is named with the selected activity's word, as its time is.
TEST_F(RunViewTest, TheNearestRideIsNamedByTheActivitysWord) {
  struct Case {
    std::int32_t type;
    const char* time;
    const char* distance;
  } cases[] = {{3, "Time from Nearest Ride", "Distance from Nearest Ride"},
               {0, "Time from Nearest Run", "Distance from Nearest Run"},
               {1, "Time from Nearest Walk", "Distance from Nearest Walk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::shared_ptr<Activity> chosen;
    for (const auto& a : Activity::activities())
      if (!chosen && a->activityType() && a->activityType()->activityTypeID() == c.type) chosen = a;
    ASSERT_TRUE(chosen);
    Activity::setSelectedActivityID(chosen->activityID());
    RunView::DisplayDict dict;
    RunView::getRunViewDisplayArray_dict(nullptr, &dict);
    EXPECT_EQ(dict.at(29)->displayName(), c.time);
    EXPECT_EQ(dict.at(30)->displayName(), c.distance);
  }
}

// The spinner lives until the first status of 0 or more; a picture per status.
TEST_F(RunViewTest, GPSStatusPictureAndSpinner) {
  view({7, 9, 10, 13, 15, 3});
  view_->updateGPSStatus(-1);
  ASSERT_NE(view_->gpsAIView(), nullptr);
  EXPECT_TRUE(view_->gpsAIView()->isAnimating());
  EXPECT_EQ(view_->gpsImageView()->image(), nullptr);
  view_->updateGPSStatus(4);
  EXPECT_EQ(view_->gpsAIView(), nullptr);
  ASSERT_NE(view_->gpsImageView()->image(), nullptr);
  EXPECT_EQ(view_->gpsImageView()->image()->name().find("gps4"), 0u);
  EXPECT_EQ(view_->gpsImageView()->center().x, 10 + 19.0f / 2);
  // Out of range: logged, the picture stays.
  const std::size_t before = applogText(100000).size();
  view_->updateGPSStatus(6);
  EXPECT_NE(applogText(100000).substr(before).find("GPS status out of range"), std::string::npos);
  EXPECT_EQ(view_->gpsImageView()->image()->name().find("gps4"), 0u);
  // Later no fix: an empty picture and no spinner.
  view_->updateGPSStatus(-1);
  EXPECT_EQ(view_->gpsImageView()->image(), nullptr);
  EXPECT_EQ(view_->gpsAIView(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
