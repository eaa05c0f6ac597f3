// The forms a finished run leaves the device in: file names and e-mail texts,
// server and map links, the run-done e-mail and file uploads, and the run's
// device-calendar event. Every sender builds them here, so they agree.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ek/EventStore.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/Units.h"
#include "history/CalendarSettings.h"
#include "history/RegisterVC.h"
#include "mail/MailComposeViewController.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/PausePoints.h"
#include "ns/Process.h"
#include "ns/StringEncoding.h"
#include "ns/Text.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "transfer/RunCSV.h"
#include "transfer/RunGPX.h"
#include "transfer/RunKML.h"
#include "transfer/UploadFile.h"
#include "ui/AlertView.h"

namespace kelvo {

namespace {

// Both made once; each use first takes the run's time zone.
ns::DateFormatter& dateFormatterFilename() {
  static ns::DateFormatter f = [] {
    ns::DateFormatter d;
    d.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US"));
    d.setDateFormat("yyyyMMdd-HHmm");
    return d;
  }();
  return f;
}

ns::DateFormatter& dateFormatterMediumStyle() {
  static ns::DateFormatter f = [] {
    ns::DateFormatter d;
    d.setDateStyle(ns::DateFormatterStyle::Medium);
    d.setTimeStyle(ns::DateFormatterStyle::Medium);
    return d;
  }();
  return f;
}

std::string mediumDate(ns::Date date, const ns::TimeZone& zone) {
  ns::DateFormatter& f = dateFormatterMediumStyle();
  f.setTimeZone(zone);
  return f.stringFromDate(date);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// A header line ends at its line break: text typed by the user must not
// start a header of its own.
std::string oneHeaderLine(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

struct RunSummary {
  std::int32_t routeID = 0;
  std::int32_t activityID = 0;
  ns::Date startTime;
  ns::TimeZone startTimeZone;
  double runTime = 0, stoppedTime = 0, distance = 0, ascent = 0, descent = 0, calories = 0, weight = 0;
  bool official = false;
};

bool readSummary(std::int32_t runID, RunSummary* s) {
  return Run::
      getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
          runID, &s->routeID, &s->activityID, &s->startTime, &s->startTimeZone, &s->runTime, &s->stoppedTime,
          &s->distance, &s->ascent, &s->descent, &s->calories, &s->weight, &s->official);
}

std::string failureText(const ns::Error& error, const char* what) {
  return ns::format("%@ failed, code=%d, domain=\"%@\", description=\"%@\"", what, error.code, error.domain,
                    error.localizedDescription);
}

void showAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<ui::AlertView>(title, message, nullptr, LocStr("OK"), std::vector<std::string>{});
  alert->show();
}

// ---- work owed outside the database ----
//
// A ride's calendar event and uploads are written once its transaction has committed (afterCommit), so that a
// ride rolled back leaves none of them. So that a process ended between that commit and the work does not
// cost the stored ride its event or its files, each piece of work is first written down in a note in
// Documents ("<pid>-<n>.owed": the work, the ride and its start), and the note goes once the work is done.
// The process holds its notes (ns::createHeldFile) while it owes their work: the next launch does the work of
// the notes nobody holds, for the rides that were stored, and drops the others (Run::finishOwedSharing). A
// note's number tells nothing of its owner (in a container every command may be PID 1), and a new note
// never takes the name of one there. Done again, a piece of work adds nothing: a new calendar event has its
// identifier chosen before, so a second save finds it, and an upload queued already with the same bytes is
// not queued twice.

constexpr const char* kOwedExtension = ".owed";

// A note this process owes the work of, held until the object goes. One not kept (its transaction never
// committed, or its work was done) owes nothing and goes with it.
struct OwedNote {
  std::string path;
  int held = -1;
  bool kept = false;
  OwedNote() = default;
  OwedNote(const OwedNote&) = delete;
  OwedNote& operator=(const OwedNote&) = delete;
  ~OwedNote() {
    if (held < 0) return;
    if (!kept) ns::FileManager::defaultManager().removeItemAtPath(path);
    ns::releaseHeldFile(held);
  }
};

// The ride's start as a note keeps it: another ride stored later under the same ID is not the one it owes.
std::string startStamp(std::int32_t runID) {
  RunSummary s;
  if (!readSummary(runID, &s)) return "";
  return ns::format("%.6f", s.startTime.timeIntervalSinceReferenceDate());
}

// The note of `work` for `runID`; nothing when it could not be written (the work is still done in this
// process, only not owed beyond it).
std::shared_ptr<OwedNote> writeOwedNote(std::int32_t runID, UploadFile::Keys work) {
  static unsigned serial = 0;
  work["Run"] = ns::format("%d", runID);
  work["Start"] = startStamp(runID);
  auto note = std::make_shared<OwedNote>();
  for (int tries = 0; tries < 100000 && note->held < 0; ++tries) {
    note->path = FilePathForFile(ns::format("%d-%u%s", ns::Process::processIdentifier(), serial++, kOwedExtension));
    note->held = ns::createHeldFile(note->path);
    if (note->held < 0 && errno != EEXIST) break;
  }
  if (note->held < 0) {
    applog("Run owedWork", "cannot write a note of owed work: %s", std::strerror(errno));
    return nullptr;
  }
  if (!ns::writeHeldFile(note->held, note->path, UploadFile::textFromKeys(work, nullptr))) {
    ns::FileManager::defaultManager().removeItemAtPath(note->path);
    return nullptr;
  }
  return note;
}

// What became of a piece of owed work: done; or not, why, and whether it stays owed (the next launch tries
// it again) or was refused for good (a read-only calendar).
struct OwedWorkResult {
  bool done = true;
  bool again = false;
  std::string why;
};

struct OwedWorkLeft {
  std::int32_t runID;
  std::string work;
  OwedWorkResult result;
};

std::vector<OwedWorkLeft>& owedWorkLeft() {
  static std::vector<OwedWorkLeft> left;
  return left;
}

// Hands `work` to afterCommit behind its note. Done (or refused for good), the note goes; when it could not
// be done (a full disk), the note stays and the next launch does it.
void oweAfterCommit(std::int32_t runID, const UploadFile::Keys& what, std::function<OwedWorkResult()> work) {
  std::shared_ptr<OwedNote> note = writeOwedNote(runID, what);
  const auto kind = what.find("Work");
  const std::string name = kind == what.end() ? std::string() : kind->second;
  SQLStatement::afterCommit([note = std::move(note), work = std::move(work), name, runID]() mutable {
    if (note) note->kept = true;
    ns::PausePoints::reach("owed-work");
    OwedWorkResult result;
    try {
      result = work();
    } catch (...) {
      owedWorkLeft().push_back({runID, name, {false, true, ""}});
      throw;
    }
    if (!result.done) owedWorkLeft().push_back({runID, name, result});
    ns::PausePoints::reach("owed-work-done");
    if ((result.done || !result.again) && note) ns::FileManager::defaultManager().removeItemAtPath(note->path);
    note.reset();
  });
}

// An upload that could not be queued stays owed.
OwedWorkResult queued(bool ok) { return ok ? OwedWorkResult{} : OwedWorkResult{false, true, "it could not be queued"}; }

// Whether a request queued already sends these bytes from `name` (the work done again after its process ended, or
// while the first upload is on its way).
bool queuedAlready(const std::string& name, const ns::Data& data) {
  return UploadFile::inputQueued(name) &&
         ns::FileManager::defaultManager().contentsAtPath(ns::FileManager::documentsPathInUse(name)) == data;
}

// The body of the request just queued, and sending started. Only its own: the others' were made as they were
// queued or at launch, and making every one again for each ride of a bulk sync cost the queue per ride.
void sendQueued(const std::string& request) {
  UploadFile::createPostBodyFileForUploadFile(request);
  UploadFile::uploadFiles();
}

// Queues the data as an upload and starts sending; false when it could not be queued.
bool queueUpload(const std::string& name, const ns::Data& data) {
  if (queuedAlready(name, data)) return true;
  const std::optional<std::string> request = UploadFile::createDataUploadFile_data(name, data);
  if (!request) return false;
  sendQueued(*request);
  return true;
}

// Queues a mail of the kind `kind` ("runDoneEmail.txt") once the transaction of the ride it tells of has
// committed (no mail goes out for a ride that rolls back), in the file `name` of its own that its note keeps, so that
// done again it is found and not queued twice, and no other mail of the kind replaces it. A note of an earlier release
// names no file: its mail was queued under the kind's own name.
void queueMailAfterCommit(std::int32_t runID, UploadFile::Keys what, const std::string& kind, const std::string& name,
                          const ns::Data& data) {
  what["File"] = name;
  oweAfterCommit(runID, what, [kind, name, data] {
    if (queuedAlready(name.empty() ? kind : name, data)) return queued(true);
    const std::optional<std::string> request = UploadFile::createDataUploadFile_data_outputName(
        name.empty() ? UploadFile::newMailFileName(kind) : name, data, kind);
    if (!request) return queued(false);
    sendQueued(*request);
    return queued(true);
  });
}

// The run files an open transaction owes, by name, while it owes them. A ride replayed as one transaction asks
// for its map file at each message that links it: a copy made at each ask would hold the ride so far until
// the commit, and the copies together grow with the square of the ride.
std::map<std::string, std::weak_ptr<void>>& runFilesOwed() {
  static std::map<std::string, std::weak_ptr<void>> owed;
  return owed;
}

// Queues a file of the run under its file name for the sharing server, made once the ride is stored (at once
// outside a transaction); asked again before that, the one owed already stands for both.
void uploadRunFile(std::int32_t runID, const std::string& fileType, std::function<std::optional<ns::Data>()> make) {
  std::string name = Run::filenameForRun_fileType_runFileType(runID, fileType, 0);
  if (name.empty()) return;
  std::map<std::string, std::weak_ptr<void>>& owed = runFilesOwed();
  std::erase_if(owed, [](const auto& entry) { return entry.second.expired(); });
  if (owed.count(name) != 0) return;
  auto pending = std::make_shared<bool>(true);
  owed[name] = pending;
  oweAfterCommit(runID, {{"Work", fileType}}, [name, make = std::move(make), pending]() mutable {
    pending.reset();
    const std::optional<ns::Data> data = make();
    return queued(!data || queueUpload(name, *data));
  });
}

void setCalendarEvent(std::int32_t runID, bool alertOnSuccess, bool alertOnFailure, const std::string& newEventID);
void uploadRunDoneEmail(std::int32_t runID, const std::string& emailAddr, const std::string& fileName);

constexpr const char* kRunDoneEmailKind = "runDoneEmail.txt";

}  // namespace

// ---- names and texts ----

std::string Run::filenameForRun_fileType_runFileType(std::int32_t runID, const std::string& fileType,
                                                     std::int32_t runFileType) {
  RunSummary s;
  if (!readSummary(runID, &s)) {
    applog("Run filenameForRun", "no run %d", runID);
    return "";
  }
  auto type = Activity::activityTypeForActivityID(s.activityID);
  ns::DateFormatter& f = dateFormatterFilename();
  f.setTimeZone(s.startTimeZone);
  const char* part = runFileType == 1 ? "-Splits" : runFileType == 2 ? "-Locations" : "";
  std::string name = ns::format("%@-%@%@-%@.%@", GetAppName(), type ? type->code() : std::string(), part,
                                f.stringFromDate(s.startTime), fileType);
  return replaceAll(name, " ", "-");
}

std::string Run::emailAttachmentFilenameForRun_fileType_runFileType(std::int32_t runID, const std::string& fileType,
                                                                    std::int32_t runFileType) {
  return filenameForRun_fileType_runFileType(runID, fileType, runFileType);
}

std::string Run::emailSubjectForRun_runFileType(std::int32_t runID, std::int32_t runFileType) {
  RunSummary s;
  if (!readSummary(runID, &s)) {
    applog("Run emailSubjectForRun", "no run %d", runID);
    return "";
  }
  auto type = Activity::activityTypeForActivityID(s.activityID);
  std::string part = runFileType == 1   ? ns::format(" %@", LocStr("SplitsTitle"))
                     : runFileType == 2 ? ns::format(" %@", LocStr("Locations"))
                                        : "";
  return ns::format("%@ %@%@ %@", GetAppName(),
                    type ? type->activityTypeLocStrWithFormat("ActivityTypeNameFor%@") : std::string(), part,
                    mediumDate(s.startTime, s.startTimeZone));
}

// ---- links ----

std::optional<std::string> Run::serverDataFileURLForRun_scheme_fileType_runFileType(std::int32_t runID,
                                                                                    const std::string& scheme,
                                                                                    const std::string& fileType,
                                                                                    std::int32_t runFileType) {
  std::optional<std::string> directory = GetServerDataDirectoryURL(scheme);
  if (!directory) return std::nullopt;
  std::string name = filenameForRun_fileType_runFileType(runID, fileType, runFileType);
  if (name.empty()) return std::nullopt;
  return ns::format("%@/%@", *directory, name);
}

std::string Run::googleMapsURLForRun_fileType(std::int32_t runID, const std::string& fileType) {
  std::optional<std::string> fileURL = serverDataFileURLForRun_scheme_fileType_runFileType(runID, "http", fileType, 0);
  if (!fileURL) return "";
  return ns::format("%@/?q=%@", EditionConfig::mapSiteURL(ns::asciiLower(GetPreferredLanguage())), *fileURL);
}

std::optional<std::string> Run::shortenedGoogleMapsURLForRun(std::int32_t runID) {
  std::string hash = shortenedURLUserHashForRun(runID);
  if (hash.empty()) return std::nullopt;
  return ns::format("%@/%@", EditionConfig::shortLinkURL(), hash);
}

// ---- the run-data e-mail ----

std::string Run::runDataEmailForRun_runDataExportType(std::int32_t runID, std::int32_t runDataExportType) {
  RunSummary s;
  if (!readSummary(runID, &s)) {
    applog("Run runDataEmailForRun", "no run %d", runID);
    return "";
  }
  s.descent = getDescentForRun_recomputeAndUpdate(runID, true);
  auto activity = Activity::activityWithID(s.activityID);
  auto type = activity ? activity->activityType() : nullptr;
  std::int32_t measure = activity ? activity->distanceMeasure() : gAppDistanceMeasure;
  bool speedBased = activity ? activity->speedBased() : false;

  std::string text;
  text += ns::format(LocStr("EmailRouteFmt").c_str(), Route::nameForRouteID(s.routeID).value_or(""));
  text += ns::format(LocStr("EmailActivityFmt").c_str(), activity ? activity->name() : std::string());

  // A link whose address cannot be made yet (no installation ID) is left out.
  auto link = [&text](const char* key, const std::optional<std::string>& url) {
    if (!url || url->empty()) return;
    applog("Run runDataEmailForRun", "%@", applogExcerpt(*url));
    text += ns::format(LocStr(key).c_str(), *url);
  };
  switch (runDataExportType) {
    case 0:
      link("EmailGoogleMapsURLFmt", googleMapsURLForRun_fileType(runID, RunKML::fileType()));
      link("EmailShortenedGoogleMapsURLFmt", shortenedGoogleMapsURLForRun(runID));
      link("EmailImportURLFmt",
           serverDataFileURLForRun_scheme_fileType_runFileType(runID, "http", RunKML::fileType(), 0));
      break;
    case 2:
      link("EmailGPXFileURLFmt",
           serverDataFileURLForRun_scheme_fileType_runFileType(runID, "http", RunGPX::fileType(), 0));
      break;
    case 4:
      link("EmailKMLFileURLFmt",
           serverDataFileURLForRun_scheme_fileType_runFileType(runID, "http", RunKML::fileType(), 0));
      break;
    case 6:
      link("EmailCSVFileURLFmt",
           serverDataFileURLForRun_scheme_fileType_runFileType(runID, "http", RunCSV::fileType(), 0));
      break;
    case 8:
      link("EmailCSVFileURLFmt",
           serverDataFileURLForRun_scheme_fileType_runFileType(runID, "http", RunCSV::fileType(), 1));
      break;
    default: break;
  }

  text += ns::format(LocStr("EmailStartedFmt").c_str(), mediumDate(s.startTime, s.startTimeZone));
  text += ns::format("%@: %@\n", type ? type->activityTypeLocStrWithFormat("%@Time") : std::string(),
                     TimeIntervalFormatter::stringFromTimeInterval_unlimited(s.runTime, false));
  text += ns::format(LocStr("EmailStoppedTimeFmt").c_str(),
                     TimeIntervalFormatter::stringFromTimeInterval_unlimited(s.stoppedTime, false));
  text += ns::format(LocStr("EmailDistanceFmt").c_str(), DistanceMajorString(measure, s.distance, true, false, false));
  double maxSpeed = 0, minPace = 0;
  getMaxSpeed_minPace_forRun_recomputeAndUpdate(&maxSpeed, &minPace, runID, true);
  if (speedBased) {
    text += ns::format(LocStr("EmailAverageSpeedFmt").c_str(),
                       SpeedMajorString(measure, ComputeSpeed(s.distance, s.runTime), true));
    text += ns::format(LocStr("EmailFastestSpeedFmt").c_str(), SpeedMajorString(measure, maxSpeed, true));
  } else {
    text += ns::format(LocStr("EmailAveragePaceFmt").c_str(),
                       PaceMajorString(measure, ComputePace(s.distance, s.runTime), true));
    text += ns::format(LocStr("EmailFastestPaceFmt").c_str(), PaceMajorString(measure, minPace, true));
  }
  text += ns::format(LocStr("EmailAscentFmt").c_str(), DistanceMinorString(measure, s.ascent, true, false));
  text += ns::format(LocStr("EmailDescentFmt").c_str(), DistanceMinorString(measure, s.descent, true, false));
  text += ns::format(LocStr(gAppUseCalories ? "EmailCaloriesFmt" : "EmailEnergyBurnFmt").c_str(),
                     CaloriesString(s.calories, true));
  text += ns::format(LocStr("EmailOfficialFmt").c_str(), LocStr(s.official ? "Yes" : "No"));
  std::string notes = getNotesForRun(runID);
  if (!notes.empty()) text += ns::format(LocStr("EmailNotesFmt").c_str(), notes);
  text += ns::format("\n%@", GetProductURL());
  return text;
}

// ---- uploads ----

void Run::uploadRunDoneEmailForRun_emailAddr(std::int32_t runID, const std::string& emailAddr) {
  NeighbourCalls::note(ns::format("Run uploadRunDoneEmailForRun %d %@", runID, emailAddr));
  if (gPhoneSimulator) return;
  uploadRunDoneEmail(runID, emailAddr, UploadFile::newMailFileName(kRunDoneEmailKind));
}

namespace {

// `fileName` is the mail's own file in Documents ("" for a note of an earlier release).
void uploadRunDoneEmail(std::int32_t runID, const std::string& emailAddr, const std::string& fileName) {
  std::string text;
  std::optional<std::string> from = RegisterVC::fullFromEmailAddr();
  if (!EmailUpdates::fromNoReply() && from && !from->empty()) {
    text += ns::format("From: %@\n", oneHeaderLine(*from));
  }
  text += ns::format("To: %@\n", mail::FormatRecipient(emailAddr));
  text += ns::format("Subject: %@\n\n", oneHeaderLine(Run::emailSubjectForRun_runFileType(runID, 0)));
  text += Run::runDataEmailForRun_runDataExportType(runID, 0);
  text += "\n";
  queueMailAfterCommit(runID, {{"Work", "run-done-email"}, {"Address", emailAddr}}, kRunDoneEmailKind, fileName,
                       ns::Data(text.begin(), text.end()));
}

}  // namespace

void Run::uploadGPXFileForRun(std::int32_t runID) {
  uploadRunFile(runID, RunGPX::fileType(), [runID]() -> std::optional<ns::Data> {
    auto writer = RunGPX::initWithRunID_includeTavixXML(runID, true);
    return writer ? writer->data() : std::nullopt;
  });
}

void Run::uploadKMLFileForRun(std::int32_t runID) {
  uploadRunFile(runID, RunKML::fileType(), [runID]() -> std::optional<ns::Data> {
    auto writer = RunKML::initWithRunID_includeTavixXML(runID, true);
    return writer ? writer->data() : std::nullopt;
  });
}

// ---- the device-calendar event ----

void Run::setCalendarEventForRun_alertOnSuccess_alertOnFailure(std::int32_t runID, bool alertOnSuccess,
                                                               bool alertOnFailure) {
  setCalendarEvent(runID, alertOnSuccess, alertOnFailure, ek::EventStore::newEventIdentifier());
}

namespace {

// A new event for the run is saved under `newEventID`.
void setCalendarEvent(std::int32_t runID, bool alertOnSuccess, bool alertOnFailure, const std::string& newEventID) {
  NeighbourCalls::note(ns::format("Run setCalendarEventForRun %d", runID));
  std::string title, notes;
  if (auto message = AutoMessage::autoMessageForRun_transport_type(runID, kAutoMessageTransportCalendarTitle,
                                                                   kAutoMessageTypeOnDone)) {
    title = message->string();
  }
  if (auto message = AutoMessage::autoMessageForRun_transport_type(runID, kAutoMessageTransportCalendarNote,
                                                                   kAutoMessageTypeOnDone)) {
    notes = message->string();
  }

  bool allDay = CalendarSettings::allDayEnabled();
  if (!CalendarSettings::eventStore()) {
    applog("Run setCalendarEventForRun", "no calendar store");
    return;
  }
  std::shared_ptr<ek::Calendar> calendar = CalendarSettings::calendar();
  if (!calendar) calendar = CalendarSettings::defaultCalendar();
  RunSummary s;
  if (!readSummary(runID, &s)) return;
  std::optional<std::string> location;
  if (s.routeID > 0) location = Route::nameForRouteID(s.routeID).value_or("");
  const std::string eventID = Run::getCalendarEventIDForRun(runID);

  // The event tells of the ride as the database keeps it: it is written once the ride's transaction has
  // committed, and never for one that rolls back (a ride ridden again would get a second event).
  oweAfterCommit(runID, {{"Work", "calendar"}, {"Event", newEventID}}, [=] {
    ek::EventStore* store = CalendarSettings::eventStore();
    if (!store) return OwedWorkResult{};
    // The calendar's file and the ride's event ID change together: a signal ends the command after both.
    const ns::Process::EndingSignalsHeld held;
    std::shared_ptr<ek::Event> event;
    if (!eventID.empty()) event = store->eventWithIdentifier(eventID);
    if (event) {
      bool wrongKind = !allDay && event->allDay();
      bool otherCalendar = calendar && event->calendar() &&
                           ns::caseInsensitiveCompare(calendar->title(), event->calendar()->title()) != 0;
      if (wrongKind || otherCalendar) {
        ns::Error error;
        if (!store->removeEvent_span_error(event, ek::kSpanThisEvent, &error)) {
          applog("Run setCalendarEventForRun", "%@", failureText(error, "remove"));
        }
        event.reset();
      }
    }
    bool isNew = !event;
    if (isNew) {
      event = ek::Event::eventWithEventStore(*store);
      event->setEventIdentifier(newEventID);
    }
    event->setCalendar(calendar);
    event->setTitle(title);
    event->setStartDate(s.startTime);
    event->setEndDate(s.startTime.dateByAddingTimeInterval(s.runTime + s.stoppedTime));
    event->setAllDay(allDay);
    event->setNotes(notes);
    if (location) event->setLocation(*location);

    ns::Error error;
    if (!store->saveEvent_span_error(event, ek::kSpanThisEvent, &error)) {
      applog("Run setCalendarEventForRun", "%@", failureText(error, "save"));
      if (alertOnFailure) {
        showAlert(LocStr("SyncWithCalendarFailureTitle"),
                  ns::format(LocStr("SyncWithCalendarFailureMessageFmt").c_str(), error.localizedDescription));
      }
      // A calendar that refuses the event refuses it for good; a file that could not be written is tried again.
      return OwedWorkResult{false, error.code == ek::kErrorInternalFailure, error.localizedDescription};
    }
    ns::PausePoints::reach("calendar-event-saved");
    const std::int32_t skipped = SQLStatement::skippedFullDiskWrites();
    if (isNew) Run::setCalendarEventID_forRun(event->eventIdentifier(), runID);
    if (alertOnSuccess) showAlert(LocStr("SyncWithCalendarSuccessTitle"), "");
    if (SQLStatement::skippedFullDiskWrites() != skipped)
      return OwedWorkResult{false, true, "its identifier could not be stored: the disk is full"};
    return OwedWorkResult{};
  });
}

}  // namespace

namespace {

// Takes the ride's event `eventID` out of the calendar and the ID off the ride. Owed while it is done (a note,
// gone with the work): a process ended between the two has the next launch finish it, and an event that is
// gone by then was taken out by it. `finishing`: that launch's turn.
void removeCalendarEvent(std::int32_t runID, const std::string& eventID, bool finishing) {
  ek::EventStore* store = CalendarSettings::eventStore();
  if (!store) return;
  const ns::Process::EndingSignalsHeld held;
  const std::shared_ptr<OwedNote> note = writeOwedNote(runID, {{"Work", "calendar-removal"}, {"Event", eventID}});
  if (std::shared_ptr<ek::Event> event = store->eventWithIdentifier(eventID)) {
    ns::Error error;
    if (!store->removeEvent_span_error(event, ek::kSpanThisEvent, &error)) {
      applog("Run deleteCalendarEventForRun", "%@", failureText(error, "remove"));
      // Left to a later command, still owed.
      if (note && finishing) note->kept = true;
      return;
    }
    ns::PausePoints::reach("calendar-event-removed");
  } else if (!finishing) {
    return;
  }
  // The event is gone: until the ride no longer names it, stored, the note stays for the next launch (a
  // database held locked by another program past the wait fails the write here).
  if (note) note->kept = true;
  Run::setCalendarEventID_forRun("", runID);
  if (note) SQLStatement::afterCommit([note] { note->kept = false; });
}

}  // namespace

void Run::deleteCalendarEventForRun(std::int32_t runID) {
  const std::string eventID = getCalendarEventIDForRun(runID);
  if (!eventID.empty()) removeCalendarEvent(runID, eventID, false);
}

namespace {

// A piece of work in words, `owner` its ride ("its", "ride 3's").
std::string owedWorkWords(const std::string& work, const std::string& owner) {
  return work == "calendar"           ? owner + " calendar event"
         : work == "calendar-removal" ? "the removal of " + owner + " calendar event"
         : work == RunKML::fileType() ? "the upload of " + owner + " map file"
         : work == RunGPX::fileType() ? "the upload of " + owner + " GPX file"
         : work == "run-done-email"   ? owner + " run-done e-mail"
                                      : owner + " " + work;
}

}  // namespace

std::vector<std::string> Run::takeOwedWorkLeft(std::int32_t runID) {
  std::vector<std::string> words;
  std::vector<OwedWorkLeft>& left = owedWorkLeft();
  for (auto it = left.begin(); it != left.end();) {
    if (it->runID != runID || !it->result.again) {
      ++it;
      continue;
    }
    const std::string word = owedWorkWords(it->work, "its");
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
    it = left.erase(it);
  }
  return words;
}

std::vector<std::string> Run::takeOwedWorkNotDone() {
  std::vector<std::string> lines;
  for (const OwedWorkLeft& left : std::exchange(owedWorkLeft(), {})) {
    std::string line = owedWorkWords(left.work, ns::format("ride %d's", left.runID)) + " could not be done";
    if (!left.result.why.empty()) line += left.result.again ? " (" + left.result.why + ")" : ": " + left.result.why;
    if (left.result.again) line += "; the next kelvo command tries again";
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  return lines;
}

void Run::finishOwedSharing() {
  if (ns::homeReadOnly()) return;
  ns::FileManager& fm = ns::FileManager::defaultManager();
  // The notes are read in the Documents the command holds, whatever its path names by now.
  const std::string documents = ns::FileManager::documentsDirectoryInUse();
  for (const std::string& name : fm.contentsOfDirectoryAtPath(documents)) {
    const std::size_t extension = name.size() - std::min(name.size(), std::strlen(kOwedExtension));
    if (name.compare(extension, std::string::npos, kOwedExtension) != 0) continue;
    const std::string path = FilePathForFile(name), read = documents + "/" + name;
    // A note a running process holds is its work (this process's own too); the lock is kept until the note
    // is done with, so that no other process takes up the same work.
    OwedNote left;
    left.path = path;
    left.kept = true;
    left.held = ns::takeAbandonedFile(read);
    if (left.held < 0) continue;
    const UploadFile::Keys keys = UploadFile::keysFromText(ns::stringWithContentsOfFile(read).value_or(""));
    const auto value = [&keys](const char* key) {
      const auto it = keys.find(key);
      return it == keys.end() ? std::string() : it->second;
    };
    const std::string work = value("Work");
    const std::int32_t runID = std::atoi(value("Run").c_str());
    if (runID > 0 && exists(runID) && !value("Start").empty() && startStamp(runID) == value("Start")) {
      applog("Run finishOwedSharing", "%@ of ride %d, left owed by a process that ended before it was done", work,
             runID);
      // Each is owed afresh by this process (a note of its own) until it is done.
      if (work == "calendar" && !value("Event").empty()) {
        setCalendarEvent(runID, false, false, value("Event"));
      } else if (work == "calendar-removal" && !value("Event").empty()) {
        // Unless the ride has had another event since.
        if (getCalendarEventIDForRun(runID) == value("Event")) removeCalendarEvent(runID, value("Event"), true);
      } else if (work == RunKML::fileType()) {
        uploadKMLFileForRun(runID);
      } else if (work == RunGPX::fileType()) {
        uploadGPXFileForRun(runID);
      } else if (work == "run-done-email" && !value("Address").empty()) {
        uploadRunDoneEmail(runID, value("Address"), value("File"));
      }
    } else {
      applog("Run finishOwedSharing", "%@ dropped: its ride was never stored", name);
    }
    fm.removeItemAtPath(path);
  }
}

}  // namespace kelvo
