/*
 * Turns the kernel's inotify events for one folder into a list of added, removed and written
 * entries. watch() opens a non-blocking descriptor that the object owns and closes; changes()
 * reads it until nothing is queued. A single event that breaks the record makes changes() drop all
 * it has gathered.
 */
#include "ns/DirectoryWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ns {

std::unique_ptr<DirectoryWatch> DirectoryWatch::watch(const std::string& path) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  constexpr std::uint32_t kMask =
      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (::inotify_add_watch(fd, path.c_str(), kMask) < 0) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<DirectoryWatch>(new DirectoryWatch(fd));
}

DirectoryWatch::~DirectoryWatch() { ::close(fd_); }

std::optional<std::vector<DirectoryWatch::Change>> DirectoryWatch::changes() {
  std::vector<Change> out;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return out;
    if (got <= 0) return std::nullopt;
    for (ssize_t at = 0; at < got;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      at += static_cast<ssize_t>(sizeof event + event.len);
      if (event.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) return std::nullopt;
      if (event.len == 0) continue;
      // The kernel pads the name with null bytes up to event.len.
      const std::string entry(name, ::strnlen(name, event.len));
      // A rename inside the folder arrives as two events, the old name removed and then the new
      // one added.
      if (event.mask & (IN_CREATE | IN_MOVED_TO))
        out.push_back({Change::Kind::Added, entry});
      else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
        out.push_back({Change::Kind::Removed, entry});
      else if (event.mask & IN_CLOSE_WRITE)
        out.push_back({Change::Kind::Written, entry});
    }
  }
}

}  // namespace ns
