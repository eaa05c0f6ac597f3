#include "ns/DirectoryStamp.h"

#include <sys/stat.h>

#include <ctime>

namespace ns {

std::optional<DirectoryStamp> directoryStampAtPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  // The real clock, coarse as the file system's, well past the folder's time
  // (a second is the grain of some file systems).
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  if (now.tv_sec - st.st_mtim.tv_sec < 2) return std::nullopt;
  return DirectoryStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                        static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

}  // namespace ns
