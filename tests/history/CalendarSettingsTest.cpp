// The calendar row: defaults written at the first launch, the setters, the stored calendar.

#include <gtest/gtest.h>

#include "ek/EventStore.h"
#include "history/CalendarSettings.h"
#include "storage/RecordsTestSupport.h"

namespace kelvo {
namespace KELVO_FILE_NS {

// Checks CalendarSettings from both sides: through its static getters and through the calendar
// table's row with key 1. The settings and the event store are static state, so each test calls
// classInit itself once its row or calendars are prepared, and TearDown clears both before the
// base fixture's own teardown. A classRelease followed by classInit plays the part of a new
// launch, which shows what was really stored.
class CalendarSettingsTest : public test::RecordsTest {
 protected:
  void TearDown() override {
    CalendarSettings::classRelease();
    ek::EventStore::resetForTesting();
    RecordsTest::TearDown();
  }
  static std::string row() {
    // SQL's || gives NULL as soon as one operand is NULL, so an exact match also shows that none
    // of the six columns is NULL.
    return test::queryString(
        "SELECT syncEnabled || '|' || calendarTitle || '|' || calendarType || '|' || titleItems || '|' || noteItems "
        "|| '|' || allDayEnabled FROM calendar WHERE key=1");
  }
};

TEST_F(CalendarSettingsTest, TheFirstLaunchWritesTheDefaultListsAndEachSetterItsColumn) {
  // -1 marks a list as never set; classInit replaces it with the default list.
  SQLStatement("UPDATE calendar SET titleItems='-1', noteItems='-1' WHERE key=1").step();
  CalendarSettings::classInit();
  EXPECT_EQ(row(), "0||0|16,0,2|11,12,0,1,2,5,15,9,8,7|0");
  // The note list holds the map link, but sync is off.
  EXPECT_FALSE(CalendarSettings::calendarSettingsNoteHasMapLink());
  CalendarSettings::setSyncEnabled(true);
  EXPECT_TRUE(CalendarSettings::calendarSettingsNoteHasMapLink());
  EXPECT_FALSE(CalendarSettings::calendarSettingsTitleHasMapLink());
  CalendarSettings::setTitleItems(std::nullopt);
  CalendarSettings::setAllDayEnabled(true);
  EXPECT_EQ(row(), "1||0||11,12,0,1,2,5,15,9,8,7|1");

  // An empty list stays empty at the next launch.
  CalendarSettings::classRelease();
  // The stored title list is now empty rather than -1, so the defaults are not written over it.
  CalendarSettings::classInit();
  EXPECT_EQ(CalendarSettings::titleItems(), "");
  EXPECT_TRUE(CalendarSettings::syncEnabled());
  EXPECT_TRUE(CalendarSettings::allDayEnabled());
}

TEST_F(CalendarSettingsTest, OnlyAWritableCalendarOfTheExactTitleAndTypeIsFound) {
  auto rides = std::make_shared<ek::Calendar>("Rides", 1, true);
  // Differs from the wanted title only in letter case.
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("rides", 1, true));
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("Shared", 0, false));
  ek::EventStore::addCalendarForTesting(rides);
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("Rides", 1, true));
  CalendarSettings::classInit();
  EXPECT_EQ(CalendarSettings::calendar(), nullptr);
  EXPECT_EQ(CalendarSettings::calendars().size(), 4u);  // the built-in one, "rides" and the two "Rides"

  CalendarSettings::setCalendar(rides);
  EXPECT_EQ(row().substr(0, 10), "0|Rides|1|");
  // Compares pointers, so the second "Rides" with equal title and type would not pass.
  EXPECT_EQ(CalendarSettings::calendar(), rides);
  EXPECT_EQ(CalendarSettings::displayNameForCalendar(rides), "Rides (CalDAV)");
  EXPECT_EQ(CalendarSettings::displayNameForCalendar(CalendarSettings::defaultCalendar()),
            CalendarSettings::defaultCalendar()->title());
  EXPECT_EQ(CalendarSettings::displayNameForCalendar(nullptr), "Default Calendar");

  // Written behind the class's back, hence the release and init before the row is looked up again.
  SQLStatement("UPDATE calendar SET calendarTitle='Shared', calendarType=0 WHERE key=1").step();
  CalendarSettings::classRelease();
  CalendarSettings::classInit();
  EXPECT_EQ(CalendarSettings::calendar(), nullptr);  // read-only

  CalendarSettings::setCalendar(nullptr);
  EXPECT_EQ(row().substr(0, 5), "0||0|");
  EXPECT_EQ(CalendarSettings::calendar(), nullptr);
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
