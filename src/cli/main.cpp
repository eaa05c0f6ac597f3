// kelvo: hosts the headless application and prints what it shows. It adds no
// behaviour of its own: options map onto the platform's Environment, commands
// drive the application through what the system itself offers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/NamedFiles.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Exception.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/PausePoints.h"
#include "ns/RegularFile.h"
#include "ns/Thread.h"
#include "platform/Environment.h"
#include "storage/Run.h"
#include "storage/SQLStatement.h"
#include "storage/SQLUpgradeFileWork.h"

#include "announcements/TXVoice.h"
#include "app/KelvoMain.h"
#include "audio/AudioSink.h"
#include "cli/AnnounceCommand.h"
#include "cli/Arguments.h"
#include "cli/CalendarCommand.h"
#include "cli/DbCommand.h"
#include "cli/ExportCommand.h"
#include "cli/FitCommand.h"
#include "cli/HexCommand.h"
#include "cli/ImportCommand.h"
#include "cli/LaunchCommand.h"
#include "cli/MessagesCommand.h"
#include "cli/RenderCommand.h"
#include "cli/RideCommand.h"
#include "cli/RideSignals.h"
#include "cli/RoutesCommand.h"
#include "cli/RunsCommand.h"
#include "cli/ScriptCommand.h"
#include "cli/SpeakCommand.h"
#include "cli/UploadsCommand.h"
#include "cli/VoicesCommand.h"
#include "ek/EventStore.h"

namespace {

constexpr const char* kEditions[] = {"Pedaltrace", "Stridelo", "Amblewise"};

// What a global option's value is, as a refusal says it.
const char* globalValueTakes(const std::string& option) {
  static const std::map<std::string, const char*> takes = {
      {"--home", "a folder"},
      {"--edition", "Pedaltrace, Stridelo or Amblewise"},
      {"--resources", "a folder of resources"},
      {"--locale", "a locale (en_US)"},
      {"--tz", "a time zone (America/Denver)"},
      {"--lang", "a language (en)"},
      {"--now", "a time like 2011-05-01T08:00:00Z"},
      {"--network", "loopback, all or none"},
      {"--host-override", "NAME=HOST"},
      {"--calendar", "TITLE:TYPE:rw|ro"},
      {"--audio-out", "a WAV file to write"},
  };
  const auto it = takes.find(option);
  return it == takes.end() ? "a value" : it->second;
}

// The resources folder named must be there: without it every text would show as its key.
bool resourcesFolderThere(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return true;
  std::fprintf(stderr, "kelvo: --resources: %s\n",
               std::filesystem::exists(folder, error) ? (cli::quoted(folder) + " is not a folder").c_str()
                                                      : ("there is no folder " + cli::quoted(folder)).c_str());
  return false;
}

// The command's arguments read into what it is to do; nothing is made or launched.
cli::ParsedCommand parseCommand(const std::string& command, const cli::Options& opt,
                                const std::vector<std::string>& args) {
  if (command == "version") return cli::parseVersionCommand(opt, args);
  if (command == "log") return cli::parseLogCommand(opt, args);
  if (command == "db") return parseDbCommand(args);
  if (command == "fit") return parseFitCommand(args);
  if (command == "hex") return parseHexCommand(args);
  if (command == "launch") return parseLaunchCommand(args);
  if (command == "export") return parseExportCommand(args);
  if (command == "messages") return parseMessagesCommand(args);
  if (command == "import") return parseImportCommand(args);
  if (command == "calendar") return parseCalendarCommand(args);
  if (command == "uploads") return parseUploadsCommand(args);
  if (command == "script") return parseScriptCommand(args);
  if (command == "render") return parseRenderCommand(args);
  if (command == "announce") return parseAnnounceCommand(args);
  if (command == "speak") return parseSpeakCommand(args);
  if (command == "voices") return parseVoicesCommand(args);
  if (command == "routes") return parseRoutesCommand(args);
  if (command == "leaderboard") return parseLeaderboardCommand(args);
  if (command == "runs") return parseRunsCommand(args);
  if (command == "run") return parseRunCommand(args);
  if (command == "splits") return parseSplitsCommand(args);
  if (command == "ride" || command == "replay" || command == "demo") return parseRideCommand(command, args);
  std::fprintf(stderr, "kelvo: unknown command %s\n", cli::quoted(command).c_str());
  return 2;
}

// The edition a name gives, compared without regard to case, in its own spelling ("STRIDELO" is Stridelo, whose
// home and name it then has); "" for a name of none.
std::string editionNamed(const std::string& name) {
  for (const char* e : kEditions) {
    const std::string edition = e;
    if (edition.size() == name.size() && std::equal(name.begin(), name.end(), edition.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return edition;
  }
  return "";
}

// A call for help is answered on standard output; the usage after a mistake goes with it to standard error.
int help(const std::string& command) {
  const std::string text = command.empty() ? cli::globalUsage() : cli::commandUsage(command);
  if (text.empty())
    return cli::refuse("help", "there is no command " + cli::quoted(command) + "; kelvo help lists them");
  std::fputs(text.c_str(), stdout);
  return 0;
}

// Work handed to detached threads (the rating counter, the speech engine's start) may still be running
// when a command ends. The process waits for it: globals destroyed under a running thread crash or hang
// the exit. Should one never end, the process leaves without running the destructors.
constexpr double kDetachedWorkSeconds = 30;

// The scratch files of the home's temporary folder (exports, announcement pieces, downloads): a command
// leaves none behind, and the next one clears those of one that ended on the way. Only a process that holds
// the home does it, so they are its own or an ended one's. Folders have their own clearers (an ended voice
// install's may still hold replaced voices), and the WAV `announce` writes there when given no --out is the
// output it names. A link where the folder should be is removed, never followed, and the folder made again.
void clearTemporaryFiles() {
  const std::string folder = ns::FileManager::temporaryDirectory();
  const auto scratch = [](const std::string& entry, const struct stat& st) {
    const bool kept = S_ISDIR(st.st_mode) || std::filesystem::path(entry).filename() == "announcement.wav";
    return kept ? ns::ClearEntry::Keep : ns::ClearEntry::Remove;
  };
  // The folder the command made its scratch files in, wherever it stands by now; then the one at the path.
  ns::clearOpenedFolder(ns::FileManager::heldTemporaryDirectory(), folder, scratch);
  ns::clearFolder(folder, scratch);
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder, ec)))
    ns::FileManager::defaultManager().createDirectoryAtPath(folder, true, nullptr);
}

// What a command ended on the way (by a signal, say) left in the home goes before the next one starts. Only a
// process that holds the home does it, so no work under way is touched.
void clearWhatEndedCommandsLeft() {
  // Before the copies go: an upgrade's owed file work is told to be the home's or a copy's by its file.
  kelvo::SQLUpgradeFinishOwedFileWork();
  removeEndedDatabaseCopies();
  // First: a link in the folder's place goes before an ended voice install is looked for in it. The folder
  // is then held, so that what the command makes there stays in the home's own folder.
  clearTemporaryFiles();
  ns::FileManager::holdTemporaryDirectory();
  kelvo::ClearEndedVoiceInstall();
  // Files written beside their place and not yet renamed into it (a calendar, a map file, a queued request,
  // the settings, a file the user named): what the writer would have renamed is written again by the work it
  // owes, when it owes any (Run::finishOwedSharing, at the launch).
  const std::string home = ns::FileManager::homeDirectory();
  for (const std::string& folder : {home, ns::FileManager::documentsDirectory(), ek::EventStore::calendarsDirectory(),
                                    ns::FileManager::preferencesDirectory()}) {
    for (const std::string& path : ns::removeEndedWritersTemporaries(folder))
      kelvo::applog("kelvo", "removed %@, left by a command that ended before the file was in place", path);
  }
  // A calendar a command ended in the middle of changing is put back as it was before that change.
  ek::EventStore::recoverInterruptedChanges();
}

// The global --audio-out recording of a command that failed: the file there before stays as it was.
void discardRecording() {
  if (auto wav = std::dynamic_pointer_cast<audio::WavFileSink>(audio::AudioSink::current())) wav->discard();
  audio::AudioSink::setCurrent(nullptr);
}

// A file the home keeps that the command went on without (one this user may not read, or write) is said by it.
void sayHomeFileProblems(const std::string& command) {
  for (const std::string& line : ns::takeHomeFileProblems())
    std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(line).c_str());
}

int endWith(int status) {
  if (ns::Thread::waitForDetached(kDetachedWorkSeconds)) return status;
  std::fprintf(stderr, "kelvo: background work did not end within %.0f s; leaving without it\n", kDetachedWorkSeconds);
  std::fflush(nullptr);
  std::_Exit(status);
}

// A standard stream the caller closed (`>&-`) is held by a stand-in that cannot be written (or read): no file
// the command opens takes its number and receives what is printed, and printing fails as it would have.
void holdClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// What was printed on standard output reached it: one that could not be written (a full disk, a closed
// descriptor) is said once, under the command's name, and fails the command. A closed pipe ends the process
// by its signal before this.
int endOutput(const std::string& command, int status) {
  static bool said = false;
  if (said) return 1;
  errno = 0;
  int error = std::fflush(stdout) == 0 ? 0 : errno;
  if (error == 0 && !std::ferror(stdout)) return status;
  // A write that failed earlier was taken by a flush on the way; the descriptor tells why again (a write of
  // nothing still meets a closed descriptor or a full device).
  if (error == 0 && ::write(STDOUT_FILENO, "", 0) < 0) error = errno;
  said = true;
  const std::string what =
      error != 0 ? cli::writeFailureText("standard output", error) : "standard output could not be written";
  // What the command stored or put in place stays: said, so that it is not done again.
  const std::string done = cli::RideSignals::doneSoFar();
  std::fprintf(stderr, "kelvo%s%s: %s%s\n", command.empty() ? "" : " ", command.c_str(), what.c_str(),
               done.empty() ? "" : ("; " + done).c_str());
  return 1;
}

int runCommand(int argc, char** argv, std::string* named);

// A signal in the moments the process takes to start (on a loaded machine, a second or two before main) says
// what it ended, as one after does. The command is the first word that is neither an option nor an option's
// value, as runCommand finds it.
__attribute__((constructor(101))) void sayFromTheStart(int argc, char** argv) {
  static const char* const kTakeValues[] = {"--home",     "--edition", "--resources", "--locale",        "--tz",
                                            "--lang",     "--now",     "--network",   "--host-override", "--calendar",
                                            "--audio-out"};
  std::string command;
  for (int i = 1; i < argc && argv && argv[i]; ++i) {
    const std::string a = argv[i];
    if (std::find(std::begin(kTakeValues), std::end(kTakeValues), a) != std::end(kTakeValues)) {
      ++i;
    } else if (a == "--version") {
      break;
    } else if (a.empty() || a[0] != '-') {
      command = a;
      break;
    }
  }
  if (command == "ride" || command == "replay" || command == "demo")
    cli::RideSignals::sayFromTheStart(command, "the ride was ended by %s and not stored");
  else
    cli::RideSignals::sayFromTheStart("", "ended by %s as it started; nothing was done");
  ns::PausePoints::reach("process-start");
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardStreams();
  std::string command;
  const int ran = runCommand(argc, argv, &command);
  const int status = endOutput(command, ran);
  // The command is done; the process winds down from here.
  ns::PausePoints::reach("command-ended");
  return status;
}

namespace {

int runCommand(int argc, char** argv, std::string* named) {
  cli::Options opt;
  std::string argv0 = argv[0];
  std::string invoked = argv0.substr(argv0.rfind('/') == std::string::npos ? 0 : argv0.rfind('/') + 1);
  opt.edition = editionNamed(invoked).empty() ? "Pedaltrace" : editionNamed(invoked);

  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "kelvo: %s needs a value\n", name);
        std::exit(2);
      }
      // An empty value would silently mean the default (the present, the default home, loopback, ...).
      if (argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "kelvo: %s needs %s, not an empty text\n", name, globalValueTakes(name));
        std::exit(2);
      }
      return argv[++i];
    };
    if (!rest.empty()) {
      rest.push_back(a);
    } else if (a == "--home") {
      opt.home = value("--home");
    } else if (a == "--edition") {
      const std::string given = value("--edition");
      opt.edition = editionNamed(given);
      if (opt.edition.empty()) {
        std::fprintf(stderr, "kelvo: unknown edition %s; --edition takes Pedaltrace, Stridelo or Amblewise\n",
                     cli::quoted(given).c_str());
        return 2;
      }
    } else if (a == "--resources") {
      opt.resources = value("--resources");
    } else if (a == "--locale") {
      opt.locale = value("--locale");
    } else if (a == "--tz") {
      opt.timeZone = value("--tz");
    } else if (a == "--lang") {
      opt.language = value("--lang");
    } else if (a == "--now") {
      opt.now = value("--now");
    } else if (a == "--real-time") {
      opt.realTime = true;
    } else if (a == "--offline") {
      opt.offline = true;
    } else if (a == "--network") {
      opt.network = value("--network");
    } else if (a.rfind("--network=", 0) == 0) {
      opt.network = a.substr(10);
      if (opt.network.empty()) {
        std::fprintf(stderr, "kelvo: --network needs %s, not an empty text\n", globalValueTakes("--network"));
        return 2;
      }
    } else if (a == "--host-override") {
      std::string kv = value("--host-override");
      auto eq = kv.find('=');
      const std::vector<std::string>& names = kelvo::EditionConfig::hostOverrideNames();
      if (eq == std::string::npos || eq + 1 == kv.size() ||
          std::find(names.begin(), names.end(), kv.substr(0, eq)) == names.end()) {
        std::string known;
        for (const std::string& name : names) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "kelvo: --host-override takes NAME=HOST, NAME one of %s, not %s\n", known.c_str(),
                     cli::quoted(kv).c_str());
        return 2;
      }
      opt.hostOverrides[kv.substr(0, eq)] = kv.substr(eq + 1);
    } else if (a == "--calendar") {
      opt.calendars.push_back(value("--calendar"));
    } else if (a == "--verbose") {
      opt.verbose = true;
    } else if (a == "--json") {
      // Only these print JSON: anywhere else the option would be taken and do nothing.
      std::fprintf(stderr,
                   "kelvo: --json is an option of ride, replay and demo, after the command (kelvo ride --gpx FILE "
                   "--json); no other command prints JSON\n");
      return 2;
    } else if (a == "--audio-out") {
      opt.audioOut = value("--audio-out");
    } else if (a == "-h" || a == "--help") {
      return help("");
    } else if (a == "--version") {
      rest.push_back("version");
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "kelvo: unknown option %s; kelvo help lists the options\n", cli::quoted(a).c_str());
      return 2;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.empty()) {
    std::fputs(cli::globalUsage().c_str(), stderr);
    return 2;
  }
  std::string command = rest[0];
  std::vector<std::string> args(rest.begin() + 1, rest.end());
  if (!cli::commandUsage(command).empty()) *named = command;
  if (command == "help") {
    // Asked for help on help, as any command is.
    if (cli::asksForHelp(args)) return help("help");
    if (args.size() > 1) return cli::unexpected("help", args[1]);
    return help(args.empty() ? "" : args[0]);
  }
  if (cli::commandUsage(command).empty()) {
    std::fprintf(stderr, "kelvo: unknown command %s; kelvo help lists the commands\n", cli::quoted(command).c_str());
    return 2;
  }
  if (cli::asksForHelp(args)) return help(command);
  // A signal says what the command did that stays (a ride stored, a file put in place), and a ride ended from
  // its very start says so too: before the track is read or the home taken, nothing is stored. The writers'
  // handler comes after, so it runs first: a signal during a file's rename waits until the file is in place
  // and noted.
  cli::RideSignals signals(command);
  if (command == "ride" || command == "replay" || command == "demo")
    signals.say("the ride was ended by %s and not stored");
  ns::ReplacementFile::catchSignals();
  ns::ReplacementFile::setPlacedObserver([](const std::string& path, bool replaced) {
    // Said as it was first put in place: a script that draws one file again wrote it, not replaced it.
    static std::vector<std::string> placed;
    if (std::find(placed.begin(), placed.end(), path) != placed.end()) return;
    placed.push_back(path);
    cli::RideSignals::noteDone(cli::terminalSafe(path) + (replaced ? " was replaced" : " was written"));
  });
  ns::PausePoints::reach("command-start");

  kelvo::installUncaughtExceptionHandler();
  // Every argument is taken and every file named is checked before the home is made, locked or launched: a
  // refused command leaves no file anywhere.
  if (!cli::setUpPlatform(opt)) return 2;
  if (!resourcesFolderThere(opt.resources)) return 1;
  const cli::ParsedCommand parsed = parseCommand(command, opt, args);
  if (parsed.status != 0) return parsed.status;
  std::vector<cli::NamedFile> outputs = parsed.outputs;
  if (!opt.audioOut.empty()) outputs.insert(outputs.begin(), {"--audio-out", opt.audioOut});
  std::vector<cli::NamedFile> inputs = parsed.inputs;
  if (!opt.resources.empty()) inputs.push_back({"--resources", opt.resources, true});
  if (const int refused = cli::refuseClashingFiles(command, outputs, inputs); refused != 0) return refused;
  // A file to read that is not there (a typo in its path), or cannot be read (a folder, a FIFO, a device, an
  // empty file, one it may not open), fails before the home is made, so it leaves none. What a file there
  // holds the command itself says.
  if (const int unreadable = cli::refuseUnreadableInputs(command, inputs); unreadable != 0) return unreadable;
  // Standard output named as an output carries its data alone: what the command says goes to standard error.
  if (cli::anOutputIsStandardOutput()) cli::sayLinesOnStandardError();
  ns::PausePoints::reach("files-checked");
  if (!cli::startRecording(opt)) return 1;
  cli::openHome(opt);

  // Readers may run beside the process that owns the home; everything else takes it first.
  bool readsOnly =
      command == "version" || command == "log" || (command == "db" && args.size() == 1 && args[0] == "info");
  std::shared_ptr<void> homeLock;
  if (!readsOnly && !cli::lockHome(&homeLock)) return 1;
  // A demo leaves the home as it found it, however it ends: it plays from a copy of the database in memory
  // and changes no file of the home (its log alone goes on). What ended commands left waits for the next
  // command that writes.
  const bool leavesHomeAsFound = command == "demo";
  if (leavesHomeAsFound) {
    kelvo::SQLStatement::setPrivateCopy(true);
    ns::setHomeReadOnly(true);
  }
  // A ride's command waits for another program's lock as a ride under way does, from its launch on: one
  // started while the database is held waits for it as one held meanwhile would.
  if (command == "ride" || command == "replay")
    kelvo::SQLStatement::setLockWaitBound(kelvo::SQLStatement::rideLockWaitLimit());
  const bool clearsHome = !readsOnly && !leavesHomeAsFound;
  if (clearsHome) clearWhatEndedCommandsLeft();
  ns::PausePoints::reach("home-ready");
  // Commands that only show what is stored: a launch that finds no room on the disk for its own writes still
  // serves them.
  const bool showsStored = command == "runs" || command == "run" || command == "routes" || command == "leaderboard" ||
                           command == "splits" || command == "calendar" || command == "export" || command == "render" ||
                           command == "messages";
  kelvo::SQLStatement::setSkipWritesOnFullDisk(showsStored);
  int status;
  try {
    status = parsed.run();
  } catch (const std::exception& e) {
    // Logs, records and releases everything; the process then ends with the reason
    // on stderr and a failure status, not a signal.
    kelvo::uncaughtExceptionHandler(e);
    const std::string done = cli::RideSignals::doneSoFar();
    std::fprintf(stderr, "kelvo %s: %s%s\n", command.c_str(), cli::terminalSafe(cli::failureText(e)).c_str(),
                 done.empty() ? "" : ("; " + done).c_str());
    sayHomeFileProblems(command);
    discardRecording();
    const int ended = endWith(1);
    if (clearsHome) clearTemporaryFiles();
    return ended;
  } catch (...) {
    kelvo::uncaughtExceptionHandler(kelvo::Exception("unknown", "an exception that is not a std::exception"));
    std::fprintf(stderr, "kelvo %s: an exception that is not a std::exception\n", command.c_str());
    sayHomeFileProblems(command);
    discardRecording();
    const int ended = endWith(1);
    if (clearsHome) clearTemporaryFiles();
    return ended;
  }
  status = endWith(status);
  if (clearsHome) clearTemporaryFiles();
  if (const std::string note = cli::fullDiskNote(); !note.empty())
    std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(note).c_str());
  // What a stored ride owes outside the database (an earlier ride's calendar event, done at the launch) and
  // could not be done is said, whatever the command.
  for (const std::string& line : kelvo::Run::takeOwedWorkNotDone())
    std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(line).c_str());
  // A calendar file it could not read whole and moved aside to write the calendar anew is said by the command
  // that did it.
  for (const std::string& line : ek::EventStore::takeSetAsideNotices())
    std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(line).c_str());
  sayHomeFileProblems(command);
  // A command whose output was lost failed: what it played does not replace the file there before either.
  status = endOutput(command, status);
  if (auto wav = std::dynamic_pointer_cast<audio::WavFileSink>(audio::AudioSink::current())) {
    // What a failed command played does not replace the file there before.
    const std::string failure = cli::announcementWriteFailure(wav->path());
    if (!failure.empty()) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), cli::terminalSafe(failure).c_str());
      status = 1;
    }
    if (status != 0) {
      discardRecording();
    } else if (!wav->close()) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(),
                   cli::terminalSafe(cli::recordingFailureText(*wav)).c_str());
      status = 1;
    }
  }
  audio::AudioSink::setCurrent(nullptr);
  kelvo::applogRelease();
  return status;
}

}  // namespace
