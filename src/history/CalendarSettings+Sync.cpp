// The calendar row: loaded at launch into one set of fields, each setter
// writing its column back.
#include <sqlite3.h>

#include "ek/EventStore.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "history/CalendarSettings.h"
#include "ns/Format.h"
#include "storage/SQLStatement.h"
#include "storage/SingleRowSettings.h"

namespace kelvo {

namespace {

// Plain copyable values, kept apart from the row binding so that current() can hand out a
// snapshot.
struct CalendarSettingsValues {
  bool syncEnabled = false;
  std::string calendarTitle;
  std::int32_t calendarType = 0;
  std::string titleItems;
  std::string noteItems;
  bool allDayEnabled = false;
};

// The row holds the addresses of the fields inherited here, so a copied object's row would still
// point at the source's fields; copying is therefore deleted. The base is constructed before the
// row, so the fields exist when their addresses are taken.
struct CalendarSettingsGlobals : CalendarSettingsValues {
  CalendarSettingsGlobals() = default;
  CalendarSettingsGlobals(const CalendarSettingsGlobals&) = delete;
  CalendarSettingsGlobals& operator=(const CalendarSettingsGlobals&) = delete;
  SingleRowSettings row{"calendar",
                        {{"syncEnabled", &syncEnabled},
                         {"calendarTitle", &calendarTitle},
                         {"calendarType", &calendarType},
                         {"titleItems", &titleItems},
                         {"noteItems", &noteItems},
                         {"allDayEnabled", &allDayEnabled}}};
};

// Null before loadRow() and after releaseRow(); the setters then do nothing.
std::unique_ptr<CalendarSettingsGlobals> gCalendarSettingsGlobals;

const std::vector<std::int32_t> kDefaultTitleItems = {16, 0, 2};
const std::vector<std::int32_t> kDefaultNoteItems = {11, 12, 0, 1, 2, 5, 15, 9, 8, 7};
constexpr std::int32_t kMapLinkItem = 12;

bool hasMapLink(const std::string& list) {
  for (std::int32_t item : ItemNumberArrayFromItemList(list))
    if (item == kMapLinkItem) return true;
  return false;
}

// Before the launch loads the row (the record tests), the row itself answers.
CalendarSettingsValues current() {
  // Returning the base type slices off the row binding, so the caller gets values alone, which
  // later setter calls don't change.
  if (gCalendarSettingsGlobals) return *gCalendarSettingsGlobals;
  CalendarSettingsGlobals fresh;
  fresh.row.load();
  return fresh;
}

}  // namespace

void CalendarSettings::loadRow() {
  gCalendarSettingsGlobals = std::make_unique<CalendarSettingsGlobals>();
  gCalendarSettingsGlobals->row.load();
  // A list of exactly "-1" is replaced by the defaults and written back, while an empty list is
  // left as it is. The globals must exist by now, since the setters return early without them.
  if (gCalendarSettingsGlobals->titleItems == "-1") setTitleItems(ItemListFromItemNumberArray(kDefaultTitleItems));
  if (gCalendarSettingsGlobals->noteItems == "-1") setNoteItems(ItemListFromItemNumberArray(kDefaultNoteItems));
}

void CalendarSettings::releaseRow() { gCalendarSettingsGlobals.reset(); }

bool CalendarSettings::syncEnabled() { return current().syncEnabled; }
bool CalendarSettings::allDayEnabled() { return current().allDayEnabled; }
std::string CalendarSettings::titleItems() { return current().titleItems; }
std::string CalendarSettings::noteItems() { return current().noteItems; }

void CalendarSettings::setSyncEnabled(bool on) {
  if (!gCalendarSettingsGlobals) return;
  // The field is set before store(), which is given only the column name and so relies on the
  // bound field for the value.
  gCalendarSettingsGlobals->syncEnabled = on;
  gCalendarSettingsGlobals->row.store("syncEnabled");
}

void CalendarSettings::setAllDayEnabled(bool on) {
  if (!gCalendarSettingsGlobals) return;
  gCalendarSettingsGlobals->allDayEnabled = on;
  gCalendarSettingsGlobals->row.store("allDayEnabled");
}

void CalendarSettings::setTitleItems(const std::optional<std::string>& items) {
  if (!gCalendarSettingsGlobals) return;
  // No list and an empty list are stored alike, as an empty string.
  gCalendarSettingsGlobals->titleItems = items.value_or("");
  gCalendarSettingsGlobals->row.store("titleItems");
}

void CalendarSettings::setNoteItems(const std::optional<std::string>& items) {
  if (!gCalendarSettingsGlobals) return;
  gCalendarSettingsGlobals->noteItems = items.value_or("");
  gCalendarSettingsGlobals->row.store("noteItems");
}

void CalendarSettings::setCalendar(const std::shared_ptr<ek::Calendar>& calendar) {
  if (!gCalendarSettingsGlobals) return;
  gCalendarSettingsGlobals->calendarTitle = calendar ? calendar->title() : std::string();
  gCalendarSettingsGlobals->calendarType = calendar ? calendar->type() : 0;
  // One UPDATE writes both columns, so the row cannot end up with the title of one calendar and
  // the type of another.
  SQLStatement stmt("UPDATE calendar SET calendarTitle=?, calendarType=? WHERE key=1");
  stmt.bindNSString(gCalendarSettingsGlobals->calendarTitle);
  stmt.bindInt(gCalendarSettingsGlobals->calendarType);
  stmt.step();
}

std::shared_ptr<ek::Calendar> CalendarSettings::calendar() {
  CalendarSettingsValues now = current();
  if (now.calendarTitle.empty()) return nullptr;
  // Only writable calendars are searched, so a stored calendar that was removed or became
  // read-only yields null. The type tells apart calendars of different kinds that share a title.
  for (const auto& c : calendars())
    if (c->title() == now.calendarTitle && c->type() == now.calendarType) return c;
  return nullptr;
}

std::string CalendarSettings::displayNameForCalendar(const std::shared_ptr<ek::Calendar>& calendar) {
  if (!calendar) return LocStr("CalendarDisplayNameDefault");
  const char* format = nullptr;
  switch (calendar->type()) {
    case 1: format = "CalendarDisplayNameCalDAVFmt"; break;
    case 2: format = "CalendarDisplayNameExchangeFmt"; break;
    case 3: format = "CalendarDisplayNameSubscriptionFmt"; break;
    case 4: format = "CalendarDisplayNameBirthdayFmt"; break;
    // Type 0 and unlisted types show the bare title.
    default: return calendar->title();
  }
  return ns::format(LocStr(format).c_str(), calendar->title());
}

bool CalendarSettings::calendarSettingsTitleHasMapLink() {
  // One snapshot serves both tests, so before launch the row is read once. The default title list
  // 16, 0, 2 lacks item 12 and gives false.
  CalendarSettingsValues now = current();
  return now.syncEnabled && hasMapLink(now.titleItems);
}

bool CalendarSettings::calendarSettingsNoteHasMapLink() {
  CalendarSettingsValues now = current();
  return now.syncEnabled && hasMapLink(now.noteItems);
}

}  // namespace kelvo
