#pragma once
// ns::regularFileProblem and ns::contentsOfRegularFile: a user's file read
// whole, only when it is a regular file within a size bound. A FIFO would hold
// the reader until a writer comes and a device (/dev/zero) never ends; a file
// past the bound would take the memory of its size.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ns/Value.h"

namespace ns {

// Why the file at `path` is not read whole within `maxBytes`, as a message naming it: it is missing or not
// a regular file (a FIFO, a device or a folder, which could block or never end), or it is larger. "" when it
// may be read. Never opens the file.
std::string regularFileProblem(const std::string& path, std::int64_t maxBytes);
// The bytes of a regular file of at most `maxBytes`; nullopt with *problem (as above, or a read error)
// otherwise. Reads no more than maxBytes + 1 bytes, even of a file that grows meanwhile.
std::optional<ns::Data> contentsOfRegularFile(const std::string& path, std::int64_t maxBytes, std::string* problem);

// The same file read a piece at a time, from any offset, as often as needed.
class RegularFileReader {
 public:
  // nullptr with *problem as above (or the open's error).
  static std::unique_ptr<RegularFileReader> open(const std::string& path, std::int64_t maxBytes, std::string* problem);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  // At most `room` bytes from `offset` into `into`: how many, 0 at the end; -1
  // with *problem on a read error or once the bytes read reach past maxBytes.
  std::ptrdiff_t readAt(std::int64_t offset, char* into, std::size_t room, std::string* problem);

 private:
  RegularFileReader(int fd, std::string path, std::int64_t maxBytes);
  int fd_;
  std::string path_;
  std::int64_t maxBytes_;
};

}  // namespace ns
