// The Arabic diacritizer over a long unvowelled text: units of 50 words of three to five consonants, a
// quad-gram dictionary holding every window of the text (with and without class letters at word ends)
// and the case-ending tree. Prints words per CPU second and dictionary lookups per consonant.
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "lang/nlpe_arm/arm_diacritizer.h"
#include "nlp/nlpe/DLSTTS.h"
#include "speech/lang/ArabicKit.h"
#include "support/voicekit/LangBench.h"

using namespace speech;

namespace {

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

int main() {
  constexpr int kWordsPerUnit = 50;
  constexpr int kUnits = 400;
  const char letters[] =
      "\xC8\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD8\xD9\xDA\xDB\xDD\xDE\xDF\xE1\xE3\xE4";
  // The array's size counts the closing zero byte, so one is taken off to keep that byte from
  // being drawn as a letter.
  const int n = static_cast<int>(sizeof letters - 1);
  std::vector<std::string> words;
  unsigned seed = 7;
  for (int i = 0; i < kWordsPerUnit; ++i) {
    std::string w;
    // The seed is fixed, so every run builds the same words. The shift drops the generator's low
    // bits, which repeat with short periods, and the remainder by 3 gives lengths of 3 to 5.
    const int length = 3 + static_cast<int>((seed = seed * 1103515245u + 12345u) >> 16) % 3;
    for (int k = 0; k < length; ++k) w += letters[((seed = seed * 1103515245u + 12345u) >> 16) % n];
    words.push_back(w);
  }
  // Stars mark both ends of the text and each word boundary: words abc and defg give *abc*defg*,
  // whose windows are *abc, abc*, bc*d, c*de, *def, defg and efg*.
  std::string consonants = "*";
  for (const std::string& w : words) consonants += w + "*";
  std::set<std::string> keys;
  std::vector<armtest::QuadEntry> entries;
  for (std::size_t i = 0; i + 4 <= consonants.size(); ++i) {
    const std::string key = consonants.substr(i, 4);
    // A window met again adds no second entry; the set holds the plain and the suffixed keys
    // alike.
    if (keys.insert(key).second)
      entries.push_back({key, {{120, armtest::quad(2, 3, 4, 2)}, {80, armtest::quad(4, 2, 1, 3)}}});
    // Only windows that close a word get the suffixed key as well: efg* also yields efg*NN.
    if (key[3] == '*' && keys.insert(key + "NN").second)
      entries.push_back({key + "NN", {{200, armtest::quad(3, 3, 3, 0)}}});
  }
  kit::LangBench b;
  b.languageId = 0x3356;
  b.codePage = 1256;
  b.resources.push_back({"ARQ", "bench.arq", "RAM", armtest::arqImage(entries)});
  b.resources.push_back({"ART", "bench.art", "RAM", armtest::artTree()});
  if (!b.open()) {
    std::fprintf(stderr, "voice: %s\n", b.why().c_str());
    return 1;
  }
  auto* record = static_cast<ArmDiacritizer*>(b.ctx->moduleWorkspace);
  std::string chunk;
  for (const std::string& w : words) chunk += w + " ";
  double spent = 0;
  long consonantCount = 0;
  for (int u = 0; u < kUnits; ++u) {
    // Each unit is built afresh from the same words, so the word index restarts at 0 with it.
    b.reset();
    b.chunk(chunk);
    int index = 0;
    for (const std::string& w : words) {
      b.token(1, w);
      b.layers({{w, 13, "a"}});
      b.wordAt(index++)->flags = NLPE_WORD_BY_RULE;
      consonantCount += static_cast<long>(w.size());
    }
    // Only the diacritizer's own run is timed; building the unit stays outside the sum.
    const double t0 = cpuSeconds();
    ArmDiacritizer_run(b.ctx, b.s);
    spent += cpuSeconds() - t0;
  }
  const double total = static_cast<double>(kWordsPerUnit) * kUnits;
  std::printf("arabic diacritizer: %.0f words, %.3f s CPU, %.0f words/s, %.2f lookups per consonant\n", total, spent,
              spent > 0 ? total / spent : 0.0,
              static_cast<double>(record->lookups) / static_cast<double>(consonantCount));
  return 0;
}
