#include "cli/NamedFiles.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/Arguments.h"
#include "ns/HomeFiles.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// What a path names: the file there (links followed), or the place a writer would make it in.
struct Identity {
  bool exists = false;
  bool sharable = false;  // a device such as /dev/null: any number of writers may write to it
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  fs::path where;  // resolved: no link, no "..", absolute
};

Identity identify(const std::string& path) {
  Identity id;
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.sharable = S_ISCHR(st.st_mode) || S_ISDIR(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.links = st.st_nlink;
    id.where = fs::canonical(absolute, ec);
  } else {
    // A writer replaces what is not there (a dangling link among it) where the path puts it.
    id.where = fs::weakly_canonical(absolute, ec);
  }
  if (ec) id.where = absolute;
  return id;
}

bool same(const Identity& a, const Identity& b) {
  if (a.exists != b.exists || a.sharable || b.sharable) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.where == b.where;
}

bool inside(const fs::path& path, const fs::path& folder) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// The file or folder the home keeps that `id` would write over or into; nothing when none.
std::optional<fs::path> keptFile(const Identity& id) {
  if (id.sharable) return std::nullopt;
  std::vector<fs::path> kept;
  for (const std::string& place : ns::keptInHome()) {
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(place, ec).lexically_normal(), ec);
    if (!ec) kept.push_back(resolved);
  }
  for (const fs::path& place : kept)
    if (inside(id.where, place)) return id.where;
  // A second name of a file the home keeps, made outside it.
  if (!id.exists || id.links < 2) return std::nullopt;
  for (const fs::path& place : kept) {
    std::error_code ec;
    struct stat st {};
    if (::lstat(place.c_str(), &st) == 0 && st.st_dev == id.device && st.st_ino == id.inode) return place;
    for (auto it = fs::recursive_directory_iterator(place, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (::lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == id.device &&
          st.st_ino == id.inode)
        return it->path();
    }
  }
  return std::nullopt;
}

struct Given {
  NamedFile file;
  Identity id;
};
std::vector<Given> gOutputs, gInputs;

std::string named(const NamedFile& f) { return f.argument + " " + quoted(f.path); }

std::string clash(const Given& output, const std::vector<Given>& others, const std::vector<Given>& inputs) {
  if (const std::optional<fs::path> kept = keptFile(output.id)) {
    if (output.id.exists)
      return named(output.file) + " is " + terminalSafe(kept->string()) +
             ", a file the home keeps: write it somewhere else";
    return named(output.file) + " would write " + terminalSafe(kept->string()) +
           " among the files the home keeps: write it somewhere else";
  }
  for (const Given& other : others)
    if (same(output.id, other.id))
      return named(other.file) + " and " + named(output.file) + " are the same file: give each output its own";
  for (const Given& input : inputs)
    if (same(output.id, input.id))
      return named(output.file) + " is " + named(input.file) + ", which the command reads: write it somewhere else";
  return "";
}

}  // namespace

int refuseClashingFiles(const std::string& command, const std::vector<NamedFile>& outputs,
                        const std::vector<NamedFile>& inputs) {
  gOutputs.clear();
  gInputs.clear();
  for (const NamedFile& input : inputs)
    if (!input.path.empty()) gInputs.push_back({input, identify(input.path)});
  for (const NamedFile& output : outputs) {
    if (output.path.empty()) continue;
    const Given given{output, identify(output.path)};
    if (const std::string problem = clash(given, gOutputs, gInputs); !problem.empty())
      return refuse(command, problem + "; nothing was done");
    gOutputs.push_back(given);
  }
  return 0;
}

bool sameFile(const std::string& a, const std::string& b) { return same(identify(a), identify(b)); }

std::string outputClash(const NamedFile& output) { return clash({output, identify(output.path)}, gOutputs, gInputs); }

}  // namespace cli
