#include "ns/FileWriter.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/Log.h"

namespace ns {

namespace {

// The siblings being written, for the signal handler: fixed storage it may read without allocating.
constexpr int kSlots = 32;
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX];
};
std::array<Slot, kSlots> gSlots;
std::mutex gSlotsMutex;

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction gBefore[std::size(kCaught)];

void removeSiblingsAndEnd(int signal) {
  for (Slot& slot : gSlots)
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    if (kCaught[i] != signal) continue;
    // A handler someone installed before goes on as it would have; else the signal ends the process.
    if (!(gBefore[i].sa_flags & SA_SIGINFO) && gBefore[i].sa_handler != SIG_DFL && gBefore[i].sa_handler != SIG_IGN) {
      gBefore[i].sa_handler(signal);
      return;
    }
  }
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Taken only for the signals that would end the process as they stand: one ignored (a background job's
// SIGINT, a closed pipe the caller ignores) stays ignored.
void catchSignalsOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (std::size_t i = 0; i < std::size(kCaught); ++i) {
      if (::sigaction(kCaught[i], nullptr, &gBefore[i]) != 0) continue;
      if (gBefore[i].sa_handler == SIG_IGN || (gBefore[i].sa_flags & SA_SIGINFO)) continue;
      struct sigaction action {};
      action.sa_handler = removeSiblingsAndEnd;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESTART;
      ::sigaction(kCaught[i], &action, nullptr);
    }
  });
}

int takeSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  catchSignalsOnce();
  std::lock_guard<std::mutex> lock(gSlotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = gSlots[static_cast<std::size_t>(i)];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void freeSlot(int& i) {
  if (i < 0) return;
  gSlots[static_cast<std::size_t>(i)].used.store(false, std::memory_order_release);
  i = -1;
}

namespace fs = std::filesystem;

bool isNumber(const std::string& text) {
  return !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
}

// "/proc/PID/fd/N" or "/proc/PID/task/TID/fd/N", as a resolved /proc/self or /proc/thread-self gives it.
struct ProcDescriptor {
  bool is = false;
  bool own = false;  // PID is this process
  int fd = -1;
};

ProcDescriptor procDescriptor(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path) parts.push_back(part.string());
  ProcDescriptor d;
  const bool plain = parts.size() == 5 && parts[3] == "fd";
  const bool task = parts.size() == 7 && parts[3] == "task" && isNumber(parts[4]) && parts[5] == "fd";
  if ((!plain && !task) || parts[0] != "/" || parts[1] != "proc" || !isNumber(parts[2]) || !isNumber(parts.back()))
    return d;
  d.is = true;
  d.own = std::stol(parts[2]) == static_cast<long>(::getpid());
  d.fd = std::stoi(parts.back());
  return d;
}

// A stream socket of this machine, connected; -1 with errno when it cannot be.
int connectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int failure = errno;
    ::close(fd);
    errno = failure;
    return -1;
  }
  return fd;
}

// All of it, waiting on a descriptor that takes no more for now (a non-blocking pipe); 0 or the errno.
int writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd wait{fd, POLLOUT, 0};
      ::poll(&wait, 1, -1);
      continue;
    }
    if (n < 0) return errno;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

OutputTarget outputTarget(const std::string& path) {
  OutputTarget target;
  target.path = path;
  std::error_code ec;
  fs::path at = fs::absolute(path, ec);
  if (ec) return target;
  // As the system follows links: the folders of each step resolved as they stand, the last name in turn.
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path name = at.filename();
    if (name.empty() || name == "." || name == "..") {
      const fs::path resolved = fs::weakly_canonical(at, ec);
      if (!ec) target.path = resolved.string();
      return target;
    }
    const fs::path folder = fs::weakly_canonical(at.parent_path(), ec);
    if (ec) return target;
    const fs::path full = folder / name;
    target.path = full.string();
    if (const ProcDescriptor d = procDescriptor(full); d.is) {
      target.opened = true;
      if (d.own) target.descriptor = d.fd;
      return target;
    }
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(full.c_str(), link.data(), link.size());
    if (n < 0) return target;
    link.resize(static_cast<std::size_t>(n));
    at = fs::path(link).is_absolute() ? fs::path(link) : folder / link;
  }
  // A loop of links: the path stays a link, which writing through fails on with the system's reason.
  return target;
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path), target_(path) {
  const OutputTarget where = outputTarget(path);
  target_ = where.path;
  descriptor_ = where.descriptor;
  opened_ = where.opened;
  struct stat st {};
  const bool there = ::lstat(target_.c_str(), &st) == 0;
  if (there && S_ISDIR(st.st_mode)) {
    temporary_ = path;
    done_ = true;
    return;
  }
  if (opened_ || (there && !S_ISREG(st.st_mode))) {
    scratch_ = ::memfd_create("kelvo-output", MFD_CLOEXEC);
    if (scratch_ >= 0) {
      temporary_ = "/proc/self/fd/" + std::to_string(scratch_);
    } else {
      Log("FileManager: no scratch file for %@: %s", path_, std::strerror(errno));
      temporary_ = path;
      done_ = true;
    }
    return;
  }
  const fs::path beside(target_);
  const std::string sibling =
      (beside.parent_path() / ("." + beside.filename().string() + ".tmp-" + std::to_string(::getpid()))).string();
  // Held from its making, so no other process takes it for an ended writer's; one a running writer of the
  // same process number holds (another PID namespace) is left to it, and this one gets a name of its own.
  temporary_ = sibling;
  held_ = createHeldFile(sibling);
  if (held_ < 0 && errno == EEXIST) {
    // Left by a writer that ended: it goes, as the next owner of a home would remove it.
    if (const int left = takeAbandonedFile(sibling); left >= 0) {
      ::unlink(sibling.c_str());
      ::close(left);
      held_ = createHeldFile(sibling);
    } else {
      errno = EEXIST;
    }
  }
  for (int n = 1; held_ < 0 && errno == EEXIST && n < 64; ++n) {
    temporary_ = sibling + "-" + std::to_string(n);
    held_ = createHeldFile(temporary_);
  }
  // Not made: the writer's own open of it says why.
  if (held_ < 0) temporary_ = sibling;
  slot_ = takeSlot(temporary_);
}

void ReplacementFile::release() {
  if (held_ < 0) return;
  ::close(held_);
  held_ = -1;
}

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::writeThrough(int* error) {
  int out = -1;
  if (descriptor_ >= 0) {
    // What this process printed there before goes first.
    if (descriptor_ == STDOUT_FILENO) std::fflush(stdout);
    if (descriptor_ == STDERR_FILENO) std::fflush(stderr);
    out = ::fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  } else {
    struct stat st {};
    const bool there = ::stat(target_.c_str(), &st) == 0;
    // Another process's descriptor of a file, opened again by its name: added to, as its writer may do.
    const int append = opened_ && there && S_ISREG(st.st_mode) ? O_APPEND : 0;
    out = there && S_ISSOCK(st.st_mode) ? connectTo(target_)
                                        : ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | append);
  }
  int failure = out < 0 ? errno : 0;
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0; failure == 0;) {
    const ssize_t n = ::pread(scratch_, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) failure = errno;
      break;
    }
    at += n;
    failure = writeAll(out, buffer.data(), static_cast<std::size_t>(n));
  }
  if (out >= 0 && ::close(out) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure == 0) return true;
  if (error) *error = failure;
  Log("FileManager: cannot write %@: %s", path_, std::strerror(failure));
  return false;
}

bool ReplacementFile::commit(int* error) {
  if (scratch_ >= 0 && !done_) {
    done_ = true;
    const bool written = writeThrough(error);
    ::close(scratch_);
    scratch_ = -1;
    return written;
  }
  if (done_) return temporary_ == path_;
  done_ = true;
  struct stat before {};
  if (::stat(target_.c_str(), &before) == 0) (void)::chmod(temporary_.c_str(), before.st_mode & 07777);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int failure = errno;
    if (error) *error = failure;
    Log("FileManager: cannot replace %@: %s", path_, std::strerror(failure));
    ::unlink(temporary_.c_str());
    freeSlot(slot_);
    release();
    return false;
  }
  freeSlot(slot_);
  release();
  FileManager::touchWithClock(target_);
  return true;
}

void ReplacementFile::discard() {
  if (scratch_ >= 0) {
    ::close(scratch_);
    scratch_ = -1;
  }
  if (done_) return;
  done_ = true;
  if (temporary_.rfind("/proc/self/fd/", 0) == 0) return;
  ::unlink(temporary_.c_str());
  freeSlot(slot_);
  release();
}

FileWriter::FileWriter(const std::string& path) : path_(path), file_(path) {
  fd_ = openFileDescriptor(file_.temporaryPath(), O_WRONLY | O_CREAT | O_TRUNC);
  if (fd_ < 0) {
    error_ = errno;
    Log("FileManager: cannot create %@: %s", file_.temporaryPath(), std::strerror(error_));
  }
}

FileWriter::~FileWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void FileWriter::fail(int error) {
  if (error_ == 0) {
    error_ = error;
    Log("FileManager: cannot write %@: %s", path_, std::strerror(error));
  }
}

bool FileWriter::write(const void* bytes, std::size_t size) {
  if (fd_ < 0 || error_ != 0) return false;
  int failure = 0;
  std::size_t left = DiskFaults::allowWrite(path_, size, &failure);
  const auto* p = static_cast<const char*>(bytes);
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (failure != 0) {
    fail(failure);
    return false;
  }
  return true;
}

bool FileWriter::commit() {
  if (fd_ < 0) return false;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail(errno);
  if (error_ != 0) {
    file_.discard();
    return false;
  }
  int failure = 0;
  if (!file_.commit(&failure)) {
    error_ = failure;
    return false;
  }
  return true;
}

}  // namespace ns
