#pragma once
// What a folder's entries are at a moment, to tell cheaply that none was added,
// removed or renamed since: the folder's identity and modification time.

#include <cstdint>
#include <optional>
#include <string>

namespace ns {

struct DirectoryStamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const DirectoryStamp&) const = default;
};

// Two equal stamps of a folder mean its entries did not change between them.
// Nothing while the folder changed too recently for its time to tell (the time
// has a coarse grain, a change within it could keep it), or when it cannot be read.
std::optional<DirectoryStamp> directoryStampAtPath(const std::string& path);

}  // namespace ns
