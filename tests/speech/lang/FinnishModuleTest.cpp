// The Finnish module through the bench: set-up, first-syllable stress, the glottal stop, boundary
// gemination and tones; then the integer reader, the case endings and the other readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lang/nlpe_fif/nlpe_fif.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kFinnish = 0x3C56;

void finnishPhonemes(LangBench* b) {
  b->phonemes = {{"#", 0, 0},  {"a", 1, 0}, {"e", 1, 0},  {"A", 1, 0}, {"{", 1, 0},  {"i", 1, 0},
                 {"o", 1, 0},  {"_", 5, 0}, {"?", 6, 0},  {"k", 6, 4}, {"kk", 6, 0}, {"t", 6, 4},
                 {"tt", 6, 0}, {"s", 6, 0}, {"n", 6, 0},  {"l", 6, 0}, {"ll", 6, 0}, {"nn", 6, 0},
                 {"m", 6, 0},  {"p", 6, 4}, {"pp", 6, 0}, {"v", 6, 0}, {"h", 6, 0}};
  b->languageId = kFinnish;
}

// Its slots are in ModuleSetUpTest; symbols the voice lacks stay absent: the set has no "b".
TEST(FinnishModule, ThePostPhonetizationTableTakesTheVoiceCodes) {
  LangBench b;
  finnishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(InitPostPhonetize_FIF(b.ctx), -1);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 0), 0xFFFF);
  EXPECT_EQ(postPhoCode_gen(b.ctx, 22), b.code("kk"));
}

// The whole pipeline on a chunk: the second word takes stress on its first syllable and a glottal stop;
// the chunk's first word, with no word before it, is left as the lexicon gives it.
TEST(FinnishModule, ThePipelineRunsThePostLexicalPass) {
  LangBench b;
  finnishPhonemes(&b);
  b.word("pata", 13, "p a t a3");
  b.word("ovi", 13, "o v i");
  ASSERT_TRUE(b.open()) << b.why();
  ASSERT_GT(NLPE_dlstts(b.ctx, b.s, "pata ovi"), 0);
  const std::string all = b.phonemeString();
  EXPECT_NE(all.find("p a t a3 | ? o1 v i"), std::string::npos) << all;
}

struct PhoCase {
  const char* token;
  std::vector<BenchWord> words;
  const char* expected;
};

TEST(FinnishPostPho, StressOnTheFirstSyllableUnlessTheTokenIsSplit) {
  const PhoCase cases[] = {
      {"x", {{"pa", 13, "p a"}, {"talo", 13, "t a . l o"}}, "p a | t a1 l o"},
      {"x", {{"pa", 13, "p a"}, {"talo", 13, "t a . l o3"}}, "p a | t a1 l o3"},
      {"x", {{"pa", 13, "p a"}, {"talo", 13, "t a1 . l o1"}}, "p a | t a1 l o"},
      {"x", {{"pa", 13, "p a"}, {"talo", 13, "t a . l o1"}}, "p a | t a l o1"},
      {"x", {{"pa", 13, "p a"}, {"talo", 13, "t a . l o3 . t o3 . t e3"}}, "p a | t a1 l o3 t o3 t e3"},
      // A hyphen or a space in the token keeps the lexical stress; so do numbers and letters.
      {"talo-ovi", {{"pa", 13, "p a"}, {"talo", 13, "t a . l o3"}}, "p a | t a l o3"},
      {"talo ovi", {{"pa", 13, "p a"}, {"talo", 13, "t a . l o3"}}, "p a | t a l o3"},
      {"x", {{"pa", 13, "p a"}, {"talo", 41, "t a . l o3"}}, "p a | t a l o3"},
      {"x", {{"pa", 13, "p a"}, {"talo", 53, "t a . l o3"}}, "p a | t a l o3"},
  };
  LangBench b;
  finnishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  for (const PhoCase& k : cases) {
    b.reset();
    b.chunk(k.token);
    b.token(1, k.token);
    b.layers(k.words);
    EXPECT_EQ(b.hook(18), 1);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.token << " " << k.words[1].phonemes;
  }
}

TEST(FinnishPostPho, AGlottalStopBeforeAVowelButNotAfterAPause) {
  const PhoCase cases[] = {
      {"x", {{"pa", 13, "p a1"}, {"ovi", 13, "o1 . v i"}}, "p a1 | ? o1 v i"},
      {"x", {{"pa", 13, "p a1 _"}, {"ovi", 13, "o1 . v i"}}, "p a1 _ | o1 v i"},
      {"x", {{"pa", 13, "p a1"}, {"talo", 13, "t a1 . l o"}}, "p a1 | t a1 l o"},
  };
  LangBench b;
  finnishPhonemes(&b);
  ASSERT_TRUE(b.open()) << b.why();
  for (const PhoCase& k : cases) {
    b.reset();
    b.chunk(k.token);
    b.token(1, k.token);
    b.layers(k.words);
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.words[0].phonemes;
  }
}

TEST(FinnishPostPho, GeminationUnderEachConditionOnlyWithTheAttribute) {
  struct Case {
    BenchWord previous;
    int codes;  // of the previous word's transcription
    const char* next;
    bool attribute;
    const char* expected;
  };
  const Case cases[] = {
      {{"tulle", 13, "t u ll e"}, 4, "k a1", true, "kk a1"},    // "e" after "ll"
      {{"menne", 13, "m e nn e"}, 3, "k a1", true, "kk a1"},    // "e" after "nn"
      {{"tulle", 13, "t u ll e"}, 2, "k a1", true, "k a1"},     // too short a transcription
      {{"tanssa", 13, "t a n s A"}, 4, "p a1", true, "pp a1"},  // "A" after "n s"
      {{"tans{", 13, "t a n s {"}, 4, "t a1", true, "tt a1"},   // "{" after "n s"
      {{"kaksi", 13, "k a l t i"}, 4, "k a1", true, "kk a1"},   // "i" after "l t"
      {{"kaksi", 13, "k a s t i"}, 4, "k a1", true, "kk a1"},   // "i" after "s t"
      {{"kaksi", 13, "k a s t i"}, 3, "k a1", true, "k a1"},    // needs more than three codes
      {{"tule", 88, "t u l e"}, 1, "k a1", true, "kk a1"},      // after an imperative
      {{"tule", 88, "t u l e"}, 1, "k a1", false, "k a1"},      // only with attribute bit 0x04
      {{"tule", 88, "t u l e"}, 1, "m a1", true, "m a1"},       // no doubled form listed
      {{"talo", 13, "t a l o"}, 4, "k a1", true, "k a1"},       // no condition holds
  };
  LangBench b;
  finnishPhonemes(&b);
  b.phonemes.push_back({"u", 1, 0});
  ASSERT_TRUE(b.open()) << b.why();
  for (const Case& k : cases) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    b.layers({k.previous, {"ka", 13, k.next}});
    std::vector<std::uint16_t> transcription(static_cast<std::size_t>(k.codes), b.code("a"));
    transcription.push_back(0);
    b.wordAt(0)->transcription = transcription.data();
    attributeOf(b.wordAt(1)->firstPhoneme) = k.attribute ? 4 : 0;
    b.hook(18);
    const std::string all = b.phonemeString();
    EXPECT_EQ(all.substr(all.find("| ") + 2), k.expected) << k.previous.phonemes << " / " << k.codes;
  }
}

struct ToneCase {
  std::vector<BenchWord> words;
  int sentenceType;
  const char* tones;
};

TEST(FinnishTones, PhraseTonesFromTheNextWord) {
  const ToneCase cases[] = {
      // Content, function, content, end: a high accent before the function word, a fall at the end.
      {{{"talo", 13, "t a1 . l o"}, {"ja", 25, "j a1"}, {"ovi", 13, "o1 . v i"}, {".", 29, "_"}}, 0, "20 4 2 20 5 10"},
      // A question: "H/H" on the function word only when the sentence type is 3.
      {{{"talo", 13, "t a1 . l o"}, {"ja", 25, "j a1"}, {"?", 29, "_"}}, 0, "20 4 6 10"},
      {{{"talo", 13, "t a1 . l o"}, {"ja", 25, "j a1"}, {"?", 29, "_"}}, 3, "20 4 14 10"},
      {{{"ja", 25, "j a1"}, {"talo", 13, "t a1 . l o3"}, {"?", 29, "_"}}, 0, "2 20 55 10"},
      {{{"ja", 25, "j a1"}, {"talo", 13, "t a1 . l o3"}, {"?", 29, "_"}}, 3, "2 20 60 10"},
      // Before a comma; a function word before a function word stays plain.
      {{{"talo", 13, "t a1 . l o"}, {",", 44, "_"}, {"ja", 25, "j a1"}, {"se", 16, "s e1"}}, 0, "20 17 11 2 2"},
      {{{"ja", 25, "j a1"}, {",", 44, "_"}}, 0, "17 11"},
  };
  LangBench b;
  finnishPhonemes(&b);
  b.phonemes.push_back({"j", 6, 0});
  ASSERT_TRUE(b.open()) << b.why();
  for (const ToneCase& k : cases) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    b.layers(k.words);
    EXPECT_EQ(ToneSentence_FIF(b.ctx, b.s, k.sentenceType), 1);
    EXPECT_EQ(b.tones(), k.tones) << k.words[0].text << " " << k.words[1].text << " " << k.sentenceType;
  }
  // The hook passes the sentence type nothing sets.
  b.reset();
  b.chunk("x");
  b.token(1, "x");
  b.layers(cases[2].words);
  b.hook(22);
  EXPECT_EQ(b.tones(), "20 4 6 10");
}

// ---- Readers ----

// An entry from kSecond on gives the second piece of entry - kSecond (the end of a range).
constexpr int kSecond = 100;

struct SayCase {
  const char* chunk;
  const char* token;
  std::map<int, std::string> pieces;
  const char* expected;
  std::vector<std::string> extra = {};  // further "key/nature" entries, "key/5/#code" for a case entry
};

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool openWith(LangBench* b, const std::vector<std::string>& words) {
  b->languageId = kFinnish;
  b->lexicon.entries.push_back({"P#NATVOY#STRUCT", 1, "#aeiouy"});
  b->lexicon.entries.push_back({"P#NATPONCT#STRUCT", 1, "#.,;:!?"});
  for (const std::string& item : words) {
    // "key/5/#code" is a case entry with a literal transcription.
    const std::size_t literal = item.find("/5/#");
    if (literal != std::string::npos) {
      b->word(item.substr(0, literal), 5, item.substr(literal + 3));
      continue;
    }
    const std::size_t slash = item.rfind('/');
    const std::string key = item.substr(0, slash);
    if (key == "~") continue;
    b->word(key, key.size() == 1 ? 53 : std::stoi(item.substr(slash + 1)), "a m a s");
  }
  return b->open();
}

void run(int slot, const SayCase& k, const char* before = nullptr) {
  LangBench b;
  std::vector<std::string> words = split(k.expected);
  words.insert(words.end(), k.extra.begin(), k.extra.end());
  ASSERT_TRUE(openWith(&b, words)) << b.why();
  b.chunk(k.chunk);
  if (before) {
    b.token(7, before);
    b.layers({{std::string("P#MATH#") + before, 0, "a"}});
  }
  NLPE_WordIn* t = b.token(1, k.token);
  for (const auto& [entry, text] : k.pieces) {
    if (entry >= kSecond) {
      b.secondPiece(t, entry - kSecond, text);
    } else {
      b.piece(t, entry, text);
    }
  }
  const std::string chunk = k.chunk;
  const std::size_t after = chunk.find(k.token) + std::string(k.token).size();
  if (after < chunk.size() && chunk.substr(after).find_first_not_of(' ') != std::string::npos) {
    b.token(0, chunk.substr(chunk.find_first_not_of(' ', after)));
  }
  EXPECT_EQ(b.say(slot, t), 0) << k.chunk;
  std::string keys = b.keys();
  if (before) keys = keys.substr(keys.find(' ') + 1);
  EXPECT_EQ(keys, k.expected) << k.chunk;
}

// Number pieces: 0 case ending, 1 currency, 2 currency word, 3 integer, 4 unit, 5 decimals.
TEST(FinnishSays, IntegersByGroup) {
  const SayCase cases[] = {
      {"1000", "1000", {{3, "1000"}}, "P#NU#THOUSANDS1/41"},
      {"101000", "101000", {{3, "101000"}}, "P#NU#HUNDRED#1/41 P#NU#MILLIONS1/41 P#NU#BILLION#THOUSAND/41"},
      {"1000000", "1000000", {{3, "1000000"}}, "P#NU#MILLIONS/41"},
      {"2000000000",
       "2000000000",
       {{3, "2000000000"}},
       "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41",
       {"P#NU#BILLIONP/41"}},
      {"2005000000",
       "2005000000",
       {{3, "2005000000"}},
       "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41 P#NU#CHIFF2PL#05/41 P#NU#BILLION#MILLION/41"},
      {"1000000000", "1000000000", {{3, "1000000000"}}, "P#NU#BILLIONS1/41 P#NU#BILLIONS/41"},
      {"25 talo", "25", {{3, "25"}}, "P#NU#CHIFF2PL#25/41"},
      {"25 ovi", "25", {{3, "25"}}, "P#NU#CHIFF2PL#25/41"},
      {"125 talo", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#25/41"},
      {"125 ovi", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#25/41"},
      {"125", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#25/41"},
      {"125 .", "125", {{3, "125"}}, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#25/41"},
      {"012", "012", {{3, "012"}}, "0/54 1/54 2/54"},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);
}

TEST(FinnishSays, CaseEndingsChooseTheNumberType) {
  // Each case code's type declines through its own "SAYNUM" suffix.
  const std::vector<std::string> declensions = {"P#NU#DECL#SAYNUM#q/5/#xQ", "P#NU#DECL#SAYNUM#p/5/#xP",
                                                "P#NU#DECL#SAYNUM#b/5/#xB", "P#NU#DECL#SAYNUM#f/5/#xD"};
  auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), declensions.begin(), declensions.end());
    return extra;
  };
  const SayCase cases[] = {
      {"25:n", "25:n", {{3, "25"}, {0, ":n"}}, "P#NU#CHIFF2PL#25/41", with({"P#NU#DECL#:n/5/#0"})},
      {"25:ssa", "25:ssa", {{3, "25"}, {0, ":ssa"}}, "P#NU#CHIFQ#25/41", with({"P#NU#DECL#:ssa/5/#N"})},
      {"25:tta", "25:tta", {{3, "25"}, {0, ":tta"}}, "P#NU#CHIFP#25/41", with({"P#NU#DECL#:tta/5/#O"})},
      {"25:ksi", "25:ksi", {{3, "25"}, {0, ":ksi"}}, "P#NU#CHIFB#25/41", with({"P#NU#DECL#:ksi/5/#R"})},
      {"25:na", "25:na", {{3, "25"}, {0, ":na"}}, "P#NU#CHIFB#25/41", with({"P#NU#DECL#:na/5/#k"})},
      // Without an entry for the ending the number is an ordinal.
      {"25:s", "25:s", {{3, "25"}, {0, ":s"}}, "P#NU#CHIFFORDI#25/41", with({})},
      // The case reaches every group.
      {"1200:ssa",
       "1200:ssa",
       {{3, "1200"}, {0, ":ssa"}},
       "P#NU#BILLORDI#THOUSAND/41 P#NU#HUNORDI#2/41",
       with({"P#NU#DECL#:ssa/5/#N"})},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);
  // After a division sign the number takes type 'f'.
  run(SAYS_NUMBER, {"\xF7 25", "25", {{3, "25"}}, "P#NU#CHIFD#25/41", with({})}, "\xF7");
  run(SAYS_NUMBER, {"/ 25", "25", {{3, "25"}}, "P#NU#CHIFD#25/41", with({})}, "/");
  run(SAYS_NUMBER, {"+ 25", "25", {{3, "25"}}, "P#NU#CHIFF2PL#25/41", with({})}, "+");
}

TEST(FinnishSays, AmountsUnitsAndDecimals) {
  const SayCase cases[] = {
      {"5 \x80", "5 \x80", {{3, "5"}, {1, "\x80"}}, "P#NU#CHIFF2PL#05/41 P#CU#\x80/0"},
      {"1 \x80", "1 \x80", {{3, "1"}, {1, "\x80"}}, "P#NU#CHIFF2PL#01/41 P#CU#\x80sing/0", {"P#CU#\x80/0"}},
      {"5,5 \x80",
       "5,5 \x80",
       {{3, "5"}, {5, "5"}, {1, "\x80"}},
       "P#NU#CHIFF2PL#05/41 P#CU#\x80/0 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#\x80#C/0"},
      {"-5 km", "-5 km", {{3, "5"}, {4, "km"}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#05/41 P#CU#km/0"},
      {"1 km", "1 km", {{3, "1"}, {4, "km"}}, "P#NU#CHIFF2PL#01/41 P#CU#kmsing/0"},
      {"3,25", "3,25", {{3, "3"}, {5, "25"}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#25/41"},
      {"3.05", "3.05", {{3, "3"}, {5, "05"}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 0/54 P#NU#CHIFF2PL#05/41"},
      {"3,14159",
       "3,14159",
       {{3, "3"}, {5, "14159"}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/39 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#04/41 P#NU#CHIFF2PL#01/41 "
       "P#NU#CHIFF2PL#05/41 P#NU#CHIFF2PL#09/41"},
  };
  for (const SayCase& k : cases) run(SAYS_NUMBER, k);

  // An amount in a case: the currency key takes the ending of the case's second entry; "mk" its "a" too.
  for (const auto& [currency, key] :
       {std::pair<std::string, std::string>{"\x80", "P#CU#\x80:a"}, {"mk", "P#CU#mk:aa"}}) {
    speech::kit::TextDictEntry second{"P#NU#DECL#2:ssa", 5, "#N"};
    second.pairs = {{5, 100}};
    second.alternatives = {"#:a"};
    LangBench c;
    c.lexicon.entries.push_back(second);
    ASSERT_TRUE(openWith(&c, {"P#NU#DECL#:ssa/5/#N", "P#NU#CHIFFORDI#05/41", key + "/0"}));
    const std::string text = "5:ssa " + currency;
    c.chunk(text);
    NLPE_WordIn* t = c.token(1, text);
    c.piece(t, 3, "5");
    c.piece(t, 0, ":ssa");
    c.piece(t, 1, currency);
    c.say(SAYS_NUMBER, t);
    EXPECT_EQ(c.keys(), "P#NU#CHIFFORDI#05/41 " + key + "/0") << currency;
  }
}

TEST(FinnishSays, FractionsTelephonesAndYears) {
  run(SAYS_FRACTION, {"1/4", "1/4", {{0, "1"}, {1, "4"}}, "P#FR#1/4/0"});
  run(SAYS_FRACTION, {"3/4", "3/4", {{0, "3"}, {1, "4"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#04/41"});
  // Without the fraction's own key: one over a denominator is an ordinal; so is a denominator the voice
  // has no fraction form of.
  run(SAYS_FRACTION,
      {"1/4", "1/4", {{0, "1"}, {1, "4"}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#04/41", {"P#NU#CHIFFFR#04/41"}});
  run(SAYS_FRACTION, {"3/5", "3/5", {{0, "3"}, {1, "5"}}, "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#05/41"});
  run(SAYS_TELEPHONE,
      {"09 123",
       "09 123",
       {{1, "09 123"}},
       "~/54 P#NU#ZERO/41 P#NU#CHIFF2PL#09/41 ~/54 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 P#NU#CHIFF2PL#03/41"});
  run(SAYS_TELEPHONE, {"puh +358",
                       "puh +358",
                       {{0, "puh"}, {1, "+358"}},
                       "P#TEL#puh/0 ~/54 P#TEL#+/0 ~/54 P#NU#CHIFF2PL#03/41 P#NU#CHIFF2PL#05/41 P#NU#CHIFF2PL#08/41"});
}

// Date pieces: 0 day, 1 weekday, 2 month number, 3 month name, 4 year, 5 the day's ending, 6 the word
// after, 7 a range's second year.
TEST(FinnishSays, Dates) {
  const SayCase cases[] = {
      {"5.3.2010",
       "5.3.2010",
       {{0, "5"}, {2, "3"}, {4, "2010"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/41 "
       "P#NU#CHIFF2P#10/13"},
      {"5.3.85",
       "5.3.85",
       {{0, "5"}, {2, "3"}, {4, "85"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/41 "
       "P#NU#CHIFF2P#85/13"},
      {"5. maaliskuuta",
       "5. maaliskuuta",
       {{0, "5"}, {3, "maaliskuuta"}},
       "P#DA#DAY#05/41 P#DA#MONTHPART#maaliskuuta/0"},
      {"maaliskuu 2010",
       "maaliskuu 2010",
       {{3, "maaliskuu"}, {4, "2010"}},
       "P#DA#MONTHGEN#maaliskuu/0 P#DA#YEAR#20/41 P#NU#CHIFF2P#10/13"},
      {"5. p\xE4iv\xE4n\xE4", "5. p\xE4iv\xE4n\xE4", {{0, "5"}, {6, "p\xE4iv\xE4n\xE4"}}, "P#NU#CHIFFORDIESS#05/41"},
      {"5:ntena", "5:ntena", {{0, "5"}, {5, ":ntena"}}, "P#NU#CHIFFORDIESS#05/41", {"P#NU#DECL#:ntena/5/#E"}},
      {"5:nten\xE4", "5:nten\xE4", {{0, "5"}, {5, ":nten\xE4"}}, "P#DA#DAY#05/41", {"P#NU#DECL#:nten\xE4/5/#N"}},
      {"ma 5-7. maaliskuuta",
       "ma 5-7. maaliskuuta",
       {{1, "ma"}, {0, "5"}, {3, "maaliskuuta"}},
       "P#DA#ma/0 P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#MONTHPART#maaliskuuta/0"},
      // A day and a month number beside a weekday: the linking word between them.
      {"ma 5.3.",
       "ma 5.3.",
       {{1, "ma"}, {0, "5"}, {2, "3"}},
       "P#DA#ma/0 P#DA#DAY#05/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41"},
      // Ranges from the second pieces: a day range before a month number, and one across two months, each
      // day with its own month.
      {"5.-7.3.2010",
       "5.-7.3.2010",
       {{0, "5"}, {kSecond + 0, "7"}, {2, "3"}, {4, "2010"}},
       "P#DA#DAY#05/41 P#DA#HYPHENDAY/0 P#DA#DAY#07/41 P#DA#2NDEXTRA/0 P#DA#MONTH#03/41 P#DA#YEAR#20/41 "
       "P#NU#CHIFF2P#10/13"},
      {"30.6.-2.7.",
       "30.6.-2.7.",
       {{0, "30"}, {2, "6"}, {kSecond + 0, "2"}, {kSecond + 2, "7"}},
       "P#DA#DAY#30/41 P#DA#2NDEXTRA/0 P#DA#MONTH#06/41 P#DA#HYPHENDAY/0 P#DA#DAY#02/41 P#DA#2NDEXTRA/0 "
       "P#DA#MONTH#07/41",
       {"P#DA#MONTH#06/41", "P#DA#MONTH#07/41"}},
  };
  for (const SayCase& k : cases) run(SAYS_DATE, k);
}

// Time pieces: 0 hours, 1 minutes, 2 seconds, 3 second minutes, 4 leading word, 5 duration mark, 6 am/pm.
TEST(FinnishSays, ClockAndDurationTimes) {
  const SayCase cases[] = {
      {"12.00", "12.00", {{0, "12"}, {1, "00"}}, "P#HR#NOON/0"},
      {"0.00", "0.00", {{0, "0"}, {1, "00"}}, "P#HR#MIDNIGHT/0"},
      {"klo 12.00",
       "klo 12.00",
       {{4, "klo"}, {0, "12"}, {1, "00"}},
       "P#HR#klo/0 P#TI#HOUR12/0 P#HR#HM0/0 P#TI#MIN00/41 P#HR#MINUTES/0"},
      {"9.30", "9.30", {{0, "9"}, {1, "30"}}, "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      // A range's start keeps its own minutes (and seconds); the end says only its own.
      {"9.30-11",
       "9.30-11",
       {{0, "9"}, {1, "30"}},
       "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR11/0"},
      {"9.15-11.30",
       "9.15-11.30",
       {{0, "9"}, {1, "15"}, {kSecond + 0, "11"}, {kSecond + 1, "30"}},
       "P#TI#HOUR09/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#HYPHEN/0 P#TI#HOUR11/0 P#HR#HM/0 P#TI#MIN30/41 "
       "P#HR#MINUTES/0"},
      {"9.00-17.00",
       "9.00-17.00",
       {{0, "9"}, {1, "00"}, {kSecond + 0, "17"}, {3, "00"}},
       "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR17/0 P#HR#HM0/0 P#TI#MIN00/41 P#HR#MINUTES/0"},
      {"9.15.30-11",
       "9.15.30-11",
       {{0, "9"}, {1, "15"}, {2, "30"}},
       "P#TI#HOUR09/0 P#HR#HMS/0 P#TI#MIN15/41 P#HR#MS/0 P#TI#MIN30/41 P#HR#SECONDS/0 P#HR#HYPHEN/0 "
       "P#TI#HOUR11/0"},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {"12-14",
       "12-14",
       {{0, "12"}, {kSecond + 0, "14"}},
       "P#TI#HOUR12/0 P#HR#HYPHEN/0 P#TI#HOUR14/0",
       {"P#HR#NOON/0"}},
      {"0-2", "0-2", {{0, "0"}, {kSecond + 0, "2"}}, "P#TI#HOUR00/0 P#HR#HYPHEN/0 P#TI#HOUR02/0", {"P#HR#MIDNIGHT/0"}},
      // The range's hours as the second piece of the hours.
      {"9-11.30",
       "9-11.30",
       {{0, "9"}, {kSecond + 0, "11"}, {1, "30"}},
       "P#TI#HOUR09/0 P#HR#HYPHEN/0 P#TI#HOUR11/0 P#HR#HM/0 P#TI#MIN30/41 P#HR#MINUTES/0"},
      {"10.01.01",
       "10.01.01",
       {{0, "10"}, {1, "01"}, {2, "01"}},
       "P#TI#HOUR10/0 P#HR#HMS/0 P#TI#MIN01/41 P#HR#MS1/0 P#TI#MIN01/41 P#HR#SECOND/0"},
      {"0.00.30",
       "0.00.30",
       {{0, "0"}, {1, "00"}, {2, "30"}},
       "P#TI#HOUR00/0 P#HR#HMS0/0 P#HR#MS0/0 P#TI#MIN30/41 P#HR#SECONDS/0"},
      // Durations: units after each part.
      {"1:05:30 h",
       "1:05:30 h",
       {{0, "1"}, {1, "05"}, {2, "30"}, {5, "h"}},
       "P#TI#HOUR01/0 P#HR#tunti/0 P#TI#MIN05/41 P#HR#minuuttia/0 P#TI#MIN30/41 P#HR#sekuntia/0"},
      {"2:01:00 h",
       "2:01:00 h",
       {{0, "2"}, {1, "01"}, {2, "00"}, {5, "h"}},
       "P#TI#HOUR02/0 P#HR#tuntia/0 P#TI#MIN01/41 P#HR#minuutti0/0 P#NU#CHIFF2PL#00/41"},
      {"2:00:01 h",
       "2:00:01 h",
       {{0, "2"}, {1, "00"}, {2, "01"}, {5, "h"}},
       "P#TI#HOUR02/0 P#HR#tuntia/0 P#HR#MS/0 P#TI#MIN01/41 P#HR#sekunti/0"},
      {"10.15 pm",
       "10.15 pm",
       {{0, "10"}, {1, "15"}, {6, "pm"}},
       "P#TI#HOUR10/0 P#HR#HM/0 P#TI#MIN15/41 P#HR#MINUTES/0 P#HR#pm/0"},
  };
  for (const SayCase& k : cases) run(SAYS_TIME, k);
}

}  // namespace KELVO_FILE_NS
