#pragma once
// The facts of one archive entry, as the archive's directory records them.

#include <cstdint>
#include <string>

#include "ns/Date.h"

namespace kelvo {

struct FileInZipInfo {
  std::string name;          // UTF-8, at most 255 bytes
  std::uint32_t length = 0;  // uncompressed size in bytes
  std::int32_t level = 0;    // -1 default, 0 stored, 1 fastest, 9 best
  bool crypted = false;
  std::uint32_t size = 0;  // compressed size in bytes
  ns::Date date;           // the entry's local date and time
  std::uint32_t crc32 = 0;
  // The directory record's external attributes: a Unix file mode in the upper 16 bits
  // where the archiver wrote one.
  std::uint32_t externalAttributes = 0;
};

}  // namespace kelvo
