#include "cli/Cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "announcements/AudioList.h"
#include "app/AppHost.h"
#include "audio/AudioSink.h"
#include "cli/Arguments.h"
#include "foundation/Applog.h"
#include "foundation/ApplogConsole.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "net/NetworkConditions.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/DiskFaults.h"
#include "ns/FileLock.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Locale.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"
#include "ns/TimeZone.h"
#include "platform/Environment.h"
#include "storage/Route.h"
#include "storage/SQLLockWait.h"
#include "storage/SQLStatement.h"

namespace cli {

namespace {

// The home as the paths printed should name it: "a/sub/../rh/" as "a/rh". Lexically, as the platform makes
// the folders of a path: a ".." after a symbolic link is taken as leaving the link, as the shell's cd does.
std::filesystem::path normalHome(const std::filesystem::path& home) {
  std::filesystem::path normal = home.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

std::optional<std::int32_t> parseRecordID(const std::string& text, std::int32_t lowest) {
  const std::optional<long long> n = parseWhole(text, lowest, 2147483647LL);
  if (!n) return std::nullopt;
  return static_cast<std::int32_t>(*n);
}

int noSuchRecord(const std::string& command, const char* kind, long id) {
  std::fprintf(stderr, "kelvo %s: there is no %s %ld\n", command.c_str(), kind, id);
  return 1;
}

bool routeChoiceExists(std::int32_t routeID, bool allOwn) {
  return routeID == 0 || (allOwn && routeID == -1) || (routeID > 0 && kelvo::Route::routeWithRouteID(routeID));
}

bool setUpPlatform(const Options& o) {
  platform::Environment& env = platform::Environment::current();
  env.appName = o.edition;
  if (!o.resources.empty()) env.resourcesDir = o.resources;
  // A locale, zone or language not recognised is said once, with what is used instead, and the command goes on.
  if (!o.locale.empty() && ns::Locale::localeWithLocaleIdentifier(o.locale).isKnown()) {
    env.localeIdentifier = o.locale;
  } else if (!o.locale.empty()) {
    std::fprintf(stderr, "kelvo: --locale %s is not a locale kelvo knows; %s is used\n", quoted(o.locale).c_str(),
                 env.localeIdentifier.c_str());
  }
  if (!o.timeZone.empty() && ns::TimeZone::knownTimeZoneWithName(o.timeZone)) {
    env.timeZoneName = o.timeZone;
  } else if (!o.timeZone.empty()) {
    std::fprintf(stderr, "kelvo: --tz %s is not a time zone kelvo knows; UTC is used\n", quoted(o.timeZone).c_str());
    env.timeZoneName = "UTC";
  }
  if (const char* tz = std::getenv("TZ"); o.timeZone.empty() && tz && *tz) env.timeZoneName = tz;
  if (!o.language.empty()) {
    // The texts' languages are the resources' localizations: "de" is had by de.lproj or de_CH.lproj.
    bool known = false;
    std::string had;
    for (const std::string& localization : ns::Bundle::main().localizations()) {
      known = known || localization.substr(0, 2) == o.language.substr(0, 2);
      had += (had.empty() ? "" : ", ") + localization;
    }
    if (known) {
      env.preferredLanguages = {o.language};
    } else {
      std::fprintf(stderr, "kelvo: --lang %s is not a language of the texts (they are in %s); en is used\n",
                   quoted(o.language).c_str(), had.empty() ? "en" : had.c_str());
      env.preferredLanguages = {"en"};
    }
  } else if (const char* lang = std::getenv("LANGUAGE"); lang && *lang) {
    env.preferredLanguages = {std::string(lang).substr(0, std::string(lang).find_first_of(":.@"))};
  }

  // Without --home the platform's own lookup (KELVO_HOME, then the data folder) names it. Made absolute
  // once here: the paths built on it go to code that reads a relative path as relative to something else.
  const std::string home = o.home.empty() ? ns::FileManager::homeDirectory() : o.home;
  std::error_code cwdError;
  const std::filesystem::path whole = std::filesystem::absolute(home, cwdError);
  // Only named here: the folders are made by openHome, once every argument is taken.
  env.home = cwdError ? home : normalHome(whole).string();

  if (o.realTime) {
    ns::Clock::setReal();
  } else if (!o.now.empty()) {
    auto start = kelvo::ISO8601DateFromString(o.now, false);
    if (!start) {
      std::fprintf(stderr, "kelvo: --now takes a time like 2011-05-01T08:00:00Z\n");
      return false;
    }
    ns::Clock::setFake(*start);
  } else {
    // Fake time from the real present: repeatable runs, true dates.
    ns::Date real = ns::Clock::now();
    ns::Clock::setFake(real);
  }
  if (!o.network.empty() && !net::NetworkConditions::setMode(o.network)) {
    std::fprintf(stderr, "kelvo: --network takes loopback, all or none\n");
    return false;
  }
  std::string problem;
  if (!ns::DiskFaults::configureFromEnvironment(&problem)) {
    std::fprintf(stderr, "kelvo: %s\n", terminalSafe(problem).c_str());
    return false;
  }
  for (const auto& [name, host] : o.hostOverrides) kelvo::EditionConfig::setHostOverride(name, host);
  for (const std::string& spec : o.calendars) {
    // TITLE:TYPE:rw|ro; the title may itself hold colons.
    const auto access = spec.rfind(':');
    const auto type = access == std::string::npos || access == 0 ? std::string::npos : spec.rfind(':', access - 1);
    const std::string typeText = type == std::string::npos ? "" : spec.substr(type + 1, access - type - 1);
    const std::string mode = access == std::string::npos ? "" : spec.substr(access + 1);
    if (type == std::string::npos || type == 0 || typeText.size() != 1 || typeText[0] < '0' || typeText[0] > '4' ||
        (mode != "rw" && mode != "ro")) {
      std::fprintf(stderr, "kelvo: --calendar takes TITLE:TYPE:rw|ro with TYPE 0-4, not %s\n", quoted(spec).c_str());
      return false;
    }
    env.calendars.push_back({spec.substr(0, type), typeText[0] - '0', mode == "rw"});
  }
  kelvo::gAppOffline = o.offline;
  kelvo::AppHost::setOfflineRequested(o.offline);
  return true;
}

bool startRecording(const Options& o) {
  if (o.audioOut.empty()) return true;
  std::string error;
  auto sink = audio::WavFileSink::create(o.audioOut, &error);
  if (!sink) {
    // A file that cannot be written there, as announce --out says it.
    std::fprintf(stderr, "kelvo: --audio-out: %s\n", terminalSafe(error).c_str());
    return false;
  }
  audio::AudioSink::setCurrent(sink);
  return true;
}

void openHome(const Options& o) {
  // What the platform notes while it makes the home (a folder it cannot make) is the log's too: held until
  // the log is open. The command itself says what it could not do.
  std::vector<std::string> beforeTheLog;
  ns::setLogSink([&beforeTheLog](const std::string& line) { beforeTheLog.push_back(line); });
  ns::FileManager::setupHome(platform::Environment::current().home, kelvo::kSQLDatabaseFileName);
  kelvo::applogInit();
  // A log file that is no regular file is never waited on: the command goes on without its log, saying why.
  if (const std::string problem = kelvo::applogOpenProblem(); !problem.empty())
    std::fprintf(stderr, "kelvo: the log is not read or written: %s\n", terminalSafe(problem).c_str());
  kelvo::applogSetEchoToStderr(o.verbose, terminalSafeLines);
  // What the application notes for itself (the requests it makes on its own that the network policy
  // refuses, the screens' diagnostics) belongs in its log: the terminal is for what the user asked.
  // --verbose copies the log to stderr.
  kelvo::applogTakeConsoleLog();
  for (const std::string& line : beforeTheLog) ns::logLine(line);
}

namespace {

// Why what holds the home (its folder, opened to be read, or the lock file, to be read and written) could not be
// taken, in plain words where this user may not; else what the system said.
std::string lockProblem(const std::string& path, const std::string& problem) {
  for (const bool writing : {false, true}) {
    if (const std::string why = ns::accessProblem(path, writing); !why.empty()) return why;
  }
  return problem;
}

}  // namespace

bool lockHome(std::shared_ptr<void>* hold) {
  std::string documents = ns::FileManager::documentsDirectory();
  ns::Error error;
  if (!ns::FileManager::defaultManager().fileExistsAtPath(documents) &&
      !ns::FileManager::defaultManager().createDirectoryAtPath(documents, true, &error)) {
    std::fprintf(stderr, "kelvo: cannot make %s: %s\n", terminalSafe(documents).c_str(),
                 terminalSafe(error.localizedDescription).c_str());
    return false;
  }
  // The folder is what holds the home: a lock file alone can be deleted under a running ride (a cleaner
  // of stray files), and the next process would then make a new one and write beside the ride. The
  // lock file is still taken, for processes of an earlier release that look only at it.
  // The folder locked is the one the command then holds and works in (the database, the log, the queue), opened
  // from the home down: a link in its place (to a user's folder) is refused, and one put there later is never
  // written through.
  struct Locks {
    std::unique_ptr<ns::FileLock> folder, file;
  };
  auto locks = std::make_shared<Locks>();
  std::string path = documents;
  std::string problem;
  if (!ns::FileManager::holdDocumentsDirectory(&problem)) {
    std::fprintf(stderr, "kelvo: cannot lock %s: %s\n", terminalSafe(path).c_str(),
                 terminalSafe(lockProblem(path, problem)).c_str());
    return false;
  }
  const std::string held = ns::FileManager::documentsDirectoryInUse();
  ns::FileLock::Result result = ns::FileLock::tryLockFolder(held, &locks->folder, &problem);
  if (result == ns::FileLock::Result::locked) {
    path = documents + "/kelvo.lock";
    result = ns::FileLock::tryLock(held + "/kelvo.lock", &locks->file, &problem);
  }
  switch (result) {
    case ns::FileLock::Result::locked: *hold = std::move(locks); return true;
    case ns::FileLock::Result::held:
      std::fprintf(stderr, "kelvo: the home %s is in use by another kelvo process; nothing was done\n",
                   terminalSafe(ns::FileManager::homeDirectory()).c_str());
      return false;
    case ns::FileLock::Result::failed: break;
  }
  std::fprintf(stderr, "kelvo: cannot lock %s: %s\n", terminalSafe(path).c_str(),
               terminalSafe(lockProblem(path, problem)).c_str());
  return false;
}

std::string failureText(const std::exception& e, bool withName) {
  const auto* raised = dynamic_cast<const kelvo::Exception*>(&e);
  if (!raised) return e.what();
  switch (kelvo::SQLStatement::failureKind(*raised)) {
    case kelvo::SQLStatement::FailureKind::diskFull:
      return "the disk is full: nothing more can be written to the home; make room on it and try again";
    case kelvo::SQLStatement::FailureKind::locked:
      return "the database was held locked by another program (a backup or a database shell, say) " +
             kelvo::SQLLockWaitSaid();
    case kelvo::SQLStatement::FailureKind::damaged:
      return "the database is damaged and cannot be read through (the log has the details); keep a copy of it "
             "and put back your last backup of the home";
    case kelvo::SQLStatement::FailureKind::notAFile: return raised->reason();
    case kelvo::SQLStatement::FailureKind::other: break;
  }
  return withName ? raised->name() + ": " + raised->reason() : raised->reason();
}

std::string writeFailureText(const std::string& path, int error) {
  if (error == ENOSPC || error == EDQUOT)
    return ns::format("the disk is full: %@ could not be written (%s)", path, std::strerror(error));
  return ns::format("%@ could not be written: %s", path, std::strerror(error != 0 ? error : EIO));
}

std::string recordingFailureText(const audio::WavFileSink& sink) {
  // Named as the user named it, not through the folder the command holds.
  const std::string path = ns::pathThroughDescriptor(sink.path());
  if (!sink.tooLong()) return writeFailureText(path, sink.error());
  const long seconds = std::lround(sink.maxDuration());
  const std::string most = seconds >= 3600 ? ns::format("%ld h %02ld min", seconds / 3600, seconds / 60 % 60)
                           : seconds >= 60 ? ns::format("%ld min %02ld s", seconds / 60, seconds % 60)
                                           : ns::format("%ld s", seconds);
  return ns::format(
      "%@ could not be written: a WAV file holds at most 4 GiB of sound (%@ of this recording) and more was "
      "played; the file there before was left as it was",
      path, most);
}

std::string announcementWriteFailure(const std::string& out) {
  const std::optional<kelvo::AudioList::WriteFailure> failure = kelvo::AudioList::takeWriteFailure();
  if (!failure) return "";
  return ns::format("%@, so what was played is not whole; %@ was left as it was",
                    writeFailureText(failure->path, failure->error), out);
}

std::string fullDiskNote() {
  if (kelvo::SQLStatement::skippedFullDiskWrites() == 0) return "";
  if (const std::string readOnly = kelvo::SQLWritesLeftOutReadOnly(); !readOnly.empty())
    return readOnly +
           ", so nothing was written to the home (not even the launch count); what is stored was read "
           "as it is";
  return "the disk is full, so nothing was written to the home (not even the launch count); what is stored was "
         "read as it is";
}

ParsedCommand parseVersionCommand(const Options&, const std::vector<std::string>& args) {
  if (!args.empty()) return unexpected("version", args[0]);
  return ParsedCommand([] {
    std::printf(
        "%s\n",
        ns::format("%@ %@ (app kind %d)", kelvo::GetAppName(), kelvo::GetAppVersion(), kelvo::GetAppKind()).c_str());
    return 0;
  });
}

ParsedCommand parseLogCommand(const Options&, const std::vector<std::string>& args) {
  long long n = 100;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "-n") return unexpected("log", args[i]);
    const std::optional<std::string> v = i + 1 < args.size() ? std::optional<std::string>(args[++i]) : std::nullopt;
    const std::optional<long long> count = v ? parseWhole(*v, 0, 4294967295LL) : std::nullopt;
    if (!count) return wrongValue("log", "-n", "a number of lines (a whole number from 0)", v);
    n = *count;
  }
  return ParsedCommand([n] {
    std::fputs(terminalSafeLines(kelvo::applogText(static_cast<std::uint32_t>(n))).c_str(), stdout);
    // Its newest lines could not be read (said as the home was opened), or a file of it this user may not read:
    // what could be read is shown, and the command fails.
    const std::string opened = kelvo::applogOpenProblem();
    bool whole = opened.empty();
    // A folder this user may not open is said once, not for each file in it.
    bool folderSaid = opened.find(": its folder ") != std::string::npos;
    for (int file = whole ? 1 : 2; file <= 4; ++file) {
      const std::string path = kelvo::applogPathname(file);
      const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      const int error = errno;
      if (fd >= 0) ::close(fd);
      if (fd >= 0 || error == ENOENT || error == ELOOP) continue;
      whole = false;
      const std::string why = ns::openFailureReason(path, error, false);
      if (why.rfind("its folder ", 0) == 0 && std::exchange(folderSaid, true)) continue;
      std::fprintf(stderr, "kelvo log: the log is not read: %s: %s\n", terminalSafe(path).c_str(),
                   terminalSafe(why).c_str());
    }
    return whole ? 0 : 1;
  });
}

}  // namespace cli
