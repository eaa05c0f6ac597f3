#include "ns/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "Environment.h"
#include "ns/Clock.h"
#include "ns/DiskFaults.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"
#include "ns/StringEncoding.h"

namespace fs = std::filesystem;

namespace ns {
namespace {

// The platform's file error codes.
constexpr int kFileNoSuchFileError = 4;
constexpr int kFileWriteUnknownError = 512;
constexpr int kFileWriteFileExistsError = 516;
constexpr int kFileReadNoSuchFileError = 260;

// The whole of a regular file, read straight into its container (the string tables read at every
// launch are ~100 KB: a byte at a time through a stream buffer cost more than parsing them).
// The file open at `fd` (closed here), of the size in `st`.
template <class Bytes>
std::optional<Bytes> readWholeOpenFile(int fd, const struct stat& st, const std::string& path) {
  Bytes bytes;
  // One byte more than the size, so a file that grew meanwhile is still read to its end.
  bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  while (true) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      Log("FileManager: cannot read %@", path);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

template <class Bytes>
std::optional<Bytes> readWholeFile(const std::string& path) {
  struct stat st {};
  // Never waiting on a FIFO put in the file's place.
  const int fd = openRegularFile(path, &st);
  if (fd < 0) return std::nullopt;
  return readWholeOpenFile<Bytes>(fd, st, path);
}

void fill(ns::Error* error, int code, const std::string& what, const std::string& path) {
  if (!error) return;
  error->code = code;
  error->domain = kFileErrorDomain;
  // A path through a folder this process holds is said by that folder's own path.
  error->localizedDescription = what + ": " + pathThroughDescriptor(path);
}

// Copies the regular file `from` to the new file `to`, with its mode; on failure *failed is the path whose read
// or write failed.
std::error_code copyRegularFile(const std::string& from, const std::string& to, std::string* failed) {
  const auto lastError = [] { return std::error_code(errno, std::system_category()); };
  *failed = from;
  struct stat st {};
  const int in = openRegularFile(from, &st);
  if (in < 0) return lastError();
  *failed = to;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    const std::error_code ec = lastError();
    ::close(in);
    return ec;
  }
  std::error_code ec;
  std::vector<char> buffer(1 << 16);
  while (!ec) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ec = lastError();
      *failed = from;
      break;
    }
    if (got == 0) break;
    for (ssize_t put = 0; put < got && !ec;) {
      const ssize_t n = ::write(out, buffer.data() + put, static_cast<std::size_t>(got - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0)
        ec = n < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
      else
        put += n;
    }
  }
  if (!ec && ::fchmod(out, st.st_mode & 07777) != 0) ec = lastError();
  if (::close(out) != 0 && !ec) ec = lastError();
  ::close(in);
  return ec;
}

int codeFor(const std::error_code& ec) {
  if (ec == std::errc::no_such_file_or_directory) return kFileNoSuchFileError;
  if (ec == std::errc::no_space_on_device || (ec.category() == std::system_category() && ec.value() == EDQUOT))
    return kFileWriteOutOfSpaceError;
  return kFileWriteUnknownError;
}

std::atomic<bool> gHomeReadOnly{false};

// A refused change, as the platform reports a read-only volume.
bool refused(const std::string& path, ns::Error* error) {
  if (!refusedInReadOnlyHome(path)) return false;
  fill(error, kFileWriteUnknownError, std::strerror(EROFS), path);
  return true;
}

constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;

// One file or folder loses the group's and others' access; a link is left alone.
void tightenEntry(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || (st.st_mode & 077) == 0) return;
  if (::chmod(path.c_str(), st.st_mode & 0700) != 0)
    Log("FileManager: cannot make %@ private: %s", path, std::strerror(errno));
}

void tightenTree(const std::string& path) {
  tightenEntry(path);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  std::error_code ec;
  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) tightenEntry(it->path().string());
}

// One folder, made as creationModeForFolder says (mkdir's mode is cut by the umask; the home's is not).
bool makeFolder(const std::string& path, std::error_code& ec) {
  if (refusedInReadOnlyHome(path)) {
    ec = std::error_code(EROFS, std::generic_category());
    return false;
  }
  if (::mkdir(path.c_str(), static_cast<mode_t>(creationModeForFolder(path))) != 0) {
    ec = std::error_code(errno, std::generic_category());
    return false;
  }
  if (isInHome(path)) (void)::chmod(path.c_str(), kPrivateFolderMode);
  return true;
}

// create_directories, each folder made by makeFolder.
bool makeFolders(const std::string& path, std::error_code& ec) {
  fs::path partial;
  for (const fs::path& part : fs::path(path).lexically_normal()) {
    partial /= part;
    if (part.empty()) continue;
    struct stat st {};
    if (::stat(partial.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      ec = std::make_error_code(std::errc::not_a_directory);
      return false;
    }
    if (!makeFolder(partial.string(), ec) && ec != std::errc::file_exists) return false;
    ec.clear();
  }
  return true;
}

// The current home, absolute and normalised, without a trailing slash; empty when there is none.
fs::path homeSpelling() {
  std::error_code ec;
  if (FileManager::homeDirectory().empty()) return {};
  fs::path home = fs::absolute(FileManager::homeDirectory(), ec).lexically_normal();
  if (ec) return {};
  if (!home.has_filename()) home = home.parent_path();
  return home;
}

// A file or folder of the home as spelled below it: the folder it is in and its name; nothing for one
// elsewhere (a user's, or one already reached through a held folder), or for the home itself.
struct SpelledInHome {
  std::string folder, name;
};
std::optional<SpelledInHome> spelledInHome(const std::string& path) {
  const fs::path home = homeSpelling();
  if (home.empty() || path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path target = fs::absolute(path, ec).lexically_normal();
  if (ec) return std::nullopt;
  // "Folder/" is the folder.
  if (!target.has_filename()) target = target.parent_path();
  const fs::path relative = target.lexically_relative(home);
  if (relative.empty() || *relative.begin() == ".." || *relative.begin() == "." || !target.has_filename())
    return std::nullopt;
  return SpelledInHome{target.parent_path().string(), target.filename().string()};
}

// The home's Documents as a command holds it (FileManager::holdDocumentsDirectory), with the spelling it was
// opened by, so that a path of another home (a test's next one) never goes through it.
std::mutex gHeldDocumentsMutex;
int gHeldDocuments = -1;
std::string gHeldDocumentsSpelled;

// A new descriptor of the held Documents when `documents` spells it, else -1.
int heldDocumentsCopy(const fs::path& documents) {
  std::lock_guard<std::mutex> lock(gHeldDocumentsMutex);
  if (gHeldDocuments < 0 || documents.string() != gHeldDocumentsSpelled) return -1;
  return ::fcntl(gHeldDocuments, F_DUPFD_CLOEXEC, 0);
}

// Removes the entry `name` of the open folder `folder`, a folder with all it holds, never following a link; 0
// or the errno of its own removal.
int removeEntryAt(int folder, const std::string& name, const struct stat& st);

// Writes through a temporary sibling and renames, so readers never see half a file. The sibling is held
// (createHeldFile) until it is in place, so the home's next owner never takes it for an ended writer's.
bool writeBytes(const std::string& given, const void* bytes, std::size_t size, bool atomically) {
  static std::atomic<unsigned> serial{0};
  // A file the home keeps (its settings, calendars, queued requests, outbox) is made and renamed in its
  // folder as opened from the home down: a folder exchanged for a link (to a user's folder) is never
  // written through.
  const PlaceInHome place(given);
  if (!place.isOpen()) {
    Log("FileManager: cannot write %@: %@", given, place.problem());
    errno = place.error();
    return false;
  }
  const std::string& path = place.path();
  std::string target = path;
  int fd = -1;
  if (atomically) {
    // Another writer's sibling of the same name (a process of the same number in another namespace) stays.
    for (int tries = 0; tries < 100000 && fd < 0; ++tries) {
      target = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
      fd = createHeldFile(target);
      if (fd < 0 && errno != EEXIST) break;
    }
  } else {
    fd = openFileDescriptor(target, O_WRONLY | O_CREAT | O_TRUNC);
  }
  if (fd < 0) {
    Log("FileManager: cannot create %@: %s", given, std::strerror(errno));
    return false;
  }
  const auto* p = static_cast<const char*>(bytes);
  int failure = 0;
  std::size_t left = DiskFaults::allowWrite(given, size, &failure);
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The lock stays with a second descriptor while the first is closed (its error is the write's).
  const int held = atomically ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  if (::close(fd) != 0) ok = false;
  if (ok && failure != 0) {
    ok = false;
    errno = failure;
  }
  const auto release = [held] {
    if (held >= 0) ::close(held);
  };
  if (!ok) {
    const int error = errno;
    Log("FileManager: cannot write %@: %s", given, std::strerror(error));
    if (atomically) ::unlink(target.c_str());
    release();
    errno = error;
    return false;
  }
  if (atomically && ::rename(target.c_str(), path.c_str()) != 0) {
    const int error = errno;
    Log("FileManager: cannot replace %@: %s", given, std::strerror(error));
    ::unlink(target.c_str());
    release();
    errno = error;
    return false;
  }
  release();
  FileManager::touchWithClock(path);
  return true;
}

std::string defaultHome() {
  const char* env = std::getenv("KELVO_HOME");
  if (env && *env) return env;
  std::string base;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char* h = std::getenv("HOME");
    base = std::string(h && *h ? h : "/tmp") + "/.local/share";
  }
  return base + "/kelvo/" + platform::Environment::current().appName;
}

}  // namespace

FileManager& FileManager::defaultManager() {
  static FileManager manager;
  return manager;
}

std::string FileManager::homeDirectory() {
  auto& env = platform::Environment::current();
  if (env.home.empty()) env.home = defaultHome();
  return env.home;
}

std::string FileManager::documentsDirectory() { return homeDirectory() + "/Documents"; }
std::string FileManager::temporaryDirectory() { return homeDirectory() + "/tmp/"; }

namespace {
std::atomic<int> gHeldTemporary{-1};
}  // namespace

bool FileManager::holdTemporaryDirectory() {
  const std::string folder = homeDirectory() + "/tmp";
  const int fd = openHomeFolder(folder, true, true);
  if (fd < 0) {
    Log("FileManager: cannot hold %@ open: %s", folder, std::strerror(errno));
    return false;
  }
  const int before = gHeldTemporary.exchange(fd);
  if (before >= 0) ::close(before);
  return true;
}

std::string FileManager::scratchDirectory() {
  const int fd = gHeldTemporary.load();
  return fd >= 0 ? "/proc/self/fd/" + std::to_string(fd) + "/" : temporaryDirectory();
}

int FileManager::heldTemporaryDirectory() { return gHeldTemporary.load(); }

bool FileManager::holdDocumentsDirectory(std::string* problem) {
  const HeldFolder documents(documentsDirectory(), true, false);
  if (!documents.isOpen()) {
    Log("FileManager: cannot hold %@ open: %@", documentsDirectory(), documents.problem());
    if (problem) *problem = documents.problem();
    return false;
  }
  const int fd = ::fcntl(documents.descriptor(), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    if (problem) *problem = std::strerror(errno);
    return false;
  }
  std::lock_guard<std::mutex> lock(gHeldDocumentsMutex);
  if (gHeldDocuments >= 0) ::close(gHeldDocuments);
  gHeldDocuments = fd;
  gHeldDocumentsSpelled = (homeSpelling() / "Documents").string();
  return true;
}

std::string FileManager::documentsDirectoryInUse() {
  const fs::path documents = homeSpelling() / "Documents";
  std::lock_guard<std::mutex> lock(gHeldDocumentsMutex);
  if (gHeldDocuments < 0 || documents.string() != gHeldDocumentsSpelled) return documentsDirectory();
  return "/proc/self/fd/" + std::to_string(gHeldDocuments);
}
std::string FileManager::documentsPathInUse(const std::string& name) { return documentsDirectoryInUse() + "/" + name; }
std::string FileManager::libraryDirectory() { return homeDirectory() + "/Library"; }
std::string FileManager::preferencesDirectory() { return libraryDirectory() + "/Preferences"; }

void FileManager::setupHome(const std::string& home, const std::string& keptFile) {
  platform::Environment::current().home = home;
  struct stat st {};
  const bool kept = !keptFile.empty() && ::stat((documentsDirectory() + "/" + keptFile).c_str(), &st) == 0;
  // The home itself is where the user put it, a link or not; below it, from the home down: a folder of it that
  // is a link (to a user's folder) gets nothing made in what it names.
  std::error_code ec;
  makeFolders(home, ec);
  if (ec) Log("FileManager: cannot create %@: %@", home, ec.message());
  for (const auto& dir : {documentsDirectory(), temporaryDirectory(), preferencesDirectory()}) {
    const HeldFolder made(dir, true, false);
    if (!made.isOpen()) Log("FileManager: cannot create %@: %@", dir, made.problem());
  }
  // A home an earlier release made, or the user made with the umask, is tightened now: the home and the
  // folders the application keeps in it, nothing else. A folder given as the home by mistake (the user's
  // own, "/") holds no such file and keeps the modes of all it holds.
  if (!kept) return;
  tightenEntry(homeDirectory());
  // What the platform keeps in the home besides: the mail outbox, the calendars, the device's identifier.
  // Named without a trailing "/", through which the system would follow a link where a folder should be.
  for (const auto& own : {documentsDirectory(), home + "/tmp", libraryDirectory(), home + "/Outbox",
                          home + "/Calendars", home + "/.device-id"})
    tightenTree(own);
}

std::vector<std::string> keptInHome() {
  const std::string home = FileManager::homeDirectory();
  return {FileManager::documentsDirectory(), FileManager::libraryDirectory(), home + "/Outbox", home + "/Calendars",
          home + "/.device-id"};
}

bool namesDescriptor(const std::string& path) {
  constexpr std::string_view prefix = "/proc/self/fd/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         path.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

std::string pathThroughDescriptor(const std::string& path) {
  const fs::path given(path);
  std::vector<std::string> parts;
  for (const fs::path& part : given) parts.push_back(part.string());
  const auto number = [](const std::string& text) {
    return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
  };
  if (parts.size() < 5 || parts[0] != "/" || parts[1] != "proc" || parts[3] != "fd" || !number(parts[4]) ||
      (parts[2] != "self" && parts[2] != std::to_string(::getpid())))
    return path;
  std::string real(PATH_MAX, '\0');
  const ssize_t n = ::readlink(("/proc/self/fd/" + parts[4]).c_str(), real.data(), real.size());
  if (n <= 0 || real[0] != '/') return path;
  real.resize(static_cast<std::size_t>(n));
  fs::path whole(real);
  for (std::size_t i = 5; i < parts.size(); ++i) whole /= parts[i];
  return whole.string();
}

bool isInHome(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::path home = fs::absolute(FileManager::homeDirectory(), ec).lexically_normal();
  if (ec) return false;
  if (!home.has_filename()) home = home.parent_path();
  fs::path target = fs::absolute(pathThroughDescriptor(path), ec).lexically_normal();
  if (ec) return false;
  fs::path relative = target.lexically_relative(home);
  if (!relative.empty() && *relative.begin() != "..") return true;
  // A held folder's path is the system's resolved one: the home is compared so too.
  const fs::path resolvedHome = fs::weakly_canonical(home, ec);
  if (ec || resolvedHome == home) return false;
  relative = target.lexically_relative(resolvedHome);
  return !relative.empty() && *relative.begin() != "..";
}

HeldFolder::HeldFolder(const std::string& path, bool make, bool replaceLink) : given_(path) {
  fd_ = openHomeFolder(path, make, replaceLink);
  if (fd_ < 0) error_ = errno;
}

HeldFolder::~HeldFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::string HeldFolder::path() const { return fd_ < 0 ? "" : "/proc/self/fd/" + std::to_string(fd_); }

std::string HeldFolder::problem() const {
  if (fd_ >= 0) return "";
  if (error_ == ELOOP) return given_ + " is a symbolic link, not the home's own folder";
  if (error_ == ENOTDIR) return given_ + " is not a folder";
  return format("cannot open %@: %s", given_, std::strerror(error_));
}

int openHomeFolder(const std::string& path, bool make, bool replaceLink) {
  std::error_code ec;
  fs::path home = fs::absolute(FileManager::homeDirectory(), ec).lexically_normal();
  if (!ec && !home.has_filename()) home = home.parent_path();
  const fs::path target = fs::absolute(path, ec).lexically_normal();
  const fs::path relative = ec ? fs::path() : target.lexically_relative(home);
  if (ec || relative.empty() || *relative.begin() == "..") {
    errno = EXDEV;
    return -1;
  }
  std::vector<std::string> steps;
  for (const fs::path& part : relative)
    if (part != "." && !part.empty()) steps.push_back(part.string());
  fs::path at = home;
  // What lies in the Documents a command holds is reached from that folder as it was opened.
  int folder = !steps.empty() && steps[0] == "Documents" ? heldDocumentsCopy(home / "Documents") : -1;
  if (folder >= 0) {
    steps.erase(steps.begin());
    at /= "Documents";
  } else {
    // The home itself is where the user put it, a link or not.
    folder = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  for (std::size_t i = 0; folder >= 0 && i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    const char* name = steps[i].c_str();
    at /= steps[i];
    int next = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && make) {
      if (refusedInReadOnlyHome(at.string())) {
        next = -1;
      } else if (const bool made = ::mkdirat(folder, name, kPrivateFolderMode) == 0; made || errno == EEXIST) {
        next = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // mkdir's mode is cut by the umask; the home's folders are the user's alone, exactly.
        if (made && next >= 0) (void)::fchmod(next, kPrivateFolderMode);
      }
    } else if (next < 0 && (errno == ELOOP || errno == ENOTDIR) && last && replaceLink) {
      struct stat st {};
      if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        Log("FileManager: %@ is a link, not a folder: the link is removed, not what it names", target.string());
        if (::unlinkat(folder, name, 0) == 0 && (::mkdirat(folder, name, kPrivateFolderMode) == 0 || errno == EEXIST))
          next = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      } else {
        errno = ENOTDIR;
      }
    } else if (next < 0 && errno == ENOTDIR) {
      // A link in the way answers ENOTDIR to O_DIRECTORY | O_NOFOLLOW: said as a link.
      struct stat st {};
      if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) errno = ELOOP;
    }
    const int error = errno;
    ::close(folder);
    folder = next;
    errno = error;
  }
  return folder;
}

PlaceInHome::PlaceInHome(const std::string& path) : name_(path), path_(path) {
  const std::optional<SpelledInHome> spelled = spelledInHome(path);
  if (!spelled) return;
  held_.emplace(spelled->folder, false, false);
  if (!held_->isOpen()) {
    error_ = held_->error();
    path_.clear();
    return;
  }
  name_ = spelled->name;
  path_ = held_->path() + "/" + name_;
}

std::string PlaceInHome::problem() const { return held_ ? held_->problem() : ""; }

int PlaceInHome::folder() const { return held_ && held_->isOpen() ? held_->descriptor() : AT_FDCWD; }

int removeFileQuietly(const std::string& path) {
  const PlaceInHome place(path);
  if (!place.isOpen()) return place.error();
  return ::unlinkat(place.folder(), place.name().c_str(), 0) == 0 ? 0 : errno;
}

int renameFileOver(const std::string& from, const std::string& to) {
  const PlaceInHome source(from), destination(to);
  if (!source.isOpen()) return source.error();
  if (!destination.isOpen()) return destination.error();
  return ::renameat(source.folder(), source.name().c_str(), destination.folder(), destination.name().c_str()) == 0
             ? 0
             : errno;
}

unsigned creationModeForFile(const std::string& path) { return isInHome(path) ? 0600 : 0666; }

unsigned creationModeForFolder(const std::string& path) { return isInHome(path) ? 0700 : 0777; }

void makePrivateIfInHome(const std::string& path) {
  if (!isInHome(path)) return;
  const PlaceInHome place(path);
  if (place.isOpen()) tightenTree(place.path());
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) {
    if (isDirectory) *isDirectory = false;
    return false;
  }
  if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

namespace {

// What is at `place`, links not followed; false when nothing is.
bool lookAt(const PlaceInHome& place, struct stat* st) {
  return ::fstatat(place.folder(), place.name().c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The folder of `path` in the home could not be opened from the home down (a link in its place): said, and
// filled in as the failure of `what` on `path`.
bool placeFailed(const char* what, const std::string& path, const PlaceInHome& place, ns::Error* error) {
  const std::error_code ec(place.error(), std::generic_category());
  if (ec == std::errc::no_such_file_or_directory) {
    fill(error, kFileNoSuchFileError, "No such file", path);
    return false;
  }
  Log("FileManager: cannot %s %@: %@", what, path, place.problem());
  fill(error, codeFor(ec), place.problem(), path);
  return false;
}

}  // namespace

bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, ns::Error* error) {
  std::error_code ec;
  if (spelledInHome(path)) {
    // A folder of the home is made from the home down: none is made in what a link in the way names.
    const PlaceInHome place(path);
    struct stat st {};
    if (place.isOpen() && lookAt(place, &st)) {
      // The platform accepts an existing folder only when asked for intermediates.
      if (S_ISDIR(st.st_mode) && withIntermediateDirectories) return true;
      fill(error, kFileWriteFileExistsError, "File exists", path);
      return false;
    }
    if (withIntermediateDirectories) {
      const HeldFolder made(path, true, false);
      if (!made.isOpen()) ec = std::error_code(made.error(), std::generic_category());
    } else if (!place.isOpen()) {
      ec = std::error_code(place.error(), std::generic_category());
    } else if (refusedInReadOnlyHome(path)) {
      ec = std::error_code(EROFS, std::generic_category());
    } else if (::mkdirat(place.folder(), place.name().c_str(), kPrivateFolderMode) != 0) {
      ec = std::error_code(errno, std::generic_category());
    } else {
      (void)::fchmodat(place.folder(), place.name().c_str(), kPrivateFolderMode, 0);
    }
  } else {
    bool isDir = false;
    if (fileExistsAtPath(path, &isDir)) {
      if (isDir && withIntermediateDirectories) return true;
      fill(error, kFileWriteFileExistsError, "File exists", path);
      return false;
    }
    if (withIntermediateDirectories)
      makeFolders(path, ec);
    else
      makeFolder(path, ec);
  }
  if (ec) {
    const std::string why = ec == std::errc::too_many_symbolic_link_levels
                                ? path + " or a folder on its way is a symbolic link, not the home's own folder"
                                : ec.message();
    Log("FileManager: cannot create folder %@: %@", path, why);
    fill(error, codeFor(ec), why, path);
    return false;
  }
  return true;
}

bool FileManager::removeItemAtPath(const std::string& path, ns::Error* error) {
  // In the home: from its folder as opened from the home down, and a folder entry by entry from what was opened,
  // so nothing is removed through a link.
  const PlaceInHome place(path);
  if (!place.isOpen()) return placeFailed("remove", path, place, error);
  struct stat st {};
  if (!lookAt(place, &st)) {
    fill(error, kFileNoSuchFileError, "No such file", path);
    return false;
  }
  if (refused(path, error)) return false;
  std::error_code ec;
  if (place.folder() == AT_FDCWD) {
    fs::remove_all(path, ec);
  } else if (const int failure = removeEntryAt(place.folder(), place.name(), st); failure != 0) {
    ec = std::error_code(failure, std::generic_category());
  }
  if (ec) {
    Log("FileManager: cannot remove %@: %@", path, ec.message());
    fill(error, codeFor(ec), ec.message(), path);
    return false;
  }
  return true;
}

bool FileManager::moveItemAtPath_toPath(const std::string& from, const std::string& to, ns::Error* error) {
  const PlaceInHome source(from), destination(to);
  if (!source.isOpen()) return placeFailed("move", from, source, error);
  if (!destination.isOpen()) return placeFailed("move to", to, destination, error);
  struct stat st {};
  if (!lookAt(source, &st)) {
    fill(error, kFileNoSuchFileError, "No such file", from);
    return false;
  }
  if (lookAt(destination, &st)) {
    fill(error, kFileWriteFileExistsError, "File exists", to);
    return false;
  }
  if (refused(from, error) || refused(to, error)) return false;
  std::error_code ec;
  if (::renameat(source.folder(), source.name().c_str(), destination.folder(), destination.name().c_str()) != 0)
    ec = std::error_code(errno, std::generic_category());
  if (ec == std::errc::cross_device_link) {
    fs::copy(source.path(), destination.path(), fs::copy_options::recursive, ec);
    if (!ec) fs::remove_all(source.path(), ec);
  }
  if (ec) {
    Log("FileManager: cannot move %@ to %@: %@", from, to, ec.message());
    fill(error, codeFor(ec), ec.message(), from);
    return false;
  }
  makePrivateIfInHome(destination.path());
  return true;
}

bool FileManager::moveItemAtPath_toPathIfAbsent(const std::string& from, const std::string& to, bool* existed,
                                                ns::Error* error) {
  if (existed) *existed = false;
  if (refused(from, error) || refused(to, error)) return false;
  const PlaceInHome source(from), destination(to);
  int err = source.isOpen() ? destination.error() : source.error();
  const int fromFolder = source.folder(), toFolder = destination.folder();
  const char* fromName = source.name().c_str();
  const char* toName = destination.name().c_str();
  if (err == 0 && ::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0) {
    makePrivateIfInHome(destination.path());
    return true;
  }
  if (err == 0) err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // File systems without the no-replace rename: a hard link fails on an existing name too.
    if (::linkat(fromFolder, fromName, toFolder, toName, 0) == 0) {
      ::unlinkat(fromFolder, fromName, 0);
      makePrivateIfInHome(destination.path());
      return true;
    }
    err = errno;
  }
  if (source.isOpen()) ::unlinkat(fromFolder, fromName, 0);
  if (err == EEXIST) {
    if (existed) *existed = true;
    return true;
  }
  std::error_code ec(err, std::generic_category());
  const std::string why = !source.isOpen()        ? source.problem()
                          : !destination.isOpen() ? destination.problem()
                                                  : ec.message();
  Log("FileManager: cannot move %@ to %@: %@", from, to, why);
  fill(error, codeFor(ec), why, from);
  return false;
}

bool FileManager::copyItemAtPath_toPath(const std::string& given, const std::string& to, ns::Error* error) {
  // A file the command was given is copied from what was opened when it began.
  const std::string from = heldInputPath(given);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec))) {
    fill(error, kFileNoSuchFileError, "No such file", given);
    return false;
  }
  // Into the home: made in its folder as opened from the home down.
  const PlaceInHome place(to);
  if (!place.isOpen()) return placeFailed("copy to", to, place, error);
  const std::string& made = place.path();
  if (fs::exists(fs::symlink_status(made, ec))) {
    fill(error, kFileWriteFileExistsError, "File exists", to);
    return false;
  }
  if (refused(to, error)) return false;
  if (fs::is_regular_file(from, ec)) {
    // A copy that the disk cannot hold leaves nothing behind.
    const std::uintmax_t size = fs::file_size(from, ec);
    int failure = 0;
    if (!ec && DiskFaults::allowWrite(to, static_cast<std::size_t>(size), &failure) < size) {
      Log("FileManager: cannot copy %@ to %@: %s", given, to, std::strerror(failure));
      fill(error, codeFor(std::error_code(failure, std::system_category())), std::strerror(failure), to);
      return false;
    }
  }
  // A file is copied here, so that a failure names the side that failed: the library's copy gives one error for
  // both (a full disk at the copy's end reads as an I/O error of the source).
  const bool regular = fs::is_regular_file(from, ec);
  std::string failed = made;
  if (regular)
    ec = copyRegularFile(from, made, &failed);
  else
    fs::copy(from, made, fs::copy_options::recursive, ec);
  if (ec) {
    Log("FileManager: cannot copy %@ to %@: %@", given, to, ec.message());
    fill(error, codeFor(ec), ec.message(), failed == from ? given : to);
    // Nothing was at `to` before: what the failed copy wrote there (a part of the file) goes.
    std::error_code ignored;
    if (ec != std::errc::file_exists) fs::remove_all(made, ignored);
    return false;
  }
  if (fs::is_regular_file(made, ec)) touchWithClock(made);
  // A copy keeps its source's mode: one brought into the home becomes private there.
  makePrivateIfInHome(made);
  return true;
}

std::optional<ns::Data> FileManager::contentsAtPath(const std::string& path) const {
  return readWholeFile<ns::Data>(path);
}

bool FileManager::createFileAtPath_contents(const std::string& path, const ns::Data& data) {
  return writeBytes(path, data.data(), data.size(), true);
}

std::vector<std::string> FileManager::contentsOfDirectoryAtPath(const std::string& path, ns::Error* error) const {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) {
    fill(error, ec == std::errc::no_such_file_or_directory ? kFileReadNoSuchFileError : codeFor(ec), ec.message(),
         path);
    return names;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::int64_t> FileManager::fileSizeAtPath(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

std::optional<ns::Date> FileManager::modificationDateAtPath(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  double since1970 = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
  return ns::Date::dateWithTimeIntervalSince1970(since1970);
}

void FileManager::touchWithClock(const std::string& path) { touchWithClock(-1, path); }

void FileManager::touchWithClock(int fd, const std::string& path) {
  if (!Clock::isFake() || refusedInReadOnlyHome(path)) return;
  double t = Clock::now().timeIntervalSince1970();
  double whole = std::floor(t);
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(whole);
  times[0].tv_nsec = static_cast<long>((t - whole) * 1e9);
  times[1] = times[0];
  if (fd >= 0) {
    if (::futimens(fd, times) != 0) Log("FileManager: cannot set the date of %@: %s", path, std::strerror(errno));
    return;
  }
  const PlaceInHome place(path);
  if (!place.isOpen() || ::utimensat(place.folder(), place.name().c_str(), times, 0) != 0)
    Log("FileManager: cannot set the date of %@: %@", path,
        place.isOpen() ? std::string(std::strerror(errno)) : place.problem());
}

std::optional<std::string> stringWithContentsOfFile(const std::string& path) {
  auto text = readWholeFile<std::string>(path);
  if (!text) return std::nullopt;
  if (!isValidUTF8(*text)) {
    Log("FileManager: %@ is not UTF-8 text", path);
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> homeFileText(const std::string& path) {
  const PlaceInHome place(path);
  if (!place.isOpen()) return std::nullopt;
  const int fd = ::openat(place.folder(), place.name().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  auto text = readWholeOpenFile<std::string>(fd, st, path);
  if (!text || !isValidUTF8(*text)) return std::nullopt;
  return text;
}

bool writeStringToFile(const std::string& path, const std::string& text, bool atomically) {
  return writeBytes(path, text.data(), text.size(), atomically);
}

void setHomeReadOnly(bool readOnly) { gHomeReadOnly.store(readOnly); }

bool homeReadOnly() { return gHomeReadOnly.load(); }

bool refusedInReadOnlyHome(const std::string& path) {
  if (!gHomeReadOnly.load() || !isInHome(path)) return false;
  Log("FileManager: %@ is not changed: this process changes nothing in the home", path);
  errno = EROFS;
  return true;
}

int createHeldFile(const std::string& path) {
  const PlaceInHome place(path);
  if (!place.isOpen()) {
    errno = place.error();
    return -1;
  }
  return createHeldFileAt(place.folder(), place.name(), path);
}

int createHeldFileAt(int folder, const std::string& name, const std::string& path) {
  if (refusedInReadOnlyHome(path)) return -1;
  const bool inHome = isInHome(path);
  for (int tries = 0; tries < 8; ++tries) {
    const int fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            inHome ? kPrivateFileMode : 0666);
    if (fd < 0) return -1;
    // open's mode is cut by the umask: a file of the home is the user's alone, exactly.
    if (inHome && ::fchmod(fd, kPrivateFileMode) != 0)
      Log("FileManager: cannot make %@ private: %s", path, std::strerror(errno));
    // A file system without locks (some network and user-space ones) still gets the file, unheld.
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::unlinkat(folder, name.c_str(), 0);
      ::close(fd);
      errno = error;
      return -1;
    }
    // Taken for an abandoned file (and removed) in the moment between its making and the lock: made again.
    if (st.st_nlink > 0) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

int takeAbandonedFile(const std::string& path) {
  const PlaceInHome place(path);
  return place.isOpen() ? takeAbandonedFileAt(place.folder(), place.name()) : -1;
}

int takeAbandonedFileAt(int folder, const std::string& name) {
  const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat held {
  }, named{};
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) ||
      ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != held.st_ino ||
      named.st_dev != held.st_dev) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void releaseHeldFile(int fd) {
  if (fd >= 0) ::close(fd);
}

bool writeHeldFile(int fd, const std::string& path, const std::string& text) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
  int failure = 0;
  std::size_t left = DiskFaults::allowWrite(path, text.size(), &failure);
  const char* p = text.data();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      Log("FileManager: cannot write %@: %s", path, std::strerror(errno));
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (failure != 0) {
    Log("FileManager: cannot write %@: %s", path, std::strerror(failure));
    errno = failure;
    return false;
  }
  return true;
}

std::vector<std::string> removeEndedWritersTemporaries(const std::string& folder) {
  const auto digits = [](const std::string& t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // "NAME.tmp-<digits>-<digits>" (".NAME.tmp-<digits>-<digits>" too), NAME not empty.
  const auto writersTemporary = [&](const std::string& name) {
    const std::size_t at = name.rfind(".tmp-");
    if (at == std::string::npos || at == 0) return false;
    const std::string rest = name.substr(at + 5);
    const std::size_t dash = rest.find('-');
    return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
  };
  // ".NAME.tmp-PID" (ReplacementFile).
  const auto sibling = [&](const std::string& name) {
    const std::size_t at = name.rfind(".tmp-");
    return name.size() >= 2 && name[0] == '.' && at != std::string::npos && at != 0 && digits(name.substr(at + 5));
  };
  // A folder of the home as opened from the home down: one exchanged for a link is not looked in.
  int fd = openHomeFolder(folder, false, false);
  if (fd < 0 && errno == EXDEV) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::vector<std::string> removed;
  if (fd < 0) return removed;
  std::vector<std::string> candidates;
  const int listing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      const bool fileWriters = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
      struct stat st {};
      if ((fileWriters || writersTemporary(name) || sibling(name)) &&
          ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
        candidates.push_back(name);
    }
    ::closedir(dir);
  } else if (listing >= 0) {
    ::close(listing);
  }
  // Whether its writer still runs is told by the lock it holds, whatever process number the name carries.
  std::string shown = folder;
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  for (const std::string& name : candidates) {
    const int held = takeAbandonedFileAt(fd, name);
    if (held < 0) continue;
    if (::unlinkat(fd, name.c_str(), 0) == 0) removed.push_back(shown + "/" + name);
    ::close(held);
  }
  ::close(fd);
  return removed;
}

namespace {

// Each entry of the open folder `fd` (at `path`) as `decide` says; links are never followed.
void clearOpenFolder(int fd, const std::string& path,
                     const std::function<ClearEntry(const std::string&, const struct stat&)>& decide) {
  const int listing = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) ::close(listing);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const ClearEntry what = decide ? decide(path + "/" + name, st) : ClearEntry::Remove;
    if (what == ClearEntry::Keep) continue;
    if (what == ClearEntry::Clear && S_ISDIR(st.st_mode)) {
      const int inner = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (inner >= 0) {
        clearOpenFolder(inner, path + "/" + name, decide);
        ::close(inner);
      }
      // Left while it holds what is kept.
      ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
      continue;
    }
    removeEntryAt(fd, name, st);
  }
}

int removeEntryAt(int folder, const std::string& name, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
  const int inner = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner >= 0) {
    clearOpenFolder(inner, name, nullptr);
    ::close(inner);
  }
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

}  // namespace

void clearOpenedFolder(int fd, const std::string& path,
                       const std::function<ClearEntry(const std::string& entry, const struct stat& st)>& decide) {
  if (fd < 0 || refusedInReadOnlyHome(path)) return;
  // From its first entry, however far it was listed before.
  (void)::lseek(fd, 0, SEEK_SET);
  clearOpenFolder(fd, path, decide);
}

void clearFolder(const std::string& path,
                 const std::function<ClearEntry(const std::string& entry, const struct stat& st)>& decide) {
  // A trailing "/" would have the system follow a link there.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (refusedInReadOnlyHome(folder)) return;
  // A folder of the home is looked for in its own folder as opened from the home down.
  const PlaceInHome place(folder);
  if (!place.isOpen()) return;
  const int fd = ::openat(place.folder(), place.name().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    struct stat st {};
    if (::fstatat(place.folder(), place.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      Log("FileManager: %@ is a link, not a folder: the link is removed, not what it names", folder);
      ::unlinkat(place.folder(), place.name().c_str(), 0);
    }
    return;
  }
  clearOpenFolder(fd, folder, decide);
  ::close(fd);
}

int openFileDescriptor(const std::string& path, int flags) {
  // Opening to read, or to append (the log), changes nothing that is there.
  const bool changes = (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 && !(flags & O_APPEND);
  if (changes && refusedInReadOnlyHome(path)) return -1;
  const bool inHome = isInHome(path);
  // A file of the home written, made or added to is opened in its folder as opened from the home down.
  std::optional<PlaceInHome> place;
  if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0) {
    place.emplace(path);
    if (!place->isOpen()) {
      errno = place->error();
      return -1;
    }
  }
  // Nor is a link in the file's own place written through (the log exchanged for a link to a user's file); a
  // file already open, named by its descriptor ("/proc/self/fd/N"), is that file.
  const int nofollow = place && inHome && !namesDescriptor(path) ? O_NOFOLLOW : 0;
  int fd =
      ::open((place ? place->path() : path).c_str(), flags | nofollow | O_CLOEXEC, inHome ? kPrivateFileMode : 0666);
  if (fd < 0 || !inHome || !(flags & O_CREAT)) return fd;
  // open's mode is cut by the umask and applies only to a new file: an old one is made private too.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) != kPrivateFileMode &&
      ::fchmod(fd, kPrivateFileMode) != 0)
    Log("FileManager: cannot make %@ private: %s", path, std::strerror(errno));
  return fd;
}

std::FILE* openFileForWriting(const std::string& path, const char* mode) {
  if (!mode || (mode[0] != 'w' && mode[0] != 'a')) return std::fopen(path.c_str(), mode ? mode : "r");
  const int access = std::strchr(mode, '+') ? O_RDWR : O_WRONLY;
  const int fd = openFileDescriptor(path, access | O_CREAT | (mode[0] == 'w' ? O_TRUNC : O_APPEND));
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return file;
}

}  // namespace ns
