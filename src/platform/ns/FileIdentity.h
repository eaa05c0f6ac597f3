#pragma once
// Which file a path names, whatever name reaches it (a second name, a symbolic link, a relative path): the
// device and the inode of the file it leads to.

#include <cstdint>
#include <optional>
#include <string>

namespace ns {

struct FileIdentity {
  std::uint64_t device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Nothing when the path leads to no file.
std::optional<FileIdentity> fileIdentityAtPath(const std::string& path);

}  // namespace ns
