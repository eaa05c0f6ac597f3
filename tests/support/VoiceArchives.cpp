/*
 * Produces voices and zip files on disk for tests and reads results back. writeKitVoice assembles
 * a voice from the kit's generated databases, and kitVoiceEntries writes one to a temporary
 * folder, reads its files into ZipEntry values and removes the folder again. Those entries, alone
 * or with others added by a test, go to writeZip, and listTree shows what a folder then holds.
 */
#include "support/VoiceArchives.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/voicekit/VoiceKit.h"

namespace kelvo::test {

namespace fs = std::filesystem;

bool writeKitVoice(const std::string& dir, const std::string& name, const std::string& isoCode) {
  namespace kit = speech::kit;
  kit::VoiceFolder voice;
  voice.base = name;
  voice.description.name = name;
  voice.description.isoCode = isoCode;
  voice.description.freq = 16;
  voice.databases.push_back({"MBR", name + ".dip", "", kit::diphoneDatabase(kit::kitDiphoneSpec(1))});
  kit::TextDictSpec dict;
  dict.headers = {"#0#: kit words"};
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"ma", 1, "m a"}, {"mama", 1, "m a m a"},
                  {"mi", 1, "m i"},           {"sami", 1, "s a m i"}};
  const std::string text = kit::textDictionary(dict);
  voice.databases.push_back({"PRO", name + ".pro", "RAM", kit::proResource({})});
  voice.databases.push_back({"BNX", name + ".bnx", "RAM", kit::bnxResource(kit::kitBnxSpec())});
  voice.databases.push_back({"DIC", name + ".dic", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())});
  voice.databases.push_back({"PHO", name + ".pho", "RAM", kit::ruleTree(kit::kitPhoTree())});
  return voice.write(dir);
}

bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const ZipEntry& e : entries) {
    zip_fileinfo info{};
    // The upper 16 bits of the external attributes hold the Unix mode: 040755 is 0x41ED and is
    // stored as 0x41ED0000.
    info.external_fa = static_cast<uLong>(e.mode) << 16;
    // Folders are stored, as archivers write them.
    const bool folder = !e.name.empty() && e.name.back() == '/';
    // Once a step has failed, ok short-circuits the later minizip calls, while the loop runs out
    // and the archive is still closed.
    ok = ok && zipOpenNewFileInZip(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, folder ? 0 : Z_DEFLATED,
                                   folder ? 0 : Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zf, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  // zipClose stands before ok so that it runs after a failure too; it writes the central directory
  // and releases the handle.
  return zipClose(zf, nullptr) == ZIP_OK && ok;
}

std::vector<ZipEntry> kitVoiceEntries(const std::string& name) {
  // The process id and the name keep test processes running side by side out of each other's
  // folders. Leftovers from an earlier process with the same id are removed first.
  const fs::path dir = fs::temp_directory_path() / ("kelvo-kit-voice-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  std::vector<ZipEntry> entries;
  if (!writeKitVoice(dir.string(), name)) return entries;
  // The folder's own entry comes before its files. The order of the files is whatever the
  // directory iterator gives, so don't rely on it.
  entries.push_back({name + "/", "", 040755});
  for (const auto& file : fs::directory_iterator(dir))
    entries.push_back({name + "/" + file.path().filename().string(), readBytes(file.path().string())});
  fs::remove_all(dir);
  return entries;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A root that is missing or can't be read gives an empty set, and an error on the way ends the
// walk. Links to folders aren't descended into.
std::set<std::string> listTree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    paths.insert(fs::relative(it->path(), root).string());
  return paths;
}

}  // namespace kelvo::test
