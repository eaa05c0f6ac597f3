// Any bytes as text for the kit voice, through the dispatcher as the engine core drives it: chunk by
// chunk (the first byte picks the chunk size), each chunk read out in every mode. Every chunk must
// consume something and no more than is left, and the arenas must come back to their level.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/dispatch/BBNLP.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// Builds eight small resources in memory, lists them under their tags and opens one engine and one
// text object over them. The fuzz entry keeps a single static voice, so every input runs on the
// same engine, and state left behind by one input would reach the next. For each input it sets two
// settings from the first byte, notes the arena levels, then alternates between processing a chunk
// and reading it back. A failed check aborts the process, which is how a broken rule is reported.
struct KitVoice {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<BB_DbIdTag> ids;
  std::vector<BB_DbLsTag> list;
  void* engine = nullptr;
  void* object = nullptr;

  static std::vector<std::uint8_t> text(const kit::TextDictSpec& spec) {
    const std::string s = kit::textDictionary(spec);
    return {s.begin(), s.end()};
  }

  KitVoice() {
    kit::TextDictSpec dict;
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"},
                    {"P#DIC#PUNCT", 1, "#.,"},
                    {"ma", 1, "m a"},
                    {"mama", 1, "m a m a"},
                    {"m", 53, "m a"},
                    {"s", 53, "s a"},
                    {"P#NATVOY#STRUCT", 13, "#ai"},
                    {"P#NATCONS#STRUCT", 13, "#ms"}};
    kit::TextDictSpec phrases;
    phrases.entries = {{"mi ma", 1, "m i _ m a"}};
    kit::RuleTreeSpec gri;
    gri.names = {"#", "-"};
    gri.features = "ltr";
    gri.nodes = {kit::TreeNode{1, 21, {{21, 20, -1, false}}}};
    kit::RuleTreeSpec gro = gri;
    gro.nodes = {kit::TreeNode{2, 31, {{2, 30, -1, false}}}};
    const std::pair<const char*, std::vector<std::uint8_t>> resources[] = {{"PRO", kit::proResource({})},
                                                                           {"BNX", kit::bnxResource(kit::kitBnxSpec())},
                                                                           {"DIC", text(dict)},
                                                                           {"LDI", text(phrases)},
                                                                           {"PHO", kit::ruleTree(kit::kitPhoTree())},
                                                                           {"F0_", kit::f0Resource()},
                                                                           {"GRI", kit::ruleTree(gri)},
                                                                           {"GRO", kit::ruleTree(gro)}};
    // The list keeps pointers into ids, so ids must not reallocate while the loop fills it; the
    // reserve has to grow with the resource table. The outer bytes vector may reallocate, because
    // moving an inner vector leaves its heap buffer, and so id.source, where it was.
    ids.reserve(8);
    for (const auto& [tag, b] : resources) {
      bytes.push_back(b);
      BB_DbIdTag id{};
      id.source = bytes.back().data();
      id.flags = BB_DB_MEMORY;
      id.size = static_cast<std::uint32_t>(bytes.back().size());
      ids.push_back(id);
      BB_DbLsTag e{};
      // Four bytes take in the three characters of a tag and its terminator.
      std::memcpy(e.tag, tag, 4);
      e.db = &ids.back();
      list.push_back(e);
    }
    // An empty entry closes the list, which is passed without a count.
    list.push_back(BB_DbLsTag{});
    const BBNLP_InitRecord init{32, 0, list.data(), nullptr};
    int error = 0;
    engine = BBNLP_init(&init, nullptr, &error);
    // Leaving here keeps object null, and the fuzz entry then returns at once for every input.
    if (!engine || BBNLP_setDefaultSettings(engine) != 0) return;
    object = BBNLP_initTextProcessingObj(engine, nullptr, &error);
  }
  ~KitVoice() {
    if (engine) BBNLP_free(engine, nullptr);
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static KitVoice voice;
  if (!voice.object || size < 1 || size > 4096) return 0;
  // The engine handle is read as the NLPE context itself, which gives access to the arenas
  // compared at the end.
  auto* c = static_cast<NLPE_Context*>(voice.engine);
  // Gives 32, 160, 288 or 416. A first byte of 7 gives 32 + 3 * 128 = 416.
  BBNLP_setSetting(voice.engine, 20, 32 + data[0] % 4 * 128);
  // Uses the bits above those two: 7 / 4 % 3 is 1, so the setting is 0, while 8 / 4 % 3 is 2 and
  // turns it on.
  BBNLP_setSetting(voice.engine, 41, data[0] / 4 % 3 == 2 ? 1 : 0);
  // The text stops at the first zero byte; a lone first byte gives an empty text and the loop
  // below is skipped.
  const std::string text(reinterpret_cast<const char*>(data + 1),
                         strnlen(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::uint32_t main = c->mainArena->used, layer = c->layerArena->used, work = c->workArena->used;
  std::size_t at = 0;
  std::uint8_t out[300];
  while (at < text.size()) {
    std::int32_t consumed = 0;
    const int r = BBNLP_textProcessing(voice.engine, voice.object, text.c_str() + at, &consumed);
    if (r < 0) break;
    // Zero aborts too: a chunk of no bytes would leave the position where it is and the loop would
    // never end.
    check(r > 0 && static_cast<std::size_t>(r) <= text.size() - at);
    for (int mode : {0, 1, 2, 3, 4, 5, 8, 9}) {
      // The object goes in by address, so later calls use whatever pointer this one leaves. It
      // runs before each mode so that every mode reads the same chunk.
      std::int32_t rewind[3] = {8, 0, 2};
      BBNLP_reInitTextProcessingObj(voice.engine, &voice.object, rewind, nullptr);
      int w = 0;
      while ((w = BBNLP_readTextProcessingObj(voice.engine, voice.object, mode, out, sizeof out)) > 0) {
      }
    }
    at += static_cast<std::size_t>(r);
  }
  // This reset comes before the comparison, also after a refused chunk, so the levels are compared
  // with no chunk in progress.
  BBNLP_reInitTextProcessingObj(voice.engine, &voice.object, nullptr, nullptr);
  check(c->mainArena->used == main && c->layerArena->used == layer && c->workArena->used == work);
  BBNLP_setSetting(voice.engine, 41, 0);
  return 0;
}
