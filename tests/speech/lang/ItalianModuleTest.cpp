// The Italian module (0x4356) reached through the slots the engine fills when an Italian voice loads:
// the hook table, one stress per word, the number one before the next word, the boundary rules, the
// agreement of number words, tones, and the readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "lang/nlpe_iti/nlpe_iti.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchPhoneme;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Order matters here: the test of a voice without the vowel a renames entry 1, so "a" must stay in
// that place. Dropping a symbol that the post-phonetization table asks for makes the set-up test
// fail.
std::vector<BenchPhoneme> italianPhonemes() {
  return {{"#", 0, 0},  {"a", 1, 2}, {"i", 1, 2},  {"m", 6, 2},  {"s", 6, 0},  {"_", 5, 0}, {"o", 1, 2}, {"n", 6, 2},
          {"mm", 6, 2}, {"@", 1, 2}, {"dz", 6, 2}, {"ts", 6, 0}, {"p", 6, 0},  {"k", 6, 0}, {"J", 6, 2}, {"j", 12, 2},
          {"z", 6, 2},  {"e", 1, 2}, {"u", 1, 2},  {"l", 6, 2},  {"r", 6, 2},  {"t", 6, 0}, {"b", 6, 2}, {"g", 6, 2},
          {"E", 1, 2},  {"O", 1, 2}, {"d", 6, 2},  {"v", 6, 2},  {"tS", 6, 0}, {"f", 6, 0}, {"w", 12, 2}};
}

// Language and phonemes are set before open(). Any phoneme list already in the bench is replaced,
// so a test that needs a changed list sets the fields and opens the bench itself.
bool openItalian(LangBench* b) {
  b->languageId = kLanguageItalian;
  b->phonemes = italianPhonemes();
  return b->open();
}

// Words of their own tokens: each (kind, word) pair is a token with one word.
void tokens(LangBench* b, const std::vector<std::pair<std::uint8_t, BenchWord>>& words) {
  for (const auto& [kind, w] : words) {
    NLPE_WordIn* t = b->token(kind, w.text);
    b->layers({w});
    // The link is read straight after layers(), while the word just added is the current one; read
    // earlier, it would tie this token to the word before.
    t->firstWord = b->s->wordCurrent;
  }
}

// Its hook and reader slots are in ModuleSetUpTest; every says slot is filled, and every symbol of the
// post-phonetization table is in this voice.
TEST(ItalianModule, SetUpFillsEverySaysSlotAndThePostPhonetizationTable) {
  LangBench b;
  ASSERT_TRUE(openItalian(&b)) << b.why();
  for (int slot = 0; slot < SAYS_SLOTS; ++slot) EXPECT_NE(b.ctx->says->slots[slot], nullptr) << slot;
  ASSERT_EQ(b.ctx->postPhoCount, ITI_CODES);
  for (int i = 0; i < ITI_CODES; ++i) EXPECT_NE(b.ctx->postPhoCodes[i], 0xFFFF) << i;
}

TEST(ItalianPostPhonetize, OneStressPerWordTheWrittenAccentFirst) {
  struct Case {
    BenchWord w;
    std::uint8_t kind;
    const char* expected;
  };
  // In the first case both vowels of perch\xE9 are stressed and the accented final one wins. In
  // the second the final vowel has no stress and receives it, the first vowel loses its own, and
  // the mark on r stays. Ancora has no written accent, so the later of its two stresses is kept.
  // Token kind 10, nature 53 and a word with a single stress leave the transcription as it was.
  const Case cases[] = {
      {{"perch\xE9", 26, "p e1 r k e1"}, 1, "p e r k e1"},   {{"perch\xE9", 26, "p e1 r1 k e"}, 1, "p e r1 k e1"},
      {{"ancora", 23, "a1 n k o1 r a"}, 1, "a n k o1 r a"},  {{"ancora", 23, "a1 n k o1 r a"}, 10, "a1 n k o1 r a"},
      {{"ancora", 53, "a1 n k o1 r a"}, 1, "a1 n k o1 r a"}, {{"ancora", 23, "a1 n k o r a"}, 1, "a1 n k o r a"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openItalian(&b)) << b.why();
    b.chunk("x");
    // The extra word "ma" is needed because the hook does not touch the last word of a chunk.
    tokens(&b, {{k.kind, k.w}, {1, {"ma", 13, "m a"}}});
    EXPECT_EQ(b.hook(18), 1);
    EXPECT_EQ(b.phonemeString(), std::string(k.expected) + " | m a") << k.w.text << " " << k.w.phonemes;
  }
  // The last word of the chunk is left alone.
  LangBench b;
  ASSERT_TRUE(openItalian(&b)) << b.why();
  b.chunk("x");
  tokens(&b, {{1, {"ancora", 23, "a1 n k o1 r a"}}});
  b.hook(18);
  EXPECT_EQ(b.phonemeString(), "a1 n k o1 r a");
}

TEST(ItalianPostPhonetize, TheNumberOneBeforeTheNextWord) {
  struct Case {
    BenchWord x;
    std::uint8_t kind;
    const char* expected;
  };
  // The number loses its o before amico, libro and sale, and keeps it before words beginning with
  // dz, ts, J or j, or with s, p or k plus another consonant: sale gives "u n", studente "u n o".
  // The last cases turn on more than the first sound: amico shortens the number under kind 1 but
  // not under kind 10, and "a" with nature 24 does not shorten it although it is a vowel.
  const Case cases[] = {
      {{"amico", 13, "a m i k o"}, 1, "u n | a m i k o"},
      {{"libro", 13, "l i b r o"}, 1, "u n | l i b r o"},
      {{"zaino", 13, "dz a i n o"}, 1, "u n o | dz a i n o"},
      {{"studente", 13, "s t u d E n t e"}, 1, "u n o | s t u d E n t e"},
      {{"sale", 13, "s a l e"}, 1, "u n | s a l e"},
      {{"psicologo", 13, "p s i k O l o g o"}, 1, "u n o | p s i k O l o g o"},
      {{"pneuma", 13, "p n e u m a"}, 1, "u n o | p n e u m a"},
      {{"gnocco", 13, "J O k k o"}, 1, "u n o | J O k k o"},
      {{"xilofono", 13, "k s i l O f o n o"}, 1, "u n o | k s i l O f o n o"},
      {{"iato", 13, "j a t o"}, 1, "u n o | j a t o"},
      {{"zio", 13, "ts i o"}, 1, "u n o | ts i o"},
      {{"P#CU#\x80sing", 0, "E u r o"}, 9, "u n o | E u r o"},
      {{"a", 24, "a"}, 1, "u n o | a"},
      {{"amico", 13, "a m i k o"}, 10, "u n o | a m i k o"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openItalian(&b)) << b.why();
    b.chunk("x");
    tokens(&b, {{10, {"P#NU#CHIFF2PL#01", 41, "u n o"}}, {k.kind, k.x}});
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.x.text;
  }
}

TEST(ItalianPostPhonetize, BoundaryMarkAndNasalFusion) {
  struct Case {
    BenchWord p, w;
    bool mark;
    const char* expected;
  };
  // With the mark, per loses its r before a vowel and gets @ in its place before t; without it the
  // same pair stays as it is. Con needs no mark: before mamma its n goes and the following m
  // becomes mm, while before te nothing changes.
  const Case cases[] = {
      {{"per", 24, "p e r"}, {"amici", 13, "a m i tS i"}, true, "p e | a m i tS i"},
      {{"per", 24, "p e r"}, {"tutti", 13, "t u t t i"}, true, "p e @ | t u t t i"},
      {{"per", 24, "p e r"}, {"tutti", 13, "t u t t i"}, false, "p e r | t u t t i"},
      {{"con", 24, "k o n"}, {"mamma", 13, "m a mm a"}, false, "k o | mm a mm a"},
      {{"con", 24, "k o n"}, {"te", 17, "t e"}, false, "k o n | t e"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openItalian(&b)) << b.why();
    b.chunk("x");
    tokens(&b, {{1, k.p}, {1, k.w}});
    if (k.mark) {
      // Phonemes are linked across words, so the one before the second word's first phoneme is the
      // last of the first word. The mark is OR-ed in to keep the other bits of its code.
      NLPE_Phoneme* last = b.wordAt(1)->firstPhoneme->previous;
      last->code = static_cast<std::uint16_t>(last->code | 0x0400);
    }
    b.hook(18);
    EXPECT_EQ(b.phonemeString(), k.expected) << k.p.text << " " << k.w.text;
  }
}

// ---- Agreement of number words (stage 7) ----

struct Agreement {
  // Split at the first space when next has a text, so "1 casa" makes the tokens "1" and "casa";
  // otherwise the whole text is one token, as for the currency amounts.
  std::string chunk;
  std::uint8_t kind;
  std::vector<std::pair<int, std::string>> pieces;
  BenchWord next;  // a word of the token after, none when its text is empty
  const char* word;
  const char* expected;  // that word's transcription
};

void lexiconForAgreement(LangBench* b) {
  b->word("P#NU#CHIFF2PL#01", 41, "u n o");
  b->word("P#NU#CHIFF2PS#01", 41, "u n o");
  b->word("P#NU#CHIFF2PL#02", 41, "d u e");
  b->word("P#NU#CHIFF#01", 41, "p r i m o");
  b->word("P#NU#CHIFF#21", 41, "v e n t u n e z i m o");
  b->word("P#NU#CHIFF#11", 41, "u n d i tS e z i m o");
  b->word("P#NU#CHIFF#15", 41, "k w i n d i tS e z i m o");
  b->word("P#CU#\xA3sing", 0, "s t e r l i n a");
  b->word("P#CU#\x80sing", 0, "E u r o");
  b->word("P#CU#lire", 0, "l i r e");
  b->word("P#TI#HOUR00", 0, "z e r o");
  b->word("P#HR#MS0", 0, "e");
  b->word("P#NU#ZERO", 41, "z e r o");
  b->word("P#HR#SECOND", 0, "s e k o n d o");
}

TEST(ItalianPostWord, NumberWordsAgreeWithWhatTheyCount) {
  // The reader gives the same key for 1 before casa and before libro; hook 13 then turns "u n o"
  // into "u n a" for casa. Before libro the o is still there, since hook 18 is the one that drops
  // it, but before km, with nature 49, it goes at this stage. In "21\xAA volta" the final o of the
  // ordinal becomes a.
  const Agreement cases[] = {
      {"1 casa", 10, {}, {"casa", 13, "k a s a"}, "P#NU#CHIFF2PL#01", "u n a"},
      {"1 libro", 10, {}, {"libro", 13, "l i b r o"}, "P#NU#CHIFF2PL#01", "u n o"},
      {"1 a", 10, {}, {"a", 24, "a"}, "P#NU#CHIFF2PL#01", "u n o"},
      {"2 case", 10, {}, {"case", 13, "k a s e"}, "P#NU#CHIFF2PL#02", "d u e"},
      {"1 km", 10, {}, {"km", 49, "k a"}, "P#NU#CHIFF2PL#01", "u n"},
      {"1 \xA3", 10, {{0, "1"}, {6, "\xA3"}}, {}, "P#NU#CHIFF2PS#01", "u n a"},
      {"1 \x80", 10, {{0, "1"}, {6, "\x80"}}, {}, "P#NU#CHIFF2PL#01", "u n o"},
      {"21\xAA volta",
       10,
       {{0, "21"}, {4, "\xAA"}},
       {"volta", 13, "v O l t a"},
       "P#NU#CHIFF#21",
       "v e n t u n e z i m a"},
      {"1\xAA volta", 10, {{0, "1"}, {4, "\xAA"}}, {"volta", 13, "v O l t a"}, "P#NU#CHIFF#01", "p r i m a"},
      {"11\xAA volta",
       10,
       {{0, "11"}, {4, "\xAA"}},
       {"volta", 13, "v O l t a"},
       "P#NU#CHIFF#11",
       "u n d i tS e z i m o"},
      {"15\xAA volta",
       10,
       {{0, "15"}, {4, "\xAA"}},
       {"volta", 13, "v O l t a"},
       "P#NU#CHIFF#15",
       "k w i n d i tS e z i m o"},
  };
  for (const Agreement& k : cases) {
    LangBench b;
    lexiconForAgreement(&b);
    b.phonemes = italianPhonemes();
    b.languageId = kLanguageItalian;
    ASSERT_TRUE(b.open()) << b.why();
    b.chunk(k.chunk);
    const std::string first = k.chunk.substr(0, k.chunk.find(' '));
    NLPE_WordIn* t = b.token(k.kind, first == k.chunk ? k.chunk : (k.next.text.empty() ? k.chunk : first));
    for (const auto& [entry, text] : k.pieces) b.piece(t, entry, text);
    NLPE_WordIn* u = k.next.text.empty() ? nullptr : b.token(0, k.chunk.substr(k.chunk.find(' ') + 1));
    // The reader runs before layers() adds the counted word, so that the words of the number come
    // first in the list.
    b.say(SAYS_NUMBER, t);
    if (u) {
      b.layers({k.next});
      u->firstWord = b.s->wordCurrent;
    }
    EXPECT_EQ(b.hook(13), 0);
    NLPE_Word* w = nullptr;
    // The search goes on to the end, so the last word with this text is the one compared.
    for (NLPE_Word* x = b.wordAt(0); x; x = x->next) {
      if (x->text && std::string(x->text) == k.word) w = x;
    }
    ASSERT_NE(w, nullptr) << k.chunk << ": " << b.keys();
    EXPECT_EQ(b.symbols(w->transcription), k.expected) << k.chunk;
  }
}

TEST(ItalianPostWord, OneSecondShortensTheOne) {
  LangBench b;
  lexiconForAgreement(&b);
  ASSERT_TRUE(openItalian(&b)) << b.why();
  b.chunk("00:00:01");
  NLPE_WordIn* t = b.token(3, "00:00:01");
  b.piece(t, 0, "00");
  b.piece(t, 2, "00", 3);
  b.piece(t, 4, "01");
  b.say(SAYS_TIME, t);
  // Pins the position used below: the one is at index 3, just before the word for a single second.
  EXPECT_EQ(b.keys(), "P#TI#HOUR00/0 P#HR#MS0/0 P#NU#ZERO/41 P#NU#CHIFF2PL#01/41 P#HR#SECOND/0");
  b.hook(13);
  EXPECT_EQ(b.symbols(b.wordAt(3)->transcription), "u n");
}

TEST(ItalianPostWord, AVoiceWithoutTheVowelALeavesTheNumberWordAlone) {
  LangBench b;
  b.languageId = kLanguageItalian;
  b.phonemes = italianPhonemes();
  // Entry 1 is renamed before open() so that the opened voice lacks it. With the vowel present the
  // same chunk gives "u n a", as the agreement cases show.
  b.phonemes[1].symbol = "A";  // no "a": its code is 0xFFFF
  b.word("P#NU#CHIFF2PL#01", 41, "u n o");
  ASSERT_TRUE(b.open()) << b.why();
  EXPECT_EQ(b.ctx->postPhoCodes[ITI_A], 0xFFFF);
  b.chunk("1 casa");
  NLPE_WordIn* t = b.token(10, "1");
  NLPE_WordIn* u = b.token(0, "casa");
  b.say(SAYS_NUMBER, t);
  b.layers({{"casa", 13, "k A s A"}});
  u->firstWord = b.s->wordCurrent;
  b.hook(13);
  EXPECT_EQ(b.symbols(b.wordAt(0)->transcription), "u n o");
}

// ---- Tones ----

TEST(ItalianTone, StressTonesThenPhraseAccents) {
  struct Case {
    std::vector<BenchWord> words;
    const char* tones;
  };
  // Each syllable gives one tone and the punctuation word gives the last. The mark changes the
  // tone of the stressed syllable before it: "m a . m i1" has 42 before "?" and 38 before "~". The
  // closing tone is 11 after "," and "~", and 10 after the other marks. A stress does not count in
  // "e" with nature 12, which gets 2 like an unstressed syllable.
  const Case cases[] = {
      {{{"mami", 41, "m a1 . m i2"}, {".", 29, "_"}}, "20 45 10"},
      {{{"mami", 13, "m a . m i1"}, {"?", 29, "_"}}, "2 42 10"},
      {{{"mami", 13, "m a . m i2"}, {"la", 15, "l a"}, {",", 28, "_"}}, "2 44 17 11"},
      {{{"mami", 13, "m a . m i1"}, {"~", 33, "_"}}, "2 38 11"},
      {{{"e", 12, "e1"}, {"mami", 13, "m a1 . m i"}, {"?", 29, "_"}}, "2 20 14 10"},
      {{{"tre", 41, "t r e1"}, {".", 29, "_"}}, "5 10"},
      {{{"ma", 24, "m a"}, {";", 54, "_"}}, "2 10"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openItalian(&b)) << b.why();
    b.chunk("x");
    b.token(0, "x");
    b.layers(k.words);
    EXPECT_EQ(b.hook(22), 1);
    EXPECT_EQ(b.tones(), k.tones) << k.words[0].text << " " << k.words[1].text;
  }
  // A word ending in a function word's nature gets the phrase byte of a phrase end.
  LangBench b;
  ASSERT_TRUE(openItalian(&b)) << b.why();
  b.chunk("x");
  b.token(0, "x");
  b.layers({{"e", 12, "e1"}, {"ma", 13, "m a1"}, {".", 29, "_"}});
  b.hook(22);
  // Syllable 0 is the "e" of nature 12. The syllable of "ma" keeps 0 even though the full stop
  // follows it.
  EXPECT_EQ(phraseOf(b.syllableAt(0)), 3);
  EXPECT_EQ(phraseOf(b.syllableAt(1)), 0);
}

}  // namespace KELVO_FILE_NS
