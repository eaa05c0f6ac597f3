#include "cli/NamedFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/Arguments.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/HomeFiles.h"
#include "storage/SQLStatement.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

// A file or folder there, by what it is and by one path to it.
struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  fs::path path;
  bool is(const struct stat& st) const { return st.st_dev == device && st.st_ino == inode; }
  bool is(const Place& other) const { return other.device == device && other.inode == inode; }
};

// What a path names: the file there (links followed), or the place a writer would make it in.
struct Identity {
  bool exists = false;
  bool sharable = false;  // a device such as /dev/null: any number of writers may write to it
  dev_t device = 0;
  ino_t inode = 0;
  fs::path where;              // resolved: no link, no "..", absolute
  std::vector<Place> folders;  // the existing folders `where` lies in, the nearest first
};

Identity identify(const std::string& path) {
  Identity id;
  const ns::OutputTarget target = ns::outputTarget(path);
  id.where = target.path;
  struct stat st {};
  if (target.descriptor >= 0 ? ::fstat(target.descriptor, &st) == 0 : ::stat(target.path.c_str(), &st) == 0) {
    id.exists = true;
    id.sharable = S_ISCHR(st.st_mode) || S_ISDIR(st.st_mode);
    id.device = st.st_dev;
    id.inode = st.st_ino;
    // An open descriptor of a file (standard output appended to one) lies where that file does.
    std::error_code ec;
    if (const fs::path real = fs::canonical(path, ec); target.opened && !ec && real.is_absolute()) id.where = real;
  }
  for (fs::path folder = id.where.parent_path();; folder = folder.parent_path()) {
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) id.folders.push_back({st.st_dev, st.st_ino, folder});
    if (folder == folder.parent_path()) break;
  }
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

fs::path resolved(const std::string& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec).lexically_normal();
  const fs::path real = fs::weakly_canonical(absolute, ec);
  return ec ? absolute : real;
}

// What the home in use keeps, and its scratch folder: by resolved path (what is not made yet) and by what
// is there, every file and folder in them, links not followed.
struct Home {
  std::vector<fs::path> keptPaths;
  std::vector<Place> kept;
  fs::path scratchPath;
  std::optional<Place> scratch;
};

void addTree(const fs::path& top, std::vector<Place>* places) {
  struct stat st {};
  if (::lstat(top.c_str(), &st) != 0) return;
  places->push_back({st.st_dev, st.st_ino, top});
  if (!S_ISDIR(st.st_mode)) return;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (::lstat(it->path().c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
      places->push_back({st.st_dev, st.st_ino, it->path()});
  }
}

// Looked at once for the command's files, and for the outputs a script names while it runs.
std::optional<Home> gHome;

const Home& homeInUse() {
  if (gHome) return *gHome;
  Home& h = gHome.emplace();
  for (const std::string& place : ns::keptInHome()) {
    h.keptPaths.push_back(resolved(place));
    addTree(h.keptPaths.back(), &h.kept);
  }
  h.scratchPath = resolved(fs::path(ns::FileManager::temporaryDirectory()).parent_path().string());
  struct stat st {};
  if (::stat(h.scratchPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    h.scratch = Place{st.st_dev, st.st_ino, h.scratchPath};
  return h;
}

// The names of what a home keeps, and of its scratch folder, in the home's folder.
std::vector<std::string> homeEntryNames() {
  std::vector<std::string> names;
  for (const std::string& place : ns::keptInHome()) names.push_back(fs::path(place).filename().string());
  names.push_back(fs::path(ns::FileManager::temporaryDirectory()).parent_path().filename().string());
  return names;
}

// A folder that is a home of this system: its Documents hold the database or the home's lock.
bool isAHome(const fs::path& folder) {
  const fs::path documents = folder / fs::path(ns::FileManager::documentsDirectory()).filename();
  struct stat st {};
  return ::lstat((documents / kelvo::kSQLDatabaseFileName).c_str(), &st) == 0 ||
         ::lstat((documents / "kelvo.lock").c_str(), &st) == 0;
}

struct Given {
  NamedFile file;
  Identity id;
};
std::vector<Given> gOutputs, gInputs;

std::string named(const NamedFile& f) { return f.argument + " " + quoted(f.path); }

std::string keptClash(const NamedFile& file, const Identity& id, const fs::path& kept) {
  if (id.exists)
    return named(file) + " is " + terminalSafe(kept.string()) + ", a file the home keeps: write it somewhere else";
  return named(file) + " would write " + terminalSafe(kept.string()) +
         " among the files the home keeps: write it somewhere else";
}

std::string scratchClash(const NamedFile& file, const fs::path& at) {
  return named(file) + " would write " + terminalSafe(at.string()) +
         " in the home's scratch folder, which is cleared when a command ends: write it somewhere else";
}

// The file or folder a home keeps, or its scratch folder, that the output would write over or into.
std::string homeClash(const NamedFile& file, const Identity& id) {
  if (id.sharable) return "";
  const Home& home = homeInUse();
  if (id.exists)
    for (const Place& place : home.kept)
      if (place.device == id.device && place.inode == id.inode) return keptClash(file, id, place.path);
  // A folder of the home reached by another path: a link, a second mount of the home or of a folder in it.
  for (const Place& folder : id.folders) {
    const fs::path rest = id.where.lexically_relative(folder.path);
    if (home.scratch && home.scratch->is(folder)) return scratchClash(file, home.scratch->path / rest);
    for (const Place& place : home.kept)
      if (place.is(folder)) return keptClash(file, id, (place.path / rest).lexically_normal());
  }
  // What is not made yet.
  for (const fs::path& place : home.keptPaths)
    if (inside(id.where, place)) return keptClash(file, id, id.where);
  if (inside(id.where, home.scratchPath)) return scratchClash(file, id.where);
  // Another home's files.
  const std::vector<std::string> entries = homeEntryNames();
  for (const Place& folder : id.folders) {
    if (!isAHome(folder.path)) continue;
    const fs::path rest = id.where.lexically_relative(folder.path);
    if (rest.empty() || std::find(entries.begin(), entries.end(), rest.begin()->string()) == entries.end()) continue;
    const std::string home = terminalSafe(folder.path.string());
    if (id.exists)
      return named(file) + " is " + terminalSafe(id.where.string()) + ", a file the home " + home +
             " keeps: write it somewhere else";
    return named(file) + " would write " + terminalSafe(id.where.string()) + " among the files the home " + home +
           " keeps: write it somewhere else";
  }
  return "";
}

std::string clash(const Given& output, const std::vector<Given>& others, const std::vector<Given>& inputs) {
  if (std::string problem = homeClash(output.file, output.id); !problem.empty()) return problem;
  for (const Given& other : others)
    if (same(output.id, other.id))
      return named(other.file) + " and " + named(output.file) + " are the same file: give each output its own";
  for (const Given& input : inputs) {
    if (!input.file.folder && same(output.id, input.id))
      return named(output.file) + " is " + named(input.file) + ", which the command reads: write it somewhere else";
    if (!input.file.folder) continue;
    bool in = inside(output.id.where, input.id.where);
    for (const Place& folder : output.id.folders)
      in = in || (input.id.exists && folder.device == input.id.device && folder.inode == input.id.inode);
    if (in)
      return named(output.file) + " is in " + named(input.file) +
             ", whose files the command reads: write it somewhere else";
  }
  return "";
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  return "not a regular file";
}

}  // namespace

int refuseClashingFiles(const std::string& command, const std::vector<NamedFile>& outputs,
                        const std::vector<NamedFile>& inputs) {
  gOutputs.clear();
  gInputs.clear();
  gHome.reset();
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

std::string inputProblem(const NamedFile& input) {
  const std::string& path = input.path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (input.folder && errno == ENOENT) return "there is no folder " + path;
    return "cannot read " + path + ": " + std::strerror(errno);
  }
  if (input.folder) {
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return "cannot read " + path + ": " + std::strerror(errno);
    ::closedir(folder);
    return "";
  }
  if (!S_ISREG(st.st_mode)) return "cannot read " + path + ": it is " + kindOf(st.st_mode);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
  ::close(fd);
  if (st.st_size == 0) return "cannot read " + path + ": it is empty";
  return "";
}

int refuseUnreadableInputs(const std::string& command, const std::vector<NamedFile>& inputs) {
  for (const NamedFile& input : inputs) {
    if (input.path.empty() || input.path == "-") continue;
    if (const std::string problem = inputProblem(input); !problem.empty()) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), terminalSafe(problem).c_str());
      return 1;
    }
  }
  return 0;
}

bool sameFile(const std::string& a, const std::string& b) { return same(identify(a), identify(b)); }

std::string outputClash(const NamedFile& output) { return clash({output, identify(output.path)}, gOutputs, gInputs); }

}  // namespace cli
