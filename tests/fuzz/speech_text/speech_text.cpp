// Any text, in any code page, through the whole engine (text analysis, phoneme stream, synthesizer) into
// samples, with every kind of voice the kit makes: the diphone voice in its three codings and the
// unit-selection voice, each with the text analysis of any language module, and without any text
// analysis. Every input must end, within a limit: a text that keeps the engine going fails.
//
// Input: byte 0 the voice kind, byte 1 the language, byte 2 the code page, then the text. The variable
// KELVO_FUZZ_VOICE (0-5) holds every run to one voice kind. The kept corpus holds texts of tags only;
// large/ holds random texts of 100 KB, seeds for a fuzzing run (a minute each under the sanitizers, too
// long for the replay among the tests).
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "core/front/ZedTTS.h"
#include "support/voicekit/LangBench.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// The longest one input may take, sanitizers included: 10 s, and for a long text 1 s more for every
// kilobyte (100 KB of text are half an hour of speech).
constexpr int kLimitSeconds = 10;
int limitSeconds(std::size_t textBytes) { return kLimitSeconds + static_cast<int>(textBytes / 1024); }

constexpr int kKinds = 6;  // diphone coding 1, 2, 4, unit selection; both again without text analysis
constexpr std::uint16_t kLanguages[] = {0,      0x3356, 0x3456, 0x3556, 0x3656, 0x3756, 0x3856, 0x3956, 0x3A56,
                                        0x3B56, 0x3C56, 0x3D56, 0x3E56, 0x3F56, 0x4056, 0x4156, 0x4356, 0x4456,
                                        0x4556, 0x4656, 0x4756, 0x4856, 0x4956, 0x4B56, 0x4D56, 0x4E56};
constexpr int kCodePages[] = {0, 1250, 1251, 1252, 1253, 1254, 1256};

kit::VoiceFolder makeVoice(int kind, std::uint16_t language, int codePage, const std::string& name) {
  kit::VoiceFolder voice;
  voice.base = name;
  voice.description.name = name;
  if (kind == 0 || kind == 1 || kind == 2 || kind == 4) {
    const int coding = kind == 1 ? 2 : kind == 2 ? 4 : 1;
    voice.databases.push_back({"MBR", name + ".dip", "", kit::diphoneDatabase(kit::kitDiphoneSpec(coding))});
  } else {
    const kit::UnitSelSpec spec = kit::kitUnitSelSpec();
    voice.description.synth = 1;
    voice.databases.push_back({"SLV", name + ".wav", "FILEMAP", kit::riffWave(kit::unitSelRecording(spec), spec.rate)});
    voice.databases.push_back({"SLL", name + ".sel", "FILEMAP", kit::unitSelDatabase(spec)});
  }
  if (kind >= 4) return voice;
  kit::TextDictSpec dict;
  dict.headers = {"#0#: kit words"};
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"ma", 1, "m a"}, {"mama", 1, "m a m a"},
                  {"mi", 1, "m i"},           {"sami", 1, "s a m i"}};
  const std::string words = kit::textDictionary(dict);
  kit::BnxSpec bnx = kit::kitBnxSpec();
  if (language) bnx.languageId = language;
  kit::addKitTagRule(&bnx);
  if (codePage) {
    const kit::CodePageTables tables = kit::codePageTables(codePage);
    bnx.vectors[0] = tables.lower;
    bnx.vectors[1] = tables.lower;
    bnx.vectors[2] = tables.attributes;
    voice.description.codepage = codePage;
    if (codePage == 1251 && bnx.ranges.size() > 1) bnx.ranges[1] = {0xC0, 0xFF};
  }
  voice.databases.push_back({"PRO", name + ".pro", "RAM", kit::proResource({})});
  voice.databases.push_back({"BNX", name + ".bnx", "RAM", kit::bnxResource(bnx)});
  voice.databases.push_back({"DIC", name + ".dic", "RAM", std::vector<std::uint8_t>(words.begin(), words.end())});
  voice.databases.push_back({"PHO", name + ".pho", "RAM", kit::ruleTree(kit::kitPhoTree())});
  return voice;
}

struct Heard {
  std::size_t samples = 0;
  int ends = 0;
  static void callback(void* context, std::int32_t type, std::int32_t a, std::int32_t, const void* data, std::int32_t) {
    auto* h = static_cast<Heard*>(context);
    if (type == 3 && data) h->samples += static_cast<std::size_t>(a / 2);
    if (type == 0) ++h->ends;
  }
};

// The voices made so far, each opened once, in a folder that goes when the process ends.
struct Voices {
  std::string root;
  std::map<int, ZEDTTS*> engines;
  Heard heard;
  Voices() {
    root = (std::filesystem::temp_directory_path() / ("kelvo-fuzz-speech-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(root);
  }
  ~Voices() {
    for (auto& [key, e] : engines)
      if (e) ZedTTS_Close(e);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  ZEDTTS* engine(int kind, int language, int codePage) {
    const int key = (kind * 64 + language) * 8 + codePage;
    auto it = engines.find(key);
    if (it != engines.end()) return it->second;
    const std::string name = "v" + std::to_string(key);
    const kit::VoiceFolder voice = makeVoice(kind, kLanguages[language], kCodePages[codePage], name);
    const std::string dir = root + "/" + name;
    ZEDTTS* e = nullptr;
    if (voice.write(dir)) {
      e = ZedTTS_Create(dir.c_str());
      if (e && ZedTTS_Open(e, (dir + "/" + name + ".ini").c_str()) != 0) {
        ZedTTS_Close(e);
        e = nullptr;
      }
    }
    if (e) {
      ZedTTS_SetCallback(e, Heard::callback, 2);
      ZedTTS_SetSettings(e, 12, reinterpret_cast<std::intptr_t>(&heard));
      ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_END);
      // As the speech class sets every engine it makes.
      ZedTTS_SetSettings(e, 13, 5);
      ZedTTS_SetSettings(e, 32, 9);
    }
    engines[key] = e;
    return e;
  }
};

// The processor time the engine has taken on the thread that runs the inputs, in ms: the limit holds on a
// busy machine as on an idle one.
clockid_t gInputClock;
std::int64_t cpuMilliseconds() {
  timespec t{};
  ::clock_gettime(gInputClock, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Ends the process when one input runs past the limit: a loop is a failure, not a slow input.
std::atomic<std::int64_t> gDeadline{0};
std::atomic<int> gLimit{kLimitSeconds};
void watch() {
  static bool started = false;
  if (started) return;
  started = true;
  ::pthread_getcpuclockid(::pthread_self(), &gInputClock);
  std::thread([] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::int64_t d = gDeadline.load();
      if (d != 0 && cpuMilliseconds() > d) {
        std::fprintf(stderr, "speech_text: an input took more than %d s of processor time\n", gLimit.load());
        std::abort();
      }
    }
  }).detach();
}

int fixedKind() {
  const char* v = std::getenv("KELVO_FUZZ_VOICE");
  if (!v || !*v) return -1;
  const int k = std::atoi(v);
  return k >= 0 && k < kKinds ? k : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Voices voices;
  static const int fixed = fixedKind();
  watch();
  if (size < 3) return 0;
  const int kind = fixed >= 0 ? fixed : data[0] % kKinds;
  const int language = data[1] % static_cast<int>(std::size(kLanguages));
  const int codePage = data[2] % static_cast<int>(std::size(kCodePages));
  ZEDTTS* e = voices.engine(kind, language, codePage);
  // Every kit voice opens, but for one without text analysis the engine refuses to start.
  if (!e) {
    if (kind < 4) std::abort();
    return 0;
  }
  std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
  text = text.c_str();  // the engine takes a terminated text
  if (text.empty()) return 0;
  voices.heard = Heard{};
  gLimit = limitSeconds(text.size());
  gDeadline = cpuMilliseconds() + static_cast<std::int64_t>(gLimit.load()) * 1000;
  const int r = ZedTTS_Write(e, text.c_str(), nullptr, -1);
  gDeadline = 0;
  // A write that starts ends with its end event, whatever it said.
  if (r == 0 && voices.heard.ends != 1) std::abort();
  return 0;
}
