#include "ns/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ns/Format.h"

namespace ns {

std::string regularFileProblem(const std::string& path, std::int64_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return format("cannot read %@: %s", path, std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return format("%@ is not a regular file", path);
  if (st.st_size > maxBytes)
    return format("%@ is %lld bytes; at most %lld bytes are read", path, static_cast<long long>(st.st_size),
                  static_cast<long long>(maxBytes));
  return "";
}

std::optional<ns::Data> contentsOfRegularFile(const std::string& path, std::int64_t maxBytes, std::string* problem) {
  std::string why = regularFileProblem(path, maxBytes);
  // Opened without waiting for a writer, in case a FIFO took the file's place since.
  int fd = why.empty() ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  struct stat st {};
  if (why.empty() && (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
    why = fd < 0 ? format("cannot read %@: %s", path, std::strerror(errno)) : format("%@ is not a regular file", path);
  ns::Data bytes;
  if (why.empty()) {
    bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(st.st_size, maxBytes)) + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = format("cannot read %@: %s", path, std::strerror(errno));
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (got == bytes.size() && static_cast<std::int64_t>(got) <= maxBytes)
        bytes.resize(std::min<std::size_t>(bytes.size() * 2, static_cast<std::size_t>(maxBytes) + 1));
    }
    bytes.resize(got);
    if (why.empty() && static_cast<std::int64_t>(got) > maxBytes)
      why = format("%@ is more than %lld bytes; at most %lld bytes are read", path, static_cast<long long>(maxBytes),
                   static_cast<long long>(maxBytes));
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
  const int fd = why.empty() ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
  struct stat st {};
  if (why.empty() && (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
    why = fd < 0 ? format("cannot read %@: %s", path, std::strerror(errno)) : format("%@ is not a regular file", path);
  if (!why.empty()) {
    if (fd >= 0) ::close(fd);
    if (problem) *problem = why;
    return nullptr;
  }
  return std::unique_ptr<RegularFileReader>(new RegularFileReader(fd, path, maxBytes));
}

RegularFileReader::RegularFileReader(int fd, std::string path, std::int64_t maxBytes)
    : fd_(fd), path_(std::move(path)), maxBytes_(maxBytes) {}

RegularFileReader::~RegularFileReader() { ::close(fd_); }

std::ptrdiff_t RegularFileReader::readAt(std::int64_t offset, char* into, std::size_t room, std::string* problem) {
  for (;;) {
    const ssize_t n = ::pread(fd_, into, room, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (problem) *problem = format("cannot read %@: %s", path_, std::strerror(errno));
      return -1;
    }
    if (offset + n > maxBytes_) {
      if (problem)
        *problem = format("%@ is more than %lld bytes; at most %lld bytes are read", path_,
                          static_cast<long long>(maxBytes_), static_cast<long long>(maxBytes_));
      return -1;
    }
    return n;
  }
}

}  // namespace ns
