/*
 * Checks how the program learns what it runs as and where: app kind, device model, language,
 * localised strings, relative day words and the offline flag. Most tests write plain values into
 * the shared platform::Environment and then call the query functions, which answer from the values
 * just set. Language tables need more: useLocalisations writes them as files and resets the bundle
 * so that they are looked up afresh.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/Locale.h"
#include "platform/Environment.h"
#include "support/TestHost.h"
#include "ui/Device.h"

namespace kelvo {
namespace KELVO_FILE_NS {

class IdentityTest : public ::testing::Test {
 protected:
  test::TestHost host_;
  // Declared after host_, so it is bound once the host has been constructed.
  platform::Environment& env_ = platform::Environment::current();

  // A resources folder localised for the given languages.
  void useLocalisations(std::initializer_list<const char*> langs) {
    std::string dir = host_.home() + "/res";
    for (const char* lang : langs) {
      // An existing folder is no error, so a test may call this twice. Folders from the first call
      // stay, and the second call adds to them.
      std::filesystem::create_directories(dir + "/" + lang + ".lproj");
      // The value carries the language code, so a result shows which table it came from. The
      // stream is a temporary and closes at the end of the statement, before the bundle is reset.
      std::ofstream(dir + "/" + lang + ".lproj/Localizable.strings") << "\"Today\" = \"Today-" << lang << "\";\n";
    }
    env_.resourcesDir = dir;
    // Comes after the new folder is set, so that the bundle's next lookup starts from it.
    ns::Bundle::resetForTesting();
  }
};

TEST_F(IdentityTest, AppKindFromTheExecutableName) {
  // Case does not matter but the whole name must match: PEDALTRACE is 3, PedaltraceLite is -1, as
  // is an empty name.
  struct Case {
    const char* name;
    int kind;
  } cases[] = {{"Pedaltrace", 3},      {"PEDALTRACE", 3}, {"Stridelo", 0}, {"amblewise", 1},
               {"PedaltraceLite", -1}, {"kelvo", -1},     {"", -1}};
  for (const auto& c : cases) {
    env_.appName = c.name;
    EXPECT_EQ(GetAppKind(), c.kind) << c.name;
  }
  env_.appName = "Stridelo";
  EXPECT_EQ(GetAppName(), "Stridelo");
  EXPECT_EQ(GetProductURL().find("stridelo") != std::string::npos, true);
  EXPECT_FALSE(GetAppID().empty());
  env_.appName = "other";
  EXPECT_EQ(GetAppID(), "");
}

TEST_F(IdentityTest, DeviceModels) {
  // The machine string decides only among the Phone entries, where an unknown one gives 0, the
  // same answer as for an unknown model.
  struct Case {
    const char* model;
    const char* machine;
    int want;
  } cases[] = {{"Phone Simulator", "x", 1}, {"Media Player", "x", 2}, {"Phone", "Phone1,1", 3},
               {"Phone", "Phone1,2", 4},    {"Phone", "Phone2,1", 5}, {"Phone", "Phone3,1", 7},
               {"Phone", "Phone9,9", 0},    {"Tablet", "x", 6},       {"Toaster", "x", 0}};
  for (const auto& c : cases) {
    env_.deviceModel = c.model;
    env_.deviceMachine = c.machine;
    EXPECT_EQ(GetDeviceModel(nullptr), c.want) << c.model << " " << c.machine;
  }
  // Starts as false so that a true can only come from the call. The model is still the unknown
  // Toaster from the loop, and the flag is set all the same.
  bool multitasking = false;
  GetDeviceModel(&multitasking);
  EXPECT_TRUE(multitasking);
  env_.systemVersion = "3.1.3";
  EXPECT_EQ(GetOSMajorVersionNumber(), 3);
}

TEST_F(IdentityTest, SupportedLanguageFollowsPreferencesAndBundle) {
  useLocalisations({"en", "fr"});
  env_.preferredLanguages = {"fr-CA", "en"};
  // There is no fr-CA folder, so the region is dropped to reach fr; GetPreferredLanguage returns
  // the setting unchanged.
  EXPECT_EQ(GetSupportedLanguage(), "fr");
  EXPECT_EQ(GetPreferredLanguage(), "fr-CA");
  env_.preferredLanguages = {"pt"};
  EXPECT_EQ(GetSupportedLanguage(), "en");
  env_.preferredLanguages = {};
  EXPECT_EQ(GetPreferredLanguage(), "en");
}

TEST_F(IdentityTest, LocStrFallsBackToTheKey) {
  EXPECT_EQ(LocStr("NoSuchKeyAnywhere"), "NoSuchKeyAnywhere");
  EXPECT_EQ(LocStr("Today"), "Today");
}

TEST_F(IdentityTest, RelativeDays) {
  // Now is 2011-05-01 08:00 UTC (a Sunday).
  ns::Date now = ns::Clock::now();
  ns::TimeZone utc = ns::TimeZone::UTC();
  EXPECT_EQ(RelativeDayStringFromDate(now, utc), "Today");
  EXPECT_EQ(RelativeDayStringFromDate(now.dateByAddingTimeInterval(86400), utc), "Tomorrow");
  EXPECT_EQ(RelativeDayStringFromDate(now.dateByAddingTimeInterval(-86400), utc), "Yesterday");
  // Six days before Sunday 1 May is Monday 25 April, still near enough for a weekday name; eight
  // days back gives nothing.
  EXPECT_EQ(RelativeDayStringFromDate(now.dateByAddingTimeInterval(-6 * 86400), utc), "Monday");
  EXPECT_EQ(RelativeDayStringFromDate(now.dateByAddingTimeInterval(-8 * 86400), utc), std::nullopt);
  EXPECT_EQ(RelativeDayStringFromDate(now.dateByAddingTimeInterval(2 * 86400), utc), std::nullopt);
  // A day number a month earlier is not "two days ago".
  EXPECT_EQ(RelativeDayStringFromDate(now.dateByAddingTimeInterval(-32 * 86400), utc), std::nullopt);
}

TEST_F(IdentityTest, RelativeDayUsesTheRideTimeZone) {
  // 23:30 on 30 April five hours west of UTC is 04:30 on 1 May in UTC: the ride's own day is yesterday.
  ns::Date ride = ns::Date::dateWithTimeIntervalSince1970(1304236800.0 - 3.5 * 3600);
  // Both moments are taken in the given zone: now is 03:00 on 1 May there and the ride 23:30 on 30
  // April. In UTC both fall on 1 May.
  EXPECT_EQ(RelativeDayStringFromDate(ride, ns::TimeZone::timeZoneForSecondsFromGMT(-5 * 3600)), "Yesterday");
}

TEST_F(IdentityTest, RelativeDayFixedWords) {
  useLocalisations({"en"});
  ns::Date now = ns::Clock::now();
  // Only an English table exists at this point, so the Spanish, Italian, German and French words
  // do not come from a table, while en_GB gets the table's entry.
  struct Case {
    const char* locale;
    const char* want;
  } cases[] = {
      {"es_ES", "hoy"}, {"it_IT", "oggi"}, {"de_DE", "Heute"}, {"fr_FR", "aujourd'hui"}, {"en_GB", "Today-en"}};
  for (const auto& c : cases) {
    env_.localeIdentifier = c.locale;
    EXPECT_EQ(RelativeDayStringFromDate(now, ns::TimeZone::UTC()), c.want) << c.locale;
  }
  // With a German interface the German user gets the table's own word.
  useLocalisations({"en", "de"});
  env_.preferredLanguages = {"de"};
  env_.localeIdentifier = "de_DE";
  EXPECT_EQ(RelativeDayStringFromDate(now, ns::TimeZone::UTC()), "Today-de");
}

TEST_F(IdentityTest, OfflineSetting) {
  EXPECT_FALSE(IsAppOffline(true));
  gAppOffline = true;
  EXPECT_TRUE(IsAppOffline(false));
  EXPECT_TRUE(IsAppOffline(true));
  // The flag is a global, so it has to be put back for the tests that follow.
  resetGlobalsToDefaults();
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
