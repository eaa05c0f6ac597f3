#pragma once
// Unpacks a zip archive (the downloaded voices) into a destination folder.

#include <string>

namespace kelvo {

// true when every entry was written. Directory entries ("name/", size 0) are
// created without missing parents and fail when they exist already. An entry
// whose name is absolute, has a ".." component or would land outside the
// destination, or that is a symbolic link, fails the whole unpacking before anything is written; an entry
// whose data fails its checksum fails it too and leaves no file behind.
bool UnzipFile(const std::string& zipPath, const std::string& destPath);

}  // namespace kelvo
