// Any "ARQ" quad-gram entries (counts up to 255, claimed or held) through the vote filter and the Arabic
// diacritizer over words of any bytes: no crash, no hang, no read past an entry, every word still a
// terminated text.
//
// Input: a pattern of four bytes, an entry count e, then e entries (a key length of 1 to 8, the key, a
// claimed count, a held count k, k weights, k two-byte patterns), then the words' text (blank-separated,
// the first byte of each its class).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lang/nlpe_arm/arm_diacritizer.h"
#include "lang/nlpe_arm/arm_vowels.h"
#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/DLSTTS.h"
#include "speech/lang/ArabicKit.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

namespace {

kit::LangBench& bench() {
  static kit::LangBench b;
  static bool opened = false;
  if (!opened) {
    opened = true;
    b.languageId = 0x3356;
    b.codePage = 1256;
    b.open();
  }
  return b;
}

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  int byte() { return at < size ? data[at++] : -1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || size > 2048) return 0;
  kit::LangBench& b = bench();
  if (!b.ctx) return 0;
  Reader r{data, size};
  std::uint8_t pattern[4];
  for (auto& p : pattern) p = static_cast<std::uint8_t>(r.byte());
  std::vector<armtest::QuadEntry> entries;
  const int count = r.byte() % 16;
  for (int e = 0; e < count && r.at < size; ++e) {
    armtest::QuadEntry q;
    const int length = 1 + r.byte() % 8;
    for (int i = 0; i < length; ++i) {
      const int c = r.byte();
      q.key.push_back(static_cast<char>(c <= 32 ? 'a' : c));
    }
    q.count = r.byte() & 0xFF;
    const int held = r.byte() & 0x3F;
    for (int g = 0; g < held; ++g) q.grams.push_back({r.byte() & 0xFF, 0});
    for (auto& g : q.grams) g.pattern = static_cast<std::uint16_t>((r.byte() & 0xFF) | (r.byte() & 0xFF) << 8);
    entries.push_back(q);
  }
  std::vector<std::uint8_t> image = armtest::arqImage(entries);
  BB_DbIdTag desc{};
  desc.source = image.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(image.size());
  DICTM_DICO* dict = nullptr;
  if (DICTM_loadDictExEx(nullptr, nullptr, nullptr, &dict, &desc, nullptr, kArqFeatures, kArqFeatureCount) != 0)
    return 0;
  std::int32_t rows[4][16] = {};
  for (std::int32_t e = 0; e < static_cast<std::int32_t>(dict->entryCount); ++e)
    QuadEntry_filter(rows, dict, e, pattern);

  // The words, as the diacritizer sees them.
  b.reset();
  std::string text(reinterpret_cast<const char*>(data + r.at), size - r.at);
  text = text.substr(0, text.find('\0'));
  std::vector<std::pair<std::string, int>> words;
  std::size_t from = 0;
  while (from < text.size() && words.size() < 40) {
    std::size_t end = text.find(' ', from);
    if (end == std::string::npos) end = text.size();
    if (end > from + 1) words.push_back({text.substr(from + 1, end - from - 1), static_cast<std::uint8_t>(text[from])});
    from = end + 1;
  }
  std::string chunk;
  for (const auto& w : words) chunk += w.first + " ";
  b.chunk(chunk.empty() ? " " : chunk);
  int index = 0;
  for (const auto& [word, nature] : words) {
    b.token(1, word);
    b.layers({{word, nature, "a"}});
    if (NLPE_Word* w = b.wordAt(index++)) w->flags = NLPE_WORD_BY_RULE;
  }
  ArmDiacritizer record{nullptr, nullptr, dict, 0};
  void* saved = b.ctx->moduleWorkspace;
  b.ctx->moduleWorkspace = &record;
  ArmDiacritizer_run(b.ctx, b.s);
  b.ctx->moduleWorkspace = saved;
  for (NLPE_Word* w = b.s->wordHeader->next; w; w = w->next) {
    if (w->text && std::strlen(w->text) > 4096) __builtin_trap();
  }
  while (DICTM_unloadDict(&dict) == 0) {
  }
  return 0;
}
