#include "ns/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ns/HomeFiles.h"
#include "ns/RegularFile.h"

namespace ns {

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

FileLock::Result FileLock::tryLock(const std::string& path, std::unique_ptr<FileLock>* lock, std::string* error) {
  // Only a regular file of its own is a lock: what else stands there (a link, a FIFO, a folder) is said as
  // what it is, and never waited on.
  const int fd = openFileDescriptor(path, O_RDWR | O_CREAT | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 && (errno == ELOOP || errno == EISDIR) && ::lstat(path.c_str(), &st) == 0) {
    if (error) *error = notRegularFileReason(st.st_mode);
    return Result::failed;
  }
  if (fd >= 0 && ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = notRegularFileReason(st.st_mode);
    return Result::failed;
  }
  return lockOpened(fd, lock, error);
}

FileLock::Result FileLock::tryLockFolder(const std::string& path, std::unique_ptr<FileLock>* lock, std::string* error) {
  return lockOpened(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), lock, error);
}

FileLock::Result FileLock::lockOpened(int fd, std::unique_ptr<FileLock>* lock, std::string* error) {
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return Result::failed;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Result::held;
    if (error) *error = std::strerror(e);
    return Result::failed;
  }
  if (lock) lock->reset(new FileLock(fd));
  return Result::locked;
}

}  // namespace ns
