#include "ns/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "ns/DiskFaults.h"
#include "ns/HomeFiles.h"

namespace ns {

AppendFile::AppendFile(const std::string& path) : path_(path) {
  fd_ = openFileDescriptor(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd_ >= 0) {
    off_t end = ::lseek(fd_, 0, SEEK_END);
    sizeAtOpen_ = end > 0 ? static_cast<std::int64_t>(end) : 0;
  }
}

AppendFile::~AppendFile() { close(); }

AppendFile::AppendFile(AppendFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      sizeAtOpen_(std::exchange(other.sizeAtOpen_, 0)),
      path_(std::move(other.path_)) {}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    sizeAtOpen_ = std::exchange(other.sizeAtOpen_, 0);
    path_ = std::move(other.path_);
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
