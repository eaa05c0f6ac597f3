// Any bytes as a voice archive through the whole install: unpacking within its
// bounds, then the engine opening every voice it holds. Whatever the bytes, no
// unpacking folder is left; a refused archive leaves the voices folder as it
// was, an installed one leaves only voices that open.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "foundation/Applog.h"
#include "ns/FileManager.h"
#include "speech/core/front/ZedTTS.h"

namespace {

namespace fs = std::filesystem;

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  static char home[] = "/tmp/kelvo-voice-fuzz-XXXXXX";
  if (!::mkdtemp(home)) std::abort();
  ns::FileManager::setupHome(home);
  kelvo::applogInit();
  std::atexit([] {
    kelvo::applogRelease();
    std::error_code ignored;
    fs::remove_all(home, ignored);
  });
}

std::set<std::string> tree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    paths.insert(it->path().string());
  return paths;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUpOnce();
  const std::string voices = kelvo::Speak::voicesDirectory();
  std::error_code ec;
  fs::remove_all(voices, ec);
  fs::create_directories(voices + "/kept", ec);
  std::ofstream(voices + "/kept/kept.txt") << "kept";
  const std::string archive = ns::FileManager::temporaryDirectory() + "fuzz.zip";
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::set<std::string> before = tree(voices);

  const bool installed = kelvo::InstallVoiceArchive(archive);

  for (const auto& entry : fs::directory_iterator(ns::FileManager::temporaryDirectory(), ec))
    if (entry.path().filename().string().rfind("voice-unpacking", 0) == 0) std::abort();
  if (!installed) {
    if (tree(voices) != before) std::abort();
    return 0;
  }
  int opened = 0;
  for (const std::string& path : tree(voices)) {
    std::string ext = fs::path(path).extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".ini") continue;
    speech::ZEDTTS* engine = speech::ZedTTS_Create(path.substr(0, path.rfind('/')).c_str());
    if (!engine || speech::ZedTTS_Open(engine, path.c_str()) != 0) std::abort();
    speech::ZedTTS_Close(engine);
    ++opened;
  }
  if (opened == 0) std::abort();
  return 0;
}
