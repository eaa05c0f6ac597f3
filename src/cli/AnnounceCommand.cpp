/*
 * Plays one announcement into a WAV file and reports what was said. The parser only checks the
 * options and returns a closure; the work happens when that runs announceRun, which installs a
 * file sink, launches the application, starts an audio list and turns the main run loop until
 * playing ends. The sink is then closed or discarded and the former one put back, and only a
 * success prints its result. AudioList's play observer serves both this command and the transcript
 * that other commands print, so whoever sets it also clears it.
 */
#include "cli/AnnounceCommand.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "audio/AudioSink.h"
#include "cli/Arguments.h"
#include "cli/Cli.h"
#include "cli/RideSignals.h"
#include "foundation/Exception.h"
#include "ns/Clock.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "storage/Run.h"

namespace {

// The longest an announcement may take before the command gives up on its end.
constexpr double kPlayLimit = 600.0;

// Where a file is, as said: one in the held tmp/ by that folder's own path.
std::string shown(const std::string& path) { return ns::pathThroughDescriptor(path); }

// The space depends on the line so far being empty, not on the position, so empty names at the
// front add no leading spaces.
std::string joined(const std::vector<std::string>& names) {
  std::string line;
  for (const std::string& n : names) line += (line.empty() ? "" : " ") + n;
  return line;
}

// Declared ahead because the parser's closure calls it; its body stands in the reopened unnamed
// namespace below.
int announceRun(std::optional<std::int32_t> runID, const std::string& what, std::string out);

}  // namespace

void printAnnouncementsAsTheyPlay(std::function<std::string()> prefix) {
  if (!prefix) {
    kelvo::AudioList::setPlayObserver(nullptr);
    return;
  }
  // The observer keeps its own copy of `prefix` and calls it afresh for each list, so the text is
  // that of the moment the list starts. The flush lets a reader on a pipe see the line at once.
  kelvo::AudioList::setPlayObserver([prefix](const kelvo::AudioList& list) {
    std::printf("said at %s: %s\n", prefix().c_str(), cli::terminalSafe(joined(list.itemNames())).c_str());
    std::fflush(stdout);
  });
}

cli::ParsedCommand parseAnnounceCommand(const std::vector<std::string>& args) {
  std::optional<std::int32_t> runID;
  std::string what;
  std::string out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a != "--run" && a != "--what" && a != "--out") return cli::unexpected("announce", a);
    const std::optional<std::string> v = cli::argumentAt(args, ++i);
    // Whatever follows an option is taken as its value, even another option: `--what --out` is
    // refused as a wrong value for --what. At the end of the arguments `v` is empty.
    if (a == "--run") {
      const std::optional<std::int32_t> id = v ? cli::parseRecordID(*v, 1) : std::nullopt;
      if (!id) return cli::wrongValue("announce", a, "a run ID (a whole number from 1)", v);
      runID = *id;
    } else if (a == "--what") {
      // An empty optional is unequal to every one of these words, so a missing value is refused
      // here too. Only after this test may `v` be dereferenced.
      if (v != "start" && v != "stop" && v != "interval" && v != "on-demand")
        return cli::wrongValue("announce", a, "start, stop, interval or on-demand", v);
      what = *v;
    } else {
      if (!v || v->empty()) return cli::wrongValue("announce", a, "a WAV file to write", std::nullopt);
      out = *v;
    }
  }
  // Captured by copy, since the closure runs after the parser's locals are gone.
  return cli::ParsedCommand([=] { return announceRun(runID, what, out); }, {{"--out", out}});
}

namespace {

int announceRun(std::optional<std::int32_t> runID, const std::string& what, std::string out) {
  // The file: --out, else the global --audio-out, else one in the home's temporary folder.
  std::shared_ptr<audio::WavFileSink> sink = std::dynamic_pointer_cast<audio::WavFileSink>(audio::AudioSink::current());
  // Kept so that the sink in use before can be put back at the end.
  const std::shared_ptr<audio::AudioSink> before = audio::AudioSink::current();
  bool ownFile = false;
  if (!out.empty() || !sink) {
    ownFile = out.empty();
    if (out.empty()) {
      // In the home's tmp/ as the command holds it: a link put in its place meanwhile leads nowhere.
      ns::FileManager::defaultManager().createDirectoryAtPath(ns::FileManager::scratchDirectory(), true);
      out = ns::FileManager::scratchDirectory() + "announcement.wav";
    }
    std::string error;
    sink = audio::WavFileSink::create(out, &error);
    if (!sink) {
      if (const std::size_t at = error.find(out); at != std::string::npos) error.replace(at, out.size(), shown(out));
      std::fprintf(stderr, "kelvo announce: %s\n", cli::terminalSafe(error).c_str());
      return 1;
    }
    audio::AudioSink::setCurrent(sink);
  }

  kelvo::KelvoMainStart();
  kelvo::AppHost app;
  int status = 1;
  kelvo::AudioList::takeWriteFailure();
  std::vector<std::vector<std::string>> said;
  try {
    // The order of these tests matters: a run is known to exist before the model is asked to
    // switch to it. The last test uses the comma operator, first making the switch and then
    // looking whether it took effect. Each refusal leaves `status` at 1, so the file is discarded
    // below.
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo announce: %s\n", cli::terminalSafe(error).c_str());
    } else if (runID && !kelvo::Run::exists(*runID)) {
      cli::noSuchRecord("announce", "run", *runID);
    } else if (runID && (kelvo::Model::reviewRunID(*runID), kelvo::Model::getCurrentRunID() != *runID)) {
      // A ride under way stays the current one.
      std::fprintf(stderr, "kelvo announce: a ride is under way; finish it before announcing run %d\n", *runID);
    } else {
      // The names are collected, not printed, because they are shown only once the file has been
      // closed well. The observer refers to the local `said`, so it is cleared on the normal path
      // and in the catch.
      kelvo::AudioList::setPlayObserver([&said](const kelvo::AudioList& list) { said.push_back(list.itemNames()); });
      std::shared_ptr<kelvo::AudioList> confirmation;
      // Start and stop come before the test for a run because they need none. Without a run,
      // interval and on-demand both end in the test announcement.
      if (what == "start" || what == "stop") {
        confirmation = what == "start" ? kelvo::AudioList::audioListWithStart() : kelvo::AudioList::audioListWithStop();
        kelvo::AudioList::setVolume(kelvo::Announcements::volume());
        confirmation->play();
      } else if (!runID) {
        kelvo::Announcements::playTestAnnouncement();
      } else if (what == "interval") {
        // A time interval that is set wins; the distance interval is announced only when the time
        // interval's ID is 0.
        if (kelvo::Announcements::timeIntervalID() != 0)
          kelvo::Announcements::playTimeIntervalAnnouncement();
        else
          kelvo::Announcements::playDistanceIntervalAnnouncement();
      } else {
        kelvo::Announcements::playAnnouncement();
      }
      const ns::Date limit = ns::Clock::now().dateByAddingTimeInterval(kPlayLimit);
      while (kelvo::AudioList::playing() && ns::Clock::now() < limit) ns::RunLoop::main().runFor(0.1);
      // Work still queued when playing ends gets its turn while the observer is in place.
      ns::RunLoop::main().runUntilIdle();
      kelvo::AudioList::setPlayObserver(nullptr);
      status = 0;
      if (const std::string failure = cli::announcementWriteFailure(shown(sink->path())); !failure.empty()) {
        std::fprintf(stderr, "kelvo announce: %s\n", cli::terminalSafe(failure).c_str());
        status = 1;
      }
    }
    app.release();
  } catch (const kelvo::Exception& e) {
    kelvo::AudioList::setPlayObserver(nullptr);
    std::fprintf(stderr, "kelvo announce: %s\n", cli::terminalSafe(cli::failureText(e)).c_str());
    // A second exception while releasing is swallowed, so that the sink is still discarded and put
    // back below.
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  // A failed announcement leaves the file there before as it was.
  if (status != 0) {
    sink->discard();
  } else if (!sink->close()) {
    std::fprintf(stderr, "kelvo announce: %s\n", cli::terminalSafe(cli::recordingFailureText(*sink)).c_str());
    status = 1;
  } else if (ownFile) {
    // Its own output, not one the command was given: said as it is in place, as theirs are.
    cli::RideSignals::noteDone(cli::terminalSafe(shown(sink->path())) + " was written");
  }
  // If the sink used was the one already current, it has just been closed or discarded and must
  // not stay in place, so none is set. With a different file given by --out, the earlier sink
  // returns.
  audio::AudioSink::setCurrent(before == sink ? nullptr : before);
  if (status == 0) {
    for (const auto& names : said) std::printf("%s\n", cli::terminalSafe(joined(names)).c_str());
    std::printf("%s\n",
                cli::terminalSafe(ns::format("wav: %@ (%.2f s)", shown(sink->path()), sink->duration())).c_str());
  }
  return status;
}

}  // namespace
