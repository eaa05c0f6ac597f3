#include "ns/FileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ns/DiskFaults.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/Log.h"

namespace ns {

FileWriter::FileWriter(const std::string& path) : path_(path), temporary_(path + ".tmp") {
  fd_ = openFileDescriptor(temporary_, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd_ < 0) {
    error_ = errno;
    Log("FileManager: cannot create %@: %s", temporary_, std::strerror(error_));
  }
}

FileWriter::~FileWriter() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temporary_.c_str());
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
  if (error_ == 0 && ::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = errno;
    Log("FileManager: cannot replace %@: %s", path_, std::strerror(error_));
  }
  if (error_ != 0) {
    ::unlink(temporary_.c_str());
    return false;
  }
  FileManager::touchWithClock(path_);
  return true;
}

}  // namespace ns
