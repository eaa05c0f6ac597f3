// Every language module reads its corpus (tests/fixtures/speech/reader-corpus) exactly as recorded: the
// same keys looked up in the same order and the same words, with the full lexicon and with a third of
// its keys dropped. A difference is a change in what a module says; when it is meant,
// `KELVO_UPDATE_GOLDEN=1 build/ci/tests/test_speech --gtest_filter='Languages/ReaderCorpus*'` records
// the corpus anew (gathering the lexicon again), and the diff of the unpacked files is read before the
// commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "support/ReaderCorpus.h"

using namespace speech;

namespace KELVO_FILE_NS {

class ReaderCorpus : public ::testing::TestWithParam<kit::KitLanguage> {};

std::string corpusPath(const kit::KitLanguage& l) {
  return std::string(KELVO_TEST_FIXTURES) + "/speech/reader-corpus/" + l.code + ".txt.gz";
}

// The first line where the two differ, both ways, and how many lines differ.
std::string firstDifference(const std::string& want, const std::string& got) {
  std::size_t a = 0, b = 0, line = 1, differing = 0;
  std::string first;
  while (a < want.size() || b < got.size()) {
    const std::size_t ea = std::min(want.find('\n', a), want.size());
    const std::size_t eb = std::min(got.find('\n', b), got.size());
    const std::string w = want.substr(a, ea - a), g = got.substr(b, eb - b);
    if (w != g && differing++ == 0) first = "line " + std::to_string(line) + "\n  was: " + w + "\n  now: " + g;
    a = ea + 1;
    b = eb + 1;
    ++line;
  }
  return std::to_string(differing) + " lines differ; first " + first;
}

TEST_P(ReaderCorpus, TheModuleSaysWhatItSaid) {
  const kit::KitLanguage& l = GetParam();
  std::string why;
  if (const char* update = std::getenv("KELVO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::vector<std::string> texts = kit::readerCorpusTexts(l);
    for (const std::string& t : kit::moduleTestTexts(std::string(KELVO_SOURCE_DIR) + "/tests/speech/lang", l)) {
      if (std::find(texts.begin(), texts.end(), t) == texts.end()) texts.push_back(t);
    }
    std::string corpus;
    ASSERT_TRUE(kit::makeReaderCorpus(l, texts, &corpus, &why)) << why;
    ASSERT_TRUE(kit::writeReaderCorpus(corpusPath(l), corpus));
  }
  std::string recorded, replayed;
  ASSERT_TRUE(kit::readReaderCorpus(corpusPath(l), &recorded)) << corpusPath(l);
  ASSERT_TRUE(kit::replayReaderCorpus(l, recorded, &replayed, &why)) << why;
  EXPECT_TRUE(recorded == replayed) << l.name << ": " << firstDifference(recorded, replayed);
}

INSTANTIATE_TEST_SUITE_P(Languages, ReaderCorpus, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace KELVO_FILE_NS
