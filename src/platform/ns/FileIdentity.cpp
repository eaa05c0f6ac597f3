/*
 * Identifies a file through stat, which follows a link to its target.
 */
#include "ns/FileIdentity.h"

#include <sys/stat.h>

namespace ns {

std::optional<FileIdentity> fileIdentityAtPath(const std::string& path) {
  struct stat st {};
  // Any stat error, even a permission refusal, gives nothing.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace ns
