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
#include <map>
#include <mutex>
#include <vector>

#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/Log.h"
#include "ns/PausePoints.h"
#include "ns/Process.h"

namespace ns {

namespace {

// The siblings being written, for the signal handler: fixed storage it may read without allocating, each
// sibling by the open folder it is in and its name there.
constexpr int kSlots = 32;
struct Slot {
  std::atomic<bool> used{false};
  int folder = -1;
  char name[NAME_MAX + 1];
};
std::array<Slot, kSlots> gSlots;
std::mutex gSlotsMutex;

constexpr int kCaught[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
struct sigaction gBefore[std::size(kCaught)];
// While a commit renames a sibling into place and says so: a signal then waits for it (gHeldSignal).
std::atomic<int> gCommitting{0};
std::atomic<int> gHeldSignal{0};

void removeSiblingsAndEnd(int signal) {
  // What is being written under a hold is finished first; the signal comes back as the hold ends.
  if (Process::holdBackEndingSignal(signal)) return;
  if (gCommitting.load() > 0) {
    gHeldSignal.store(signal);
    return;
  }
  for (Slot& slot : gSlots)
    if (slot.used.load(std::memory_order_acquire)) ::unlinkat(slot.folder, slot.name, 0);
  for (std::size_t i = 0; i < std::size(kCaught); ++i) {
    if (kCaught[i] != signal) continue;
    // A handler someone installed before goes on as it would have; else the signal ends the process.
    if (!(gBefore[i].sa_flags & SA_SIGINFO) && gBefore[i].sa_handler != SIG_DFL && gBefore[i].sa_handler != SIG_IGN) {
      gBefore[i].sa_handler(signal);
      return;
    }
  }
  Process::endBySignal(signal);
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

int takeSlot(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  catchSignalsOnce();
  std::lock_guard<std::mutex> lock(gSlotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = gSlots[static_cast<std::size_t>(i)];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    slot.folder = folder;
    std::memcpy(slot.name, name.c_str(), name.size() + 1);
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

// A signal held while a commit was under way ends the process now, as it would have.
void endCommitting() {
  if (gCommitting.fetch_sub(1) == 1)
    if (const int signal = gHeldSignal.exchange(0)) ::raise(signal);
}

std::function<void(const std::string&, bool)>& placedObserver() {
  static std::function<void(const std::string&, bool)> observer;
  return observer;
}

// The outputs a command checked, by the path given and by its absolute spelling.
std::mutex gKeptMutex;
std::map<std::string, std::shared_ptr<const OpenedOutput>>& keptOutputs() {
  static std::map<std::string, std::shared_ptr<const OpenedOutput>> kept;
  return kept;
}

std::string absoluteSpelling(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec).lexically_normal();
  return ec ? path : absolute.string();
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

// Whether `path` is spelled as a file the home keeps, or one of its tmp/: never an output a user names.
bool keptByTheHome(const std::string& path) {
  std::error_code ec;
  const fs::path target = fs::absolute(path, ec).lexically_normal();
  if (ec) return false;
  std::vector<std::string> folders = keptInHome();
  folders.push_back(FileManager::homeDirectory() + "/tmp");
  for (const std::string& folder : folders) {
    const fs::path relative = target.lexically_relative(fs::absolute(folder, ec).lexically_normal());
    if (!ec && !relative.empty() && *relative.begin() != "..") return true;
  }
  return false;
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

std::shared_ptr<const OpenedOutput> OpenedOutput::open(const std::string& path) {
  std::shared_ptr<OpenedOutput> out(new OpenedOutput());
  out->path_ = path;
  const OutputTarget target = outputTarget(path);
  if (target.opened) {
    out->opened_ = true;
    out->path_ = target.path;
    if (target.descriptor >= 0) {
      out->descriptor_ = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 3);
      if (out->descriptor_ < 0) out->error_ = errno;
    }
    return out;
  }
  std::error_code ec;
  fs::path rest = fs::absolute(path, ec);
  if (ec) {
    out->error_ = ec.value();
    return out;
  }
  int folder = -1;
  if (keptByTheHome(path)) {
    // A file the home keeps (a queued request's body, say) is made in its folder as opened from the home down,
    // in place of whatever is at its name, a link or a FIFO too: nothing outside the home is written through it.
    const PlaceInHome place(path);
    folder = place.isOpen() ? ::fcntl(place.folder(), F_DUPFD_CLOEXEC, 3) : -1;
    if (folder < 0) {
      out->error_ = place.isOpen() ? errno : place.error();
      return out;
    }
    out->name_ = place.name();
    struct stat st {};
    const unsigned mode = ::fstatat(folder, out->name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
    out->mode_ = S_ISDIR(mode) || S_ISREG(mode) ? mode : 0;
  }
  // Each step's folder opened from the one before: a relative link is read in the folder that holds it.
  for (int hops = 0, walk = folder < 0; walk; ++hops) {
    std::string leaf = rest.filename().string();
    fs::path up = rest.parent_path();
    if (leaf.empty() || leaf == "." || leaf == "..") {
      // The path names a folder: opened as itself, which its writer then fails on.
      up = rest;
      leaf = ".";
    }
    if (up.empty()) up = ".";
    const int base = rest.is_absolute() || folder < 0 ? AT_FDCWD : folder;
    const int next = ::openat(base, up.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const int failure = errno;
    if (folder >= 0) ::close(folder);
    folder = next;
    if (folder < 0) {
      out->error_ = failure;
      return out;
    }
    out->name_ = leaf;
    // What stands at the name, and where it leads when it is a link: looked at again when a link is swapped for
    // something else between the two looks.
    std::string link(PATH_MAX, '\0');
    ssize_t n = -1;
    for (int look = 0; look < 8; ++look) {
      struct stat st {};
      out->mode_ = ::fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? st.st_mode : 0;
      if (leaf == "." || !S_ISLNK(out->mode_)) break;
      n = ::readlinkat(folder, leaf.c_str(), link.data(), link.size());
      if (n >= 0 || errno != EINVAL) break;
    }
    if (leaf == "." || !S_ISLNK(out->mode_)) break;
    // A loop of links, as the system would say.
    if (hops == 40) {
      out->error_ = ELOOP;
      break;
    }
    out->mode_ = 0;
    if (n <= 0) {
      out->error_ = n < 0 ? errno : ENOENT;
      break;
    }
    link.resize(static_cast<std::size_t>(n));
    rest = link;
  }
  out->folder_ = folder;
  // The folder's own path, as the system holds it for what was opened.
  std::string real(PATH_MAX, '\0');
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(folder)).c_str(), real.data(), real.size());
  if (n > 0 && real[0] == '/') {
    real.resize(static_cast<std::size_t>(n));
    out->path_ = out->name_ == "." ? real : (fs::path(real) / out->name_).string();
  }
  return out;
}

OpenedOutput::~OpenedOutput() {
  if (folder_ >= 0) ::close(folder_);
  if (descriptor_ >= 0) ::close(descriptor_);
}

void keepOutput(const std::string& path, std::shared_ptr<const OpenedOutput> output) {
  std::lock_guard<std::mutex> lock(gKeptMutex);
  keptOutputs()[absoluteSpelling(path)] = output;
  keptOutputs()[path] = std::move(output);
}

std::shared_ptr<const OpenedOutput> keptOutput(const std::string& path) {
  std::lock_guard<std::mutex> lock(gKeptMutex);
  auto it = keptOutputs().find(path);
  if (it == keptOutputs().end()) it = keptOutputs().find(absoluteSpelling(path));
  return it == keptOutputs().end() ? nullptr : it->second;
}

void forgetKeptOutputs() {
  std::lock_guard<std::mutex> lock(gKeptMutex);
  keptOutputs().clear();
}

void ReplacementFile::catchSignals() { catchSignalsOnce(); }

void ReplacementFile::setPlacedObserver(std::function<void(const std::string& path, bool replaced)> observer) {
  placedObserver() = std::move(observer);
}

ReplacementFile::ReplacementFile(const std::string& path) : path_(path) {
  place_ = keptOutput(path);
  kept_ = place_ != nullptr;
  if (!place_) place_ = OpenedOutput::open(path);
  // What was there when the output was opened decides: what is no regular file is written into, anything
  // else replaced by a rename in its folder, whatever stands there by now.
  const OpenedOutput& at = *place_;
  const unsigned mode = at.mode();
  if (at.error() != 0 || at.name() == "." || S_ISDIR(mode)) {
    error_ = at.error() != 0 ? at.error() : EISDIR;
    done_ = true;
    return;
  }
  if (at.opened() || (mode != 0 && !S_ISREG(mode))) {
    scratch_ = ::memfd_create("kelvo-output", MFD_CLOEXEC);
    if (scratch_ < 0) {
      error_ = errno;
      Log("FileManager: no scratch file for %@: %s", path_, std::strerror(error_));
      done_ = true;
      return;
    }
    temporary_ = "/proc/self/fd/" + std::to_string(scratch_);
    return;
  }
  if (!makeSibling()) {
    done_ = true;
    return;
  }
}

bool ReplacementFile::makeSibling() {
  const OpenedOutput& at = *place_;
  folder_ = ::fcntl(at.folder(), F_DUPFD_CLOEXEC, 3);
  if (folder_ < 0) {
    error_ = errno;
    return false;
  }
  const fs::path beside = fs::path(at.path()).parent_path();
  const std::string base = "." + at.name() + ".tmp-" + std::to_string(::getpid());
  // Held from its making, so no other process takes it for an ended writer's; one a running writer of the
  // same process number holds (another PID namespace) is left to it, and this one gets a name of its own.
  name_ = base;
  held_ = createHeldFileAt(folder_, name_, (beside / name_).string());
  if (held_ < 0 && errno == EEXIST) {
    // Left by a writer that ended: it goes, as the next owner of a home would remove it.
    if (const int left = takeAbandonedFileAt(folder_, name_); left >= 0) {
      ::unlinkat(folder_, name_.c_str(), 0);
      ::close(left);
      held_ = createHeldFileAt(folder_, name_, (beside / name_).string());
    } else {
      errno = EEXIST;
    }
  }
  for (int n = 1; held_ < 0 && errno == EEXIST && n < 64; ++n) {
    name_ = base + "-" + std::to_string(n);
    held_ = createHeldFileAt(folder_, name_, (beside / name_).string());
  }
  if (held_ < 0) {
    error_ = errno;
    Log("FileManager: cannot make %@: %s", (beside / base).string(), std::strerror(error_));
    ::close(folder_);
    folder_ = -1;
    return false;
  }
  sibling_ = (beside / name_).string();
  temporary_ = "/proc/self/fd/" + std::to_string(held_);
  slot_ = takeSlot(folder_, name_);
  return true;
}

void ReplacementFile::release() {
  freeSlot(slot_);
  if (held_ >= 0) ::close(held_);
  held_ = -1;
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::writeThrough(int* error) {
  const OpenedOutput& at = *place_;
  int out = -1;
  if (at.descriptor() >= 0) {
    // What this process printed there before goes first.
    std::fflush(stdout);
    std::fflush(stderr);
    out = ::fcntl(at.descriptor(), F_DUPFD_CLOEXEC, 0);
  } else if (at.opened()) {
    struct stat st {};
    const bool there = ::stat(at.path().c_str(), &st) == 0;
    // Another process's descriptor of a file, opened again by its name: added to, as its writer may do.
    const int append = there && S_ISREG(st.st_mode) ? O_APPEND : 0;
    out = ::open(at.path().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | append);
  } else {
    struct stat st {};
    const bool socket =
        ::fstatat(at.folder(), at.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode);
    // A socket is reached through its folder as it was opened.
    const std::string inFolder = "/proc/self/fd/" + std::to_string(at.folder()) + "/" + at.name();
    out = socket ? connectTo(inFolder.size() < 100 ? inFolder : at.path())
                 : ::openat(at.folder(), at.name().c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    // What was a FIFO or a device when the command began and is a file now is replaced as a file is.
    if (out >= 0 && ::fstat(out, &st) == 0 && S_ISREG(st.st_mode)) {
      ::close(out);
      return replaceFromScratch(error);
    }
  }
  int failure = out < 0 ? errno : 0;
  failure = failure == 0 ? copyScratch(out) : failure;
  if (out >= 0 && ::close(out) != 0 && failure == 0 && errno != EINTR) failure = errno;
  if (failure == 0) return true;
  if (error) *error = failure;
  Log("FileManager: cannot write %@: %s", path_, std::strerror(failure));
  return false;
}

int ReplacementFile::copyScratch(int out) const {
  std::vector<char> buffer(1 << 16);
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(scratch_, buffer.data(), buffer.size(), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    at += n;
    if (const int failure = writeAll(out, buffer.data(), static_cast<std::size_t>(n)); failure != 0) return failure;
  }
}

bool ReplacementFile::replaceFromScratch(int* error) {
  const int failure = makeSibling() ? copyScratch(held_) : error_;
  if (failure == 0) return rename(error);
  if (error) *error = failure;
  Log("FileManager: cannot write %@: %s", path_, std::strerror(failure));
  if (held_ >= 0) ::unlinkat(folder_, name_.c_str(), 0);
  release();
  return false;
}

bool ReplacementFile::rename(int* error) {
  if (kept_) PausePoints::reach("output-whole");
  const std::string& name = place_->name();
  struct stat before {};
  const bool replaced = ::fstatat(folder_, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaced && S_ISREG(before.st_mode)) (void)::fchmod(held_, before.st_mode & 07777);
  // A signal that comes now waits until the file is in place and said to be.
  gCommitting.fetch_add(1);
  const bool moved = ::renameat(folder_, name_.c_str(), folder_, name.c_str()) == 0;
  const int failure = errno;
  if (moved) {
    FileManager::touchWithClock(held_, place_->path());
    if (kept_ && placedObserver()) placedObserver()(path_, replaced);
  } else {
    ::unlinkat(folder_, name_.c_str(), 0);
  }
  release();
  endCommitting();
  if (!moved) {
    if (error) *error = failure;
    Log("FileManager: cannot replace %@: %s", path_, std::strerror(failure));
    return false;
  }
  if (kept_) PausePoints::reach("output-placed");
  return true;
}

bool ReplacementFile::commit(int* error) {
  if (done_) {
    if (error && error_ != 0) *error = error_;
    return false;
  }
  done_ = true;
  if (scratch_ >= 0) {
    const bool written = writeThrough(error);
    ::close(scratch_);
    scratch_ = -1;
    return written;
  }
  return rename(error);
}

void ReplacementFile::discard() {
  if (scratch_ >= 0) {
    ::close(scratch_);
    scratch_ = -1;
  }
  if (done_) return;
  done_ = true;
  if (held_ >= 0) ::unlinkat(folder_, name_.c_str(), 0);
  release();
}

FileWriter::FileWriter(const std::string& path) : path_(path), file_(path) {
  if (file_.error() != 0) {
    error_ = file_.error();
    Log("FileManager: cannot write %@: %s", path_, std::strerror(error_));
    return;
  }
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
