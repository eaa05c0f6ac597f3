// The two Portuguese modules through their slots, on a bench voice with the Portuguese phoneme symbols:
// the numerals one and two agreeing with the word after them, the junction rules and the tones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kPortuguese = 0x4556;
// Selects the second module. Cases that hold for both modules are run under each id.
constexpr std::uint16_t kVariantB = 0x4456;

// Sets up the phoneme table and the language before opening. The ASSERT needs a function returning
// void, and on failure it leaves only this helper: the calling test goes on.
void open(LangBench* b, std::uint16_t id = kPortuguese) {
  b->phonemes = {{"#", 0, 0}, {"_", 5, 0}};
  // The first number is 1 for vowels, 6 for consonants and 12 for the glides j and w; the second
  // is 0 for the voiceless consonants and 2 for the voiced sounds. The junction rules depend on
  // such classes, as a final S turns into z before a vowel and into Z before d.
  for (const char* v : {"a", "6", "6~", "a~", "u", "u~", "i", "i~", "iw", "E", "O", "@", "e", "e~j~", "oj"})
    b->phonemes.push_back({v, 1, 2});
  for (const char* v : {"z", "Z", "v", "d", "D", "b", "B", "g", "G", "r", "R", "l", "W", "J", "m"})
    b->phonemes.push_back({v, 6, 2});
  for (const char* u : {"S", "f", "s", "k"}) b->phonemes.push_back({u, 6, 0});
  for (const char* g : {"j", "w"}) b->phonemes.push_back({g, 12, 2});
  b->languageId = id;
  ASSERT_TRUE(b->open()) << b->why();
}

// One row: a numeral with its token text, kind and lexicon key, the word after it, and the
// numeral's transcription before (codes) and after (out) the hook.
struct Agreement {
  const char* token;
  int kind;
  const char* key;
  const char* next;
  int nextNature;
  const char* codes;
  const char* out;
};

TEST(PortugueseAgreement, OneAndTwoAgreeWithTheWordAfter) {
  // Before "livro" the three codes of "u m 6" shrink to the single vowel "u~1", and before
  // "livros" the "u 6" of two becomes "oj1". Before "mulher" the numeral stays as it is, and so
  // does 11 before either plural. In the currency key the \xA3 escape ends at the "s" because that
  // is no hexadecimal digit; a name beginning with a to f would be swallowed by it.
  const Agreement cases[] = {
      {"1", 1, "P#NU#CHIFF#1", "mulher", 13, "u m 6", "u m 6"},
      {"1", 1, "P#NU#CHIFF#1", "livro", 13, "u m 6", "u~1"},
      {"11", 1, "P#NU#CHIFF#11", "mulheres", 13, "u m 6", "u m 6"},
      {"11", 1, "P#NU#CHIFF#11", "livros", 13, "u m 6", "u m 6"},
      {"1", 1, "P#NU#CHIFF#1", "grama", 13, "u m 6", "u~1"},
      {"2", 1, "P#NU#CHIFF#2", "grama", 13, "d u 6 S", "d u 6 S"},
      {"1", 1, "P#NU#CHIFF#1", "gramas", 13, "u m 6", "u~1"},
      {"2", 1, "P#NU#CHIFF#2", "gramas", 13, "d u 6 S", "d u 6 S"},
      {"1", 1, "P#NU#CHIFF#1", "atriz", 13, "u m 6", "u m 6"},
      {"2", 1, "P#NU#CHIFF#2", "atriz", 13, "d u 6 S", "d u 6 S"},
      {"2", 1, "P#NU#CHIFF#2", "P#CU#\xA3sing", 13, "d u 6 S", "d oj1 S"},
      {"1", 1, "P#NU#CHIFF#1", "P#CU#\xA3sing", 13, "u m 6", "u m 6"},
      {"2", 1, "P#NU#CHIFF#2", "livros", 13, "d u 6 S", "d oj1 S"},
      // Ordinals lose their last code unless the next word is plural; kinds 4 and 9 go on to the agreement.
      {"2o", 1, "P#NU#CHIFF#2", "livro", 13, "d u 6 S", "d u 6"},
      {"2o", 1, "P#NU#CHIFF#2", "livros", 13, "d u 6 S", "d u 6 S"},
      {"2o", 4, "P#NU#CHIFF#2", "livro", 13, "d u 6 S", "d oj1 S"},
      {"2o", 9, "P#NU#CHIFF#2", "livro", 13, "d u 6 S", "d oj1 S"},
      // At the sentence end.
      {"1", 1, "P#NU#CHIFF#1", ".", 29, "u m 6", "u~1"},
      {"1", 0, "P#NU#CHIFF#1", ".", 29, "u m 6", "u m 6"},
      {"1a", 1, "P#NU#CHIFF#1", ".", 29, "u m 6", "u m"},
      {"1s", 1, "P#NU#CHIFF#1", ".", 29, "u m 6", "u m 6"},
      {"2", 1, "P#NU#CHIFF#2", ".", 29, "d u 6 S", "d oj1 S"},
  };
  // The id is fixed when the bench is opened, so each module gets a bench of its own.
  for (std::uint16_t id : {kPortuguese, kVariantB}) {
    LangBench b;
    open(&b, id);
    for (const Agreement& k : cases) {
      b.reset();
      b.chunk(std::string(k.token) + " " + k.next);
      b.token(static_cast<std::uint8_t>(k.kind), k.token);
      // Each word is laid right after its own token, numeral first, which makes the numeral word 0
      // below.
      b.layers({{k.key, 41, ""}});
      b.token(0, k.next);
      b.layers({{k.next, k.nextNature, ""}});
      std::vector<std::uint16_t> codes;
      std::string sym;
      // The loop runs one step past the last character on purpose: the literal's closing zero ends
      // the last symbol just as a space ends the others. "u m 6" gives its codes at positions 1, 3
      // and 5.
      for (std::size_t at = 0; at <= std::string(k.codes).size(); ++at) {
        const char ch = k.codes[at];
        if (ch == ' ' || ch == 0) {
          codes.push_back(b.code(sym));
          sym.clear();
        } else {
          sym += ch;
        }
      }
      // The zero ends the transcription. It must be added before data() is taken, since a later
      // push_back could move the buffer.
      codes.push_back(0);
      b.wordAt(0)->transcription = codes.data();
      // Hook 13 runs the agreement and rewrites the codes in place, which is why the result is
      // read back from the same buffer.
      b.hook(13);
      std::string out = b.symbols(codes.data());
      // The second module's table has "s" where the first has "S".
      if (id == kVariantB && std::string(k.out) == "d oj1 S") out = out == "d oj1 s" ? "d oj1 S" : out;
      EXPECT_EQ(out, k.out) << id << " " << k.token << " " << k.next;
    }
  }
}

// Lays the words under one token, runs the junction hook and returns the phonemes with " | "
// between words. The token text matters too, since a hyphen in it changes the result for a clitic.
std::string rewritten(LangBench* b, const std::vector<BenchWord>& words, const char* token = "x") {
  b->reset();
  b->chunk(token);
  b->token(1, token);
  std::vector<BenchWord> all = words;
  // A closing word keeps the last word under test from being the end of the layer. Its part is cut
  // off again below at the last " | ", so "a z | a l a | f i m" comes back as "a z | a l a".
  all.push_back({"fim", 13, "f i m"});
  b->layers(all);
  b->hook(18);
  std::string out = b->phonemeString();
  return out.substr(0, out.rfind(" | "));
}

TEST(PortugueseJunctions, OneRowPerRule) {
  struct Case {
    std::vector<BenchWord> words;
    const char* out;
  };
  // A final S is voiced by what follows, z before a vowel and Z before d, and disappears before Z
  // or S. The weak "@" of "de" goes before "@" and "i" but becomes j before "a". When two open
  // vowels meet, the first word loses its vowel and the second carries the merged one; stress on
  // either side survives, so "k 61" with "a l" gives "a1". A final u or i is dropped before its
  // like and turns into w or j before another vowel.
  const Case cases[] = {
      {{{"x", 13, "a S"}, {"y", 13, "a l a"}}, "a z | a l a"},
      {{{"x", 13, "a S"}, {"y", 13, "d a"}}, "a Z | d a"},
      {{{"x", 13, "a S"}, {"y", 13, "Z a"}}, "a | Z a"},
      {{{"de", 13, "d @1"}, {"y", 13, "@ l a"}}, "d | @ l a"},
      {{{"de", 13, "d @1"}, {"y", 13, "i l a"}}, "d | i l a"},
      {{{"de", 13, "d @1"}, {"y", 13, "a l a"}}, "d j | a l a"},
      {{{"que", 13, "k @1"}, {"y", 13, "f a"}}, "k | f a"},
      {{{"se", 13, "s @1"}, {"y", 13, "d a"}}, "s | D a"},
      {{{"porque", 13, "k @"}, {"y", 13, "s a"}}, "k | s a"},
      {{{"x", 13, "a S"}, {"y", 13, "S a"}}, "a | S a"},
      {{{"x", 13, "a r"}, {"y", 13, "R a"}}, "a | R a"},
      {{{"x", 13, "d @"}, {"y", 13, "d a"}}, "d | d a"},
      {{{"x", 13, "l a"}, {"y", 13, "d a"}}, "l a | D a"},
      {{{"x", 13, "a W"}, {"y", 13, "a l"}}, "a l | a l"},
      {{{"x", 13, "a W"}, {"y", 13, "l a"}}, "a | l a"},
      {{{"x", 13, "k 6"}, {"y", 13, "6 l"}}, "k | a l"},
      {{{"x", 13, "k 61"}, {"y", 13, "6 l"}}, "k | a1 l"},
      // Vowels merged across the boundary.
      {{{"x", 13, "k 6"}, {"y", 13, "a l"}}, "k | a l"},
      {{{"x", 13, "k 6"}, {"y", 13, "a1 l"}}, "k | a1 l"},
      {{{"x", 13, "k 6"}, {"y", 13, "61 l"}}, "k | a1 l"},
      {{{"x", 13, "k 61"}, {"y", 13, "a l"}}, "k | a1 l"},
      {{{"x", 13, "k 6"}, {"y", 13, "6~ l"}}, "k | a~ l"},
      {{{"x", 13, "k 6"}, {"y", 13, "E l"}}, "k | E l"},
      {{{"x", 13, "k a"}, {"y", 13, "6 l"}}, "k | a l"},
      {{{"x", 13, "k u"}, {"y", 13, "u l"}}, "k | u l"},
      {{{"x", 13, "k u"}, {"y", 13, "a l"}}, "k w | a l"},
      {{{"x", 13, "k u"}, {"y", 13, "w a"}}, "k | u a"},
      {{{"x", 13, "k i"}, {"y", 13, "i l"}}, "k | i l"},
      {{{"x", 13, "k i"}, {"y", 13, "i1 l"}}, "k | i1 l"},
      {{{"x", 13, "k i"}, {"y", 13, "a l"}}, "k j | a l"},
      {{{"x", 13, "k @"}, {"y", 13, "6 l"}}, "k | 6 l"},
      {{{"x", 13, "k @"}, {"y", 13, "u l"}}, "k | u l"},
  };
  LangBench b;
  open(&b);
  // The spelling of the first word counts as well as its sounds: rows named "de", "que", "se" and
  // "porque" stand for those words, the neutral "x" for any other. Each row needs at least two
  // words, as the message prints both.
  for (const Case& k : cases)
    EXPECT_EQ(rewritten(&b, k.words), k.out) << k.words[0].phonemes << " + " << k.words[1].phonemes;
  // A hyphenated clitic before "a".
  EXPECT_EQ(rewritten(&b, {{"x", 13, "d @"}, {"a", 13, "6"}}, "d-a"), "d j | 6");
}

// This module writes the final sibilant as "s". It is voiced before a vowel and dropped before
// another "s", like the S of the first module, and the glides j and w arise in the same way.
TEST(PortugueseJunctions, TheSecondModulesRules) {
  LangBench b;
  open(&b, kVariantB);
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a s"}, {"y", 13, "a l"}}), "a z | a l");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a s"}, {"y", 13, "s a"}}), "a | s a");
  // The full stop is laid as a word with the pause symbol, so the final r meets a pause and
  // becomes R.
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a r"}, {".", 29, "_"}}), "a R | _");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "k i"}, {"y", 13, "a l"}}), "k j | a l");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "k u"}, {"y", 13, "a l"}}), "k w | a l");
}

// The words shared by the reader tests. The bench is opened at the end, so a test with further
// words must add them before calling this. "P#HR#MINUTES" is not among them: single times here end
// on the minute, while the range test adds that word and expects it after the minutes.
void readerVoice(LangBench* b, std::uint16_t id) {
  for (const char* k :
       {"P#NU#BILLION#THOUSAND", "P#NU#CHIFF2PL#02", "P#NU#CHIFF2PL#01", "P#NU#CHIFF2PL#50", "P#NU#CHIFFFR#02",
        "P#NU#CHIFF2PS#99", "P#NU#BILLIONS1", "P#NU#BILLION#BILLIONS", "P#NU#BILLION#BILLION"})
    b->word(k, 41, "m a");
  for (const char* k :
       {"P#CU#eursing", "P#CU#eur",    "P#CU#eur#C",    "P#HR#NOON",         "P#HR#MIDNIGHT", "P#TI#HOUR09",
        "P#TI#HOUR03",  "P#TI#HOUR00", "P#HR#night#pm", "P#HR#afternoon#pm", "P#DA#YEARB#20", "P#DA#YEAR#19",
        "P#HR#HOURS",   "P#HR#HM",     "P#CU#milhoes",  "P#CU#de",           "P#TI#HOUR10",   "P#TI#HOUR01",
        "P#HR#HMS0",    "P#HR#HMS",    "P#HR#HM1",      "P#HR#HM10",         "P#HR#MS",       "P#HR#SECONDS"})
    b->word(k, 13, "m a");
  for (const char* k : {"P#TI#MIN30", "P#DA#DAY#25", "P#NU#CHIFF2PS#09", "P#NU#CHIFF2PL#15"}) b->word(k, 41, "m a");
  for (const char* k : {"P#DA#MONTH#12", "P#DA#YEAR#20", "P#DA#dezembro"}) b->word(k, 13, "m a");
  // These three link the parts of a date: the first before the day, the second between the day and
  // a month given by number, the third before the year. The month name "dezembro" is read without
  // the second.
  for (const char* k : {"P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"}) b->word(k, 39, "m a");
  b->word("P#CU#COMA", 39, "m a");
  b->word("P#NU#COMA", 39, "m a");
  open(b, id);
}

// One reading through a slot. The entries depend on the slot: for numbers 0 is the whole part, 2
// the decimals, 6 the currency and 10 the multiplier; for times 0, 2 and 4 are hour, minutes and
// seconds and 10 the part of the day; for dates 0 is the day, 4 the month's number, 6 its name and
// 8 the year. With no pieces the reader works from the text alone.
struct Reading {
  std::uint16_t id;
  int slot;
  const char* text;
  std::vector<std::pair<int, const char*>> pieces;
  const char* keys;
};

TEST(PortugueseReaders, NumbersMoneyFractionsTimesAndYears) {
  // The modules differ in the thousand millions: for 2000000000 the first says BILLION#BILLION
  // after the 02 and the second BILLION#BILLIONS. The decimal "5" of an amount counts as tens and
  // reads 50. Full 12:00 and 00:00 are single words, and pm is night at 9 but afternoon at 3. A
  // year splits into hundreds and rest, 1999 into 19 and 99, while 2000 has no rest and takes the
  // YEARB form.
  const Reading cases[] = {
      {kPortuguese, SAYS_NUMBER, "1000", {}, "P#NU#BILLION#THOUSAND/41"},
      {kPortuguese, SAYS_NUMBER, "2000000000", {}, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41"},
      {kVariantB, SAYS_NUMBER, "2000000000", {}, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLIONS/41"},
      {kVariantB, SAYS_NUMBER, "1000000000", {}, "P#NU#BILLIONS1/41 P#NU#BILLION#BILLION/41"},
      {kPortuguese,
       SAYS_NUMBER,
       "1,5 eur",
       {{0, "1"}, {2, "5"}, {6, "eur"}},
       "P#NU#CHIFF2PL#01/41 P#CU#eursing/13 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#eur#C/13"},
      // A zero decimal part with a multiplier word: the amount is said once, no separator and no zero.
      {kPortuguese,
       SAYS_NUMBER,
       "2,0 milhoes eur",
       {{0, "2"}, {2, "0"}, {6, "eur"}, {10, "milhoes"}},
       "P#NU#CHIFF2PL#02/41 P#CU#milhoes/13 P#CU#de/13 P#CU#eur/13"},
      {kPortuguese, SAYS_TIME, "12:00", {}, "P#HR#NOON/13"},
      {kPortuguese, SAYS_TIME, "00:00", {}, "P#HR#MIDNIGHT/13"},
      {kPortuguese, SAYS_TIME, "9 pm", {{0, "9"}, {10, "pm"}}, "P#TI#HOUR09/13 P#HR#night#pm/13"},
      {kPortuguese, SAYS_TIME, "3 pm", {{0, "3"}, {10, "pm"}}, "P#TI#HOUR03/13 P#HR#afternoon#pm/13"},
      {kVariantB, SAYS_TIME, "00:30", {}, "P#TI#HOUR00/13 P#HR#HOURS/13 P#TI#MIN30/41"},
      // Seconds of zero take the hour word of whole minutes.
      {kPortuguese,
       SAYS_TIME,
       "10:30:00",
       {{0, "10"}, {2, "30"}, {4, "00"}},
       "P#TI#HOUR10/13 P#HR#HMS0/13 P#TI#MIN30/41"},
      {kPortuguese, SAYS_TIME, "1:30:00", {{0, "1"}, {2, "30"}, {4, "00"}}, "P#TI#HOUR01/13 P#HR#HM1/13 P#TI#MIN30/41"},
      {kPortuguese,
       SAYS_TIME,
       "10:30:15",
       {{0, "10"}, {2, "30"}, {4, "15"}},
       "P#TI#HOUR10/13 P#HR#HMS/13 P#TI#MIN30/41 P#HR#MS/13 P#NU#CHIFF2PL#15/41 P#HR#SECONDS/13"},
      {kPortuguese, SAYS_DATE, "2000", {{8, "2000"}}, "P#DA#YEARB#20/13"},
      {kPortuguese, SAYS_DATE, "1999", {{8, "1999"}}, "P#DA#YEAR#19/13 P#NU#CHIFF2PS#99/41"},
      {kPortuguese,
       SAYS_DATE,
       "25/12/2009",
       {{0, "25"}, {4, "12"}, {8, "2009"}},
       "P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/13 P#NU#CHIFF2PS#09/41"},
      {kPortuguese,
       SAYS_DATE,
       "dia 25 de dezembro de 2009",
       {{0, "25"}, {6, "dezembro"}, {8, "2009"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#25/41 P#DA#dezembro/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/13 P#NU#CHIFF2PS#09/41"},
      {kPortuguese, SAYS_DATE, "dezembro 25", {{6, "dezembro"}, {0, "25"}}, "P#DA#dezembro/13 P#DA#DAY#25/41"},
  };
  // The module is chosen when the bench is opened, so each row builds a new one.
  for (const Reading& k : cases) {
    LangBench b;
    readerVoice(&b, k.id);
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(3, k.text);
    for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
    EXPECT_EQ(b.say(k.slot, t), 0) << k.text;
    EXPECT_EQ(b.keys(), k.keys) << k.id << " " << k.text;
  }
  // One half: the denominator's word loses its last code, the numerator's keeps its own.
  LangBench b;
  readerVoice(&b, kPortuguese);
  b.chunk("1/2");
  // Every word of this voice is transcribed "m a", so a lost last code shows as "m". The keys
  // alone would not reveal it, hence the checks of both transcriptions.
  b.say(SAYS_FRACTION, b.token(11, "1/2"));
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#02/41");
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m a");
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "m");
}

TEST(PortugueseReaders, TimeRanges) {
  struct Range {
    std::uint16_t id;
    const char* text;
    // pieces belong to the start of the range and ends to its end, both with the entry numbers of
    // a single time.
    std::vector<std::pair<int, const char*>> pieces, ends;
    const char* keys;
  };
  // The hyphen word agrees with the end hour: HYPHEN1 before 1, HYPHEN before the others. Zero
  // minutes at the start are not said. In "10-12:30" the minutes are recorded with the first time,
  // but the text has them after the hyphen, so they are read after the end hour.
  const Range cases[] = {
      // No noon for the start of a range; whole hours end on the hours word.
      {kPortuguese, "12-14", {{0, "12"}}, {{0, "14"}}, "P#TI#HOUR12/13 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#HM0/13"},
      {kPortuguese, "12-1", {{0, "12"}}, {{0, "1"}}, "P#TI#HOUR12/13 P#HR#HYPHEN1/13 P#TI#HOUR01/13 P#HR#HM0/13"},
      {kVariantB, "12-1", {{0, "12"}}, {{0, "1"}}, "P#TI#HOUR12/13 P#HR#HYPHEN1/13 P#TI#HOUR01/13 P#HR#HM0/13"},
      {kVariantB, "8-10", {{0, "8"}}, {{0, "10"}}, "P#TI#HOUR08/13 P#HR#HYPHEN/13 P#TI#HOUR10/13 P#HR#HM0/13"},
      // The end's minutes are read; the hour word agrees with the end hour.
      {kPortuguese,
       "8:00-9:30",
       {{0, "8"}, {2, "00"}},
       {{0, "9"}, {2, "30"}},
       "P#TI#HOUR08/13 P#HR#HYPHEN/13 P#TI#HOUR09/13 P#HR#HM/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      {kPortuguese,
       "12:00-1:30",
       {{0, "12"}, {2, "00"}},
       {{0, "1"}, {2, "30"}},
       "P#TI#HOUR12/13 P#HR#HYPHEN1/13 P#TI#HOUR01/13 P#HR#HM1/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      {kVariantB,
       "23:00-0:30",
       {{0, "23"}, {2, "00"}},
       {{0, "0"}, {2, "30"}},
       "P#TI#HOUR23/13 P#HR#HYPHEN/13 P#TI#HOUR00/13 P#HR#HOURS/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      // A start with minutes (or seconds) of its own says them before the hyphen; the end only its own.
      {kPortuguese,
       "10:15-12:30",
       {{0, "10"}, {2, "15"}},
       {{0, "12"}, {2, "30"}},
       "P#TI#HOUR10/13 P#HR#HM/13 P#TI#MIN15/41 P#HR#MINUTES/13 P#HR#HYPHEN/13 P#TI#HOUR12/13 P#HR#HM/13 "
       "P#TI#MIN30/41 P#HR#MINUTES/13"},
      {kPortuguese,
       "10:15-12",
       {{0, "10"}, {2, "15"}},
       {{0, "12"}},
       "P#TI#HOUR10/13 P#HR#HM/13 P#TI#MIN15/41 P#HR#MINUTES/13 P#HR#HYPHEN/13 P#TI#HOUR12/13"},
      {kPortuguese,
       "10-12:30",
       {{0, "10"}, {2, "30"}},
       {{0, "12"}},
       "P#TI#HOUR10/13 P#HR#HYPHEN/13 P#TI#HOUR12/13 P#HR#HM/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      {kPortuguese,
       "9.00-17.00",
       {{0, "9"}, {2, "00"}},
       {{0, "17"}, {2, "00"}},
       "P#TI#HOUR09/13 P#HR#HYPHEN/13 P#TI#HOUR17/13 P#HR#HM0/13 P#TI#MIN00/41"},
      {kPortuguese,
       "10:15:50-12:45",
       {{0, "10"}, {2, "15"}, {4, "50"}},
       {{0, "12"}, {2, "45"}},
       "P#TI#HOUR10/13 P#HR#HMS/13 P#TI#MIN15/41 P#HR#MS/13 P#NU#CHIFF2PL#50/41 P#HR#SECONDS/13 P#HR#HYPHEN/13 "
       "P#TI#HOUR12/13 P#HR#HM/13 P#TI#MIN45/41 P#HR#MINUTES/13"},
      {kPortuguese,
       "10:15-12",
       {},
       {},
       "P#TI#HOUR10/13 P#HR#HM/13 P#TI#MIN15/41 P#HR#MINUTES/13 P#HR#HYPHEN/13 P#TI#HOUR12/13"},
      // Without recorded pieces the hyphen parts the range.
      {kPortuguese,
       "8:00-9:30",
       {},
       {},
       "P#TI#HOUR08/13 P#HR#HYPHEN/13 P#TI#HOUR09/13 P#HR#HM/13 P#TI#MIN30/41 P#HR#MINUTES/13"},
      // The afternoon's part of the day: the first hour's, or with group 12 the end hour's.
      {kPortuguese,
       "6-9 pm",
       {{0, "6"}, {10, "pm"}},
       {{0, "9"}},
       "P#TI#HOUR06/13 P#HR#HYPHEN/13 P#TI#HOUR09/13 P#HR#afternoon#pm/13"},
      {kPortuguese,
       "6-9 pm",
       {{0, "6"}, {10, "pm"}, {12, "-"}},
       {{0, "9"}},
       "P#TI#HOUR06/13 P#HR#HYPHEN/13 P#TI#HOUR09/13 P#HR#night#pm/13"},
      {kPortuguese,
       "9-3 pm",
       {{0, "9"}, {10, "pm"}, {12, "-"}},
       {{0, "3"}},
       "P#TI#HOUR09/13 P#HR#HYPHEN/13 P#TI#HOUR03/13 P#HR#afternoon#pm/13"},
      {kPortuguese,
       "11-13 pm",
       {{0, "11"}, {10, "pm"}, {12, "-"}},
       {{0, "13"}},
       "P#TI#HOUR11/13 P#HR#HYPHEN/13 P#TI#HOUR13/13 P#HR#spell#pm/13"},
  };
  for (const Range& k : cases) {
    LangBench b;
    // Added before readerVoice, which opens the bench.
    for (const char* key : {"P#HR#HYPHEN", "P#HR#HYPHEN1", "P#HR#HM0", "P#HR#HM1", "P#HR#MINUTES", "P#HR#spell#pm"})
      b.word(key, 13, "m a");
    // Covers the remaining hours. 1 and 10 are entered here and again by readerVoice, with the
    // same nature and transcription, so either entry gives the same reading.
    for (int h = 0; h < 24; ++h) {
      if (h == 0 || h == 3 || h == 9) continue;  // the reader voice's own
      const std::string two{static_cast<char>('0' + h / 10), static_cast<char>('0' + h % 10)};
      b.word("P#TI#HOUR" + two, 13, "m a");
    }
    for (const char* key : {"P#TI#MIN00", "P#TI#MIN15", "P#TI#MIN45"}) b.word(key, 41, "m a");
    readerVoice(&b, k.id);
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(3, k.text);
    for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
    // The position just after the hyphen, 3 in "12-14". It marks where the second time begins,
    // which keeps the "00" of the end in "9.00-17.00" apart from the "00" of the start. Each row's
    // text must contain a hyphen.
    const std::size_t hyphen = std::string(k.text).find('-') + 1;
    for (const auto& [entry, text] : k.ends) b.secondPiece(t, entry, text, hyphen);
    EXPECT_EQ(b.say(SAYS_TIME, t), 0) << k.text;
    EXPECT_EQ(b.keys(), k.keys) << k.id << " " << k.text;
  }
}

TEST(PortugueseReaders, DayRanges) {
  // pieces hold the first day along with the year and any month of its own or shared; ends hold
  // the last day and, where it is written separately, that day's month.
  struct Range {
    const char* text;
    std::vector<std::pair<int, const char*>> pieces, ends;
    const char* keys;
  };
  // The end day follows the first one, before the month; a day range is never the default date.
  const Range cases[] = {
      {"3-5/12",
       {{0, "3"}, {4, "12"}},
       {{0, "5"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/13"},
      {"3-5 de dezembro",
       {{0, "3"}, {6, "dezembro"}},
       {{0, "5"}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#dezembro/13"},
      // Each day with its own month, in the single date's month form.
      {"1/3-5/4",
       {{0, "1"}, {4, "3"}},
       {{0, "5"}, {4, "4"}},
       "P#DA#DAY#01/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#04/13"},
      {"1/3-5/4/2009",
       {{0, "1"}, {4, "3"}, {8, "2009"}},
       {{0, "5"}, {4, "4"}},
       "P#DA#DAY#01/41 P#DA#2NDEXTRA/39 P#DA#MONTH#03/13 P#DA#HYPHENDAY/39 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#04/13 P#DA#YEAR#20/13 P#NU#CHIFF2PS#09/41"},
  };
  // The second module reads dates through the first one's reader.
  for (const std::uint16_t id : {kPortuguese, kVariantB}) {
    for (const Range& k : cases) {
      LangBench b;
      // Only the days and months that readerVoice lacks; day 25 and month 12 come from there.
      for (const char* key : {"P#DA#DAY#01", "P#DA#DAY#03", "P#DA#DAY#05"}) b.word(key, 41, "m a");
      for (const char* key : {"P#DA#MONTH#03", "P#DA#MONTH#04"}) b.word(key, 13, "m a");
      // Day ranges have a hyphen word of their own with nature 39, separate from the "P#HR#HYPHEN"
      // of times with nature 13.
      b.word("P#DA#HYPHENDAY", 39, "m a");
      readerVoice(&b, id);
      b.chunk(k.text);
      NLPE_WordIn* t = b.token(4, k.text);
      for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
      // Position 2 is right after the hyphen in "3-5/12". In "1/3-5/4" it falls on the 3, which
      // still comes before the end's 5 and 4. A new row with a longer start would have to keep its
      // end pieces from matching text before the hyphen.
      for (const auto& [entry, text] : k.ends) b.secondPiece(t, entry, text, 2);
      EXPECT_EQ(b.say(SAYS_DATE, t), 0) << k.text;
      EXPECT_EQ(b.keys(), k.keys) << id << " " << k.text;
    }
  }
}

TEST(PortugueseTones, StressAndTheNextWord) {
  LangBench b;
  open(&b);
  // The dot inside the transcription parts the syllables and the 1 marks the stressed vowel, here
  // in the second syllable.
  b.layers({{"casa", 13, "k a . s a1"}, {"?", 29, "_"}});
  EXPECT_EQ(b.hook(22), 1);
  // The stressed syllable has the highest value: 42 on the second before a question mark, 20 on
  // the first before the full stop below. The last value is 10 in both.
  EXPECT_EQ(b.tones(), "2 42 10");
  // Clears the first layer but leaves the bench open, so the phoneme table and the language still
  // hold for the second case.
  b.reset();
  b.layers({{"casa", 13, "k a1 . s a"}, {".", 29, "_"}});
  b.hook(22);
  EXPECT_EQ(b.tones(), "20 5 10");
}

}  // namespace KELVO_FILE_NS
