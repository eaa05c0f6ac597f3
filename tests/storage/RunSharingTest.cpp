// File names, texts and links of a shared run, the queued run-done e-mail, and
// the run's device-calendar event.

#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "ek/EventStore.h"
#include "foundation/EditionConfig.h"
#include "foundation/Identity.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/RunLoop.h"
#include "platform/Environment.h"
#include "support/MailReader.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"
#include "ui/Application.h"

namespace kelvo::test {
namespace KELVO_FILE_NS {

// 2011-05-04 05:30 UTC, 07:30 in Berlin.
constexpr ns::Date kMay4 = ns::Date::dateWithTimeIntervalSince1970(1304487000.0);

// Overlapping matches count too, because each search resumes one character after the last hit:
// "aaa" holds "aa" twice. An empty piece matches at each position and once more at the end, so the
// loop still terminates.
std::size_t countOf(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
  return n;
}

// Splits at '\n' only and keeps any '\r', which the UID parsing of calendar lines further down
// relies on. The rest after the last newline is pushed even when empty, so "a\n" gives {"a", ""}
// and an empty text gives one empty line; the result therefore has at least one entry.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Gives each test one route and one run on it with known numbers, which the expected names, times
// and links are built from. The installation ID and hosts are left unset here, so a test that
// wants links calls useInstallation() itself.
class RunSharingTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    app_ = GetAppName();
    routeID_ = addRoute("My Hill Loop");
    // The values that come back in later expectations: start 05:30 UTC, 1800 s of run time, 120 s
    // stopped, no notes and not marked official.
    runID_ = kelvo::Run::
        addRunWithRouteID_activityID_startTime_runTime_stoppedTime_distance_ascent_descent_calories_weight_official_runEditFlags_coordinateHasSpeed_altitudeHasClimbSpeed(
            routeID_, 1, kMay4, 1800, 120, 5000, 40, 0, 300, 70, false, 0, true, true);
    // The zone is written straight into the row so that the expected local times do not hang on
    // the zone of the machine running the test: 05:30 UTC plus two hours of summer time gives 0730
    // in the file names.
    SQLStatement stmt("UPDATE run SET startTimeZone='Europe/Berlin' WHERE runID=?");
    stmt.bindInt(runID_);
    stmt.step();
  }
  void TearDown() override {
    // The run-done e-mail starts an upload pass; the next test starts with none.
    UploadFile::classRelease();
    // Application, installation ID, host overrides and event store are process-wide and outlive
    // the fixture object. Left in place, an ID would give the next test links it expects to be
    // missing, and an old alert could pass for a new one.
    ui::Application::resetForTesting();
    gAppInstanceID.clear();
    EditionConfig::clearHostOverrides();
    ek::EventStore::resetForTesting();
    RecordsTest::TearDown();
  }

  // The ID shows up in links as path groups of four, /abcd/1234/efgh/5678/. Each host gets its own
  // port, so the port in a finished link tells which host the code picked.
  static void useInstallation() {
    gAppInstanceID = "abcd1234efgh5678";
    EditionConfig::setHostOverride("sharing", "127.0.0.1:8080");
    EditionConfig::setHostOverride("map", "127.0.0.1:8081");
    EditionConfig::setHostOverride("map-de", "127.0.0.1:8082");
    EditionConfig::setHostOverride("short-link", "127.0.0.1:8083");
  }

  static std::string documents(const std::string& name) {
    return readFileBytes(ns::FileManager::documentsDirectory() + "/" + name);
  }

  // Prefix of the expected file names and subjects, read at run time so that the tests hold for
  // whichever app name is built.
  std::string app_;
  std::int32_t routeID_ = 0;
  std::int32_t runID_ = 0;
};

TEST_F(RunSharingTest, FileNamesAndSubjectsInTheRunsTimeZone) {
  using R = kelvo::Run;
  // The last argument picks the middle of the name: 0 adds nothing, 1 adds "-Splits" and 2 adds
  // "-Locations". The type string becomes the extension.
  EXPECT_EQ(R::filenameForRun_fileType_runFileType(runID_, "gpx", 0), app_ + "-Run-20110504-0730.gpx");
  EXPECT_EQ(R::filenameForRun_fileType_runFileType(runID_, "csv", 1), app_ + "-Run-Splits-20110504-0730.csv");
  EXPECT_EQ(R::filenameForRun_fileType_runFileType(runID_, "csv", 2), app_ + "-Run-Locations-20110504-0730.csv");
  EXPECT_EQ(R::emailAttachmentFilenameForRun_fileType_runFileType(runID_, "kml", 0), app_ + "-Run-20110504-0730.kml");
  // A run that is not in the database gives an empty name, not a name with an empty date.
  EXPECT_EQ(R::filenameForRun_fileType_runFileType(999, "gpx", 0), "");

  std::string subject = R::emailSubjectForRun_runFileType(runID_, 0);
  EXPECT_EQ(subject.rfind(app_ + " Run ", 0), 0u) << subject;
  // Only the clock time is looked for, and "7:30" is also found inside "07:30", so the check
  // leaves the rest of the date format open.
  EXPECT_NE(subject.find("7:30"), std::string::npos) << subject;
  EXPECT_EQ(R::emailSubjectForRun_runFileType(runID_, 1).rfind(app_ + " Run Splits ", 0), 0u);
  EXPECT_EQ(R::emailSubjectForRun_runFileType(runID_, 2).rfind(app_ + " Run Locations ", 0), 0u);
}

TEST_F(RunSharingTest, RouteNamesBecomeSafeFileNames) {
  struct Case {
    const char* name;
    const char* piece;
  };
  // The rules the table pins down: a space, slash or backslash becomes '-', a row of dots shrinks
  // to one, and control characters including 0x7f are dropped. So "../../etc/passwd" goes to "./"
  // twice over and then to ".-.-etc-passwd".
  const Case cases[] = {
      {"My Hill Loop", "My-Hill-Loop"},         {"../../etc/passwd", ".-.-etc-passwd"}, {"a\\b/c", "a-b-c"},
      {"Tab\there\r\nnext\x7f", "Tabherenext"}, {"Lake...Side", "Lake.Side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Route::setName_forRouteID(c.name, routeID_);
    std::string file = Route::emailAttachmentFilenameForRouteID_fileType(routeID_, "csv");
    EXPECT_EQ(file, app_ + "-Route-" + c.piece + ".csv");
    // These two hold whatever the table expects: the result must stay a single path component and
    // cannot climb to a parent folder, even if a new case is added with a wrong expected piece.
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.find(".."), std::string::npos);
    std::string subject = Route::emailSubjectForRouteID(routeID_);
    // The subject goes into a mail header, where a line break from the route name would start
    // another header line.
    EXPECT_EQ(subject.find_first_of("\r\n"), std::string::npos);
  }
  // Route ID -1 stands for all routes together.
  EXPECT_EQ(Route::filenameForRouteID_fileType(-1, "csv"), app_ + "-Route-All.csv");
  // This name carries the route's number, unlike the attachment name above, which carries its
  // title. Renaming a route therefore leaves it unchanged.
  EXPECT_EQ(Route::filenameForRouteID_fileType(routeID_, "csv"), ns::format("%@-Route-%d.csv", app_, routeID_));
  Route::setName_forRouteID("Hill", routeID_);
  EXPECT_EQ(Route::emailSubjectForRouteID(routeID_), app_ + " Route Hill");
}

TEST_F(RunSharingTest, LinksNeedAnInstallationAndFollowTheLanguage) {
  using R = kelvo::Run;
  // With no installation ID there is no server path to build. The data file links then come back
  // without a value, while the map link comes back as an empty string, so callers have to test the
  // two differently.
  EXPECT_FALSE(R::serverDataFileURLForRun_scheme_fileType_runFileType(runID_, "http", "kml", 0));
  EXPECT_EQ(R::googleMapsURLForRun_fileType(runID_, "kml"), "");
  EXPECT_FALSE(Route::serverDataFileURLForRouteID_fileType(routeID_, "csv"));

  useInstallation();
  const std::string kml = "http://127.0.0.1:8080/abcd/1234/efgh/5678/" + app_ + "-Run-20110504-0730.kml";
  EXPECT_EQ(R::serverDataFileURLForRun_scheme_fileType_runFileType(runID_, "http", "kml", 0), kml);
  EXPECT_EQ(Route::serverDataFileURLForRouteID_fileType(-1, "csv"),
            "http://127.0.0.1:8080/abcd/1234/efgh/5678/" + app_ + "-Route-All.csv");

  struct Case {
    const char* language;
    const char* site;
  };
  // "de" selects the map-de host in either letter case; the other two languages fall back to the
  // plain map host. The q parameter is the same KML link throughout, so the language changes the
  // site and not the data.
  for (Case c : {Case{"de", "http://127.0.0.1:8082"}, Case{"DE", "http://127.0.0.1:8082"},
                 Case{"pt", "http://127.0.0.1:8081"}, Case{"en", "http://127.0.0.1:8081"}}) {
    platform::Environment::current().preferredLanguages = {c.language};
    EXPECT_EQ(R::googleMapsURLForRun_fileType(runID_, "kml"), std::string(c.site) + "/?q=" + kml) << c.language;
  }

  // A short link needs a hash stored for the run as well as an installation; once "V2stc" is
  // stored it is simply appended to the short-link host.
  EXPECT_FALSE(R::shortenedGoogleMapsURLForRun(runID_));
  R::setShortenedURLUserHash_forRun("V2stc", runID_);
  EXPECT_EQ(R::shortenedGoogleMapsURLForRun(runID_), "http://127.0.0.1:8083/V2stc");
}

TEST_F(RunSharingTest, BodyCarriesTheLinksOfItsExportType) {
  using R = kelvo::Run;
  // Without an installation no link can be made: the lines are left out.
  std::string body = R::runDataEmailForRun_runDataExportType(runID_, 0);
  EXPECT_EQ(countOf(body, "http://127.0.0.1"), 0u);
  EXPECT_NE(body.find("Route: My Hill Loop\n"), std::string::npos) << body;
  // The expected line follows the stored flag, so the check is that the body agrees with the
  // database and not that one fixed value appears.
  EXPECT_NE(body.find(kelvo::Run::getOfficialForRun(runID_) ? "Official: Yes\n" : "Official: No\n"), std::string::npos)
      << body;
  // 1800 s prints as 30:00 and 120 s as 2:00, with the two lines directly after one another.
  EXPECT_NE(body.find("Run Time: 30:00\nStopped time: 2:00\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("Notes:"), std::string::npos);
  // Takes one character more than the URL's length from the end, which proves both that the URL
  // stands on a line of its own and that nothing follows it, not even a newline.
  EXPECT_EQ(body.substr(body.size() - GetProductURL().size() - 1), "\n" + GetProductURL());

  useInstallation();
  R::setNotes_forRun("Windy", runID_);
  const std::string base = "http://127.0.0.1:8080/abcd/1234/efgh/5678/" + app_ + "-Run-";
  struct Case {
    std::int32_t type;
    std::vector<std::string> lines;
  };
  // Export types 2, 4, 6 and 8 each add one file link and type 0 adds the map and import links.
  // The odd types and the unknown 42 add none, yet still yield a body with the notes.
  const std::vector<Case> cases = {
      {0,
       {"Map: http://127.0.0.1:8081/?q=" + base + "20110504-0730.kml", "Import link: " + base + "20110504-0730.kml"}},
      {2, {"GPX file: " + base + "20110504-0730.gpx"}},
      {4, {"KML file: " + base + "20110504-0730.kml"}},
      {6, {"CSV file: " + base + "20110504-0730.csv"}},
      {8, {"CSV file: " + base + "Splits-20110504-0730.csv"}},
      {1, {}},
      {3, {}},
      {5, {}},
      {7, {}},
      {42, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    body = R::runDataEmailForRun_runDataExportType(runID_, c.type);
    // The search text stops before the last port digit, so it counts links to all four hosts. Type
    // 0 has two lines but three links, since the map line holds the map site and, inside its q
    // parameter, the KML link: 2 + 1 = 3.
    EXPECT_EQ(countOf(body, "http://127.0.0.1:808"), c.lines.size() + (c.type == 0 ? 1 : 0)) << body;
    for (const std::string& line : c.lines) EXPECT_NE(body.find(line + "\n"), std::string::npos) << line;
    // No hash has been stored yet, so the short link line is missing even for type 0. It appears
    // only after the call below the loop.
    EXPECT_EQ(body.find("Short map link"), std::string::npos);
    EXPECT_NE(body.find("Notes: Windy\n"), std::string::npos);
  }
  R::setShortenedURLUserHash_forRun("V2stc", runID_);
  EXPECT_NE(R::runDataEmailForRun_runDataExportType(runID_, 0).find("Short map link: http://127.0.0.1:8083/V2stc\n"),
            std::string::npos);
  EXPECT_EQ(R::runDataEmailForRun_runDataExportType(999, 0), "");
}

TEST_F(RunSharingTest, RunDoneEmailIsQueuedWithHeadersThatCannotBeInjected) {
  // The "\n" is a real line break inside the stored first name. Copied unchanged into the From
  // header it would put "Bcc:" at the start of a line, as would the "\r\n" in the recipient passed
  // below.
  SQLStatement::executeWithSQL(
      "UPDATE register SET firstName='Eve\nBcc: spy@example.com', lastName='Rider', emailAddr='eve@example.com' "
      "WHERE key=1");
  kelvo::Run::uploadRunDoneEmailForRun_emailAddr(runID_, "me@example.com\r\nBcc: spy@example.com");
  std::vector<std::string> files;
  std::vector<std::string> mails = queuedMails("runDoneEmail.txt", &files);
  ASSERT_EQ(mails.size(), 1u);
  // A copy, because mails is assigned again further down and this text is then compared with the
  // first mail still in the queue.
  const std::string mail = mails[0];
  std::vector<std::string> lines = linesOf(mail);
  // Stops the test here if the mail is too short, since the checks below index the lines directly.
  ASSERT_GE(lines.size(), 5u) << mail;
  // One sender and one recipient, whatever the texts hold.
  EXPECT_EQ(lines[0], "From: \"Eve Bcc: spy@example.com Rider\" <eve@example.com>");
  // The line break becomes a single space, and all that precedes the last '@' is quoted as the
  // local part. The whole input thus stays one address at example.com and does not split into two.
  EXPECT_EQ(lines[1], "To: \"me@example.com Bcc: spy\"@example.com");
  EXPECT_EQ(lines[2].rfind("Subject: " + app_ + " Run ", 0), 0u);
  // The first empty line ends the headers, so From, To and Subject are the only ones.
  EXPECT_EQ(lines[3], "");
  for (const std::string& line : lines) EXPECT_NE(line.rfind("Bcc:", 0), 0u) << line;
  EXPECT_EQ(mail.back(), '\n');
  // Its own file, which the server receives under the kind's name.
  EXPECT_EQ(files, std::vector<std::string>{"runDoneEmail-1.txt"});

  // From the no-reply address the mail has no From line. A second mail waits beside the first (whose send,
  // with no server here, failed), neither replacing the other.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !UploadFile::passInProgress(); }, 10));
  // The setting is read when a mail is made, so it shapes the second mail only; the first one in
  // the queue keeps its From line.
  SQLStatement::executeWithSQL("UPDATE emailUpdates SET fromNoReply=1 WHERE key=1");
  kelvo::Run::uploadRunDoneEmailForRun_emailAddr(runID_, "me@example.com");
  mails = queuedMails("runDoneEmail.txt", &files);
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0], mail);
  EXPECT_EQ(mails[1].rfind("To: me@example.com\nSubject: ", 0), 0u);
  EXPECT_EQ(files, (std::vector<std::string>{"runDoneEmail-1.txt", "runDoneEmail-2.txt"}));
}

TEST_F(RunSharingTest, NoRunDoneEmailOnTheSimulator) {
  gPhoneSimulator = true;
  kelvo::Run::uploadRunDoneEmailForRun_emailAddr(runID_, "me@example.com");
  // Put back by hand before the check, as TearDown here does not touch this flag. Left on, it
  // would keep later tests in the process from queuing their mail.
  gPhoneSimulator = false;
  EXPECT_EQ(queuedMails("runDoneEmail.txt"), std::vector<std::string>{});
}

TEST_F(RunSharingTest, CalendarEventIsMadeReusedReplacedAndDeleted) {
  using R = kelvo::Run;
  // The test's own view of the events, separate from whatever the run code uses, so the checks see
  // what was really saved.
  ek::EventStore store;
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  std::string first = R::getCalendarEventIDForRun(runID_);
  ASSERT_FALSE(first.empty());
  auto event = store.eventWithIdentifier(first);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->calendar()->title(), "Calendar");
  EXPECT_EQ(event->startDate(), kMay4);
  // The event covers stopped time as well: 1800 + 120 = 1920 s, so it ends at 08:02 Berlin time.
  EXPECT_EQ(event->endDate(), kMay4.dateByAddingTimeInterval(1800 + 120));
  EXPECT_EQ(event->location(), "My Hill Loop");
  EXPECT_FALSE(event->allDay());
  EXPECT_EQ(event->title(), R::emailSubjectForRun_runFileType(runID_, 0));

  // Again: the same event, updated in place.
  SQLStatement::executeWithSQL(ns::format("UPDATE run SET runTime=2000 WHERE runID=%d", runID_).c_str());
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, true, false);
  EXPECT_EQ(R::getCalendarEventIDForRun(runID_), first);
  // The event is fetched anew by its old identifier and now lasts 2000 + 120 = 2120 s, which shows
  // that the second call rewrote it and did not add another.
  EXPECT_EQ(store.eventWithIdentifier(first)->endDate(), kMay4.dateByAddingTimeInterval(2000 + 120));
  // The cast gives null if there is no alert or if it is of another kind, and the assertion
  // catches both before the title is read.
  auto* alert = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Calendar Updated");

  // All-day on keeps the event; turned off again, the all-day event gives way to a timed one.
  SQLStatement::executeWithSQL("UPDATE calendar SET allDayEnabled=1 WHERE key=1");
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  EXPECT_EQ(R::getCalendarEventIDForRun(runID_), first);
  EXPECT_TRUE(store.eventWithIdentifier(first)->allDay());
  SQLStatement::executeWithSQL("UPDATE calendar SET allDayEnabled=0 WHERE key=1");
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  std::string second = R::getCalendarEventIDForRun(runID_);
  EXPECT_NE(second, first);
  // The replaced event must be gone from the store, or the calendar would show the run twice.
  EXPECT_FALSE(store.eventWithIdentifier(first));
  ASSERT_TRUE(store.eventWithIdentifier(second));
  EXPECT_FALSE(store.eventWithIdentifier(second)->allDay());

  // A chosen calendar of another title takes a new event.
  ek::EventStore::addCalendarForTesting(std::make_shared<ek::Calendar>("Rides", ek::kCalendarTypeCalDAV, true));
  SQLStatement::executeWithSQL("UPDATE calendar SET calendarTitle='Rides', calendarType=1 WHERE key=1");
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  std::string third = R::getCalendarEventIDForRun(runID_);
  EXPECT_NE(third, second);
  // Moving to another calendar means deleting in the old one and making in the new one, hence the
  // new identifier.
  EXPECT_FALSE(store.eventWithIdentifier(second));
  EXPECT_EQ(store.eventWithIdentifier(third)->calendar()->title(), "Rides");

  // Removes the event and clears the run's stored identifier together, so a later call starts
  // afresh.
  R::deleteCalendarEventForRun(runID_);
  EXPECT_EQ(R::getCalendarEventIDForRun(runID_), "");
  EXPECT_FALSE(store.eventWithIdentifier(third));
}

// The event and the run-done e-mail tell of the run as the database keeps it:
// inside a transaction they wait for its commit, and a rollback leaves neither.
TEST_F(RunSharingTest, TheEventAndTheRunDoneEmailWaitForTheCommit) {
  using R = kelvo::Run;
  ek::EventStore store;
  // Counts upload request files in the documents folder by name; each match adds true as 1. This
  // looks at the disk directly, so a request written too early would be seen.
  const auto requests = [] {
    std::int32_t n = 0;
    for (const std::string& name :
         ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory()))
      n += UploadFile::isUploadFileName(name);
    return n;
  };
  // The file is read as text because the identifier alone could not reveal an event saved without
  // being recorded on the run.
  const std::string calendarFile = ek::EventStore::calendarsDirectory() + "/Calendar-0.ics";
  SQLStatement::beginTransaction();
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  R::uploadRunDoneEmailForRun_emailAddr(runID_, "me@example.com");
  // Inside the transaction nothing has happened yet in any of the three places: no identifier on
  // the run, no event in the calendar file, no upload request.
  EXPECT_EQ(R::getCalendarEventIDForRun(runID_), "");
  EXPECT_EQ(countOf(readFileBytes(calendarFile), "BEGIN:VEVENT"), 0u);
  EXPECT_EQ(requests(), 0);
  SQLStatement::commit();
  // Read straight after the commit without turning the run loop, so the waiting work must be
  // finished by the time commit() returns.
  const std::string id = R::getCalendarEventIDForRun(runID_);
  ASSERT_FALSE(id.empty());
  EXPECT_TRUE(store.eventWithIdentifier(id));
  EXPECT_EQ(requests(), 1);
  ASSERT_TRUE(ns::RunLoop::main().runUntil([] { return !UploadFile::passInProgress(); }, 10));

  // Clears the event made by the first half. Otherwise the call below would only update it, and
  // the count of zero after the rollback could not hold.
  R::deleteCalendarEventForRun(runID_);
  SQLStatement::beginTransaction();
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  R::uploadRunDoneEmailForRun_emailAddr(runID_, "you@example.com");
  SQLStatement::rollback();
  EXPECT_EQ(countOf(readFileBytes(calendarFile), "BEGIN:VEVENT"), 0u);
  EXPECT_EQ(R::getCalendarEventIDForRun(runID_), "");
  // The one request is that of the committed half, which stays queued; the mail to the second
  // address was dropped with its transaction.
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(queuedMails("runDoneEmail.txt").size(), 1u);
}

TEST_F(RunSharingTest, CalendarSaveFailureIsLoggedAndAlertedAndKeepsNoIdentifier) {
  // A file where the calendar folder should be: nothing can be written.
  writeFileBytes(ek::EventStore::calendarsDirectory(), "not a folder");
  LogCapture log;
  // Only the failure alert is asked for. The error must reach both the log and the alert, and the
  // run must not keep an identifier for an event that was not saved.
  kelvo::Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, true);
  EXPECT_EQ(kelvo::Run::getCalendarEventIDForRun(runID_), "");
  std::string logged = log.text();
  EXPECT_NE(logged.find("Run setCalendarEventForRun"), std::string::npos) << logged;
  EXPECT_NE(logged.find("save failed, code=5, domain=\"EKErrorDomain\", description=\"The calendar folder"),
            std::string::npos)
      << logged;
  auto* alert = dynamic_cast<ui::AlertView*>(ui::Application::sharedApplication().topAlert());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Calendar Not Updated");
  EXPECT_NE(alert->message().find("The calendar folder cannot be made."), std::string::npos);

  // A stale identifier (the event is gone) is left alone by the delete.
  kelvo::Run::setCalendarEventID_forRun("gone", runID_);
  // With no event behind the identifier there is nothing to delete, and the stored text stays as
  // it was.
  kelvo::Run::deleteCalendarEventForRun(runID_);
  EXPECT_EQ(kelvo::Run::getCalendarEventIDForRun(runID_), "gone");
}

// Notes of work owed by a process that ended are done whatever number they carry: this process's own number
// here, as the next command in a container (PID 1 again) would find them. A note a running process holds is
// left to it, and a new note never takes the name of one there.
TEST_F(RunSharingTest, OwedWorkOfAnEndedProcessIsDoneWhateverItsNumber) {
  using R = kelvo::Run;
  ek::EventStore store;
  const std::string docs = ns::FileManager::documentsDirectory() + "/";
  const std::string pid = std::to_string(::getpid());
  const std::string start = ns::format("%.6f", kMay4.timeIntervalSinceReferenceDate());
  // A note for the real run, but naming an event identifier that is not in the calendar. Finishing
  // it must settle on the run's own event and not add one called "ended-event".
  const std::string ended = UploadFile::textFromKeys(
      {{"Work", "calendar"}, {"Event", "ended-event"}, {"Run", std::to_string(runID_)}, {"Start", start}}, nullptr);
  // Names a run that does not exist, so finishing it has no event to make; the note itself must
  // still be cleared away.
  const std::string neverStored =
      UploadFile::textFromKeys({{"Work", "calendar"}, {"Event", "x"}, {"Run", "999"}, {"Start", "1.0"}}, nullptr);
  // Fills the names from number 0 to 63 under this process's own ID, so a new note has to find a
  // free name past all of them.
  constexpr int kLeft = 64;
  for (int n = 0; n < kLeft; ++n)
    writeFileBytes(docs + pid + "-" + std::to_string(n) + ".owed", n == 0 ? ended : neverStored);
  const auto notes = [&docs] {
    std::vector<std::string> names;
    // The length test comes first so that the offset cannot wrap below zero; a file called just
    // ".owed" is not counted.
    for (const std::string& name : ns::FileManager::defaultManager().contentsOfDirectoryAtPath(docs))
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".owed") == 0) names.push_back(name);
    return names;
  };
  const auto eventIDs = [] {
    std::vector<std::string> ids;
    // Skips the four characters of "UID:" and stops before the '\r' that linesOf leaves on: in
    // "UID:abc\r" the '\r' is at 7, and 7 - 4 = 3 characters gives "abc".
    for (const std::string& line : linesOf(readFileBytes(ek::EventStore::calendarsDirectory() + "/Calendar-0.ics")))
      if (line.rfind("UID:", 0) == 0) ids.push_back(line.substr(4, line.find('\r') - 4));
    return ids;
  };

  // Work of this process's own takes a note of its own beside them, and is done.
  R::setCalendarEventForRun_alertOnSuccess_alertOnFailure(runID_, false, false);
  const std::string eventID = R::getCalendarEventIDForRun(runID_);
  ASSERT_FALSE(eventID.empty());
  // The count is back at 64, so the call removed its own note once the event was saved and took
  // none of the others with it.
  EXPECT_EQ(notes().size(), static_cast<std::size_t>(kLeft));
  for (int n = 0; n < kLeft; ++n)
    EXPECT_EQ(readFileBytes(docs + pid + "-" + std::to_string(n) + ".owed"), n == 0 ? ended : neverStored) << n;

  // Held by a running process: not done, and not dropped.
  const int held = ns::createHeldFile(docs + "1-0.owed");
  ASSERT_GE(held, 0);
  ASSERT_TRUE(ns::writeHeldFile(held, docs + "1-0.owed", ended));
  // Works off the 64 unheld notes and removes them, though they carry the number of a process that
  // is still running.
  R::finishOwedSharing();
  EXPECT_EQ(notes(), std::vector<std::string>{"1-0.owed"});
  EXPECT_EQ(eventIDs(), std::vector<std::string>{eventID}) << "the ride's event, brought up to date";
  EXPECT_TRUE(store.eventWithIdentifier(eventID));
  ::close(held);
  // Closing the descriptor has ended the hold, so the same note now counts as left behind and is
  // done and removed.
  R::finishOwedSharing();
  EXPECT_EQ(notes(), std::vector<std::string>{});
  EXPECT_EQ(eventIDs(), std::vector<std::string>{eventID}) << "done again, it adds nothing";
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::test
