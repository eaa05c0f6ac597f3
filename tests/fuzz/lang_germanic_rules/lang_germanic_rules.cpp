// Any text as the Norwegian voice's "STI" rule dictionary, over word and phoneme layers the first bytes
// describe, through the German and Norwegian grammar, post-phonetisation and tone hooks: no crash, no
// hang, every phoneme still linked and counted in its word.
//
// Input: a count n, then n phoneme bytes (bits 0-4 the phoneme, bit 5 a stress of 1, or 3 with bit 7;
// bit 6 ends the word and the next byte is its nature), then the dictionary's text.
#include <cstdint>
#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

namespace {

const char* const kSymbols[] = {"a",   "i",   "e", "@", "{", "m", "s", "_",  "p",  "t",  "k",    "b",  "d",  "g", "p_h",
                                "t_h", "k_h", "?", "S", "r", "n", "l", "rd", "rt", "rs", "rt_h", "rl", "rn", "N", "j"};

std::vector<kit::BenchPhoneme> phonemeSet() {
  std::vector<kit::BenchPhoneme> set = {{"#", 0, 0}};
  for (const char* symbol : kSymbols) {
    const std::string s = symbol;
    const bool vowel = s == "a" || s == "i" || s == "e" || s == "@" || s == "{";
    const std::uint8_t cls = vowel ? 1 : s == "_" ? 5 : s.size() == 3 ? 6 : (s == "p" || s == "t" || s == "k") ? 8 : 7;
    set.push_back({s, cls, static_cast<std::uint8_t>(s == "r" ? 0x08 : s == "d" || s == "j" ? 0x1C : 0)});
  }
  return set;
}

bool intact(const kit::LangBench& b) {
  int linked = 0, counted = 0;
  for (NLPE_Phoneme* p = b.s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) return false;
    ++linked;
  }
  for (NLPE_Word* w = b.s->wordHeader->next; w; w = w->next) counted += w->phonemeCount;
  return linked == counted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const std::size_t n = data[0] % 40 + 1;
  if (size < 1 + n) return 0;
  std::vector<kit::BenchWord> words(1);
  for (std::size_t i = 1; i <= n; ++i) {
    const std::uint8_t b = data[i];
    std::string symbol = kSymbols[(b & 0x1F) % (sizeof kSymbols / sizeof *kSymbols)];
    if (b & 0x20 && symbol != "_") symbol += b & 0x80 ? "3" : "1";
    words.back().phonemes += symbol + " ";
    if (b & 0x40 && i < n) {
      words.back().nature = data[++i] % 104;
      words.back().text = "w'" + std::to_string(words.size()) + "s'";
      words.emplace_back();
    }
  }
  const std::string rules(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n);
  for (const std::uint16_t id : {std::uint16_t{0x3B56}, std::uint16_t{0x4056}}) {
    kit::LangBench b;
    b.languageId = id;
    b.phonemes = phonemeSet();
    b.resources.push_back({"STI", "bench.sti", "RAM", std::vector<std::uint8_t>(rules.begin(), rules.end())});
    // A dictionary the engine refuses is refused here too.
    if (!b.open()) continue;
    b.chunk("ma-ti mi");
    b.token(1, "ma-ti");
    b.layers(words);
    for (int slot : {LNG_SLOT_GRA_POST, LNG_SLOT_PHN2_PRE, LNG_SLOT_TON_PRE}) {
      b.hook(slot);
      if (!intact(b)) __builtin_trap();
    }
  }
  return 0;
}
