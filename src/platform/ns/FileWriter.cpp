#include "ns/FileWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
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

}  // namespace

ReplacementFile::ReplacementFile(const std::string& path) : path_(path), target_(path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  struct stat st {};
  if (!ec && ::stat(resolved.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    temporary_ = path;
    done_ = true;
    return;
  }
  if (!ec) target_ = resolved.string();
  const fs::path where(target_);
  const std::string sibling =
      (where.parent_path() / ("." + where.filename().string() + ".tmp-" + std::to_string(::getpid()))).string();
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

bool ReplacementFile::commit(int* error) {
  if (done_) {
    if (temporary_ == path_) FileManager::touchWithClock(path_);
    return temporary_ == path_;
  }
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
  if (done_) return;
  done_ = true;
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
