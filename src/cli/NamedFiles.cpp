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
#include <memory>
#include <optional>
#include <system_error>

#include "cli/Arguments.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"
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
  bool character = false;
  dev_t device = 0;
  ino_t inode = 0;
  fs::path where;              // resolved: no link, no "..", absolute
  std::vector<Place> folders;  // the existing folders `where` lies in, the nearest first
  // An output as it was opened: what its writers use, so the place checked is the place written.
  std::shared_ptr<const ns::OpenedOutput> opened;
};

void take(const struct stat& st, Identity* id) {
  id->exists = true;
  id->sharable = S_ISCHR(st.st_mode) || S_ISDIR(st.st_mode);
  id->character = S_ISCHR(st.st_mode);
  id->device = st.st_dev;
  id->inode = st.st_ino;
}

// The existing folders `id->where` lies in, by path.
void addFoldersByPath(Identity* id) {
  struct stat st {};
  for (fs::path folder = id->where.parent_path();; folder = folder.parent_path()) {
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) id->folders.push_back({st.st_dev, st.st_ino, folder});
    if (folder == folder.parent_path()) break;
  }
}

Identity identify(const std::string& path) {
  Identity id;
  const ns::OutputTarget target = ns::outputTarget(path);
  id.where = target.path;
  struct stat st {};
  if (target.descriptor >= 0 ? ::fstat(target.descriptor, &st) == 0 : ::stat(target.path.c_str(), &st) == 0) {
    take(st, &id);
    // An open descriptor of a file (standard output appended to one) lies where that file does.
    std::error_code ec;
    if (const fs::path real = fs::canonical(path, ec); target.opened && !ec && real.is_absolute()) id.where = real;
  }
  addFoldersByPath(&id);
  return id;
}

// An output, opened as its writers will take it: the file there and the folders it lies in by what was opened,
// from its folder up, whatever the names on the way lead to by then.
Identity identifyOutput(const std::string& path) {
  Identity id;
  id.opened = ns::OpenedOutput::open(path);
  const ns::OpenedOutput& at = *id.opened;
  // A descriptor, or a place that cannot be opened (a missing folder): told apart by its path.
  if (at.opened() || at.folder() < 0) {
    std::shared_ptr<const ns::OpenedOutput> opened = std::move(id.opened);
    id = identify(path);
    id.opened = std::move(opened);
    struct stat st {};
    if (at.descriptor() >= 0 && ::fstat(at.descriptor(), &st) == 0) take(st, &id);
    return id;
  }
  id.where = at.path();
  struct stat st {};
  if (::fstatat(at.folder(), at.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode)) take(st, &id);
  int fd = ::fcntl(at.folder(), F_DUPFD_CLOEXEC, 3);
  fs::path folder = at.name() == "." ? id.where : id.where.parent_path();
  for (bool first = true; fd >= 0; first = false) {
    if (::fstat(fd, &st) != 0) break;
    if (!first || at.name() != ".") id.folders.push_back({st.st_dev, st.st_ino, folder});
    const int up = ::openat(fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat above {};
    const bool top = up < 0 || ::fstat(up, &above) != 0 || (above.st_dev == st.st_dev && above.st_ino == st.st_ino);
    ::close(fd);
    fd = up;
    if (top && up >= 0) {
      ::close(up);
      fd = -1;
    }
    folder = folder.parent_path();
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

// Whether the output is this process's standard output itself: the same file as descriptor 1 (a pipe, a
// FIFO, a file), or a name of that descriptor (/dev/stdout) whatever it is. A device that takes any number of
// writers, named as itself (/dev/null, a terminal), is not.
bool isStandardOutput(const Identity& id) {
  struct stat out {};
  if (!id.exists || ::fstat(STDOUT_FILENO, &out) != 0 || out.st_dev != id.device || out.st_ino != id.inode)
    return false;
  return !id.character || (id.opened && id.opened->descriptor() >= 0);
}
bool gOutputIsStandardOutput = false;
bool gLinesOnStandardError = false;

}  // namespace

std::string openInputFile(const NamedFile& input, int* fd) {
  const std::string& path = input.path;
  if (input.folder) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return "there is no folder " + path;
      return "cannot read " + path + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return "cannot read " + path + ": " + std::strerror(errno);
    ::closedir(folder);
    return "";
  }
  const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  struct stat st {};
  if (opened < 0) {
    const int error = errno;
    // What cannot be opened so (a socket) is said by what it is.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
      return "cannot read " + path + ": it is " + kindOf(st.st_mode);
    return "cannot read " + path + ": " + std::strerror(error);
  }
  std::string problem;
  if (::fstat(opened, &st) != 0)
    problem = "cannot read " + path + ": " + std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    problem = "cannot read " + path + ": it is " + kindOf(st.st_mode);
  else if (st.st_size == 0)
    problem = "cannot read " + path + ": it is empty";
  else if (input.maxBytes > 0 && st.st_size > input.maxBytes)
    problem = path + " is " + std::to_string(st.st_size) + " bytes; " +
              (input.bounded.empty() ? "" : input.bounded + " of ") + "at most " + std::to_string(input.maxBytes) +
              " bytes are read";
  if (!problem.empty() || !fd) {
    ::close(opened);
    return problem;
  }
  // Read as any file is from here, waiting for what is slow to come.
  if (const int flags = ::fcntl(opened, F_GETFL); flags >= 0) (void)::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
  *fd = opened;
  return "";
}

int refuseClashingFiles(const std::string& command, const std::vector<NamedFile>& outputs,
                        const std::vector<NamedFile>& inputs) {
  gOutputs.clear();
  gInputs.clear();
  gHome.reset();
  gOutputIsStandardOutput = false;
  ns::forgetKeptOutputs();
  for (const NamedFile& input : inputs)
    if (!input.path.empty()) gInputs.push_back({input, identify(input.path)});
  for (const NamedFile& output : outputs) {
    if (output.path.empty()) continue;
    const Given given{output, identifyOutput(output.path)};
    if (const std::string problem = clash(given, gOutputs, gInputs); !problem.empty())
      return refuse(command, problem + "; nothing was done");
    gOutputs.push_back(given);
  }
  // Checked as opened, and kept so: the writers write what was checked. One in the home's own folder, which the
  // command makes (and no one else may write), is opened by its writer once the folder is there.
  const fs::path home = resolved(ns::FileManager::homeDirectory());
  for (const Given& output : gOutputs) {
    gOutputIsStandardOutput = gOutputIsStandardOutput || isStandardOutput(output.id);
    if (output.id.opened->error() == ENOENT && output.id.where.parent_path() == home) continue;
    ns::keepOutput(output.file.path, output.id.opened);
  }
  return 0;
}

std::string inputProblem(const NamedFile& input) { return openInputFile(input, nullptr); }

int refuseUnreadableInputs(const std::string& command, const std::vector<NamedFile>& inputs) {
  for (const NamedFile& input : inputs) {
    if (input.path.empty() || input.path == "-") continue;
    int fd = -1;
    if (const std::string problem = openInputFile(input, input.folder ? nullptr : &fd); !problem.empty()) {
      std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), terminalSafe(problem).c_str());
      return 1;
    }
    // Every reader of it reads what was opened and looked at here.
    if (fd >= 0) ns::holdInputFile(input.path, fd);
  }
  return 0;
}

bool anOutputIsStandardOutput() { return gOutputIsStandardOutput; }

void sayLinesOnStandardError() {
  if (gLinesOnStandardError) return;
  gLinesOnStandardError = true;
  std::fflush(stdout);
  // Standard error closed (a stand-in open to read): the lines go nowhere rather than fail the command.
  const int flags = ::fcntl(STDERR_FILENO, F_GETFL);
  const bool writable = flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
  const int to = writable ? STDERR_FILENO : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (to >= 0) ::dup2(to, STDOUT_FILENO);
  if (to >= 0 && to != STDERR_FILENO) ::close(to);
}

bool sameFile(const std::string& a, const std::string& b) { return same(identify(a), identify(b)); }

std::string outputClash(const NamedFile& output) {
  const Given given{output, identifyOutput(output.path)};
  std::string problem = clash(given, gOutputs, gInputs);
  if (problem.empty() && isStandardOutput(given.id) && !gLinesOnStandardError)
    problem = named(output) + " is standard output, which carries the command's own lines: write it somewhere else";
  if (problem.empty()) ns::keepOutput(output.path, given.id.opened);
  return problem;
}

}  // namespace cli
