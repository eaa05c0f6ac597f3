#pragma once
// Voices and voice archives for the voices tests: a complete kit voice folder
// (the voice kit's diphone voice with its text analysis resources) under a
// chosen name, zip archives made with minizip entry by entry (so hostile
// entries can be written as they would arrive: "../" names, absolute names,
// symbolic links), and a listing of every file under a folder.

#include <set>
#include <string>
#include <vector>

namespace kelvo::test {

// Writes <dir>/<name>.ini, <name>.inf and the databases; the engine lists it as `name`.
bool writeKitVoice(const std::string& dir, const std::string& name, const std::string& isoCode = "en-US");

struct ZipEntry {
  std::string name;
  std::string data;
  unsigned mode = 0100644;  // Unix mode of the entry; 0120777 marks a symbolic link
};
// Writes the archive; false when minizip refuses.
bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries);
// The entries of a kit voice in its folder "<name>/" of an archive.
std::vector<ZipEntry> kitVoiceEntries(const std::string& name);
std::string readBytes(const std::string& path);
// Every file and folder below root, as paths relative to it.
std::set<std::string> listTree(const std::string& root);

}  // namespace kelvo::test
