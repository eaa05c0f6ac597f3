/*
 * Logs the app's launch, activation, registration, added-activity and quit events. The quit
 * summary reads the run table, device, services, location and settings, logs them as several
 * events and also joins figures into one query string, which goes to UploadFile at the end.
 * classInit marks Analytics as initialized, which logEventActive requires. noteServicesInUse has
 * to run while the service classes still hold their state, because classRelease triggers the quit
 * summary and that prefers the noted flags.
 */
#include "app/AppAnalytics.h"

#include <sqlite3.h>

#include <iterator>
#include <optional>

#include "foundation/Analytics.h"

#include "foundation/Applog.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "ns/Locale.h"
#include "ns/URL.h"
#include "recording/Model.h"
#include "social/dailymile/Dailymile.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/RunState.h"
#include "storage/SQLStatement.h"
#include "transfer/UploadFile.h"
#include "ui/Device.h"

namespace kelvo {
namespace {

using Parameters = Analytics::Parameters;

void logEvent_withParameters(const std::string& name, const Parameters& parameters) {
  Analytics::logEvent_withParameters(name, parameters);
}

// Reads the first column of the first row, so it suits queries that return a single number.
std::int32_t countWithSQL(const char* sql) {
  SQLStatement s(sql);
  s.step();
  return s.columnInt();
}

// The register row's address, "" when there is none. The launch event fires a few seconds into the launch,
// often with a ride under way, whose reads are put off while another process holds the database: that costs
// the event its address, not the ride.
std::string registeredEmailAddr() {
  try {
    SQLStatement s("SELECT emailAddr FROM register WHERE key=1");
    s.step();
    return s.columnNSString();
  } catch (const kelvo::Exception& e) {
    // Only a busy database is tolerated. Any other failure is passed on unchanged by the bare
    // throw.
    if (e.name() != "SQLStatement busy") throw;
    applog("Analytics", "appLaunch without the registered address: %s", e.reason());
    return "";
  }
}

// The services' flags taken while their classes still know them; the quit summary of a release runs after
// the services are released.
struct ServicesInUse {
  bool twitter, facebook, dailymile, emailUpdates;
};
// Empty means nothing was noted; logQuit then uses the flags as they are at that moment.
std::optional<ServicesInUse> gServicesInUse;

ServicesInUse servicesInUseNow() {
  // The mailbox pointer can be null, so it is tested before its contents. A mailbox without
  // messages counts as not in use.
  auto mailbox = EmailUpdatesMailbox::messages();
  return {Twitter::twitterSignedIn(), !TXFacebook::accessToken().empty(), Dailymile::dailymileLoggedIn(),
          mailbox && !mailbox->empty()};
}

}  // namespace

void AppAnalytics::noteServicesInUse() { gServicesInUse = servicesInUseNow(); }

void AppAnalytics::classInit() {
  // Comes before the simulator check, so logEventActive works there too although appLaunch is not
  // sent.
  Analytics::setInitialized(true);
  if (gPhoneSimulator) return;
  Parameters p = {{"appName", GetAppName()},
                  {"deviceID", ui::Device::currentDevice().uniqueIdentifier()},
                  {"appInstanceID", gAppInstanceID}};
  std::string emailAddr = registeredEmailAddr();
  // The parameter is left out altogether when there is no address, rather than sent empty.
  if (!emailAddr.empty()) p.emplace_back("emailAddr", emailAddr);
  logEvent_withParameters("appLaunch", p);
}

// The database must still be open here, otherwise logQuit only writes a log line and returns.
void AppAnalytics::classRelease() { logQuit(); }

void AppAnalytics::logEventActive(bool resigning) {
  if (!Analytics::initialized()) return;
  static constexpr const char* kStates[] = {"ready", "running", "stopped", "review"};
  std::int32_t state = Model::getRunState();
  // The run state indexes kStates directly, so RunStateReady to RunStateDone must stay within 0 to
  // 3 and in the table's order. A state outside that range is reported as an empty string instead
  // of reading past the table.
  std::string runState = state >= RunStateReady && state <= RunStateDone ? kStates[state] : "";
  logEvent_withParameters(resigning ? "appWillResignActive" : "appDidBecomeActive", {{"runState", runState}});
}

void AppAnalytics::logEventAddActivity(std::int32_t activityTypeID) {
  auto type = ActivityType::activityTypeWithID(activityTypeID);
  logEvent_withParameters("addActivity", {{"activityType", type ? type->code() : ""}});
}

void AppAnalytics::logEventRegister() {
  if (gPhoneSimulator) return;
  SQLStatement s("SELECT emailAddr, firstName, lastName, receiveNews FROM register WHERE key=1");
  s.step();
  // Each column call moves on to the next column, so the reads must follow the SELECT order.
  // Reading into locals first lets the event list its parameters in another order.
  std::string emailAddr = s.columnNSString();
  std::string firstName = s.columnNSString();
  std::string lastName = s.columnNSString();
  bool receiveNews = s.columnBOOL();
  logEvent_withParameters("register", {{"appName", GetAppName()},
                                       {"receiveNews", receiveNews ? "1" : "0"},
                                       {"emailAddr", emailAddr},
                                       {"firstName", firstName},
                                       {"lastName", lastName}});
}

void AppAnalytics::logQuit() {
  if (gPhoneSimulator) return;
  if (!gSQL) {
    applog("Analytics logQuit", "no database");
    return;
  }
  std::string query;
  // One pass over the run table for its counts and totals, finished before anything else runs.
  std::int32_t runs = 0, calendarEvents = 0, imports = 0, paths = 0;
  // Filled in the order of the SUM columns below, which must match kKeys further down, where the
  // names are attached by position.
  double totals[6] = {};
  {
    // A CASE without ELSE yields NULL, which COUNT skips, so one scan gives four counts. With
    // three runs whose calendarEventID is 'x', '' and NULL, COUNT(*) is 3 and the calendar count
    // is 1, because NULL <> '' is not true either.
    SQLStatement s(
        "SELECT COUNT(*), COUNT(CASE WHEN calendarEventID <> '' THEN 1 END), "
        "COUNT(CASE WHEN importDict <> '' THEN 1 END), COUNT(CASE WHEN pathOnly = 1 THEN 1 END), "
        "SUM(runTime), SUM(stoppedTime), SUM(distance), SUM(ascent), SUM(descent), SUM(calories) FROM run");
    s.step();
    runs = s.columnInt();
    calendarEvents = s.columnInt();
    imports = s.columnInt();
    paths = s.columnInt();
    for (double& total : totals) total = s.columnDouble();
  }

  {
    ui::Device& device = ui::Device::currentDevice();
    std::string model = device.model(), machine = device.machine();
    std::string systemName = device.systemName(), systemVersion = device.systemVersion();
    std::int32_t launchCount = countWithSQL("SELECT appLaunchCount FROM kelvo WHERE key=1");
    std::int32_t routes = Route::count();
    std::int32_t activities = Activity::count();
    std::int32_t competitors = Competitor::count();
    std::string lang = GetSupportedLanguage();
    std::string locale = ns::Locale::currentLocale().localeIdentifier();
    logEvent_withParameters("appQuitCounts", {{"model", model},
                                              {"machine", machine},
                                              {"systemName", systemName},
                                              {"systemVersion", systemVersion},
                                              {"appVersion", GetAppVersion()},
                                              {"appBuildNumber", GetAppBuildNumber()},
                                              {"lang", lang},
                                              {"locale", locale},
                                              {"appLaunchCount", ns::format("%d", launchCount)},
                                              {"runs", ns::format("%d", runs)},
                                              {"routes", ns::format("%d", routes)},
                                              {"activities", ns::format("%d", activities)},
                                              {"competitors", ns::format("%d", competitors)},
                                              {"calendarEvents", ns::format("%d", calendarEvents)},
                                              {"imports", ns::format("%d", imports)},
                                              {"paths", ns::format("%d", paths)},
                                              {"weight", ns::format("%f", gWeight)}});
    // The first pair has no leading ampersand; all later ones bring their own. The device strings
    // are escaped because they may hold spaces: "A B" becomes "A%20B".
    query += ns::format("model=%@", ns::stringByAddingPercentEscapes(model));
    query += ns::format("&machine=%@", ns::stringByAddingPercentEscapes(machine));
    query += ns::format("&systemName=%@", ns::stringByAddingPercentEscapes(systemName));
    query += ns::format("&systemVersion=%@", ns::stringByAddingPercentEscapes(systemVersion));
    query += ns::format("&appVersion=%@", GetAppVersion());
    query += ns::format("&appBuildNumber=%@", GetAppBuildNumber());
    query += ns::format("&lang=%@", lang);
    query += ns::format("&locale=%@", locale);
    query += ns::format("&appLaunchCount=%d", launchCount);
    query += ns::format("&runs=%d", runs);
    query += ns::format("&routes=%d", routes);
    query += ns::format("&activities=%d", activities);
    query += ns::format("&competitors=%d", competitors);
    query += ns::format("&calendarEvents=%d", calendarEvents);
    query += ns::format("&imports=%d", imports);
    query += ns::format("&paths=%d", paths);
    query += ns::format("&weight=%f", gWeight);
  }

  {
    static constexpr const char* kKeys[] = {"runTime", "stopTime", "distance", "ascent", "descent", "calories"};
    Parameters p;
    // Each total goes under the same name into both the event and the query, so a new figure needs
    // a SUM column, a slot in totals and a key at the same position.
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
      const char* key = kKeys[i];
      double value = totals[i];
      p.emplace_back(key, ns::format("%f", value));
      query += ns::format("&%s=%f", key, value);
    }
    logEvent_withParameters("appQuitTotals", p);
  }

  {
    // Flags noted earlier win over the current ones. They are cleared afterwards so that a later
    // quit summary does not report old values.
    const ServicesInUse services = gServicesInUse.value_or(servicesInUseNow());
    gServicesInUse.reset();
    query += ns::format("&twitter=%@", services.twitter ? "1" : "0");
    query += ns::format("&facebook=%@", services.facebook ? "1" : "0");
    query += ns::format("&dailymile=%@", services.dailymile ? "1" : "0");
    query += ns::format("&emailUpdates=%@", services.emailUpdates ? "1" : "0");
  }

  {
    Parameters p;
    if (auto location = Model::getRealCurrentLocation()) {
      // Position and altitude are judged separately, since a location can have one without the
      // other. A horizontal accuracy of 10 with a vertical accuracy of -1 sends the coordinates
      // but no altitude. With no location at all the event still goes out, without parameters.
      if (location->horizontalAccuracy() > 0) {
        p.emplace_back("latitude", ns::format("%f", location->coordinate().latitude));
        p.emplace_back("longitude", ns::format("%f", location->coordinate().longitude));
        query +=
            ns::format("&latitude=%f&longitude=%f", location->coordinate().latitude, location->coordinate().longitude);
      }
      if (location->verticalAccuracy() > 0) {
        p.emplace_back("altitude", ns::format("%f", location->altitude()));
        query += ns::format("&altitude=%f", location->altitude());
      }
    }
    logEvent_withParameters("appQuitLocation", p);
  }

  {
    logEvent_withParameters("appQuitSettings", {{"bestActivityHas", ns::format("%d", gBestRunHas)},
                                                {"appDistanceMeasure", ns::format("%d", gAppDistanceMeasure)},
                                                {"proximitySensingEnabled", ns::format("%d", gProximitySensingEnabled)},
                                                {"landscapeModeEnabled", ns::format("%d", gLandscapeModeEnabled)}});
    query += ns::format("&bestActivityHas=%d&appDistanceMeasure=%d&proximitySensingEnabled=%d&landscapeModeEnabled=%d",
                        gBestRunHas, gAppDistanceMeasure, gProximitySensingEnabled, gLandscapeModeEnabled);
  }

  {
    // Pairs an event name with the format of its keys; the type's code replaces %@, so a code "X"
    // gives "activityCountX".
    struct PerType {
      const char* event;
      const char* prefix;
    };
    // The entries follow the SELECT columns after type. Entry 0 is the count and is read as an
    // integer, the others as doubles.
    static constexpr PerType kPerType[] = {
        {"appQuitActivityCounts", "activityCount%@"},      {"appQuitActivityRunTime", "activityRunTime%@"},
        {"appQuitActivityStopTime", "activityStopTime%@"}, {"appQuitActivityDistance", "activityDistance%@"},
        {"appQuitActivityAscent", "activityAscent%@"},     {"appQuitActivityDescent", "activityDescent%@"},
        {"appQuitActivityCalories", "activityCalories%@"},
    };
    // All seven figures per type in one grouped query, queued and logged figure by figure.
    SQLStatement s(
        "SELECT type, COUNT(type), SUM(runTime), SUM(stoppedTime), SUM(distance), SUM(ascent), SUM(descent), "
        "SUM(calories) FROM run LEFT JOIN activity ON run.activityID=activity.activityID GROUP BY type");
    constexpr std::size_t kFigures = std::size(kPerType);
    Parameters p[kFigures];
    std::string parts[kFigures];
    // The LEFT JOIN keeps runs that have no matching activity. They fall into the group with a
    // NULL type, where COUNT(type) is 0 while the sums still cover them.
    while (s.step() == SQLITE_ROW) {
      std::int32_t typeID = s.columnInt();
      // A type that cannot be looked up is named by its number, so ID 42 gives the key
      // "activityCount42" and its runs are not lost from the summary.
      auto type = ActivityType::activityTypeWithID(typeID);
      // The code goes into a query string unescaped: keep it to what needs no escaping.
      std::string code = ns::stringByAddingPercentEscapes(type ? type->code() : ns::format("%d", typeID));
      for (std::size_t i = 0; i < kFigures; ++i) {
        std::string key = ns::format(kPerType[i].prefix, code);
        // Exactly one column is read per pass, which keeps the figure index in step with the row's
        // columns.
        std::string value = i == 0 ? ns::format("%d", s.columnInt()) : ns::format("%f", s.columnDouble());
        // The text is built before key and value are moved into the parameters, after which they
        // no longer hold their contents.
        parts[i] += ns::format("&%@=%@", key, value);
        p[i].emplace_back(std::move(key), std::move(value));
      }
    }
    // Collecting per figure turns the rows around: for types A and B the query has both counts
    // first, then both run times, and so on. Each figure also gets its own event, which is logged
    // without parameters when there are no runs.
    for (std::size_t i = 0; i < kFigures; ++i) {
      query += parts[i];
      logEvent_withParameters(kPerType[i].event, p[i]);
    }
  }

  // Called once, after the last figure has been appended. The block above has ended, so its SQL
  // statement is already destroyed when the upload file is created.
  UploadFile::createStatsUploadFile(query);
}

}  // namespace kelvo
