// Any bytes as a voice folder's texts: up to the first NUL the ".ini" database list, after it the ".inf"
// description. The folder also holds the kit's databases (a diphone voice, its text analysis resources
// and a unit-selection voice), so the list may name real ones. The engine opens the voice and, when it
// opens, writes a short text; every failure must be one of the front's codes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/front/ZedTTS.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

const std::string& folder() {
  static char name[] = "/tmp/kelvo-fuzz-voice-XXXXXX";
  static const std::string dir = [] {
    if (!mkdtemp(name)) std::abort();
    kit::VoiceFolder voice;
    voice.base = "seed";
    kit::TextDictSpec dict;
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,"}, {"ma", 1, "m a"}};
    const std::string text = kit::textDictionary(dict);
    const kit::UnitSelSpec units = kit::kitUnitSelSpec();
    voice.databases = {{"MBR", "kit.dip", "", kit::diphoneDatabase(kit::kitDiphoneSpec(1))},
                       {"PRO", "kit.pro", "RAM", kit::proResource({})},
                       {"BNX", "kit.bnx", "RAM", kit::bnxResource(kit::kitBnxSpec())},
                       {"DIC", "kit.dic", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())},
                       {"PHO", "kit.pho", "RAM", kit::ruleTree(kit::kitPhoTree())},
                       {"SLV", "kit.wav", "FILEMAP", kit::riffWave(kit::unitSelRecording(units), units.rate)},
                       {"SLL", "kit.sel", "FILEMAP", kit::unitSelDatabase(units)}};
    if (!voice.write(name)) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(name, ec);
    });
    return std::string(name) + "/";
  }();
  return dir;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void ignoreEvents(void*, std::int32_t, std::int32_t, std::int32_t, const void*, std::int32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = folder();
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
  const std::size_t iniSize = nul ? static_cast<std::size_t>(nul - data) : size;
  writeFile(dir + "fuzz.ini", data, iniSize);
  writeFile(dir + "fuzz.inf", nul ? nul + 1 : data, nul ? size - iniSize - 1 : 0);

  ZedTTS_VoiceInfo info;
  ZedTTS_InstanceInfo instance;
  if (ZedTTS_GetVoiceInfo((dir + "fuzz.ini").c_str(), &info) != 0) std::abort();
  if (ZedTTS_GetVoiceInfoEx((dir + "fuzz.ini").c_str(), &instance) != 0) std::abort();
  if (std::strlen(info.szName) >= sizeof info.szName || std::strlen(instance.m_szStyle) >= sizeof instance.m_szStyle) {
    std::abort();
  }
  std::string value;
  ZedTTS_GetVoiceValue((dir + "fuzz.ini").c_str(), "ISOCode", &value);

  ZEDTTS* engine = ZedTTS_Create(dir.c_str());
  if (!engine) std::abort();
  const int r = ZedTTS_Open(engine, "fuzz.ini");
  if (r == 0) {
    ZedTTS_SetCallback(engine, ignoreEvents, 2);
    const int w = ZedTTS_Write(engine, "ma ma.", nullptr, -1);
    if (w > 0) std::abort();
  } else if (r != ZEDTTS_ERR_VOICE_LIST && r != ZEDTTS_ERR_ENGINE && r != ZEDTTS_ERR_UNITSEL_DB) {
    std::abort();
  }
  ZedTTS_Close(engine);
  return 0;
}
