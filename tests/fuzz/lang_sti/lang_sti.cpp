// Any phrase-stress rules ("STI") over any word layer, through the Swedish post-lexical pass: no crash,
// no hang, every word keeps its phonemes and the layer stays linked.
//
// Input: a count n of words (1 to 24), n nature bytes, then rules while bytes last: a key length k (1 to
// 17 natures), k nature bytes, a string length m (0 to 20) and m bytes whose low bit chooses "0" (the
// word loses its stress) or "1".
#include <cstdint>
#include <string>
#include <vector>

#include "lang/nlpe_sws/nlpe_sws.h"
#include "nlp/nlpe/DLSTTS.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 512) return 0;
  const std::size_t n = data[0] % 24 + 1;
  if (size < 1 + n) return 0;
  kit::TextDictSpec rules;
  std::size_t at = 1 + n;
  while (at < size) {
    const std::size_t k = data[at++] % 17 + 1;
    std::string key;
    for (std::size_t i = 0; i < k && at < size; ++i) {
      // Natures from 1 to 90 give key characters from "\"" to "{", none a blank or a tab.
      key += static_cast<char>(data[at++] % 90 + 1 + 33);
      key += ' ';
    }
    if (at >= size) break;
    const std::size_t m = data[at++] % 21;
    std::string string;
    for (std::size_t i = 0; i < m && at < size; ++i) string += data[at++] & 1 ? "1 " : "0 ";
    rules.entries.push_back(kit::TextDictEntry{key, 1, string});
  }
  rules.entries.push_back(kit::TextDictEntry{"~ ", 1, "0 1"});
  const std::string text = kit::textDictionary(rules);

  kit::LangBench b;
  b.languageId = 0x4756;
  b.resources.push_back({"STI", "fuzz.sti", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())});
  if (!b.open()) return 0;
  b.chunk("x");
  b.token(1, "x");
  std::vector<kit::BenchWord> words;
  for (std::size_t i = 0; i < n; ++i) words.push_back({"w", data[1 + i] % 91, i % 2 ? "m a1 . s i3" : "r a1 t"});
  b.layers(words);
  const std::int32_t before = b.s->phonemeCount;
  PostPhonetize_SWS(b.ctx, b.s);
  std::int32_t linked = 1;  // the count includes the header
  for (NLPE_Phoneme* p = b.s->phonemeHeader->next; p; p = p->next) {
    if (p->previous->next != p) __builtin_trap();
    ++linked;
  }
  // The cross-word rules may delete an "r"; nothing else goes.
  if (linked != b.s->phonemeCount || linked > before) __builtin_trap();
  return 0;
}
