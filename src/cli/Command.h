#pragma once
// A command's arguments read into what it is to do, before anything is done: the home is made, locked and
// launched only once every argument is taken, and the files the command names are checked first.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/Arguments.h"

namespace cli {

// A file an argument names: the argument as a refusal names it ("--out", "--gpx") and the path given; an
// input may be a folder the command reads files of (--voices-dir), and a file to read may be bounded in size
// (said as "at most N bytes are read", or "track files of at most N bytes are read" with `bounded` "track
// files").
struct NamedFile {
  std::string argument;
  std::string path;
  bool folder = false;
  std::int64_t maxBytes = 0;  // 0: no bound
  std::string bounded = {};
};

struct ParsedCommand {
  // A refusal, already said on stderr: the status the command ends with. Implicit, so that a parser returns
  // the refusals of Arguments.h as they are.
  ParsedCommand(int refusalStatus) : status(refusalStatus) {}  // NOLINT(google-explicit-constructor)
  explicit ParsedCommand(std::function<int()> work, std::vector<NamedFile> writes = {},
                         std::vector<NamedFile> reads = {})
      : run(std::move(work)), outputs(std::move(writes)), inputs(std::move(reads)) {}

  int status = 0;  // 0 when every argument was taken
  // The command itself, run once the home is set up and locked; its exit status.
  std::function<int()> run;
  // The files it writes where the user names them, and the files it reads (paths "" are left out).
  std::vector<NamedFile> outputs;
  std::vector<NamedFile> inputs;
};

// A command read and run at once, for hosts that set the home up themselves (the benches).
inline int runParsed(const ParsedCommand& parsed) { return parsed.status != 0 ? parsed.status : parsed.run(); }

// A command whose one argument is a file to read: `takes` is what a refusal says it takes ("a FIT file") and
// `named` how the file checks name it, and `maxBytes` the most of it that is read; `read` reads it once the
// home is set up.
inline ParsedCommand parseOneFileToRead(const std::string& command, const std::vector<std::string>& args,
                                        const std::string& takes, const std::string& named, std::int64_t maxBytes,
                                        std::function<int(const std::string&)> read) {
  if (args.size() > 1) return unexpected(command, args[1]);
  if (args.empty() || args[0].empty()) return wrongArgument(command, takes, std::nullopt);
  if (args[0][0] == '-') return unexpected(command, args[0]);
  const std::string path = args[0];
  return ParsedCommand([path, read = std::move(read)] { return read(path); }, {}, {{named, path, false, maxBytes}});
}

}  // namespace cli
