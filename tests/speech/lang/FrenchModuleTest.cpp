// The French modules (0x3956 and its second variant 0x4956) reached through the slots the engine fills
// when a French voice loads: the hook table, accents from the accent dictionaries, the grammatical fixes
// and pauses, the liaison and other phoneme rules, and the tones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "lang/nlpe_frc/nlpe_frc.h"
#include "lang/nlpe_frf/nlpe_frf.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Runs the French hooks on words laid out by hand and compares the keys, phonemes or tones they
// leave. Hooks 11 to 13 work on the words, 18 on the phonemes, and 22 and 23 on the tones. A test
// first gives the bench its language, phonemes, lexicon and resources, then opens it, then lays a
// chunk, its tokens and their words. Marks on a word, such as a second nature, emphasis or a
// latent class, are set between laying the words and calling the hook. The latent class sits in
// the bits above a phoneme's low byte, which is how latent() and phonemes() work together.
constexpr std::uint16_t kFrench = 0x3956;
constexpr std::uint16_t kSecond = 0x4956;

// A French phoneme set: every symbol the rules name, glides of class 12 and one vowel ("A") whose
// attribute makes a merged word's first phoneme an "s".
std::vector<BenchPhoneme> frenchPhonemes() {
  // The order matters: phonemes() takes the low byte of a code as the position in this list, so
  // "#" is 0 and "z" is 8. The last number separates pairs such as "s" (0) and "z" (2); "A" is the
  // one vowel without the 2.
  return {{"#", 0, 0}, {"a", 1, 2}, {"i", 1, 2},  {"m", 6, 2},  {"s", 6, 0},  {"_", 5, 0}, {"@", 1, 2},
          {"t", 6, 0}, {"z", 6, 2}, {"n", 6, 2},  {"y", 1, 2},  {"9~", 2, 2}, {"f", 6, 0}, {"v", 6, 2},
          {"h", 6, 0}, {"O", 1, 2}, {"E", 1, 2},  {"o~", 2, 2}, {"e~", 2, 2}, {"r", 6, 2}, {"p", 6, 0},
          {"d", 6, 2}, {"l", 6, 2}, {"j", 12, 2}, {"9", 1, 2},  {"A", 1, 4},  {"k", 6, 0}, {"g", 6, 2},
          {"e", 1, 2}, {"o", 1, 2}, {"u", 1, 2},  {"b", 6, 2},  {"a~", 2, 2}};
}

// Lexicon words and resources have to be on the bench before this call, since it ends by opening
// it. On false the reason is in why().
bool openFrench(LangBench* b, std::uint16_t id = kFrench) {
  b->languageId = id;
  b->phonemes = frenchPhonemes();
  return b->open();
}

// Counts its way through the word instead of running to a null link, because the phonemes of all
// words hang in one list and the next link leads on into the following word. Gives null for a word
// with no first phoneme.
NLPE_Phoneme* lastPhonemeOf(NLPE_Word* w) {
  NLPE_Phoneme* p = w->firstPhoneme;
  for (int i = 1; p && i < w->phonemeCount; ++i) p = p->next;
  return p;
}

// A latent consonant: the lexicon leaves it at the word's end with its liaison class.
void latent(NLPE_Word* w, int cls) {
  // The shift binds before the "or": class 2 on "n", position 9, gives 0x209. Class 0 leaves the
  // code as it was.
  NLPE_Phoneme* p = lastPhonemeOf(w);
  if (p) p->code = static_cast<std::uint16_t>(p->code | cls << 8);
}

// The phonemes, a latent one (still inactive) marked with "*".
std::string phonemes(const LangBench& b) {
  // A bar goes in where two neighbouring phonemes belong to different words, so a word that has
  // lost all its phonemes leaves no trace. No expected string holds a star, so a consonant the
  // hook leaves latent fails the comparison.
  std::string out;
  const NLPE_Word* word = nullptr;
  for (NLPE_Phoneme* p = b.s->phonemeHeader->next; p; p = p->next) {
    if (!out.empty()) out += p->word != word ? " | " : " ";
    word = p->word;
    const std::size_t index = p->code & 0xFF;
    out += index < b.phonemes.size() ? b.phonemes[index].symbol : "?";
    // The mask covers the three class bits, 1 to 7.
    if (p->code & 0x700) out += "*";
  }
  return out;
}

// The slots of each variant are in ModuleSetUpTest.
TEST(FrenchModule, SetUpFillsTheCodeTableOfEachVariant) {
  for (const std::uint16_t id : {kFrench, kSecond}) {
    LangBench b;
    ASSERT_TRUE(openFrench(&b, id)) << b.why();
    // Every symbol of the code table is in the set; entry 14 repeats entry 13.
    ASSERT_EQ(b.ctx->postPhoCount, FRF_CODES);
    // 0xFFFF stands for a symbol the voice lacks, so a gap in frenchPhonemes() shows up here by
    // its index. The count is checked first because the loop reads that many entries.
    for (int i = 0; i < FRF_CODES; ++i) EXPECT_NE(b.ctx->postPhoCodes[i], 0xFFFF) << i;
    EXPECT_EQ(b.ctx->postPhoCodes[FRF_NASAL_E2], b.ctx->postPhoCodes[FRF_NASAL_E]);
  }
}

// The dictionary keys are unaccented capitals and the alternative holds the accented form. "eleve"
// and its alternative both have five characters, so it is replaced and takes nature 13; the
// alternative for "ecole" has six and is refused. "idee" has an entry without an alternative, and
// "zut" has no entry.
TEST(FrenchModule, AnAccentedFormIsTakenOnlyAtTheWordsOwnLength) {
  LangBench b;
  kit::TextDictSpec accents;
  kit::TextDictEntry same{"ELEVE", 13, "e"};
  same.pairs = {{13, 100}};
  same.alternatives = {"#\xE9l\xE8ve"};
  kit::TextDictEntry longer{"ECOLE", 13, "e"};
  longer.pairs = {{13, 100}};
  // The "c" is written as \x63 because a hex escape swallows every hex digit after it: "\xE9c"
  // would be read as one oversized escape.
  longer.alternatives = {"#\xE9\x63oles"};
  kit::TextDictEntry none{"IDEE", 14, "e"};
  none.pairs = {{14, 100}};
  accents.entries = {longer, same, none};
  const std::string text = kit::textDictionary(accents);
  b.resources.push_back({"SDI", "bench.sdi", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())});
  ASSERT_TRUE(openFrench(&b)) << b.why();
  b.chunk("eleve ecole idee zut");
  b.token(0, "eleve");
  b.layers({{"eleve", 0, "e"}, {"ecole", 0, "e"}, {"idee", 0, "e"}, {"zut", 0, "e"}, {"le", 15, "e"}});
  EXPECT_EQ(b.hook(11), 0);
  EXPECT_EQ(b.keys(), "\xE9l\xE8ve/13 ecole/0 idee/0 zut/0 le/15");
  // The flag is set on the words that came in with nature 0, whether or not an accented form was
  // found; "le" already had nature 15 and is passed over.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.wordAt(i)->flags, 1) << i;
  EXPECT_EQ(b.wordAt(4)->flags, 0);
}

TEST(FrenchModule, GrammarFixesHyphenatedCliticsDeterminersAndEmphasis) {
  LangBench b;
  // Only "oui" is in the lexicon with nature 102, which is what separates it from "non" in the
  // emphasis case at the end.
  b.word("oui", 102, "o");
  ASSERT_TRUE(openFrench(&b)) << b.why();
  // A word after the hyphen of its token becomes a clitic when its natures say it can be one.
  struct Case {
    int nature, second, expected;
  };
  // Nature 17 is enough by itself, 24 needs 17 as its second nature and 15 needs 18. The last two
  // rows have a second nature that does not help: 15 with 17, and 13 with 17, stay as they are.
  for (const Case& k : {Case{17, 0, 40}, Case{24, 17, 40}, Case{15, 18, 40}, Case{15, 17, 15}, Case{13, 17, 13}}) {
    b.reset();
    b.chunk("dit-il");
    b.token(0, "dit-il");
    b.layers({{"dit", 11, "d i"}, {"il", k.nature, "i l"}});
    // The value is the offset in the token of the character after the word: in "dit-il" offset 3
    // is the hyphen. The next case keeps the 3, but there it is a space.
    b.wordAt(0)->value = 3;
    secondNatureOf(b.wordAt(1)) = static_cast<std::uint8_t>(k.second);
    EXPECT_EQ(b.hook(12), 0);
    EXPECT_EQ(natureOf(b.wordAt(1)), k.expected) << k.nature << "/" << k.second;
  }
  // Without the hyphen at the word's place nothing changes.
  b.reset();
  b.chunk("dit il");
  b.token(0, "dit il");
  b.layers({{"dit", 11, "d i"}, {"il", 17, "i l"}});
  b.wordAt(0)->value = 3;
  b.hook(12);
  EXPECT_EQ(natureOf(b.wordAt(1)), 17);
  // A single letter skips the grammar trees.
  b.reset();
  b.chunk("a");
  b.token(0, "a");
  b.layers({{"a", 13, "a"}});
  // The token is linked to its word by hand. The hook then answers 10 instead of 0, and the word's
  // nature goes from 13 to 53, the one for letters.
  b.s->wordInHeader->next->firstWord = b.wordAt(0);
  EXPECT_EQ(b.hook(12), 10);
  EXPECT_EQ(natureOf(b.wordAt(0)), 53);

  // "tous les": the indefinite pronoun that can be a determiner is one before a plural determiner.
  for (const auto& [next, nature, expected] : std::vector<std::tuple<std::string, int, int>>{
           {"les", 15, 15}, {"ceux", 18, 15}, {"le", 15, 16}, {"les", 13, 16}}) {
    b.reset();
    b.chunk("tous " + next);
    b.token(0, "tous");
    b.layers({{"tous", 16, "t u"}, {next, nature, "l e"}});
    // The second nature, 15, is what the fix puts in place of 16. "ceux" sets it off too, although
    // its nature is 18. The last two rows each miss one condition: "le" is not plural, and "les"
    // with nature 13 is not a determiner.
    secondNatureOf(b.wordAt(0)) = 15;
    EXPECT_EQ(b.hook(13), 0);
    EXPECT_EQ(natureOf(b.wordAt(0)), expected) << next;
  }
  // A marked word the lexicon knows as an emphasis word takes that nature, and a pause after it.
  b.reset();
  b.chunk("oui non");
  b.token(0, "oui");
  b.layers({{"oui", 13, "o"}, {"non", 13, "n o~"}});
  // Both words are marked, so both get the ",/46" pause, but "non" keeps nature 13 because the
  // lexicon has no emphasis entry for it.
  emphasisOf(b.wordAt(0)) = 1;
  emphasisOf(b.wordAt(1)) = 1;
  b.hook(13);
  EXPECT_EQ(b.keys(), "oui/102 ,/46 non/13 ,/46");
}

// The pause belongs between tokens, not between words: "trente" and "quatre" come from the one
// token "34" and stay together, and none is put before "ma", whose token is not a number.
TEST(FrenchModule, TwoNumberTokensInARowArePausedApart) {
  LangBench b;
  ASSERT_TRUE(openFrench(&b)) << b.why();
  b.chunk("12 34 ma");
  NLPE_WordIn* first = b.token(10, "12");
  b.layers({{"douze", 41, "d u z"}});
  first->firstWord = b.wordAt(0);
  NLPE_WordIn* second = b.token(10, "34");
  b.layers({{"trente", 41, "t r a~ t"}, {"quatre", 41, "k a t r"}});
  second->firstWord = b.wordAt(1);
  NLPE_WordIn* word = b.token(0, "ma");
  b.layers({{"ma", 13, "m a"}});
  // Index 3, since "34" gave two words: 0 is "douze", 1 and 2 are "trente quatre".
  word->firstWord = b.wordAt(3);
  EXPECT_EQ(b.hook(13), 0);
  EXPECT_EQ(b.keys(), "douze/41 ,/44 trente/41 quatre/41 ma/13");
  // The inserted comma has moved "trente" to index 2. The pause counts as part of the token before
  // it and carries its own transcription.
  EXPECT_EQ(b.wordAt(1)->wordIn, first);
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "_");
}

// Two neighbouring words, P and W; the class is put on P's last phoneme by latent(), and the
// result shows whether that phoneme is said or dropped.
struct Liaison {
  const char* name;
  std::uint16_t id;
  BenchWord p;
  int cls;  // of P's last phoneme
  BenchWord w;
  const char* expected;
};

// With class 1 the "z" of "les" is kept before "amis" and dropped before "murs", and a glide
// counts as a vowel. When a nasal liaison is not made, the "n" goes and the vowel changes: "O" to
// "o~", "E" and "i" to "e~", while "a" stays. For a class 3 number before a noun, the first
// variant drops the consonant in both cases; the second keeps it before a consonant and drops it
// before a vowel.
TEST(FrenchPostPhonetize, LiaisonByTheLatentConsonantsClass) {
  const Liaison cases[] = {
      // Class 0: nothing to link.
      {"ordinary", kFrench, {"net", 14, "n E t"}, 0, {"ami", 13, "a m i"}, "n E t | a m i"},
      // The general rule (classes 1, 6, 7).
      {"det+noun", kFrench, {"les", 15, "l e z"}, 1, {"amis", 13, "a m i"}, "l e z | a m i"},
      {"det+verb", kFrench, {"les", 15, "l e z"}, 6, {"aiment", 11, "E m"}, "l e z | E m"},
      {"det+prep", kFrench, {"les", 15, "l e z"}, 7, {"a", 24, "a"}, "l e | a"},
      {"noun+adv", kFrench, {"gens", 13, "g a z"}, 1, {"ici", 23, "i s i"}, "g a | i s i"},
      {"noun+adj", kFrench, {"gens", 13, "g a z"}, 1, {"aimables", 14, "E m a b l"}, "g a z | E m a b l"},
      {"conjcoor", kFrench, {"vous", 17, "v u z"}, 1, {"et", 25, "e"}, "v u | e"},
      {"55 after aux", kFrench, {"est", 12, "E t"}, 1, {"un", 55, "9~"}, "E t | 9~"},
      {"55 after other", kFrench, {"vous", 17, "v u z"}, 1, {"un", 55, "9~"}, "v u | 9~"},
      {"consonant", kFrench, {"les", 15, "l e z"}, 1, {"murs", 13, "m y r"}, "l e | m y r"},
      {"glide", kFrench, {"les", 15, "l e z"}, 1, {"yeux", 13, "j 9"}, "l e z | j 9"},
      // Class 2, the nasal liaison: made, or not and the vowel is nasal again.
      {"nasal made", kFrench, {"bon", 14, "b O n"}, 2, {"ami", 13, "a m i"}, "b O n | a m i"},
      {"nasal O", kFrench, {"bon", 14, "b O n"}, 2, {"gars", 13, "g a"}, "b o~ | g a"},
      {"nasal E", kFrench, {"plein", 14, "p l E n"}, 2, {"air", 24, "E r"}, "p l e~ | E r"},
      {"nasal i", kFrench, {"fin", 14, "f i n"}, 2, {"mot", 13, "m o"}, "f e~ | m o"},
      {"nasal a", kFrench, {"an", 13, "a n"}, 2, {"mot", 13, "m o"}, "a | m o"},
      // Class 3 after a number word or a letter, and elsewhere only before punctuation.
      {"3 num+prep", kFrench, {"six", 41, "s i s"}, 3, {"a", 24, "a"}, "s i s | a"},
      {"3 num+noun", kFrench, {"six", 41, "s i s"}, 3, {"amis", 13, "a m i"}, "s i | a m i"},
      {"3 letter+noun", kFrench, {"x", 53, "i k s"}, 3, {"mots", 13, "m o"}, "i k | m o"},
      {"3 num+noun consonant", kFrench, {"six", 41, "s i s"}, 3, {"mots", 13, "m o"}, "s i | m o"},
      {"3 num+noun consonant 2nd", kSecond, {"six", 41, "s i s"}, 3, {"mots", 13, "m o"}, "s i s | m o"},
      {"3 num+noun vowel 2nd", kSecond, {"six", 41, "s i s"}, 3, {"amis", 13, "a m i"}, "s i | a m i"},
      {"3 noun+punct", kFrench, {"fils", 13, "f i s"}, 3, {",", 44, "_"}, "f i s | _"},
      {"3 noun+end", kFrench, {"fils", 13, "f i s"}, 3, {".", 29, "_"}, "f i s | _"},
      {"3 noun+noun", kFrench, {"fils", 13, "f i s"}, 3, {"ami", 13, "a m i"}, "f i | a m i"},
      // Class 4: before a vowel, else dropped and the consonant before decides.
      {"4 vowel", kFrench, {"tout", 10, "t u t"}, 4, {"a", 24, "a"}, "t u t | a"},
      {"4 consonant", kFrench, {"tout", 10, "t u t"}, 4, {"mal", 13, "m a l"}, "t u | m a l"},
      // Class 5: before a consonant but not the aspirated-h marker.
      {"5 consonant", kFrench, {"plus", 23, "p l y s"}, 5, {"mal", 14, "m a l"}, "p l y s | m a l"},
      {"5 vowel", kFrench, {"plus", 23, "p l y s"}, 5, {"ami", 14, "a m i"}, "p l y | a m i"},
      {"5 h", kFrench, {"plus", 23, "p l y s"}, 5, {"haut", 14, "h o"}, "p l y | o"},
  };
  // A new bench for every row, because the variant is fixed when the bench is opened.
  for (const Liaison& k : cases) {
    LangBench b;
    ASSERT_TRUE(openFrench(&b, k.id)) << b.why();
    b.chunk("x");
    b.token(0, "x");
    b.layers({k.p, k.w});
    latent(b.wordAt(0), k.cls);
    EXPECT_EQ(b.hook(18), 1) << k.name;
    EXPECT_EQ(phonemes(b), k.expected) << k.name;
  }
}

// The "n" of the number one is latent, class 2. Before a feminine unit it is said even if a
// consonant follows, as in "y n | m i n y t", where "un mot" loses it. The pound is recognized by
// its key, not its sound. The "f" of nine has class 0, so its change to "v" does not come from the
// liaison rules; "HEURES" shows that capitals match too.
TEST(FrenchPostPhonetize, NumberWordsOneNineAndFinalConsonants) {
  const Liaison cases[] = {
      // The number one before a feminine unit: "9~" becomes "y" and its "n" is said.
      {"une minute", kFrench, {"P#NU#CHIFF2PL#01", 41, "9~ n"}, 2, {"minutes", 13, "m i n y t"}, "y n | m i n y t"},
      {"une seconde", kFrench, {"P#NU#CHIFF2PL#01", 41, "9~ n"}, 2, {"secondes", 13, "s @ g o~ d"}, "y n | s @ g o~ d"},
      {"une heure", kFrench, {"P#NU#CHIFF2PL#01", 41, "9~ n"}, 2, {"heures", 13, "9 r"}, "y n | 9 r"},
      {"une livre", kFrench, {"P#NU#CHIFF2PL#01", 41, "9~ n"}, 2, {"P#CU#\xA3", 0, "l i v r"}, "y n | l i v r"},
      {"un ami", kFrench, {"P#NU#CHIFF2PL#01", 41, "9~ n"}, 2, {"ami", 13, "a m i"}, "9~ n | a m i"},
      {"un mot", kFrench, {"P#NU#CHIFF2PL#01", 41, "9~ n"}, 2, {"mot", 13, "m o"}, "9~ | m o"},
      // Nine before years and hours.
      {"neuf ans", kFrench, {"P#NU#CHIFF2PL#09", 41, "n 9 f"}, 0, {"ans", 13, "a~"}, "n 9 v | a~"},
      {"neuf heures", kFrench, {"P#NU#CHIFF2PL#09", 41, "n 9 f"}, 0, {"HEURES", 13, "9 r"}, "n 9 v | 9 r"},
      {"neuf amis", kFrench, {"P#NU#CHIFF2PL#09", 41, "n 9 f"}, 0, {"amis", 13, "a m i"}, "n 9 f | a m i"},
  };
  for (const Liaison& k : cases) {
    LangBench b;
    b.languageId = k.id;
    b.phonemes = frenchPhonemes();
    ASSERT_TRUE(b.open()) << b.why();
    b.chunk("x");
    b.token(0, "x");
    b.layers({k.p, k.w});
    latent(b.wordAt(0), k.cls);
    b.hook(18);
    EXPECT_EQ(phonemes(b), k.expected) << k.name;
  }
  // The second variant drops the final consonant of six, eight, ten, seventy and ninety before the
  // million and billion words and a clitic of the same token; the first variant keeps it.
  struct Final {
    std::uint16_t id;
    const char* number;
    BenchWord w;
    bool sameToken;
    const char* expected;
  };
  // The number is always laid as "s i s", whatever its key, so only the key, the next word, the
  // token and the variant can make a difference. 20 and HUNDRED#6 are the near misses that keep
  // the consonant.
  const Final finals[] = {
      {kSecond, "P#NU#CHIFF2PL#06", {"P#NU#MILLIONS", 41, "m i l j o~"}, true, "s i | m i l j o~"},
      {kSecond, "P#NU#CHIFF2PL#08", {"P#NU#BILLIONP", 41, "m i l j a r"}, true, "s i | m i l j a r"},
      {kSecond, "P#NU#CHIFF2PL#70", {"en", 40, "a~"}, true, "s i | a~"},
      {kSecond, "P#NU#CHIFF2PL#90", {"P#NU#MILLIONP", 41, "m i l j o~"}, true, "s i | m i l j o~"},
      {kSecond, "P#NU#CHIFF2PL#10", {"P#NU#MILLIONP", 41, "m i l j o~"}, true, "s i | m i l j o~"},
      {kSecond, "P#NU#CHIFF2PL#20", {"P#NU#MILLIONP", 41, "m i l j o~"}, true, "s i s | m i l j o~"},
      {kSecond, "P#NU#HUNDRED#6", {"en", 40, "a~"}, true, "s i s | a~"},
      {kSecond, "P#NU#CHIFF2PL#06", {"en", 40, "a~"}, false, "s i s | a~"},
      {kFrench, "P#NU#CHIFF2PL#06", {"P#NU#MILLIONS", 41, "m i l j o~"}, true, "s i s | m i l j o~"},
  };
  for (const Final& k : finals) {
    LangBench b;
    b.languageId = k.id;
    b.phonemes = frenchPhonemes();
    ASSERT_TRUE(b.open()) << b.why();
    b.chunk("6 000 000 en");
    b.token(10, "6 000 000");
    b.layers({{k.number, 41, "s i s"}});
    // Opening another token here puts "en" outside the number's token, which is enough to keep the
    // final consonant.
    if (!k.sameToken) b.token(10, "en");
    b.layers({k.w});
    b.hook(18);
    EXPECT_EQ(phonemes(b), k.expected) << k.number << " " << k.w.text;
  }
}

// The linking consonant follows the spelling, as the sounds do not have it: "dit" and "prend" give
// "t", "dis" gives "z". Nothing is added when the verb already ends in a consonant sound ("met",
// "finir") or the clitic begins with one ("lui").
TEST(FrenchPostPhonetize, HyphenatedCliticsAreLinked) {
  struct Case {
    const char* token;
    BenchWord p, w;
    const char* expected;
  };
  const Case cases[] = {
      {"dit-il", {"dit", 11, "d i"}, {"il", 40, "i l"}, "d i t | i l"},
      {"prend-il", {"prend", 11, "p r a~"}, {"il", 40, "i l"}, "p r a~ t | i l"},
      {"dis-elle", {"dis", 11, "d i"}, {"elle", 40, "E l"}, "d i z | E l"},
      {"met-il", {"met", 11, "m E t"}, {"il", 40, "i l"}, "m E t | i l"},
      {"finir-il", {"finir", 11, "f i n i r"}, {"il", 40, "i l"}, "f i n i r | i l"},
      {"dit-lui", {"dit", 11, "d i"}, {"lui", 40, "l y i"}, "d i | l y i"},
  };
  for (const Case& k : cases) {
    LangBench b;
    b.languageId = kFrench;
    b.phonemes = frenchPhonemes();
    ASSERT_TRUE(b.open()) << b.why();
    b.chunk(k.token);
    b.token(0, k.token);
    b.layers({k.p, k.w});
    // The hook finds the hyphen through this offset, 5 for "prend-il". The search starts at 1, so
    // a leading hyphen would not count.
    b.wordAt(0)->value = static_cast<std::int16_t>(std::string(k.token).find('-', 1));
    b.hook(18);
    EXPECT_EQ(phonemes(b), k.expected) << k.token;
    EXPECT_EQ(b.wordAt(1)->previous, b.wordAt(0));
  }
}

// Two consonants must end the first word and one begin the next: "s t" and "p" in "reste pres".
// The spelling must also allow a schwa: a final "e" or "es", or "ent" on a word of nature 11,
// which is why "restent" with nature 13 gets none. The number four qualifies by its key, and the
// lone letter "e" does not.
TEST(FrenchPostPhonetize, SchwaBetweenThreeConsonants) {
  struct Case {
    BenchWord p, w;
    const char* expected;
  };
  const Case cases[] = {
      {{"reste", 13, "r E s t"}, {"pres", 23, "p r E"}, "r E s t @ | p r E"},
      {{"restes", 13, "r E s t"}, {"pres", 23, "p r E"}, "r E s t @ | p r E"},
      {{"restent", 11, "r E s t"}, {"pres", 23, "p r E"}, "r E s t @ | p r E"},
      {{"restent", 13, "r E s t"}, {"pres", 23, "p r E"}, "r E s t | p r E"},
      {{"P#NU#CHIFF2PL#04", 41, "k a t r"}, {"pres", 23, "p r E"}, "k a t r @ | p r E"},
      {{"rest", 13, "r E s t"}, {"pres", 23, "p r E"}, "r E s t | p r E"},
      {{"e", 13, "r E s t"}, {"pres", 23, "p r E"}, "r E s t | p r E"},
      // One consonant each side only: nothing.
      {{"reste", 13, "r E t"}, {"pres", 23, "p r E"}, "r E t | p r E"},
      {{"reste", 13, "r E s t"}, {"ami", 13, "a m i"}, "r E s t | a m i"},
      // Before the aspirated-h marker only when a glide follows it; the marker goes in the end.
      {{"reste", 13, "r E s t"}, {"hier", 23, "h j E r"}, "r E s t @ | j E r"},
      {{"reste", 13, "r E s t"}, {"haut", 23, "h o"}, "r E s t | o"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openFrench(&b)) << b.why();
    b.chunk("x");
    b.token(0, "x");
    b.layers({k.p, k.w});
    b.hook(18);
    EXPECT_EQ(phonemes(b), k.expected) << k.p.text << " " << k.w.phonemes;
  }
}

// The word of nature 58 gives its phoneme to the word before and disappears. The vowel it lands on
// decides the sound: "s" after "A", "z" after "a".
TEST(FrenchPostPhonetize, AMergedWordJoinsTheWordBefore) {
  struct Case {
    const char* vowel;
    const char* expected;
  };
  for (const Case& k : {Case{"A", "p A s | m a"}, Case{"a", "p a z | m a"}}) {
    LangBench b;
    ASSERT_TRUE(openFrench(&b)) << b.why();
    b.chunk("x");
    NLPE_WordIn* t = b.token(0, "x");
    b.layers({{"pa", 13, std::string("p ") + k.vowel}});
    NLPE_WordIn* u = b.token(0, "x");
    b.layers({{"z", 58, "z"}});
    // Both tokens are linked by hand so that the last check means something: when the merged word
    // goes, its token has to be pointed at the word that took it in, or it would be left with a
    // word no longer in the list.
    u->firstWord = b.wordAt(1);
    t->firstWord = b.wordAt(0);
    b.token(0, "x");
    b.layers({{"ma", 13, "m a"}});
    b.hook(18);
    EXPECT_EQ(phonemes(b), k.expected);
    EXPECT_EQ(b.keys(), "pa/13 ma/13");
    EXPECT_EQ(b.wordAt(0)->phonemeCount, 3);
    EXPECT_EQ(u->firstWord, b.wordAt(0));
  }
}

// The order of the rules shows here. The marker must still be present when the liaison is decided:
// with it gone, "haches" would begin with a vowel and the "z" of "les" would be said, as it is
// before "amis". Only then are the markers removed, at the start or end of a word, and a word made
// of nothing else is left without phonemes.
TEST(FrenchPostPhonetize, NoAspiratedHRemains) {
  LangBench b;
  ASSERT_TRUE(openFrench(&b)) << b.why();
  b.chunk("x");
  b.token(0, "x");
  b.layers({{"h", 13, "h"}, {"les", 15, "l e z"}, {"haches", 13, "h a s"}, {"h", 13, "h a h"}});
  latent(b.wordAt(1), 1);
  b.hook(18);
  EXPECT_EQ(phonemes(b), "l e | a s | a");
}

// ---- Tones ----

TEST(FrenchTone, PhraseAccentsByTheNextWord) {
  // One number per syllable, with punctuation words counted as well: "m a1 . m i2" and a full stop
  // give three.
  struct Case {
    std::vector<BenchWord> words;
    const char* tones;
  };
  // The two long rows differ by a single "a". After five unaccented syllables "ma" gets 35, after
  // four it gets 20, which pins the limit; the words behind it get 20 36 in both. In the first
  // rows the same word moves between 36, 51, 39 and 35 according to what follows it.
  const Case cases[] = {
      {{{"ma", 13, "m a1"}, {".", 29, "_"}}, "36 10"},
      {{{"ma", 13, "m a2"}, {"?", 29, "_"}}, "51 10"},
      {{{"ma", 13, "m a1"}, {",", 28, "_"}}, "39 11"},
      {{{"ma", 13, "m a1"}, {")", 44, "_"}}, "36 11"},
      {{{"ma", 13, "m a1"}, {"(", 45, "_"}}, "39 11"},
      {{{"ma", 13, "m a1"}, {"le", 15, "l @"}, {".", 29, "_"}}, "35 2 10"},
      {{{"ma", 13, "m a1"}, {"~", 33, "_"}, {"mi", 24, "m i"}}, "39 11 0"},
      {{{"ma", 13, "m a1 . m i2"}, {".", 29, "_"}}, "20 45 10"},
      // Five unaccented syllables before a content word: it is accented.
      {{{"a", 24, "a"},
        {"a", 24, "a"},
        {"a", 24, "a"},
        {"a", 24, "a"},
        {"a", 24, "a"},
        {"ma", 13, "m a1"},
        {"P#NU#CHIFF2PL#01", 41, "m i1"},
        {"P#NU#CHIFF2PL#02", 41, "m i1"},
        {".", 29, "_"}},
       "2 2 2 2 2 35 20 36 10"},
      {{{"a", 24, "a"},
        {"a", 24, "a"},
        {"a", 24, "a"},
        {"a", 24, "a"},
        {"ma", 13, "m a1"},
        {"P#NU#CHIFF2PL#01", 41, "m i1"},
        {"P#NU#CHIFF2PL#02", 41, "m i1"},
        {".", 29, "_"}},
       "2 2 2 2 20 20 36 10"},
      // A schwa syllable hands its accent to the syllable before it.
      {{{"mame", 13, "m a1 . m @"}, {".", 29, "_"}}, "5 2 10"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openFrench(&b)) << b.why();
    b.chunk("x");
    b.token(0, "x");
    b.layers(k.words);
    EXPECT_EQ(b.hook(22), 1);
    EXPECT_EQ(b.tones(), k.tones) << k.words[0].text << " " << k.words[1].text << " " << k.words.size();
  }
}

// Hook 22 gives both variants the same tones, and hook 23 then works on those, so the calls must
// come in this order. In the first variant 20 17 on the marked word becomes 4 14 while the pauses
// keep 11 10; in the second nothing changes. The comma has nature 46, the kind hook 13 inserts
// after a marked word.
TEST(FrenchTone, EmphasisTonesOnlyInTheFirstVariant) {
  for (std::uint16_t id : {kFrench, kSecond}) {
    LangBench b;
    ASSERT_TRUE(openFrench(&b, id)) << b.why();
    b.chunk("x");
    b.token(0, "x");
    b.layers({{"mami", 13, "m a1 . m i"}, {",", 46, "_"}, {"?", 29, "_"}});
    emphasisOf(b.wordAt(0)) = 1;
    b.hook(22);
    EXPECT_EQ(b.tones(), "20 17 11 10");
    b.hook(23);
    EXPECT_EQ(b.tones(), id == kFrench ? "4 14 11 10" : "20 17 11 10");
  }
}

}  // namespace KELVO_FILE_NS
