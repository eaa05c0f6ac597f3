// The US English module's cost in the whole text analysis: a long text full of dates, times, amounts,
// telephone numbers and plain words through the dispatcher with the US English test voice (the same
// resources tools/make-test-voice writes), in chunks per CPU second and characters per CPU second.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "nlp/dispatch/BBNLP.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/EnuTestVoice.h"
#include "support/voicekit/LangBench.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace {

// Processor time of the whole process, so time spent waiting is not counted; only differences
// between two calls are used.
double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Builds two parallel lists, where the class at an index belongs to the name at that index. "#"
// with class 0 comes first, and "_:5" is added to the test voice's space-separated list.
kit::ProSpec enuPhonemeSet() {
  kit::ProSpec pro;
  pro.names = {"#"};
  pro.classes = {0};
  std::string list = test::kEnuPhonemes;
  list += " _:5";
  std::size_t at = 0;
  while ((at = list.find_first_not_of(' ', at)) != std::string::npos) {
    // The last symbol has no space after it; the search then finds nothing and the minimum falls
    // back to the end of the list.
    const std::size_t end = std::min(list.find(' ', at), list.size());
    std::string symbol = list.substr(at, end - at);
    at = end;
    // Without a suffix a lone a, e, i, o or u gets class 1 and anything else class 6. A suffix
    // overrides this and is cut from the name: "_:5" becomes "_" with class 5.
    int cls = symbol.size() == 1 && std::strchr("aeiou", symbol[0]) ? 1 : 6;
    if (const std::size_t colon = symbol.find(':'); colon != std::string::npos) {
      cls = std::atoi(symbol.c_str() + colon + 1);
      symbol.resize(colon);
    }
    pro.names.push_back(symbol);
    pro.classes.push_back(static_cast<std::uint8_t>(cls));
  }
  return pro;
}

}  // namespace

int main() {
  kit::BnxSpec bnx = kit::kitBnxSpec();
  std::string why;
  if (!kit::bnxRulesFromText(test::kEnuRules, &bnx, &why)) {
    std::printf("rules: %s\n", why.c_str());
    return 1;
  }
  bnx.languageId = 0x3856;
  const kit::CodePageTables tables = kit::codePageTables(1252);
  bnx.vectors[0] = bnx.vectors[1] = tables.lower;
  bnx.vectors[2] = tables.attributes;
  const std::string dict = test::enuDictionary();
  // These buffers own the resource data. The descriptors point into them and the list points to
  // the descriptors, so none of the three vectors may grow or go away while the engine uses them.
  std::vector<std::vector<std::uint8_t>> bytes = {kit::proResource(enuPhonemeSet()), kit::bnxResource(bnx),
                                                  std::vector<std::uint8_t>(dict.begin(), dict.end())};
  const char* tags[] = {"PRO", "BNX", "DIC"};
  std::vector<BB_DbIdTag> ids(3);
  // One entry more than there are resources; the last stays zeroed and ends the list.
  std::vector<BB_DbLsTag> list(4);
  for (int i = 0; i < 3; ++i) {
    ids[i].source = bytes[i].data();
    ids[i].flags = BB_DB_MEMORY;
    ids[i].size = static_cast<std::uint32_t>(bytes[i].size());
    // Four bytes take in the three letters and their closing zero.
    std::memcpy(list[i].tag, tags[i], 4);
    list[i].db = &ids[i];
  }
  const BBNLP_InitRecord init{32, 0, list.data(), nullptr};
  int error = 0;
  void* engine = BBNLP_init(&init, nullptr, &error);
  if (!engine || BBNLP_setDefaultSettings(engine) != 0) {
    std::printf("the voice does not load: %d\n", error);
    return 1;
  }
  void* object = BBNLP_initTextProcessingObj(engine, nullptr, &error);
  if (!object) return 1;

  std::string text;
  const char* sentences[] = {test::kEnuSentence, " Call 555 0100 at 7:05, pay $2.50 on 3/14/2015. ",
                             " The apple is better and the apple is better. "};
  // Whole sentences are added in turn until the text reaches 300,000 characters, so it ends
  // slightly past that and never in mid-sentence.
  for (int i = 0; text.size() < 300000; ++i) text += sentences[i % 3];
  std::uint8_t out[4096];
  const double start = cpuSeconds();
  std::size_t at = 0;
  int chunks = 0;
  // Each pass analyses one chunk from the current position, empties its output and then moves on
  // by the number of characters the call reported as consumed. A failure ends the loop, and the
  // figures then cover only the chunks done so far.
  while (at < text.size()) {
    std::int32_t consumed = 0;
    if (BBNLP_textProcessing(engine, object, text.c_str() + at, &consumed) <= 0) {
      std::int32_t errors[2] = {};
      BBNLP_getError(engine, errors, 2);
      std::printf("text analysis failed at character %zu: error %d\n", at, errors[1]);
      break;
    }
    // The output is overwritten unread; reading it until nothing is left makes its cost part of
    // the measured time.
    while (BBNLP_readTextProcessingObj(engine, object, 5, out, sizeof out) > 0) {
    }
    at += static_cast<std::size_t>(consumed);
    ++chunks;
  }
  const double seconds = cpuSeconds() - start;
  std::printf("US English text analysis: %zu characters in %d chunks, %.2f s CPU, %.0f chunks/s, %.0f characters/s\n",
              text.size(), chunks, seconds, chunks / seconds, static_cast<double>(text.size()) / seconds);
  BBNLP_free(engine, nullptr);
  return 0;
}
