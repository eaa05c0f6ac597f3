#include "cli/ImportCommand.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "cli/RideSignals.h"
#include "foundation/Identity.h"
#include "foundation/ui/AlertAppOffline.h"
#include "ns/DateFormatter.h"
#include "ns/Error.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/PausePoints.h"
#include "ns/RegularFile.h"
#include "ns/RunLoop.h"
#include "ns/TimeZone.h"
#include "ns/URL.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "transfer/Import.h"
#include "transfer/ImportDownload.h"
#include "transfer/ImportVC.h"
#include "ui/AlertView.h"
#include "ui/Application.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"

namespace {

kelvo::ImportVC* presentedImportVC(kelvo::KelvoAppDelegate* d) {
  ui::TabBarController* tabs = d ? d->tabBarController() : nullptr;
  ui::ViewController* selected = tabs ? tabs->selectedViewController() : nullptr;
  auto modal = selected ? selected->modalViewController() : nullptr;
  auto* nav = dynamic_cast<ui::NavigationController*>(modal.get());
  if (!nav || nav->viewControllers().empty()) return nullptr;
  return dynamic_cast<kelvo::ImportVC*>(nav->viewControllers().front().get());
}

// The import's own answer: an alert a launch leaves up is none.
ui::AlertView* shownAlert(const kelvo::AppHost& app) {
  for (const auto& view : ui::Application::sharedApplication().visibleAlerts())
    if (auto* alert = dynamic_cast<ui::AlertView*>(view.get());
        alert && !alert->title().empty() && !app.isLaunchAlert(alert))
      return alert;
  return nullptr;
}

// The file goes where the platform puts files other applications hand over: the home's own Inbox, opened
// once (a link in its place is replaced by a folder, as the launch does), the copy made in the folder opened
// and read from what was made, whatever the Inbox's path names by then.
std::string copyIntoInbox(const std::string& path, std::string* error) {
  auto& fm = ns::FileManager::defaultManager();
  if (std::string problem = ns::regularFileProblem(path, kelvo::kImportMaxFileBytes); !problem.empty()) {
    *error = problem;
    return "";
  }
  const std::string inbox = ns::FileManager::documentsDirectory() + "/Inbox";
  const ns::HeldFolder folder(inbox, true, true);
  if (!folder.isOpen()) {
    // One there that this user may not open is said as such, not as the system's words.
    struct stat st {};
    const std::string why = ::lstat(inbox.c_str(), &st) == 0 ? ns::accessProblem(inbox, false) : "";
    *error = why.empty() ? "cannot make " + inbox + ": " + folder.problem() : inbox + " cannot be read: " + why;
    return "";
  }
  const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  const std::string copy = inbox + "/" + name, made = folder.path() + "/" + name;
  ns::Error e;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(made, ec))) fm.removeItemAtPath(made);
  if (!fm.copyItemAtPath_toPath(path, made, &e)) {
    // The failed copy leaves nothing in the Inbox. A small file system that fills may answer with an
    // I/O error: less room left than the file needs tells it too.
    const std::optional<std::int64_t> size = fm.fileSizeAtPath(path);
    struct statvfs room {};
    const bool full =
        e.code == ns::kFileWriteOutOfSpaceError ||
        (size && ::statvfs(folder.path().c_str(), &room) == 0 &&
         static_cast<double>(room.f_bavail) * static_cast<double>(room.f_frsize) < static_cast<double>(*size));
    std::string why = e.localizedDescription;
    if (const std::size_t at = why.find(made); at != std::string::npos) why.replace(at, made.size(), copy);
    if (const std::string refused = ns::accessProblem(inbox, true); !full && !refused.empty())
      why = inbox + " cannot be written: " + refused;
    *error = "cannot copy " + path + ": " + (full ? "the disk is full (" + why + ")" : why);
    return "";
  }
  if (const int fd = ns::openRegularFile(made); fd >= 0) ns::holdInputFile(copy, fd);
  return copy;
}

// The ride's start on the clock of the zone it names; a name no zone has keeps the time in UTC, saying so.
std::string startText(const std::optional<ns::Date>& start, const std::string& zoneName) {
  if (!start) return ns::format("none (%@)", zoneName);
  const std::optional<ns::TimeZone> zone = ns::TimeZone::knownTimeZoneWithName(zoneName);
  ns::DateFormatter formatter;
  formatter.setLocale(ns::Locale::localeWithLocaleIdentifier("en_US_POSIX"));
  formatter.setDateFormat("yyyy-MM-dd HH:mm:ss.SSS");
  formatter.setTimeZone(zone ? *zone : ns::TimeZone::UTC());
  const std::string text = formatter.stringFromDate(*start);
  return zone ? ns::format("%@ (%@)", text, zoneName) : ns::format("%@ (UTC; no zone is named %@)", text, zoneName);
}

void printRide(kelvo::ImportVC* vc) {
  const std::int32_t runID = vc->runID();
  kelvo::SQLStatement stmt(
      "SELECT startTime, startTimeZone, runTime, stoppedTime, distance, ascent, descent, pathOnly, "
      "(SELECT COUNT(*) FROM coordinate WHERE runID=?1) FROM run WHERE runID=?1");
  stmt.bindInt(runID);
  if (stmt.step() != SQLITE_ROW) return;
  auto start = stmt.columnNSDate();
  std::string zoneName = stmt.columnNSString();
  const double runTime = stmt.columnDouble(), stoppedTime = stmt.columnDouble(), distance = stmt.columnDouble();
  const double ascent = stmt.columnDouble(), descent = stmt.columnDouble();
  const bool pathOnly = stmt.columnBOOL();
  const std::int32_t points = stmt.columnInt();
  cli::printSafeLine("start: " + startText(start, zoneName));
  cli::printSafeLine(
      ns::format("run time: %.3f s, stopped time: %.3f s, distance: %.1f m, ascent: %.1f m, descent: %.1f m", runTime,
                 stoppedTime, distance, ascent, descent));
  cli::printSafeLine(ns::format("points: %d%@", points, pathOnly ? " (path only)" : ""));
  const auto& dict = vc->importDict();
  auto made = [&](const char* key) {
    auto it = dict.find(key);
    return it != dict.end() && !it->second.empty();
  };
  const std::int32_t routeID = kelvo::Run::getRouteForRun(runID);
  cli::printSafeLine(ns::format("route: %@%@", vc->routeText(),
                                routeID == -2 && made(kelvo::kImportDictKeyCreateRouteName) ? " (to create)" : ""));
  cli::printSafeLine(ns::format(
      "activity: %@%@", vc->activityText(),
      !kelvo::Run::activityForRun(runID) && made(kelvo::kImportDictKeyCreateActivityName) ? " (to create)" : ""));
  if (!pathOnly) {
    const std::string competitor = vc->competitorText();
    cli::printSafeLine(ns::format("competitor: %@%@", competitor,
                                  kelvo::Run::getCompetitorIDForRun(runID) == -1 ? " (to create)" : ""));
  }
}

}  // namespace

bool handOverImport(kelvo::KelvoAppDelegate* d, const std::string& what, std::string* error) {
  auto* globals = kelvo::ImportGlobals::shared();
  if (!d || !globals) {
    *error = "the application is not launched";
    return false;
  }
  const bool isLink = what.find("://") != std::string::npos;
  auto url = isLink ? ns::URL::URLWithString(what) : std::nullopt;
  if (isLink && url && (url->scheme() == "http" || url->scheme() == "https")) {
    kelvo::Import::importURL(*url);
  } else if (isLink) {
    // Own import links and file URLs arrive from outside.
    if (!url) {
      *error = "not a URL: " + what;
      return false;
    }
    d->application_handleOpenURL(&ui::Application::sharedApplication(), *url);
  } else {
    // A file already in the Inbox is read where it stands: copying it there would first clear it away.
    kelvo::Import::spareInInbox(what);
    std::optional<std::string> inInbox = kelvo::Import::inboxEntryForFile(what);
    if (std::string problem = ns::regularFileProblem(what, kelvo::kImportMaxFileBytes); inInbox && !problem.empty()) {
      *error = problem;
      return false;
    }
    // Read by that name too from the file that was checked.
    if (const int fd = inInbox ? ns::openRegularFile(what) : -1; fd >= 0) ns::holdInputFile(*inInbox, fd);
    std::string file = inInbox ? *inInbox : copyIntoInbox(what, error);
    if (file.empty()) return false;
    d->application_handleOpenURL(&ui::Application::sharedApplication(), ns::URL::fileURLWithPath(file));
  }
  ns::RunLoop& loop = ns::RunLoop::main();
  loop.runUntilIdle();
  for (int step = 0; globals->busy() && step < 1000; ++step) {
    kelvo::ImportDownload* download = globals->importDownload();
    if (download && !download->finished())
      loop.runUntil([&] { return download->finished(); }, 60);
    else
      loop.runFor(0.1);
  }
  loop.runFor(1.0);
  return true;
}

namespace {
int importRun(const std::string& what, bool confirm, bool cancel, std::optional<std::int32_t> routeID);
}  // namespace

cli::ParsedCommand parseImportCommand(const std::vector<std::string>& args) {
  std::string what;
  bool confirm = false, cancel = false;
  std::optional<std::int32_t> routeID;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--confirm") {
      confirm = true;
    } else if (a == "--cancel") {
      cancel = true;
    } else if (a == "--route") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (!v || !(routeID = cli::parseRecordID(*v, 0)))
        return cli::wrongValue("import", a, "a route ID (a whole number, 0 for no named route)", v);
    } else if (what.empty() && !a.empty() && a[0] != '-') {
      what = a;
    } else {
      return cli::unexpected("import", a);
    }
  }
  if (what.empty()) return cli::wrongArgument("import", "a GPX or KML file or link to import", std::nullopt);
  if (confirm && cancel)
    return cli::refuse("import", "--confirm and --cancel answer the import two ways: give one of them");
  std::vector<cli::NamedFile> inputs;
  if (what.find("://") == std::string::npos)
    inputs.push_back({"the file to import", what, false, kelvo::kImportMaxFileBytes});
  return cli::ParsedCommand([=] { return importRun(what, confirm, cancel, routeID); }, {}, inputs);
}

namespace {

// The file as it stands: its folder resolved now, so that a link on the way (an Inbox that is a link, which
// the launch's clearing removes) does not take it from the path.
std::string whereItStands(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path given(path);
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::absolute(given, ec).parent_path(), ec);
  return ec || !given.has_filename() ? path : (folder / given.filename()).string();
}

int importRun(const std::string& given, bool confirm, bool cancel, std::optional<std::int32_t> routeID) {
  int status = 1;
  const bool isFile = given.find("://") == std::string::npos;
  const std::string what = isFile ? whereItStands(given) : given;
  // The launch clears the Inbox: a file given from there stays.
  if (isFile) kelvo::Import::spareInInbox(what);
  // What a signal says: the import's rows are written in one transaction, committed as the command ends, so
  // an import ended before that (Ctrl-C, a closed pipe) leaves no run behind.
  cli::RideSignals signals("import");
  signals.say(confirm ? "the ride was ended by %s and not stored" : "ended by %s; no ride was stored");
  kelvo::KelvoMainStart();
  kelvo::AppHost app;
  std::string error = app.launchForCommand();
  // A route that does not exist is said before anything is imported.
  if (error.empty() && routeID && !cli::routeChoiceExists(*routeID)) {
    const int status = cli::noSuchRecord("import", "route", *routeID);
    app.release();
    return status;
  }
  if (error.empty()) {
    ns::PausePoints::reach("import-launched");
    kelvo::SQLStatement::beginTransaction();
    bool open = true;
    // The import's rows go in, whatever its answer.
    const auto commit = [&] {
      open = false;
      kelvo::SQLStatement::commit();
    };
    kelvo::KelvoAppDelegate* d = app.delegate();
    handOverImport(d, what, &error);
    auto* globals = kelvo::ImportGlobals::shared();
    ns::RunLoop& loop = ns::RunLoop::main();
    if (globals && !globals->foundType().empty()) cli::printSafeLine("type: " + globals->foundType());
    kelvo::ImportVC* vc = presentedImportVC(d);
    if (ui::AlertView* alert = shownAlert(app)) {
      if (alert == kelvo::AlertAppOffline::shownAlertView())
        std::fprintf(stderr,
                     "kelvo import: offline: nothing downloaded (%s is set offline, by --offline or on the settings "
                     "screen)\n",
                     kelvo::GetAppName().c_str());
      else
        std::fprintf(stderr, "kelvo import: %s: %s\n", cli::terminalSafe(alert->title()).c_str(),
                     cli::terminalSafe(alert->message()).c_str());
      status = 1;
      // Nothing waits for the file handed over: its copy goes now rather than at the next launch.
      kelvo::Import::cleanInbox();
    } else if (!vc) {
      if (error.empty()) error = "the file was not imported (see kelvo log)";
      kelvo::Import::cleanInbox();
    } else {
      const std::int32_t runID = vc->runID();
      // The route chosen here, as on the confirmation screen's route row.
      if (routeID && runID > 0) kelvo::Run::setRoute_forRun(*routeID, runID);
      for (const std::string& note : globals->shortenedTexts()) cli::printSafeLine("note: " + note);
      printRide(vc);
      ns::PausePoints::reach("import-shown");
      status = 0;
      if (confirm) {
        // Stored and said so as one: a signal that comes meanwhile ends the command once it is said.
        bool imported = false;
        signals.holdDuring([&] {
          imported = vc->import();
          commit();
          if (!imported) return;
          signals.say("");
          cli::RideSignals::noteDone(ns::format("ride %d was stored", runID));
        });
        if (imported) {
          ns::PausePoints::reach("import-stored");
          loop.runFor(1.0);
          cli::printSafeLine(ns::format("run ID: %d", runID));
        } else {
          ui::AlertView* alert = shownAlert(app);
          // The file names no route: what the screen's route row chooses, the option chooses here.
          const bool routeRequired = alert && alert->message() == kelvo::LocStr("RouteRequiredChoose");
          std::fprintf(stderr, "kelvo import: not confirmed: %s%s\n",
                       alert ? cli::terminalSafe(alert->message()).c_str() : "",
                       routeRequired ? " Choose one with --route ID (0 for no named route)." : "");
          status = 1;
        }
      } else if (cancel) {
        vc->cancel();
        signals.holdDuring(commit);
        loop.runFor(1.0);
        cli::printSafeLine("cancelled");
      } else {
        // Shown, not answered: the next launch drops what waits for an answer.
        signals.holdDuring(commit);
        cli::printSafeLine("nothing was stored: --confirm stores the ride");
      }
    }
    if (open) signals.holdDuring(commit);
  }
  app.release();
  if (!error.empty()) {
    std::fprintf(stderr, "kelvo import: %s\n", cli::terminalSafe(error).c_str());
    return 1;
  }
  return status;
}

}  // namespace
