// The text analysis' throughput (characters of text per CPU second) through the dispatcher on a long text
// of the kit language, and the high-water marks of its three arenas (sampled at the word stage, where
// the pre-processing layers are at their largest, and after every chunk).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "nlp/dispatch/BBNLP.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// std::clock counts the processor time of the process, so time spent waiting is left out.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Indexed main, layer, work: the order of the array in sample() and of the final printout.
std::uint32_t gHigh[3] = {};

// Keeps the largest `used` seen per arena. A peak that comes and goes between two samples does not
// show.
void sample(const NLPE_Context* c) {
  const X_FIFO* arenas[3] = {c->mainArena, c->layerArena, c->workArena};
  for (int i = 0; i < 3; ++i) gHigh[i] = std::max(gHigh[i], arenas[i]->used);
}

int sampleHook(NLPE_Context* c, DLSTTS*, std::intptr_t) {
  sample(c);
  return 0;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

int main() {
  kit::TextDictSpec dict;
  dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,"}, {"ma", 1, "m a"}, {"mama", 1, "m a m a"}};
  kit::RuleTreeSpec gri;
  gri.names = {"#", "-"};
  gri.features = "ltr";
  gri.nodes = {kit::TreeNode{1, 21, {{21, 20, -1, false}}}};
  const std::pair<const char*, std::vector<std::uint8_t>> resources[] = {{"PRO", kit::proResource({})},
                                                                         {"BNX", kit::bnxResource(kit::kitBnxSpec())},
                                                                         {"DIC", bytesOf(kit::textDictionary(dict))},
                                                                         {"PHO", kit::ruleTree(kit::kitPhoTree())},
                                                                         {"F0_", kit::f0Resource()},
                                                                         {"GRI", kit::ruleTree(gri)},
                                                                         {"GRO", kit::ruleTree(gri)}};
  std::vector<std::vector<std::uint8_t>> bytes;
  std::vector<BB_DbIdTag> ids;
  std::vector<BB_DbLsTag> list;
  // The list entries below keep pointers to elements of `ids`, so it must not reallocate while it
  // is filled. Seven resources fit in the eight reserved; adding more than one needs a larger
  // reserve.
  ids.reserve(8);
  for (const auto& [tag, b] : resources) {
    bytes.push_back(b);
    BB_DbIdTag id{};
    // `bytes` may reallocate as it grows, but that moves the inner vectors and leaves their heap
    // buffers in place, so this pointer stays good.
    id.source = bytes.back().data();
    id.flags = BB_DB_MEMORY;
    id.size = static_cast<std::uint32_t>(bytes.back().size());
    ids.push_back(id);
    BB_DbLsTag e{};
    // Four bytes take the three letters and the terminating zero.
    std::memcpy(e.tag, tag, 4);
    e.db = &ids.back();
    list.push_back(e);
  }
  // A zeroed entry closes the list, as the init record is given no count.
  list.push_back(BB_DbLsTag{});
  const BBNLP_InitRecord init{32, 0, list.data(), nullptr};
  BB_MemRec blocks[BBNLP_BLOCKS] = {};
  // The engine is set up in two steps: this call fills in the block sizes, the caller provides the
  // memory, and BBNLP_init then gets the blocks.
  if (BBNLP_alloc(&init, blocks) != 0) return 1;
  std::vector<std::vector<std::uint64_t>> memory;
  for (BB_MemRec& b : blocks) {
    // Whole 8-byte words keep the block aligned, and the two extra cover the rounding: a size of
    // 100 gives 12 + 2 words, or 112 bytes. The vectors must outlive the engine, which works
    // inside them.
    memory.emplace_back(b.size / 8 + 2);
    b.base = b.size ? memory.back().data() : nullptr;
  }
  int error = 0;
  void* engine = BBNLP_init(&init, blocks, &error);
  if (!engine || BBNLP_setDefaultSettings(engine) != 0) return 1;
  void* object = BBNLP_initTextProcessingObj(engine, nullptr, &error);
  auto* c = static_cast<NLPE_Context*>(engine);
  if (!object || !c->hooks) return 1;
  // The engine handle is the context itself, so the hooks can be placed straight into its table
  // once the text object exists.
  c->hooks->hooks[8] = sampleHook;  // the word stage: the pre-processing layers still stand
  c->hooks->hooks[31] = sampleHook;

  std::string text;
  const char* sentences[] = {"Ma mama sims. ", "Mi ma, sa masi! ", "Sim, sima sa mi ma: mama sims mia. ",
                             "Mama, mama, sims sa mi. "};
  for (int i = 0; text.size() < 1000000; ++i) text += sentences[i % 4];
  std::uint8_t out[4096];
  long phonemeBytes = 0;
  const double start = cpuSeconds();
  std::size_t at = 0;
  int chunks = 0;
  while (at < text.size()) {
    std::int32_t consumed = 0;
    // Each call is handed all the remaining text and reports in `consumed` how much it took; `at`
    // moves on by that amount.
    if (BBNLP_textProcessing(engine, object, text.c_str() + at, &consumed) <= 0) {
      std::int32_t errors[2] = {};
      BBNLP_getError(engine, errors, 2);
      std::printf("text analysis failed at character %zu: error %d\n", at, errors[1]);
      break;
    }
    // Drains the chunk's output before the next one is processed. The buffer is overwritten each
    // time because only the byte count matters.
    int w = 0;
    while ((w = BBNLP_readTextProcessingObj(engine, object, 5, out, sizeof out)) > 0) phonemeBytes += w;
    at += static_cast<std::size_t>(consumed);
    ++chunks;
  }
  const double seconds = cpuSeconds() - start;
  std::printf("text analysis: %zu characters in %d chunks, %.2f s CPU, %.0f characters/s, %ld stream bytes\n",
              text.size(), chunks, seconds, static_cast<double>(text.size()) / seconds, phonemeBytes);
  std::printf("arena high-water marks (bytes used / block): main %u / %u, layers %u / %u, work %u / %u\n", gHigh[0],
              c->mainArena->size, gHigh[1], c->layerArena->size, gHigh[2], c->workArena->size);
  // Freed last, because the printout above still reads the arena sizes through the context.
  BBNLP_free(engine, nullptr);
  return 0;
}
