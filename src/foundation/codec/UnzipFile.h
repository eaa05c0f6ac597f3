#pragma once
// Unpacks a zip archive (the downloaded voices) into a destination folder.

#include <cstdint>
#include <string>

namespace kelvo {

// Bounds on what an archive may unpack to: in all, and as a multiple of the
// archive file's own size (a deflated entry can grow a thousandfold), though
// any archive may unpack to ratioFloorBytes.
struct UnzipLimits {
  std::int64_t maxTotalBytes = INT64_MAX;
  std::int64_t maxRatio = INT64_MAX;
  std::int64_t ratioFloorBytes = 0;
};

// true when every entry was written. Missing folders of an entry's name are
// made inside the destination, whether or not the archive lists them; a
// directory entry ("name/", size 0) fails when its folder was there before
// the unpacking began. An entry
// whose name is absolute, has a ".." component or would land outside the
// destination, or that is a symbolic link, fails the whole unpacking before anything is written; an entry
// whose data fails its checksum fails it too and leaves no file behind. So
// does passing a limit: entries that announce more are refused before
// anything is written, and writing stops at the limit, whatever they announced.
// On failure *problem (when given) is what the log line says.
bool UnzipFile(const std::string& zipPath, const std::string& destPath, const UnzipLimits& limits = {},
               std::string* problem = nullptr);

}  // namespace kelvo
