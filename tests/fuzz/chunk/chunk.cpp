// Any text as a chunk for the kit voice: marked by its rules, cut into word-ins and words, classed,
// transcribed by dictionary and rules, syllabified, timed, given pitch and written as a phoneme stream.
#include <cstdint>
#include <cstring>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pitch.h"
#include "nlp/nlpe/Syllables.h"
#include "nlp/nlpe/Tones.h"
#include "nlp/nlpe/WordClass.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// Owns all the memory the context is built on: resource bytes, their descriptors, the tag list and
// the work blocks. These must live as long as the context does. If setup stops early, s stays
// null, and the fuzz target checks that before using the voice.
struct KitVoice {
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<BB_DbIdTag> ids;
  std::vector<BB_DbLsTag> list;
  BB_MemRec rec[3] = {};
  std::vector<std::vector<std::uint8_t>> blocks;
  NLPE_Context* c = nullptr;
  DLSTTS* s = nullptr;

  KitVoice() {
    kit::TextDictSpec dict;
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,"}, {"ma", 1, "m a"}, {"mama", 1, "m a m a"}};
    kit::TextDictSpec phrases;
    phrases.entries = {{"mi ma", 1, "m i _ m a"}};
    const std::string d = kit::textDictionary(dict), p = kit::textDictionary(phrases);
    const std::pair<const char*, std::vector<std::uint8_t>> resources[] = {
        {"PRO", kit::proResource({})},
        {"BNX", kit::bnxResource(kit::kitBnxSpec())},
        {"DIC", std::vector<std::uint8_t>(d.begin(), d.end())},
        {"LDI", std::vector<std::uint8_t>(p.begin(), p.end())},
        {"PHO", kit::ruleTree(kit::kitPhoTree())},
        {"F0_", kit::f0Resource()}};
    // The list keeps pointers into ids, so ids must not reallocate while it fills. The 6 matches
    // the number of resources above and has to grow with it. The outer bytes vector may
    // reallocate, since moving an inner vector keeps its heap buffer in place.
    ids.reserve(6);
    for (const auto& [tag, b] : resources) {
      bytes.push_back(b);
      BB_DbIdTag id{};
      id.source = bytes.back().data();
      id.flags = BB_DB_MEMORY;
      id.size = static_cast<std::uint32_t>(bytes.back().size());
      ids.push_back(id);
      BB_DbLsTag e{};
      // Each tag is three characters and its ending zero, four bytes in all.
      std::memcpy(e.tag, tag, 4);
      e.db = &ids.back();
      list.push_back(e);
    }
    // The list is passed on without a count, so a zeroed entry marks its end.
    list.push_back(BB_DbLsTag{});
    if (NLPE_alloc(list.data(), rec) != 0) return;
    for (BB_MemRec& r : rec) {
      // Each block gets 64 bytes more than was asked for.
      blocks.emplace_back(r.size + 64);
      r.base = blocks.back().data();
    }
    int error = 0;
    c = NLPE_initEx(rec, list.data(), &error, nullptr, nullptr, nullptr);
    if (!c) return;
    NLPE_setDefaultParams(c);
    s = NLPE_creatDLSTTS(c, "BBNLP");
  }
  // The body runs before the members are destroyed, so the context is taken down while its blocks
  // still exist.
  ~KitVoice() { NLPE_destroyNLP_Struct(c); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static KitVoice voice;
  if (!voice.s || size > 500) return 0;
  NLPE_Context* c = voice.c;
  DLSTTS* s = voice.s;
  // The voice is shared by all inputs, so what the previous chunk left in s goes first. The
  // structure itself stays in use below.
  NLPE_destroyDLSTTS(c, s, 1);
  // The chunk starts with a space and stops at the first zero byte. Its length counts that space
  // but not the two closing zeros: "ma" gives length 3 in a buffer of 5 bytes.
  std::vector<char> chunk{' '};
  for (std::size_t i = 0; i < size && data[i]; ++i) chunk.push_back(static_cast<char>(data[i]));
  s->chunkLength = static_cast<std::int32_t>(chunk.size());
  chunk.push_back(0);
  chunk.push_back(0);
  c->error = 0;
  std::uint8_t** layers = initBNXLayers(c->workArena, chunk.data(), c, s);
  if (!layers) return 0;
  locDicBNXMark(c->ldi, c, layers);
  // Each step works on what the one before produced, so the chain stops at the first failure.
  // Success is 0 for the first two and any value from 0 up for the third.
  if (workBNXLayers(c->workArena, c->bnx, layers, s->chunkLength) == 0 &&
      mkWordinLayer(s, layers, c, s->chunkLength) == 0 && Creat_Words(c, s, layers) >= 0) {
    // The layers are not needed once the words exist. Setting the pointer to null keeps the
    // cleanup at the end from destroying them a second time.
    destroyPreproLayers(c->workArena, layers);
    layers = nullptr;
    MorphologicalAnalysis(s, c);
    if (DisambiguationSingleLetter(s, c) == 0) TreeDisambiguation(s, c);
    if (Creat_PhonemesEx(c->layerArena, c, s) == 1 && SyllaberEx(c->layerArena, c, s, 0) == 1) {
      ToneDico(c, s);
      RetrieveStressLevel(c, s);
      DurationEx(c, s);
      GenereF0Ex(c, s);
      NLPE_DLSTTS_reset(s);
      std::uint8_t out[256];
      // The reset before each mode starts its reading from the beginning again. The stream is
      // drained in pieces of at most 256 bytes, until a read returns 0 or less.
      for (int mode : {2, 3, 0x12, 11}) {
        NLPE_DLSTTS_reset(s);
        while (NLPE_read(mode, s, c, out, sizeof out) > 0) {
        }
      }
    }
  }
  if (layers) destroyPreproLayers(c->workArena, layers);
  // The context outlives this input, so both settings go back to 0 for the next one.
  c->sayMode = 0;
  NLPE_setSetting(c, 41, 0);
  return 0;
}
