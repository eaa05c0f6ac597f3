// The Spanish module and its two variants through their slots, on a bench voice with the Spanish
// phoneme symbols: the post-lexical rules, numeral agreement, pauses, tones and the readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_sps/nlpe_sps.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// The id set before opening decides which module answers. The same hook can then give different
// results: "a n f a" becomes "a M f a" under kSpanish and stays as it is under kVariantM.
constexpr std::uint16_t kSpanish = 0x4656;
constexpr std::uint16_t kVariantM = 0x3D56;
constexpr std::uint16_t kVariantU = 0x3E56;

// Vowels class 1, nasals 9 (the class the approximant rules skip), glides 12, other consonants 6; the
// voicing bit where the sound is voiced; "p" also carries 0x04 (a labial, for the variants' n -> m).
void spanishPhonemes(LangBench* b) {
  // Entries are symbol, class and flag bits. This first assignment replaces whatever the bench
  // held and the loops append to it, so the table must be complete before the bench is opened.
  b->phonemes = {{"#", 0, 0}, {"_", 5, 0}};
  for (const char* v : {"a", "e", "i", "o", "u"}) b->phonemes.push_back({v, 1, 2});
  for (const char* n : {"m", "M", "n", "N", "nt", "nc", "ni"}) b->phonemes.push_back({n, 9, 2});
  for (const char* g : {"j", "w"}) b->phonemes.push_back({g, 12, 2});
  for (const char* v : {"l", "lt", "lc", "li", "rr", "r",  "b", "d", "g", "B", "D",
                        "G", "Bh", "Dh", "Gh", "jj", "dZ", "J", "L", "Z", "z"})
    b->phonemes.push_back({v, 6, 2});
  // These sounds lack the voicing bit, and the expected results follow that split: "s" turns into
  // "z" before "m", which has the bit, but stays "s" before "k", which does not.
  for (const char* u : {"s", "f", "k", "x", "t", "tS", "T", "sr", "sd", "st", "ti", "W"})
    b->phonemes.push_back({u, 6, 0});
  b->phonemes.push_back({"p", 6, 0x04});
}

// Phonemes and id have to be in place before the bench opens. The assertion in here leaves only
// this helper when it fails, so the calling test carries on with a bench that did not open.
void open(LangBench* b, std::uint16_t id = kSpanish) {
  spanishPhonemes(b);
  b->languageId = id;
  ASSERT_TRUE(b->open()) << b->why();
}

// The stress rule does not reach the last word of a list, so a pause word is added to let it
// handle the words the test is about.
const BenchWord kEnd{".", 29, "_"};

// The phonemes after the post-lexical hook, the closing word left out.
std::string rewritten(LangBench* b, std::vector<BenchWord> words) {
  // One open bench serves many inputs, so it is cleared first. No token is opened here, and the
  // words then come back without default stress: "a l t a" returns as "a lt t a" with no mark.
  // Tests that need the stress rule open a token themselves.
  b->reset();
  words.push_back(kEnd);
  b->layers(words);
  b->hook(18);
  std::string out = b->phonemeString();
  // Words are joined by " | ", so the search from the end finds the closing pause and leaves any
  // earlier one alone. "a M f a | _" is cut to "a M f a".
  const std::size_t end = out.rfind(" | _");
  return end == std::string::npos ? out : out.substr(0, end);
}

TEST(SpanishPostLexical, AssimilationAndApproximantRules) {
  // One input can fire two rules. In "a T b a" the "T" is voiced to "Z" and "b" softens to "B"
  // before the vowel. In "a n jj a" the nasal becomes "nc" and "jj" hardens to "dZ". The sound in
  // front matters as well: "d" softens after "r" but keeps its stop after "l" or a nasal.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a n f a", "a M f a"},    {"a m f a", "a M f a"},    {"a n p a", "a m p a"},    {"a m p a", "a m p a"},
      {"a n k a", "a N k a"},    {"a m W a", "a N W a"},    {"a n t a", "a nt t a"},   {"a m d a", "a nt d a"},
      {"a n tS a", "a nc tS a"}, {"a n L a", "a nc L a"},   {"a n jj a", "a nc dZ a"}, {"a n T a", "a ni T a"},
      {"a l t a", "a lt t a"},   {"a l d o", "a lt d o"},   {"a l J a", "a lc J a"},   {"a l T a", "a li T a"},
      {"a s rr a", "a sr rr a"}, {"a s d a", "a sd D a"},   {"a s D a", "a sd D a"},   {"a s t a", "a st t a"},
      {"a s m a", "a z m a"},    {"a s rr a", "a sr rr a"}, {"a s k a", "a s k a"},    {"a T t a", "a T ti a"},
      {"a T b a", "a Z B a"},    {"a Bh a", "a B a"},       {"a Dh a", "a D a"},       {"a Gh a", "a G a"},
      {"a Bh s", "a Bh s"},      {"a b a", "a B a"},        {"a d a", "a D a"},        {"a g a", "a G a"},
      {"a b j a", "a B j a"},    {"a dZ a", "a jj a"},      {"r dZ a", "r jj a"},      {"l dZ a", "lc dZ a"},
      {"m dZ a", "nc dZ a"},     {"r d o", "r D o"},        {"m d o", "nt d o"},       {"r b o", "r B o"},
      {"r g o", "r G o"},        {"n g o", "N g o"},
  };
  LangBench b;
  open(&b);
  for (const auto& [in, out] : cases) EXPECT_EQ(rewritten(&b, {{"x", 13, in}}), out) << in;
  // The rules read across the word boundary, and a symbol the voice lacks never matches.
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a n"}, {"y", 13, "p a"}}), "a m | p a");
}

TEST(SpanishPostLexical, DefaultStressFromTheLastPhoneme) {
  struct Case {
    std::vector<BenchWord> words;
    const char* out;
  };
  // A word ending in a vowel, "n" or "s" is stressed on the vowel before the last, and other words
  // on the last one: "k a s a s" marks its first "a", "p a p e l" its "e". A lone vowel takes the
  // stress in either case. A final "z" before "m" counts as the "s" it came from, so "k a s i z"
  // is stressed like "k a s i s".
  const Case cases[] = {
      {{{"papel", 13, "p a p e l"}}, "p a p e1 l"},
      {{{"camion", 13, "k a m i o n"}}, "k a m i1 o n"},
      {{{"casas", 13, "k a s a s"}}, "k a1 s a s"},
      {{{"sol", 13, "s o l"}}, "s o1 l"},
      {{{"ma", 13, "m a"}}, "m a1"},
      // A final "m" that is an assimilated "n" counts as "n"; before a vowel it is an "m".
      {{{"kamim", 13, "k a m i m"}, {"pa", 13, "p a"}}, "k a1 m i m | p a1"},
      {{{"kamim", 13, "k a m i m"}, {"ala", 13, "a l a"}}, "k a m i1 m | a1 l a"},
      {{{"kasiz", 13, "k a s i z"}, {"ma", 13, "m a"}}, "k a1 s i z | m a1"},
      // Numbers, function words and adverbs keep what the lexicon gave them.
      {{{"casa", 41, "k a s a"}}, "k a s a"},
      {{{"casa", 24, "k a s a"}}, "k a s a"},
      {{{"casa", 23, "k a s a"}}, "k a s a"},
  };
  LangBench b;
  open(&b);
  for (const Case& k : cases) {
    b.reset();
    b.chunk("x");
    // A token has to be open before the words are laid down for the stress rule to apply to them.
    b.token(1, "x");
    std::vector<BenchWord> words = k.words;
    words.push_back(kEnd);
    b.layers(words);
    b.hook(18);
    std::string out = b.phonemeString();
    out = out.substr(0, out.rfind(" | _"));
    if (k.words.size() > 1) out = out.substr(0, out.find(" | _"));
    EXPECT_EQ(out, k.out) << k.words[0].text;
  }
  // The last word of the list is never reached.
  b.reset();
  b.chunk("x");
  b.token(1, "x");
  // Left without kEnd on purpose: with a word after it, "k a s a" would come back as "k a1 s a".
  b.layers({{"casa", 13, "k a s a"}});
  b.hook(18);
  EXPECT_EQ(b.phonemeString(), "k a s a");
}

TEST(SpanishPostLexical, SeveralStressesKeepOne) {
  LangBench b;
  open(&b);
  struct Case {
    int type;
    std::uint8_t flags;
    const char* text;
    const char* out;
  };
  // Both vowels arrive stressed, and the token type with the word's flags decides what survives.
  // Types 8 and 1 keep one stress: the last by default, or with flag 0x01 the one matching the
  // accented letter. In "c\xE1sa" that is the first vowel. Type 3 is not reduced. The letter after
  // an escape must not be a hex digit, or the compiler would read it as part of the escape.
  const Case cases[] = {
      {8, 0, "casa", "k a s a1"},
      {1, 0x02, "casa", "k a s a1"},
      // The letters aligned with the phonemes: the written accent names the stress.
      {1, 0x01, "c\xE1sa", "k a1 s a"},
      {1, 0x01, "cas\xE1", "k a s a1"},
      // An adverb in "mente" keeps both of its stresses.
      {1, 0x01, "casamente", "k a1 s a1"},
      {3, 0x00, "casa", "k a1 s a1"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk("x");
    b.token(static_cast<std::uint8_t>(k.type), "x");
    b.layers({{k.text, 13, "k a1 s a1"}, kEnd});
    // The flags belong to the word record, so they are set after the layers create it and before
    // the hook reads them.
    b.wordAt(0)->flags = k.flags;
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), std::string(k.out) + " | _") << k.type << " " << k.text;
  }
}

TEST(SpanishPostLexical, JunctionRules) {
  LangBench b;
  open(&b);
  // Glides: only an unstressed vowel after a consonant of its own syllable.
  EXPECT_EQ(rewritten(&b, {{"x", 13, "p a . s i"}, {"y", 13, "a l a"}}), "p a s j | a l a");
  // The "u" is unstressed, follows "s" in its own syllable and meets a different vowel, so it
  // becomes "w". The next three lines each break one of these conditions: a stress, a syllable
  // break before the vowel, and an identical vowel after it.
  EXPECT_EQ(rewritten(&b, {{"x", 13, "p a . s u"}, {"y", 13, "e l a"}}), "p a s w | e l a");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "p a . s i1"}, {"y", 13, "a l a"}}), "p a s i1 | a l a");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "p a s . i"}, {"y", 13, "a l a"}}), "p a s i | a l a");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "p a . s u"}, {"y", 13, "u l a"}}), "p a s u | u l a");

  // 21 before a stressed "a" loses its final "a"; 11 never counts as ending in 1.
  for (const auto& [token, out] :
       std::vector<std::pair<std::string, std::string>>{{"21", "b e u n | a1 G w a"}, {"11", "b e u n a | a1 G w a"}}) {
    b.reset();
    b.chunk(token + " agua");
    b.token(4, token);
    // Both numerals get the same phonemes, so the different results can come only from the digits.
    // The noun goes into a token of its own, and its "g" softens to "G" whether or not the numeral
    // loses its vowel.
    b.layers({{"P#NU#CHIFF2PL#" + token, 41, "b e u n a"}});
    b.token(4, "agua");
    b.layers({{"agua", 13, "a1 g w a"}, kEnd});
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), out + " | _") << token;
  }

  // Hundreds before a digit word lose their stress; before the thousand word they keep it.
  EXPECT_EQ(rewritten(&b, {{"P#NU#HUNDRED#2", 41, "d o1 s"}, {"P#NU#CHIFF2PL#06", 41, "s e1 i s"}}),
            "d o s | s e1 i s");
  // Besides keeping its stress, the hundreds word ends in "z" here, because "m" is voiced. Before
  // the "s" of the previous case it stayed "s".
  EXPECT_EQ(rewritten(&b, {{"P#NU#HUNDRED#2", 41, "d o1 s"}, {"P#NU#BILLION#THOUSAND", 41, "m i1 l"}}),
            "d o1 z | m i1 l");

  // "doscientas veintiuna mil": the numeral takes "n a".
  b.reset();
  b.chunk("221000");
  b.token(4, "221000");
  // The "o" of the middle word is replaced by "n a", so "u n o" ends as "u n n a". The hundreds
  // key is the one the number reader also picks for 200 before "casas".
  b.layers({{"P#NU#HUNORDIF#2", 41, "d o"},
            {"P#NU#CHIFF2PS#21", 41, "u n o"},
            {"P#NU#BILLION#THOUSAND", 41, "m i l"},
            kEnd});
  b.hook(18);
  EXPECT_EQ(b.phonemeString(), "d o | u n n a | m i l | _");
}

// The word under test starts as "u n o", and out is what is left of it. The next text serves both
// as the token and as the word after the numeral.
struct Agreement {
  const char* token;
  const char* key;
  const char* next;
  int nextNature;
  int nextType;
  const char* out;
};

TEST(SpanishAgreement, NumeralsAgreeWithTheWordAfter) {
  // For 21 a masculine noun drops the last code and a feminine one turns it into "a". An
  // abbreviation, a function word or the decimal comma leaves it whole, and so does 11 before any
  // noun here. Masculine ordinals are shortened only before a singular: "2\xBA libro" loses one
  // code, while 1 and 3 lose two.
  const Agreement cases[] = {
      {"21", "P#NU#CHIFF2PL#21", "libros", 13, 0, "u n"},
      {"21", "P#NU#CHIFF2PL#21", "mujeres", 13, 0, "u n a"},
      {"21", "P#NU#CHIFF2PL#21", "casas", 13, 0, "u n a"},
      {"21", "P#NU#CHIFF2PL#21", "a.C.", 13, 0, "u n o"},
      {"21", "P#NU#CHIFF2PL#21", "de", 24, 0, "u n o"},
      {"21", "P#NU#CHIFF2PL#21", "P#NU#COMA", 41, 9, "u n o"},
      {"11", "P#NU#CHIFF2PL#11", "libros", 13, 0, "u n o"},
      {"11", "P#NU#CHIFF2PL#11", "casas", 13, 0, "u n o"},
      // Ordinals: masculine shortened (twice for the apocopated 1 and 3), feminine to "a".
      {"1\xBA", "P#NU#CHIFFORDI#01", "libro", 13, 0, "u"},
      {"2\xBA", "P#NU#CHIFFORDI#02", "libro", 13, 0, "u n"},
      {"1\xBA", "P#NU#CHIFFORDI#01", "de", 24, 0, "u n"},
      {"1\xBA", "P#NU#CHIFFORDI#01", "libros", 13, 0, "u n o"},
      {"1\xAA", "P#NU#CHIFFORDI#01", "casa", 13, 0, "u a"},
      {"1\xAA", "P#NU#CHIFFORDI#01", "casas", 13, 0, "u a o"},
      {"1er", "P#NU#CHIFFORDI#01", "libro", 13, 0, "u"},
      {"3.er", "P#NU#CHIFFORDI#03", "libro", 13, 0, "u"},
      {"3.er", "P#NU#CHIFFORDI#03", "libros", 13, 0, "u n o"},
  };
  LangBench b;
  open(&b);
  for (const Agreement& k : cases) {
    b.reset();
    b.chunk(std::string(k.token) + " " + k.next);
    b.token(1, k.token);
    b.layers({{k.key, 41, ""}});
    b.token(static_cast<std::uint8_t>(k.nextType), k.next);
    b.layers({{k.next, k.nextNature, ""}});
    // The hook edits this zero-terminated array in place, so it is rebuilt for each case and must
    // stay alive until the symbols have been read. The words are laid down with empty phonemes
    // because the test points the first one at this array.
    std::vector<std::uint16_t> codes = {b.code("u"), b.code("n"), b.code("o"), 0};
    b.wordAt(0)->transcription = codes.data();
    b.hook(13);
    EXPECT_EQ(b.symbols(codes.data()), k.out) << k.token << " " << k.next;
  }
}

TEST(SpanishAgreement, AtThePhraseEndOnlyShortOrdinalsChange) {
  // The key is the same in all cases, so the written token alone decides. 1, 20 and 100 with the
  // ordinal sign lose one code, "21\xBA" keeps its three, "1er" loses two, and plain numerals do
  // not change.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1\xBA", "u n"}, {"20\xBA", "u n"}, {"100\xBA", "u n"}, {"21\xBA", "u n o"},
      {"1er", "u"},     {"21", "u n o"},   {"1", "u n o"},
  };
  LangBench b;
  open(&b);
  for (const auto& [token, out] : cases) {
    b.reset();
    b.chunk(token + ".");
    b.token(1, token);
    b.layers({{"P#NU#CHIFFORDI#01", 41, ""}});
    b.token(0, ".");
    b.layers({{".", 29, ""}});
    std::vector<std::uint16_t> codes = {b.code("u"), b.code("n"), b.code("o"), 0};
    b.wordAt(0)->transcription = codes.data();
    b.hook(13);
    EXPECT_EQ(b.symbols(codes.data()), out) << token;
  }
  // A transcription never loses more codes than it holds.
  b.reset();
  b.chunk("1er x");
  b.token(1, "1er");
  b.layers({{"P#NU#CHIFFORDI#01", 41, ""}});
  b.token(0, "x");
  b.layers({{"x", 13, ""}});
  // "1er" before a noun takes off two codes, but only one is there. The value after the terminator
  // is a guard: it must survive, which shows that the shortening stops at the start of the word
  // and does not write past its end.
  std::vector<std::uint16_t> one = {b.code("u"), 0, 0xBEEF};
  b.wordAt(0)->transcription = one.data();
  b.hook(13);
  EXPECT_EQ(one[0], 0);
  EXPECT_EQ(one[2], 0xBEEF);
}

TEST(SpanishAgreement, GenderOfTheNextWord) {
  // Endings in "a" or "as" count as feminine, along with certain whole words, units and the pound
  // sign, whether bare or inside a currency key.
  for (const char* f : {"casa", "casas", "mujer", "flores", "vez", "lbs.", "P#CU#\xA3sing", "\xA3x", "ha", "oz."})
    EXPECT_EQ(getGenderSPS(f), 'f') << f;
  // The match is exact as to case and full stop: "Mujer" and "as." are masculine although "mujer"
  // and "as" are feminine. Empty text falls to masculine, and the null check below expects the
  // same.
  for (const char* m : {"", "libro", "s", "Mujer", "P#CU#eur", "as.", "P#CU#ha.x"})
    EXPECT_EQ(getGenderSPS(m), 'm') << m;
  EXPECT_EQ(getGenderSPS(nullptr), 'm');
  EXPECT_EQ(getGenderSPS("as"), 'f');
}

TEST(SpanishHooks, BareNumbersInARowArePaused) {
  LangBench b;
  open(&b);
  b.chunk("12 34 x");
  b.token(10, "12");
  b.layers({{"P#NU#CHIFF2PL#12", 41, "d o s e"}});
  b.token(10, "34");
  b.layers({{"P#NU#CHIFF2PL#34", 41, "t r e i n t a"}});
  b.token(0, "x");
  b.layers({{"x", 13, "a"}});
  EXPECT_EQ(b.hook(13), 1);
  // The pause is inserted between the two type 10 tokens but not between the second number and the
  // ordinary word. Later words move up by one, so index 1 is now the pause and "34" sits at index
  // 2.
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#12/41 ,/44 P#NU#CHIFF2PL#34/41 x/13");
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "_");
}

TEST(SpanishHooks, TonesFromStressAndTheNextWord) {
  LangBench b;
  open(&b);
  // The dot splits "casa" into two syllables, and the result holds one tone per syllable plus one
  // for the closing pause, five in total.
  b.layers({{"casa", 13, "k a1 . s a"}, {"de", 24, "d e"}, {"pan", 13, "p a1 n"}, {".", 29, "_"}});
  EXPECT_EQ(b.hook(22), 1);
  // casa: 20 then a plain end raised before the function word (4); de: 2 then a fall before the end (5);
  // pan, one syllable: level 0.
  EXPECT_EQ(b.tones(), "20 4 2 5 10");
  b.reset();
  b.layers({{"mar", 13, "m a1 r"}, {"casa", 13, "k a1 . s a"}, {",", 44, "_"}, {"x", 13, "a"}, {".", 29, "_"}});
  b.hook(22);
  // In order: "mar" 2, "casa" 20 and 17, the comma 11, "x" 5 and the full stop 10. The second
  // syllable of "casa" ends on 17 before the comma, where it had 4 before "de".
  EXPECT_EQ(b.tones(), "2 20 17 11 5 10");
}

// ---- Readers ----

const char* const kNumberKeys[] = {
    "P#NU#HUNDRED#THOUSAND",
    "P#NU#BILLION#THOUSAND",
    "P#NU#CHIFF2PS#21",
    "P#NU#CHIFF2PS#01",
    "P#NU#CHIFF2PL#21",
    "P#NU#HUNORDIF#2",
    "P#NU#HUNDRED#ONE",
    "P#NU#HUNDRED#1",
    "P#NU#HUNDRED#2",
    "P#NU#CHIFF2PL#01",
    "P#NU#CHIFF2PL#02",
    "P#NU#CHIFF2PL#03",
    "P#NU#CHIFF2PL#04",
    "P#NU#CHIFF2PL#23",
    "P#NU#CHIFF2PL#50",
    "P#NU#CHIFF2PL#45",
    "P#NU#CHIFF2PL#67",
    "P#NU#CHIFF2PL#98",
    "P#NU#CHIFF2PL#99",
    "P#NU#CHIFF2PS#02",
    "P#NU#MILLIONS",
    "P#NU#CHIFFFR#04",
    "P#NU#CHIFF2PL#09",
    "P#NU#CHIFF2PL#12",
    "P#TI#MIN00",
    "P#TI#MIN01",
    "P#NU#ZERO",
    "P#NU#HUNDRED#9",
    "P#NU#CHIFF2PL#19",
    "P#NU#CHIFF2PL#49",
    "P#NU#HUNDRED#4",
    "P#NU#CHIFF2PL#05",
    "P#NU#CHIFF2PL#06",
    "P#NU#CHIFF2PL#07",
    "P#DA#DAY#25",
    "P#DA#DAY#26",
    "P#DA#lunes",
    "P#NU#CHIFF2PL#51",
    "P#NU#CHIFF2PL#25",
    "P#NU#CHIFF2PL#26",
    "P#NU#CHIFF2PL#34",
    "P#TI#MIN30",
    "P#DA#MONTH#10",
    "P#DA#MONTH#11",
};
// The lists are split by the nature their words are registered with: 41 for the numbers above, 13
// here and 39 for the separators below. The expected strings carry those natures, so month 10
// appears as /41 and month 12 as /13 in the date cases. Moving a key to another list would break
// them.
const char* const kOtherKeys[] = {
    "P#CU##",         "P#CU#de",         "P#CU#",         "P#CU#eursing",    "P#CU#eur",        "P#CU#eur#C",
    "P#HR#NOON",      "P#HR#MIDNIGHT",   "P#TI#HOUR12",   "P#TI#HOUR03",     "P#TI#HOUR10",     "P#HR#HM0",
    "P#HR#HM",        "P#HR#afternoon#", "P#HR#h",        "P#HR#MINUTES",    "P#TEL#+",         "P#DA#YEAR#20",
    "P#DA#YEAR#19",   "P#DA#MONTH#12",   "P#DA#MONTH#05", "P#NU#CHIFF2P#09", "P#NU#CHIFF2P#98", "P#NU#CHIFF2P#49",
    "P#DA#HYPHENDAY", "P#DA#HYPHENYEAR", "P#DA#enero",    "P#HR#HYPHEN",     "P#TI#HOUR00",     "P#TI#HOUR08",
    "P#TI#HOUR14",
};
const char* const kSeparatorKeys[] = {"P#CU#COMA", "P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"};

// The words go in before open is called, so a test that needs extra ones must add them before
// calling this helper.
void readerVoice(LangBench* b, std::uint16_t id = kSpanish) {
  for (const char* k : kNumberKeys) b->word(k, 41, "m a");
  for (const char* k : kOtherKeys) b->word(k, 13, "m a");
  for (const char* k : kSeparatorKeys) b->word(k, 39, "m a");
  b->word("P#DA#MONTH#12", 13, "m a");
  // Registered with nature 53, yet the telephone reader lays it down as a pause of nature 44,
  // which is what the expected keys show.
  b->word("~", 53, "s");
  open(b, id);
  ASSERT_EQ(b->ctx->languageId, static_cast<std::int16_t>(id));
}

TEST(SpanishReaders, Numbers) {
  // 1000 is the thousand word alone, with no "one" in front, and 100000 has a key of its own. 21
  // uses the CHIFF2PS form before the thousand word and CHIFF2PL when it stands alone. An exact
  // 100 differs from the hundred in 101, and the point in "1.000" is only grouping.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"100000", "P#NU#HUNDRED#THOUSAND/41"},
      {"1000", "P#NU#BILLION#THOUSAND/41"},
      {"21000", "P#NU#CHIFF2PS#21/41 P#NU#BILLION#THOUSAND/41"},
      {"21", "P#NU#CHIFF2PL#21/41"},
      {"100", "P#NU#HUNDRED#ONE/41"},
      {"101", "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#01/41"},
      {"1.000", "P#NU#BILLION#THOUSAND/41"},
  };
  LangBench b;
  readerVoice(&b);
  for (const auto& [text, keys] : cases) {
    b.reset();
    b.chunk(text);
    EXPECT_EQ(b.say(SAYS_NUMBER, b.token(3, text)), 0);
    EXPECT_EQ(b.keys(), keys) << text;
  }
  // 200 before a feminine noun.
  b.reset();
  b.chunk("200 casas");
  NLPE_WordIn* t = b.token(3, "200");
  // The noun's token must exist before the number is read, because the reader looks at it to
  // choose P#NU#HUNORDIF#2 over P#NU#HUNDRED#2, which this voice also holds.
  b.token(0, "casas");
  b.say(SAYS_NUMBER, t);
  EXPECT_EQ(b.keys(), "P#NU#HUNORDIF#2/41");
}

TEST(SpanishReaders, MoneyAndSigns) {
  LangBench b;
  readerVoice(&b);
  b.chunk("#1000000");
  NLPE_WordIn* t = b.token(3, "#1000000");
  b.piece(t, 0, "1000000");
  b.piece(t, 3, "#");
  b.say(SAYS_NUMBER, t);
  EXPECT_EQ(b.keys(), "P#CU##/13 P#NU#CHIFF2PS#01/41 P#NU#MILLIONS/41 P#CU#de/13 P#CU#/13");
  // The token went in as type 3, so reading an amount also changes the type that later steps will
  // see.
  EXPECT_EQ(t->type, 9);

  b.reset();
  b.chunk("EUR1,5");
  t = b.token(3, "EUR1,5");
  // The currency is recorded in lower case to match the key P#CU#eur, although the chunk has
  // capitals. Entry 0 is the integer and entry 1 the decimals, whose "5" is read as 50 cents. The
  // integer 1 brings the singular word.
  b.piece(t, 3, "eur");
  b.piece(t, 0, "1");
  b.piece(t, 1, "5");
  b.say(SAYS_NUMBER, t);
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#01/41 P#CU#eursing/13 P#CU#COMA/39 P#NU#CHIFF2PL#50/41 P#CU#eur#C/13");
}

TEST(SpanishReaders, TimesAndTelephoneNumbers) {
  LangBench b;
  readerVoice(&b);
  b.chunk("12:00");
  b.say(SAYS_TIME, b.token(8, "12:00"));
  EXPECT_EQ(b.keys(), "P#HR#NOON/13");
  b.reset();
  b.chunk("las 12:00");
  // The word before the time changes the reading: alone, 12:00 becomes the noon word, but after
  // "las" the hour and minutes are spelled out. Its token must therefore come before the time's
  // token.
  b.token(0, "las");
  b.say(SAYS_TIME, b.token(8, "12:00"));
  EXPECT_EQ(b.keys(), "P#TI#HOUR12/13 P#HR#HM0/13 P#TI#MIN00/41");
  b.reset();
  b.chunk("3 pm");
  NLPE_WordIn* t = b.token(8, "3 pm");
  b.piece(t, 0, "3");
  b.piece(t, 6, "pm");
  b.say(SAYS_TIME, t);
  EXPECT_EQ(b.keys(), "P#TI#HOUR03/13 P#HR#afternoon#/13");

  b.reset();
  b.chunk("123 1234");
  // A pause opens each group. "123" is read as a hundred plus 23, while the four-digit group is
  // read digit by digit with two-digit keys, "01" to "04".
  b.say(SAYS_TELEPHONE, b.token(6, "123 1234"));
  EXPECT_EQ(b.keys(),
            "~/44 P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#23/41 ~/44 P#NU#CHIFF2PL#01/41 P#NU#CHIFF2PL#02/41 "
            "P#NU#CHIFF2PL#03/41 P#NU#CHIFF2PL#04/41");
}

TEST(SpanishReaders, TimeRanges) {
  struct Case {
    const char* text;
    std::vector<std::pair<int, const char*>> pieces;
    const char* keys;
  };
  // Entries 0 and 1 are the first hour and minutes, 3 and 4 the second. Inside a range 12:00 and 0
  // are read as plain hours, not as noon or midnight.
  const Case cases[] = {
      {"12:00-14:00",
       {{0, "12"}, {1, "00"}, {3, "14"}, {4, "00"}},
       "P#TI#HOUR12/13 P#HR#HM/13 P#TI#MIN00/41 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#HM0/13 P#TI#MIN00/41"},
      {"0-8", {{0, "0"}, {3, "8"}}, "P#TI#HOUR00/13 P#HR#HYPHEN/13 P#TI#HOUR08/13"},
      // The end of a range says its own minutes, not the start's again.
      {"10:01-14:30",
       {{0, "10"}, {1, "01"}, {3, "14"}, {4, "30"}},
       "P#TI#HOUR10/13 P#HR#HM/13 P#TI#MIN01/41 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#HM/13 P#TI#MIN30/41"},
      // The only minutes, matched after the second hour, are the end's.
      {"10-12:30",
       {{0, "10"}, {3, "12"}, {1, "30"}},
       "P#TI#HOUR10/13 P#HR#HYPHEN/13 P#TI#HOUR12/13 P#HR#HM/13 P#TI#MIN30/41"},
      {"10:01-14",
       {{0, "10"}, {1, "01"}, {3, "14"}},
       "P#TI#HOUR10/13 P#HR#HM/13 P#TI#MIN01/41 P#HR#HYPHEN/13 P#TI#HOUR14/13"},
      // A lone time keeps its word.
      {"0:00", {{0, "0"}, {1, "00"}}, "P#HR#MIDNIGHT/13"},
  };
  LangBench b;
  readerVoice(&b);
  for (const Case& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(8, k.text);
    // Pieces are recorded in the order listed, and that order carries meaning: in "10-12:30" entry
    // 1 comes after entry 3, which makes the minutes belong to the end of the range.
    for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
    b.say(SAYS_TIME, t);
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

// A range's start with seconds says them before the hyphen: the end hour does not take them.
TEST(SpanishReaders, TimeRangesKeepTheStartsSeconds) {
  LangBench b;
  // These words are added first because readerVoice opens the bench. They are the ones a time with
  // seconds needs: P#HR#HMS after the hour, P#HR#MS after the minutes and P#HR#SECONDS at the end.
  for (const char* k : {"P#HR#HMS", "P#HR#MS", "P#HR#SECONDS"}) b.word(k, 13, "m a");
  for (const char* k : {"P#TI#MIN15", "P#NU#CHIFF2PL#30"}) b.word(k, 41, "m a");
  readerVoice(&b);
  b.chunk("10:15:30-12");
  NLPE_WordIn* t = b.token(8, "10:15:30-12");
  for (const auto& [entry, text] : {std::pair<int, const char*>{0, "10"}, {1, "15"}, {2, "30"}, {3, "12"}})
    b.piece(t, entry, text);
  b.say(SAYS_TIME, t);
  EXPECT_EQ(b.keys(),
            "P#TI#HOUR10/13 P#HR#HMS/13 P#TI#MIN15/41 P#HR#MS/13 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/13 P#HR#HYPHEN/13 "
            "P#TI#HOUR12/13");
}

TEST(SpanishReaders, FractionsOfOneCutOnlyTheDenominatorsWord) {
  LangBench b;
  readerVoice(&b);
  b.chunk("1/4");
  b.say(SAYS_FRACTION, b.token(11, "1/4"));
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#01/41 P#NU#CHIFFFR#04/41");
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m a");
  // A numerator of 1 takes the last code off the denominator's word, so "m a" becomes "m".
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "m");
  // No word for the denominator: the numerator's word stays whole.
  b.reset();
  b.chunk("1/8");
  // The voice has no P#NU#CHIFFFR#08, so the last word laid down is the numerator's. The cut must
  // not fall on it merely because it comes last.
  b.say(SAYS_FRACTION, b.token(11, "1/8"));
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#01/41");
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "m a");
}

struct DateCase {
  const char* text;
  // Entry 0 is the day, 2 the weekday, 4 the month as a number or Roman numeral, 6 its name and 8
  // the year. Entries 12 and 14 are the two years of a range.
  std::vector<std::pair<int, const char*>> pieces;
  const char* keys;
  std::vector<std::pair<int, const char*>> second = {};  // entries that matched again
};

TEST(SpanishReaders, Dates) {
  // The reading order is fixed as day, month, year, so "2009/12/25" sounds like "25/12/2009". A
  // two-digit 98 gets the century word for 19. All-numeric dates open with P#DA#1STEXTRA, which a
  // weekday or a range replaces. The later year of "1998-99" is read as a bare number, without a
  // century.
  const DateCase cases[] = {
      {"25/12/2009",
       {{0, "25"}, {4, "12"}, {8, "2009"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/13 "
       "P#NU#CHIFF2P#09/13"},
      {"25/12/98",
       {{0, "25"}, {4, "12"}, {8, "98"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#25/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#12/13 P#DA#3RDEXTRA/39 P#DA#YEAR#19/13 P#NU#CHIFF2P#98/13"},
      {"2009/12/25",
       {{8, "2009"}, {4, "12"}, {0, "25"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#25/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#12/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/13 P#NU#CHIFF2P#09/13"},
      {"25.V",
       {{0, "25"}, {4, "v"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#05/13 "
       "P#DA#3RDEXTRA/39"},
      {"lunes 25 enero 2009",
       {{2, "lunes"}, {0, "25"}, {6, "enero"}, {8, "2009"}},
       "P#DA#lunes/41 P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#enero/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/13 "
       "P#NU#CHIFF2P#09/13"},
      {"enero 2009", {{6, "enero"}, {8, "2009"}}, "P#DA#enero/13 P#DA#3RDEXTRA/39 P#DA#YEAR#20/13 P#NU#CHIFF2P#09/13"},
      {"25-26 enero",
       {{0, "25"}, {6, "enero"}},
       "P#DA#DAY#25/41 P#DA#HYPHENDAY/13 P#DA#DAY#26/41 P#DA#2NDEXTRA/39 "
       "P#DA#enero/13",
       {{0, "26"}}},
      // A range across two months says each day with its own month.
      {"25/10-26/11",
       {{0, "25"}, {4, "10"}},
       "P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#10/41 P#DA#HYPHENDAY/13 P#DA#DAY#26/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#11/41",
       {{0, "26"}, {4, "11"}}},
      // A second month number without a second day: the numeric reading, first month only.
      {"25/12-05",
       {{0, "25"}, {4, "12"}},
       "P#DA#1STEXTRA/39 P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/13 P#DA#3RDEXTRA/39",
       {{4, "05"}}},
      {"1998-99",
       {{12, "1998"}, {14, "99"}},
       "P#DA#YEAR#19/13 P#NU#CHIFF2P#98/13 P#DA#HYPHENYEAR/13 "
       "P#NU#CHIFF2PL#99/41"},
      {"x", {{26, "x"}}, ""},
  };
  LangBench b;
  readerVoice(&b);
  for (const DateCase& k : cases) {
    b.reset();
    b.chunk(k.text);
    NLPE_WordIn* t = b.token(7, k.text);
    for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
    // Second matches are added after the first ones, since the reader tells the start of a range
    // from its end by which match came first.
    for (const auto& [entry, text] : k.second) b.secondPiece(t, entry, text);
    // The result is 0 even for the last case, where nothing is said, so only the keys show whether
    // the date was read.
    EXPECT_EQ(b.say(SAYS_DATE, t), 0) << k.text;
    EXPECT_EQ(b.keys(), k.keys) << k.text;
  }
}

// ---- The variants ----

TEST(SpanishVariantM, StressFromTheWrittenAccent) {
  struct Case {
    const char* text;
    const char* in;
    const char* out;
  };
  // Vowel letters are counted from the end to find the accented one, and the stress that far from
  // the end is kept. In "\xE1gue" the silent "u" is skipped, so the accent is on the second vowel
  // and falls on the first "a". If "u" were counted, it would be third and match no vowel.
  const Case cases[] = {
      {"\xE1gue", "a1 g e1", "a1 g e"},       // a "u" between "g" and "e" is silent
      {"\xE1gu", "a1 g u1", "a1 g u"},        // a final "u" after "g" counts
      {"qu\xE9so", "k e1 s o1", "k e1 s o"},  // "qu"
      {"casa", "k a1 s a1", "k a s a1"},      // no accent: the last stress stays
      {"casa", "k a s a", "k a1 s a"},        // no stress: the default rule
      {"papel", "p a p e l", "p a p e1 l"},
  };
  LangBench b;
  open(&b, kVariantM);
  for (const Case& k : cases) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    // No flags are set on the word, unlike in the kSpanish cases: here the accent in the text is
    // enough to choose the stress.
    b.layers({{k.text, 13, k.in}, kEnd});
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), std::string(k.out) + " | _") << k.text;
  }
  // n -> m before a phoneme that carries 0x04; no assimilation table in this variant.
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a n"}, {"y", 13, "p a"}}), "a m | p a");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a n f a"}}), "a n f a");
}

TEST(SpanishVariantM, TelephoneGroupsAndMinutes) {
  LangBench b;
  readerVoice(&b, kVariantM);
  b.chunk("4512367");
  // Seven digits are grouped as 451, 23 and 67, each after a pause. The first group is read as a
  // hundred plus a two-digit number.
  b.say(SAYS_TELEPHONE, b.token(6, "4512367"));
  EXPECT_EQ(b.keys(), "~/44 P#NU#HUNDRED#4/41 P#NU#CHIFF2PL#51/41 ~/44 P#NU#CHIFF2PL#23/41 ~/44 P#NU#CHIFF2PL#67/41");
  b.reset();
  b.chunk("10:01 h");
  NLPE_WordIn* t = b.token(8, "10:01 h");
  b.piece(t, 0, "10");
  b.piece(t, 1, "01");
  // Entry 7 is the written "h". It is said last, after the minutes and the word P#HR#MINUTES.
  b.piece(t, 7, "h");
  b.say(SAYS_TIME, t);
  EXPECT_EQ(b.keys(), "P#TI#HOUR10/13 P#HR#HM/13 P#TI#MIN01/41 P#HR#MINUTES/13 P#HR#h/13");
}

TEST(SpanishVariantU, JunctionRules) {
  LangBench b;
  open(&b, kVariantU);
  // The phonemes carry no stress and no token is open, so the one visible change is the "s" voiced
  // to "z" before "m".
  EXPECT_EQ(rewritten(&b, {{"P#NU#CHIFF2PS#02", 41, "d o s"}, {"P#NU#BILLION#THOUSAND", 41, "m i l"}}),
            "d o z | m i l");
  EXPECT_EQ(rewritten(&b, {{"x", 13, "a n"}, {"y", 13, "p a"}}), "a m | p a");
  // "w" is a vowel letter here: the accent on the third vowel letter from the end.
  b.reset();
  b.chunk("x");
  b.token(1, "x");
  // Counted from the end, the letters are "a", "w" and the accented one. The third phoneme from
  // the end is the first "a1", so that stress stays and the last one is removed.
  b.layers({{"\xE1wa", 13, "a1 w a1"}, kEnd});
  b.hook(18);
  EXPECT_EQ(b.phonemeString(), "a1 w a | _");
}

}  // namespace KELVO_FILE_NS
