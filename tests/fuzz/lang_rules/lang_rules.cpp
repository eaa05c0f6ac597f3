// Any text as a voice's "STW" and "STI" rule dictionaries (compiled as the voice's tools compile them), over
// words of any natures, marks and stresses: the word-class rewrite, the stress passes and the tones of the
// modules that read such rules must end and leave the layers linked.
//
// Input: the module (byte 0), a word count n (byte 1), n word bytes (bits 0-6 the nature, bit 7 a primary
// stress; the mark is the nature's low bits), then the "STW" text, a 0 byte and the "STI" text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/streams/BB_db.h"
#include "nlp/dict/DICTL.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Pipeline.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

namespace {

constexpr std::uint16_t kModules[] = {0x3A56, 0x3656, 0x3556};

// The dictionary of the text, compiled with an identity collation; null when it makes none.
struct Rules {
  std::vector<std::uint8_t> image;
  BB_DbIdTag desc{};
  DICTM_DICO* head = nullptr;
  explicit Rules(const std::string& text) {
    if (text.empty()) return;
    std::vector<std::uint8_t> src(text.begin(), text.end());
    std::uint8_t identity[256];
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
    BB_DbIdTag in{};
    in.source = src.data();
    in.flags = BB_DB_MEMORY;
    in.size = static_cast<std::uint32_t>(src.size());
    BB_DbHndlTag* h = BB_dbOpen(&in, 1);
    if (!h) return;
    int err = 0;
    DICTL_TextDict* t = LoadDictionaryGeneric(h, identity, nullptr, &err);
    BB_dbClose(h);
    if (!t) return;
    std::uint8_t* bytes = WriteDumpDictionary(t);
    DestroyDictionaryFile(t);
    if (!bytes) return;
    const std::uint32_t n = static_cast<std::uint32_t>(bytes[20] | bytes[21] << 8 | bytes[22] << 16 | bytes[23] << 24);
    image.assign(bytes, bytes + n);
    std::free(bytes);
    desc.source = image.data();
    desc.flags = BB_DB_MEMORY;
    desc.size = static_cast<std::uint32_t>(image.size());
    if (DICTM_loadDictEx(nullptr, nullptr, nullptr, &head, &desc, nullptr) < 0) head = nullptr;
  }
  ~Rules() {
    while (head && DICTM_unloadDict(&head) == 0) {
    }
  }
  Rules(const Rules&) = delete;
  Rules& operator=(const Rules&) = delete;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 4096) return 0;
  static kit::LangBench bench;
  static const bool ready = bench.open();
  if (!ready) return 0;
  const LngModule* module = findLngModule(kModules[data[0] % 3]);
  const std::size_t n = data[1] % 24 + 1;
  if (!module || size < 2 + n) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 2 + n), size - 2 - n);
  const std::size_t split = rest.find('\0');
  Rules stw(rest.substr(0, split));
  Rules sti(split == std::string::npos ? std::string() : rest.substr(split + 1));

  *bench.ctx->says = {};
  *bench.ctx->hooks = {};
  module->saysInit(bench.ctx);
  module->init(bench.ctx, nullptr);
  bench.reset();
  bench.chunk("ma mi");
  bench.token(static_cast<std::uint8_t>(data[2] % 13), "ma");
  std::vector<kit::BenchWord> words;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = data[2 + i];
    words.push_back({"w", b & 0x7F, b & 0x80 ? "m a1 . s i" : "m a s i1"});
  }
  bench.layers(words);
  std::size_t i = 0;
  for (NLPE_Word* w = bench.s->wordHeader->next; w; w = w->next, ++i) {
    w->signed2 = static_cast<std::int8_t>(data[2 + i % n] & 3) - 1;
  }
  bench.ctx->stw = stw.head;
  bench.ctx->sti = sti.head;
  for (int slot : {12, 13, 18, 22, 23}) bench.hook(slot);
  bench.ctx->stw = nullptr;
  bench.ctx->sti = nullptr;
  for (NLPE_Word* w = bench.s->wordHeader->next; w; w = w->next) {
    if (w->previous->next != w) __builtin_trap();
  }
  for (NLPE_Phoneme* p = bench.s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) __builtin_trap();
  }
  if (bench.ctx->hooks->free) bench.ctx->hooks->free(bench.ctx);
  return 0;
}
