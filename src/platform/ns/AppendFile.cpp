#include "ns/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ns/DiskFaults.h"
#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"

namespace ns {

AppendFile::AppendFile(const std::string& path) : path_(path) {
  // Never waiting on a FIFO (one without a reader refuses at once), and only ever a regular file.
  fd_ = openFileDescriptor(path, O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK);
  // A file this user may not write (another user's) is said as such, not passed over in silence.
  if (fd_ < 0 && errno != ENOENT) problem_ = openFailureReason(path, errno, true);
  struct stat st {};
  const bool looked = fd_ >= 0 ? ::fstat(fd_, &st) == 0 : ::lstat(path.c_str(), &st) == 0;
  if (looked && !S_ISREG(st.st_mode)) {
    problem_ = notRegularFileReason(st.st_mode);
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  if (fd_ >= 0) {
    if (const int flags = ::fcntl(fd_, F_GETFL); flags >= 0) (void)::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    off_t end = ::lseek(fd_, 0, SEEK_END);
    sizeAtOpen_ = end > 0 ? static_cast<std::int64_t>(end) : 0;
  }
}

AppendFile::~AppendFile() { close(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      sizeAtOpen_(std::exchange(other.sizeAtOpen_, 0)),
      path_(std::move(other.path_)),
      problem_(std::move(other.problem_)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    sizeAtOpen_ = std::exchange(other.sizeAtOpen_, 0);
    path_ = std::move(other.path_);
    problem_ = std::move(other.problem_);
  }
  return *this;
}

bool AppendFile::append(const std::string& bytes, int* error) {
  if (fd_ < 0) {
    if (error) *error = EBADF;
    return false;
  }
  struct stat before {};
  bool knownLength = ::fstat(fd_, &before) == 0;
  int failure = 0;
  std::size_t allowed = DiskFaults::allowWrite(path_, bytes.size(), &failure);
  const char* p = bytes.data();
  std::size_t left = allowed;
  while (left > 0 && failure == 0) {
    ssize_t n = ::write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : ENOSPC;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (failure == 0 && ::fsync(fd_) != 0) failure = errno;
  if (failure == 0) return true;
  // Half a record would run into the next one: take it back.
  if (knownLength) (void)::ftruncate(fd_, before.st_size);
  if (error) *error = failure;
  return false;
}

void AppendFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  sizeAtOpen_ = 0;
}

}  // namespace ns
