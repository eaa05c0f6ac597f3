#pragma once
// The command-line host's shared pieces: global options and the commands.

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace audio {
class WavFileSink;
}  // namespace audio

namespace cli {

struct Options {
  std::string home;
  std::string edition;
  std::string resources;
  std::string locale;
  std::string timeZone;
  std::string language;
  std::string now;
  bool realTime = false;
  bool offline = false;
  std::string network;  // "loopback", "all" or "none"; "" keeps KELVO_NETWORK's preset
  bool verbose = false;
  std::string audioOut;  // --audio-out FILE.wav: what is played is recorded there
  std::map<std::string, std::string> hostOverrides;
  // --calendar TITLE:TYPE:rw|ro, each a calendar the device store offers besides its own.
  std::vector<std::string> calendars;
};

// Maps the options onto the platform: home, edition, locale, zone, clock, network, calendars. False, said on
// stderr, on a bad value. Nothing is made on disk: the home's paths are known, the home is not made.
bool setUpPlatform(const Options& options);
// The --audio-out recording, begun once every argument was taken: false, said on stderr, when its file cannot be
// written there (a missing folder, a folder).
bool startRecording(const Options& options);
// Makes the home's folders and opens its log, once the command is known to run.
void openHome(const Options& options);

// Takes the home for this process: one process writes a home at a time. False,
// with the reason on stderr, when another process holds it or it cannot be
// locked; nothing in the home is touched then.
bool lockHome(std::shared_ptr<void>* hold);

// What a raised failure says to the person who asked: plain words for a full disk and for
// another program's lock on the database (the log keeps the technical line), else the
// exception's own text, "name: reason" with `withName`.
std::string failureText(const std::exception& e, bool withName = true);

// The note a command that only reads gives after it, when the disk had no room for the
// launch's own writes; empty when it had.
std::string fullDiskNote();
// What a failed write of `path` says: the file and the system's reason, a full disk said as such.
std::string writeFailureText(const std::string& path, int error);
// What a recording that could not be put in place says: past what a WAV file holds, said as such, or the
// failed write.
std::string recordingFailureText(const audio::WavFileSink& sink);
// An announcement or a recording that met a write it could not make on the way (a speech clip in the home's
// tmp/, clips joined): the recording `out` then stays as it was. "" when none failed; the failure is taken.
std::string announcementWriteFailure(const std::string& out);

// A record ID given on the command line: a whole number from `lowest` up (a route's 0 is no named route).
std::optional<std::int32_t> parseRecordID(const std::string& text, std::int32_t lowest);

// The record a command was given is not stored: says so on stderr the one way every command does
// ("kelvo runs: there is no route 99") and returns the exit status for it, 1.
int noSuchRecord(const std::string& command, const char* kind, long id);
// Whether the route a command names is one to list or ride: a stored route, 0 (no named route) or,
// where `allOwn` is allowed, -1 (all own runs).
bool routeChoiceExists(std::int32_t routeID, bool allOwn = false);

ParsedCommand parseVersionCommand(const Options& options, const std::vector<std::string>& args);
ParsedCommand parseLogCommand(const Options& options, const std::vector<std::string>& args);

}  // namespace cli
