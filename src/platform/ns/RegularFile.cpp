#include "ns/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/HomeFiles.h"

namespace ns {

namespace {

std::mutex gHeldMutex;
std::map<std::string, std::shared_ptr<int>>& heldInputs() {
  static std::map<std::string, std::shared_ptr<int>> held;
  return held;
}

std::string absoluteSpelling(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
  return ec ? path : absolute.string();
}

// The descriptor held for `path`, or -1.
int heldInput(const std::string& path) {
  std::lock_guard<std::mutex> lock(gHeldMutex);
  auto it = heldInputs().find(path);
  if (it == heldInputs().end()) it = heldInputs().find(absoluteSpelling(path));
  return it == heldInputs().end() ? -1 : *it->second;
}

// A path as said: one through a held folder or file ("/proc/self/fd/N/...") by its own path.
std::string shown(const std::string& path) { return pathThroughDescriptor(path); }

std::string tooLarge(const std::string& path, long long size, std::int64_t maxBytes) {
  return format("%@ is %lld bytes; at most %lld bytes are read", shown(path), size, static_cast<long long>(maxBytes));
}

}  // namespace

void holdInputFile(const std::string& path, int fd) {
  auto held = std::shared_ptr<int>(new int(fd), [](int* d) {
    ::close(*d);
    delete d;
  });
  std::error_code ec;
  const std::filesystem::path given(path);
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(std::filesystem::absolute(given, ec).parent_path(), ec);
  std::lock_guard<std::mutex> lock(gHeldMutex);
  heldInputs()[path] = held;
  heldInputs()[absoluteSpelling(path)] = held;
  if (!ec && given.has_filename()) heldInputs()[(folder / given.filename()).string()] = held;
}

std::string heldInputPath(const std::string& path) {
  const int fd = heldInput(path);
  return fd < 0 ? path : "/proc/self/fd/" + std::to_string(fd);
}

int statInputFile(const std::string& path, struct stat* st) {
  const int fd = heldInput(path);
  return fd >= 0 ? ::fstat(fd, st) : ::stat(path.c_str(), st);
}

int openRegularFile(const std::string& path, struct stat* st) {
  struct stat own {};
  if (!st) st = &own;
  // The held file opened again by its descriptor's name reads from its start, apart from other readers.
  const int held = heldInput(path);
  const std::string name = held >= 0 ? "/proc/self/fd/" + std::to_string(held) : path;
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    const int error = S_ISREG(st->st_mode) ? errno : EINVAL;
    ::close(fd);
    errno = error;
    return -1;
  }
  // Read as any file is, waiting for what is slow to come.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* openRegularFileStream(const std::string& path, bool update) {
  int fd = -1;
  if (!update) {
    fd = openRegularFile(path);
  } else {
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      const int error = S_ISREG(st.st_mode) ? errno : EINVAL;
      ::close(fd);
      fd = -1;
      errno = error;
    }
    if (fd >= 0) {
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
  }
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, update ? "r+b" : "rb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return file;
}

std::string notRegularFileReason(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISLNK(mode)) return "it is a symbolic link, not a regular file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

std::string notUsableAsRegularFile(const std::string& path) {
  if (path.empty()) return "";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? "it is a symbolic link, not a regular file" : "";
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  return regular ? "" : notRegularFileReason(st.st_mode);
}

std::string openFailureReason(const std::string& path, int error, bool writing) {
  if (error == EROFS) return "it is on a read-only file system";
  if (error != EACCES && error != EPERM) return std::strerror(error);
  const char* may = writing ? "writable" : "readable";
  struct stat st {};
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (::lstat(path.c_str(), &st) == 0) {
    // The file may be opened by this user, but not its folder, which the home's files are opened through.
    struct stat in {};
    if (::access(path.c_str(), writing ? W_OK : R_OK) == 0 && ::stat(folder.empty() ? "." : folder.c_str(), &in) == 0 &&
        ::access(folder.empty() ? "." : folder.c_str(), R_OK) != 0)
      return format("its folder is not readable by this user%s",
                    in.st_uid != ::geteuid() ? " (the folder belongs to another user)" : "");
    return format("it is not %s by this user%s", may, st.st_uid != ::geteuid() ? " (it belongs to another user)" : "");
  }
  // Not there, or not even looked at: its folder keeps it from this user.
  const bool hidden = errno == EACCES;
  const bool others = ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0 && st.st_uid != ::geteuid();
  return format("its folder is not %s by this user%s", hidden ? "open" : "writable",
                others ? " (the folder belongs to another user)" : "");
}

std::string accessProblem(const std::string& path, bool writing) {
  if (::access(path.c_str(), writing ? W_OK : R_OK) == 0) return "";
  const int error = errno;
  return error == EACCES || error == EPERM || error == EROFS ? openFailureReason(path, error, writing) : "";
}

std::string unreadableHomeFolder(const std::string& path) {
  const std::filesystem::path home = std::filesystem::path(FileManager::homeDirectory()).lexically_normal();
  for (std::filesystem::path folder = std::filesystem::path(path).parent_path().parent_path();
       !folder.empty() && folder != home && folder.string().size() > home.string().size();
       folder = folder.parent_path()) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && ::access(folder.c_str(), R_OK) != 0)
      return format("its folder %@ is not readable by this user%s", folder.string(),
                    st.st_uid != ::geteuid() ? " (the folder belongs to another user)" : "");
  }
  return "";
}

std::string unreadableHomeFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Not even looked at: a folder above it keeps it from this user.
    const std::string above = errno == EACCES ? unreadableHomeFolder(path) : "";
    return above.empty() ? "" : format("%@ cannot be read: %@", pathThroughDescriptor(path), above);
  }
  if (S_ISLNK(st.st_mode)) return "";
  // It is opened through its folders from the home down, which must be readable too.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (::access(path.c_str(), R_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), R_OK) == 0) {
    const std::string above = unreadableHomeFolder(path);
    return above.empty() ? "" : format("%@ cannot be read: %@", pathThroughDescriptor(path), above);
  }
  return format("%@ cannot be read: %@", pathThroughDescriptor(path), openFailureReason(path, EACCES, false));
}

namespace {
std::mutex gHomeFileProblemsMutex;
std::vector<std::string> gHomeFileProblems, gHomeFileProblemsSaid;
}  // namespace

void noteHomeFileProblem(const std::string& line) {
  std::lock_guard<std::mutex> lock(gHomeFileProblemsMutex);
  if (std::find(gHomeFileProblemsSaid.begin(), gHomeFileProblemsSaid.end(), line) != gHomeFileProblemsSaid.end())
    return;
  gHomeFileProblemsSaid.push_back(line);
  gHomeFileProblems.push_back(line);
}

std::vector<std::string> takeHomeFileProblems() {
  std::lock_guard<std::mutex> lock(gHomeFileProblemsMutex);
  return std::exchange(gHomeFileProblems, {});
}

std::string readProblem(const std::string& path) {
  struct stat st {};
  const int fd = openRegularFile(path, &st);
  if (fd >= 0) {
    ::close(fd);
    return "";
  }
  if (errno == EINVAL) return format("cannot read %@: %@", shown(path), notRegularFileReason(st.st_mode));
  const int error = errno;
  // What cannot even be opened so (a socket) is said by what it is.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return format("cannot read %@: %@", shown(path), notRegularFileReason(st.st_mode));
  return format("cannot read %@: %s", shown(path), std::strerror(error));
}

std::string regularFileProblem(const std::string& path, std::int64_t maxBytes) {
  struct stat st {};
  if (statInputFile(path, &st) != 0) return format("cannot read %@: %s", shown(path), std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return format("%@ is not a regular file", shown(path));
  if (st.st_size > maxBytes) return tooLarge(path, static_cast<long long>(st.st_size), maxBytes);
  return "";
}

std::optional<ns::Data> contentsOfRegularFile(const std::string& path, std::int64_t maxBytes, std::string* problem) {
  std::string why = regularFileProblem(path, maxBytes);
  struct stat st {};
  // Opened without waiting for a writer, in case a FIFO took the file's place since.
  const int fd = why.empty() ? openRegularFile(path, &st) : -1;
  if (why.empty() && fd < 0)
    why = errno == EINVAL ? format("%@ is not a regular file", shown(path))
                          : format("cannot read %@: %s", shown(path), std::strerror(errno));
  ns::Data bytes;
  if (why.empty()) {
    bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, maxBytes)) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = format("cannot read %@: %s", shown(path), std::strerror(errno));
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (got == bytes.size() && static_cast<std::int64_t>(got) <= maxBytes)
        bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(maxBytes) + 1));
    }
    bytes.resize(got);
    if (why.empty() && static_cast<std::int64_t>(got) > maxBytes)
      why = format("%@ is more than %lld bytes; at most %lld bytes are read", shown(path),
                   static_cast<long long>(maxBytes), static_cast<long long>(maxBytes));
  }
  if (fd >= 0) ::close(fd);
  if (!why.empty()) {
    if (problem) *problem = why;
    return std::nullopt;
  }
  return bytes;
}

std::unique_ptr<RegularFileReader> RegularFileReader::open(const std::string& path, std::int64_t maxBytes,
                                                           std::string* problem) {
  std::string why = regularFileProblem(path, maxBytes);
  // Opened without waiting for a writer, in case a FIFO took the file's place since.
  const int fd = why.empty() ? openRegularFile(path) : -1;
  if (why.empty() && fd < 0)
    why = errno == EINVAL ? format("%@ is not a regular file", shown(path))
                          : format("cannot read %@: %s", shown(path), std::strerror(errno));
  if (!why.empty()) {
    if (problem) *problem = why;
    return nullptr;
  }
  return std::unique_ptr<RegularFileReader>(new RegularFileReader(fd, path, maxBytes));
}

RegularFileReader::RegularFileReader(int fd, std::string path, std::int64_t maxBytes)
    : fd_(fd), path_(std::move(path)), maxBytes_(maxBytes) {}

RegularFileReader::~RegularFileReader() { ::close(fd_); }

std::string RegularFileReader::name() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::ptrdiff_t RegularFileReader::readAt(std::int64_t offset, char* into, std::size_t room, std::string* problem) {
  for (;;) {
    const ssize_t n = ::pread(fd_, into, room, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (problem) *problem = format("cannot read %@: %s", shown(path_), std::strerror(errno));
      return -1;
    }
    if (offset + n > maxBytes_) {
      if (problem)
        *problem = format("%@ is more than %lld bytes; at most %lld bytes are read", shown(path_),
                          static_cast<long long>(maxBytes_), static_cast<long long>(maxBytes_));
      return -1;
    }
    return n;
  }
}

}  // namespace ns
