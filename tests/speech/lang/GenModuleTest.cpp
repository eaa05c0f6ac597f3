// The generic language module's routines, reached through the slots a module puts them into: a test
// module ("gen") fills slots 2, 3, 4, 5, 9, 11 and 12 and hooks 11, 13, 22 and 29 with them, as most
// modules do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;
using speech::kit::PstRule;

namespace KELVO_FILE_NS {

// Puts the generic says table into the context; setUp() receives it together with the hook routine
// below.
int test_gen_says_init(NLPE_Context* c) { return LngSaysSetUp_gen(c, genSaysTable()); }

// The array starts out all null, so the hooks not named here stay empty. The result of
// LngSetUp_gen is passed on, and openGen() takes 0 as success.
int test_gen_init(NLPE_Context* c) {
  LngHook hooks[32] = {};
  hooks[LNG_SLOT_MORPH_POST] = morph_post_gen;
  hooks[LNG_SLOT_GRA_POST] = gra_post_gen;
  hooks[LNG_SLOT_TON_PRE] = ton_pre_gen;
  hooks[LNG_SLOT_REWRITE_POST] = rewrite_post_gen;
  return LngSetUp_gen(c, nullptr, hooks, LngFree_gen);
}

// Opens the bench first and then puts the generic module into it. The two calls report
// differently, open() with true and setUp() with 0, and both must succeed. Words, dropped keys and
// resources have to be in place before this call.
bool openGen(LangBench* b) {
  if (!b->open()) return false;
  return b->setUp(test_gen_says_init, test_gen_init) == 0;
}

// Accepts a null word, so a test can ask for the symbols of a word that was not made; the tag
// cases expect an empty string then.
std::string pauseSymbols(const LangBench& b, const NLPE_Word* w) { return b.symbols(w ? w->transcription : nullptr); }

TEST(GenSays, ArithmeticSignsReadTheirKeys) {
  // Two signs are reduced to one key: "+-" keeps its own, while "++", "+x+" and "-+" share
  // P#MATH#-+. The "%" has a lexicon entry below and still gives nothing, so it is the reader that
  // refuses it and not a missing key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"+", "P#MATH#+"},       {"+-", "P#MATH#+-"},     {"+x-", "P#MATH#+-"},
      {"++", "P#MATH#-+"},     {"+x+", "P#MATH#-+"},    {"-+", "P#MATH#-+"},
      {"-", "P#MATH#-"},       {"*", "P#MATH#*"},       {"/", "P#MATH#/"},
      {"=", "P#MATH#="},       {"x", "P#MATH#x"},       {"\xD7", "P#MATH#\xD7"},
      {"\xF7", "P#MATH#\xF7"}, {"\x96", "P#MATH#\x96"}, {"%", ""},
  };
  LangBench b;
  for (const char* key : {"P#MATH#+", "P#MATH#+-", "P#MATH#-+", "P#MATH#-", "P#MATH#*", "P#MATH#/",
                          "P#MATH#=", "P#MATH#x", "P#MATH#\xD7", "P#MATH#\xF7", "P#MATH#\x96", "P#MATH#%"})
    b.word(key, 41, "m a");
  ASSERT_TRUE(openGen(&b)) << b.why();
  for (const auto& [text, key] : cases) {
    b.reset();
    b.chunk("1 " + text + " 2");
    NLPE_WordIn* t = b.token(7, text);
    EXPECT_EQ(b.say(SAYS_MATH, t), 0);
    EXPECT_EQ(b.keys(), key.empty() ? "" : key + "/41") << text;
    // The token's word count must agree with the list: one word for a sign that was read, none for
    // "%".
    EXPECT_EQ(t->wordCount, key.empty() ? 0 : 1) << text;
  }
}

TEST(GenSays, ALineOfSymbolsFallsBackKeyByKey) {
  struct Case {
    const char* chunk;
    std::vector<std::string> dropped;
    const char* keys;
    int result;
  };
  // The keys are tried in this order: the one for the symbol in its place, the prefix with the
  // general symbol key, the default for the place, the prefix with the general default. "*" stands
  // for a line of its own and "+" for symbols within a line; a line break on one side only, as in
  // "a =====\nb", still counts as "+". When the last key or the prefix is missing, the result is
  // 0, the closing bracket is left out and the words made so far remain.
  const Case cases[] = {
      {"a\n=====\nb", {}, "(/45 P#LOS*=/13 )/45", 1},
      {"a ===== b", {}, "(/45 P#LOS+=/13 )/45", 1},
      {"a\n=====\nb", {"P#LOS*="}, "(/45 P#LOS#PREFIX#LINE/13 P#LOS#=/13 )/45", 1},
      {"a =====\nb", {"P#LOS+="}, "(/45 P#LOS#PREFIX#GROUP/13 P#LOS#=/13 )/45", 1},
      {"a\n=====\nb", {"P#LOS*=", "P#LOS#="}, "(/45 P#LOS*DEFAULT/13 )/45", 1},
      {"a ===== b", {"P#LOS+=", "P#LOS#="}, "(/45 P#LOS+DEFAULT/13 )/45", 1},
      {"a\n=====\nb", {"P#LOS*=", "P#LOS#=", "P#LOS*DEFAULT"}, "(/45 P#LOS#PREFIX#LINE/13 P#LOS#DEFAULT/13 )/45", 1},
      {"a\n=====\nb", {"P#LOS*=", "P#LOS#=", "P#LOS*DEFAULT", "P#LOS#DEFAULT"}, "(/45 P#LOS#PREFIX#LINE/13", 0},
      {"a\n=====\nb", {"P#LOS*=", "P#LOS#PREFIX#LINE"}, "(/45", 0},
  };
  for (const Case& k : cases) {
    LangBench b;
    for (const char* key : {"P#LOS*=", "P#LOS+=", "P#LOS#=", "P#LOS*DEFAULT", "P#LOS+DEFAULT", "P#LOS#DEFAULT",
                            "P#LOS#PREFIX#LINE", "P#LOS#PREFIX#GROUP"})
      b.word(key, 13, "m a");
    for (const std::string& key : k.dropped) b.drop(key);
    ASSERT_TRUE(openGen(&b)) << b.why();
    b.chunk(k.chunk);
    b.token(0, "a");
    // The neighbours are real tokens, so the reader finds text before and after the line as well
    // as the line breaks in the chunk.
    NLPE_WordIn* line = b.token(14, "=====");
    b.token(0, "b");
    EXPECT_EQ(b.say(SAYS_SYMBOL_LINE, line), k.result) << k.chunk << " " << k.keys;
    EXPECT_EQ(b.keys(), k.keys) << k.chunk;
    // Holds for the cases cut short too: the opening bracket is already the token's first word.
    EXPECT_EQ(line->firstWord, b.wordAt(0));
  }
}

TEST(GenSays, ALineAtTheChunksEdgesStandsOnItsOwn) {
  LangBench b;
  // Both keys exist, so the result shows which place the reader chose. With no text on either
  // side, the edges of the chunk must count like line breaks and give the "*" key.
  b.word("P#LOS*-", 13, "m a");
  b.word("P#LOS+-", 13, "s a");
  ASSERT_TRUE(openGen(&b)) << b.why();
  b.chunk("-----");
  EXPECT_EQ(b.say(SAYS_SYMBOL_LINE, b.token(14, "-----")), 1);
  EXPECT_EQ(b.keys(), "(/45 P#LOS*-/13 )/45");
}

TEST(GenSays, PunctuationTakesTheFirstPieceThatMatched) {
  LangBench b;
  // Makes "x" a character that can be spelt; the marks tested at the end have no such entry and
  // become pauses.
  b.word("x", 53, "s i");
  ASSERT_TRUE(openGen(&b)) << b.why();
  // Without recorded pieces the whole token counts as the first entry.
  b.chunk("ma, mi");
  b.token(0, "ma");
  NLPE_WordIn* comma = b.token(12, ",");
  EXPECT_EQ(b.say(SAYS_PUNCTUATION, comma), 0);
  EXPECT_EQ(b.keys(), ",/7");
  EXPECT_EQ(pauseSymbols(b, b.wordAt(0)), "_");
  // Entries are tried in order; the word's offset is its piece's place in the token.
  b.reset();
  b.chunk("ma ?!. mi");
  b.token(0, "ma");
  NLPE_WordIn* marks = b.token(12, "?!.");
  // The "?" at place 0 is not recorded as a piece. Of the two that are, entry 1 comes before entry
  // 3, so the "!" is used: nature 7 - 1 = 6, and value 1 for its place in "?!.".
  b.piece(marks, 1, "!");
  b.piece(marks, 3, ".");
  EXPECT_EQ(b.say(SAYS_PUNCTUATION, marks), 0);
  EXPECT_EQ(b.keys(), "!/6");
  EXPECT_EQ(b.wordAt(0)->value, 1);
  EXPECT_EQ(marks->firstWord, b.wordAt(0));
  EXPECT_EQ(marks->wordCount, 1);
  // Each of the four entries alone gives its own nature: 7, 6, 5, 4.
  for (int entry = 0; entry < 4; ++entry) {
    b.reset();
    b.chunk("ma ;; mi");
    b.token(0, "ma");
    NLPE_WordIn* t = b.token(12, ";;");
    // The last argument picks the second ";", so the value checked below must be 1 for all four
    // entries and cannot come from the entry number.
    b.piece(t, entry, ";", 1);
    EXPECT_EQ(b.say(SAYS_PUNCTUATION, t), 0);
    EXPECT_EQ(b.keys(), ";/" + std::to_string(7 - entry)) << entry;
    EXPECT_EQ(b.wordAt(0)->value, 1) << entry;
  }
  // No entry matched: nothing.
  b.reset();
  b.chunk("ma ; mi");
  b.token(0, "ma");
  NLPE_WordIn* none = b.token(12, ";");
  // Entry 5 lies outside the four that are tried. Because a piece is recorded, the whole token
  // does not count as entry 0, and the result is 0 without a word.
  b.piece(none, 5, ";");
  EXPECT_EQ(b.say(SAYS_PUNCTUATION, none), 0);
  EXPECT_EQ(b.keys(), "");
  // A chunk of one one-character token is spelt.
  b.reset();
  b.chunk("x");
  EXPECT_EQ(b.say(SAYS_PUNCTUATION, b.token(12, "x")), 0);
  EXPECT_EQ(b.keys(), "x/54");
  // A mark the voice does not spell is its pause, alone as in a longer text.
  for (const char* mark : {".", "!", "?", ","}) {
    b.reset();
    b.chunk(mark);
    EXPECT_EQ(b.say(SAYS_PUNCTUATION, b.token(12, mark)), 0);
    EXPECT_EQ(b.keys(), std::string(mark) + "/7");
    EXPECT_EQ(pauseSymbols(b, b.wordAt(0)), "_") << mark;
  }
}

TEST(GenSays, TagsMakePauseAndPhonemeWords) {
  LangBench b;
  ASSERT_TRUE(openGen(&b)) << b.why();
  struct Case {
    std::vector<std::string> tags;
    int result;
    const char* keys;
    const char* symbols;  // of the last word
  };
  // A token without tags is refused with 1. The tag name is read in either case, and a pause word
  // has an empty text, hence "/1". "zz" is not a phoneme of the bench, so the whole word is left
  // out although the result stays 0. In the last case Emph makes no word, and the other two follow
  // in the order of their tags.
  const Case cases[] = {
      {{}, 1, "", ""},
      {{"Pau=300"}, 0, "/1", "_"},
      {{"pau"}, 0, "/1", "_"},
      {{"Prn=m a s"}, 0, "prx!/13", "m a s"},
      {{"Prx=s i"}, 0, "prx!/13", "s i"},
      {{"Prn=m zz"}, 0, "", ""},
      {{"Emph=1", "Pau=10", "Prn=i"}, 0, "/1 prx!/13", "i"},
  };
  for (const Case& k : cases) {
    b.reset();
    b.chunk("ma");
    NLPE_WordIn* t = b.token(2, "");
    for (const std::string& tag : k.tags) b.tag(t, tag);
    EXPECT_EQ(b.say(SAYS_TAG, t), k.result) << k.keys;
    EXPECT_EQ(b.keys(), k.keys);
    // An empty list has its current word on the header, which is not a word to look at, so it is
    // turned into null for pauseSymbols().
    NLPE_Word* last = b.s->wordCurrent != b.s->wordHeader ? b.s->wordCurrent : nullptr;
    EXPECT_EQ(pauseSymbols(b, last), k.symbols) << k.keys;
  }
}

TEST(GenSays, AnAcronymIsFoundWholeWithoutDotsOrHandedOn) {
  LangBench b;
  b.word("nato", 13, "n a t o");
  b.word("nasa", 13, "n a s a");
  b.word("t", 53, "t i");
  b.word("s", 53, "s i");
  ASSERT_TRUE(openGen(&b)) << b.why();
  // Dots and spaces are taken out before the search: "n. a. s. a." finds "nasa". The entry has
  // nature 13, but the word comes back as 3, which marks it as an acronym.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nato", "nato/3"}, {"n.a.s.a", "nasa/3"}, {"n. a. s. a.", "nasa/3"}};
  for (const auto& [text, keys] : cases) {
    b.reset();
    b.chunk(text);
    NLPE_WordIn* t = b.token(8, text);
    EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
    EXPECT_EQ(b.keys(), keys) << text;
    // The reader names the word and leaves its transcription unset, even though the lexicon entry
    // has one.
    EXPECT_EQ(b.wordAt(0) ? b.wordAt(0)->transcription : nullptr, nullptr);
  }
  // An over-long text finds no entry, whatever its beginning.
  b.reset();
  // 404 characters that begin with a real entry. The search must not cut the text down to a part
  // that would match "nasa".
  const std::string longText = "nasa" + std::string(400, 'a');
  b.chunk(longText);
  EXPECT_EQ(b.say(SAYS_ACRONYM, b.token(8, longText)), 0);
  for (NLPE_Word* w = b.wordAt(0); w; w = w->next) EXPECT_NE(w->type, 3);
  // Not in the lexicon: spelled or read, never as an acronym word.
  b.reset();
  b.chunk("t.s");
  NLPE_WordIn* t = b.token(8, "t.s");
  EXPECT_EQ(b.say(SAYS_ACRONYM, t), 0);
  ASSERT_NE(b.wordAt(0), nullptr);
  EXPECT_NE(b.wordAt(0)->type, 3);
  // The text without dots is for the search alone; the token keeps "t.s" after it has been handed
  // on.
  EXPECT_EQ(std::string(t->text), "t.s");
}

TEST(GenSays, LettersAreSpeltAndMailIsHandedOn) {
  LangBench b;
  b.word("t", 53, "t i");
  b.word("s", 53, "s i");
  ASSERT_TRUE(openGen(&b)) << b.why();
  b.chunk("ts");
  EXPECT_EQ(b.say(SAYS_LETTERS, b.token(11, "ts")), 0);
  EXPECT_EQ(b.keys(), "t/54 s/54");
  b.reset();
  b.chunk("tst@mi");
  NLPE_WordIn* mail = b.token(6, "tst@mi");
  EXPECT_EQ(b.say(SAYS_MAIL, mail), 0);
  // Only the handing on is checked: the mail address must produce words for this token, whatever
  // they are.
  EXPECT_GT(mail->wordCount, 0);
}

TEST(GenHooks, EmphasisMovesOffPunctuationAndMarkedWordsTakeAPause) {
  LangBench b;
  b.word("wow", 102, "m a");
  ASSERT_TRUE(openGen(&b)) << b.why();
  b.chunk("( ma wow mi");
  NLPE_WordIn* t = b.token(0, "ma");
  b.layers({{"(", 45, "_"}, {"ma", 13, "m a1"}, {"wow", 13, "m a1"}, {"mi", 13, "m i1"}});
  // One mark sits on the bracket, which cannot carry it and must pass it on to "ma". The other
  // sits on "wow", which already is a word.
  emphasisOf(b.wordAt(0)) = 1;
  emphasisOf(b.wordAt(2)) = 1;
  EXPECT_EQ(b.hook(LNG_SLOT_GRA_POST), 0);
  // "wow" goes in with nature 13 and comes out with the 102 of its lexicon entry. Words of that
  // nature get a pause word on both sides.
  EXPECT_EQ(b.keys(), "(/45 ma/13 ,/46 wow/102 ,/46 mi/13");
  EXPECT_EQ(emphasisOf(b.wordAt(0)), 0);
  EXPECT_EQ(emphasisOf(b.wordAt(1)), 1);
  EXPECT_EQ(pauseSymbols(b, b.wordAt(2)), "_");
  // The pauses are put into a list linked both ways, so the backward links are checked as well as
  // the order that keys() shows.
  EXPECT_EQ(b.wordAt(2)->previous, b.wordAt(1));
  EXPECT_EQ(b.wordAt(3)->previous, b.wordAt(2));
  int pauses = 0;
  // Each inserted pause also leaves a tag on the token, so two are expected.
  for (const NLPE_Tag* tag = t->tags; tag; tag = tag->next) pauses += std::string(tag->text) == "PAU=100";
  EXPECT_EQ(pauses, 2);
  // The four words plus the two pauses; the token's count has to follow the insertion.
  EXPECT_EQ(t->wordCount, 6);
}

TEST(GenHooks, WordsWithoutANatureBecomeNounsOnlyWithoutTheGrammar) {
  for (const bool grammar : {false, true}) {
    LangBench b;
    if (grammar) {
      kit::RuleTreeSpec g;
      g.names = {"#", "-", "NOUN"};
      g.features = "lt";
      g.nodes = {kit::TreeNode{2, 2, {}}};
      // With both grammar resources loaded, the hook must leave nature 0 alone. Without them it
      // turns 0 into 13, the noun. "mi" already has nature 5 and keeps it in both runs.
      b.resources.push_back({"GRI", "bench.gri", "RAM", kit::ruleTree(g)});
      b.resources.push_back({"GRO", "bench.gro", "RAM", kit::ruleTree(g)});
    }
    ASSERT_TRUE(openGen(&b)) << b.why();
    b.layers({{"ma", 0, "m a1"}, {"mi", 5, "m i1"}});
    EXPECT_EQ(b.hook(LNG_SLOT_MORPH_POST), 0);
    EXPECT_EQ(b.keys(), grammar ? "ma/0 mi/5" : "ma/13 mi/5");
    // The word that came without a nature is flagged in both runs, even when its nature is left at
    // 0.
    EXPECT_EQ(b.wordAt(0)->flags, 1);
    EXPECT_EQ(b.wordAt(1)->flags, 0);
  }
}

TEST(GenRewrite, ThePstRulesRewriteOnePhonemeAtATime) {
  // Codes of the bench's phonemes.
  const std::uint16_t a = 1, i = 2, m = 3, s = 4, e = 6, o = 7, n = 8, t = 9;
  struct Case {
    const char* what;
    std::vector<PstRule> set1, set2;
    std::vector<BenchWord> words;
    const char* phonemes;
  };
  // A rule holds the phoneme, a syllable condition, a word condition, the left and right lists and
  // the new code; 0 or an empty list sets no condition. The two conditions count in opposite ways:
  // syllable 2 means the phoneme ends its syllable and 1 that it does not, while word 1 means it
  // ends its word and 2 that it does not. So in "am ma" the first m becomes n by word 1 and the
  // second t by word 2.
  const Case cases[] = {
      {"the first applying rule wins, the stress bits stay",
       {{a, 0, 0, {m}, {}, e}, {a, 0, 0, {}, {}, o}},
       {},
       {{"mas", 13, "m a1 s"}, {"sam", 13, "s a1 m"}},
       "m e1 s | s o1 m"},
      {"the chunk's last phoneme is never rewritten", {{a, 0, 0, {}, {}, e}}, {}, {{"ma", 13, "m a"}}, "m a"},
      {"the first phoneme matches only an empty left list",
       {{m, 0, 0, {s}, {}, n}, {s, 0, 0, {}, {}, t}},
       {},
       {{"ms", 13, "m s a"}},
       "m t a"},
      {"the next phoneme sees the rewritten code",
       {{a, 0, 0, {}, {}, e}, {s, 0, 0, {e}, {}, t}},
       {},
       {{"masi", 13, "m a s i"}},
       "m e t i"},
      {"right contexts", {{m, 0, 0, {}, {i}, n}}, {}, {{"mami", 13, "m a m i"}}, "m a n i"},
      {"the syllable condition: the phoneme ends its syllable",
       {{m, 2, 0, {}, {}, n}, {m, 1, 0, {}, {}, t}},
       {},
       {{"amsa", 13, "a m . s a . m a"}},
       "a n s a t a"},
      {"the word condition: the phoneme ends its word",
       {{m, 0, 1, {}, {}, n}, {m, 0, 2, {}, {}, t}},
       {},
       {{"am", 13, "a m"}, {"ma", 13, "m a"}},
       "a n | t a"},
      {"set 2 runs after set 1 and sees its codes",
       {{a, 0, 0, {}, {}, e}},
       {{e, 0, 0, {m}, {}, o}},
       {{"mam", 13, "m a2 m"}},
       "m o2 m"},
  };
  for (const Case& k : cases) {
    LangBench b;
    // The rules are a resource of the bench and must be added before it opens.
    b.resources.push_back({"PST", "bench.pst", "RAM", kit::pstRules(k.set1, k.set2)});
    ASSERT_TRUE(openGen(&b)) << b.why();
    b.layers(k.words);
    // Taken before the hook runs: a rule replaces a code in place, so the number of phonemes must
    // not change.
    const std::int32_t count = b.s->phonemeCount;
    EXPECT_EQ(b.hook(LNG_SLOT_REWRITE_POST), 0);
    EXPECT_EQ(b.phonemeString(), k.phonemes) << k.what;
    EXPECT_EQ(b.s->phonemeCount, count);
  }
  // Without rules nothing changes.
  LangBench plain;
  // This bench has no PST resource, and the hook must still return 0 and leave the stress digit as
  // it was.
  ASSERT_TRUE(openGen(&plain)) << plain.why();
  plain.layers({{"mas", 13, "m a1 s"}});
  EXPECT_EQ(plain.hook(LNG_SLOT_REWRITE_POST), 0);
  EXPECT_EQ(plain.phonemeString(), "m a1 s");
}

TEST(GenTones, ToneDefaultFromStressNatureAndTheNextWord) {
  struct Case {
    const char* what;
    std::vector<BenchWord> words;
    std::vector<int> emphasis;
    const char* tones;
  };
  // Without a special position, stress 1 to 6 gives 19 plus the stress and no stress gives 2: "m
  // a1 . m a" becomes 20 2. Before a pause another row applies and each further level adds 9:
  // stress 1 gives 36 before "!", and stress 2 gives 45 before the full stop. Emphasis brings the
  // plain table back, so stress 4 before a comma is 23 and not 65.
  const Case cases[] = {
      {"stress gives the table's tone, a function word ends low, pauses by nature",
       {{"mama", 13, "m a1 . m a"}, {"the", 15, "t e"}, {"mi", 13, "m i3"}, {"_", 33, "_"}},
       {},
       "20 2 2 53 11"},
      {"a pause in an end-punctuation word", {{"ma", 13, "m a2"}, {".", 29, "_"}}, {}, "45 10"},
      {"a fall before the end, a rise before a question", {{"ma", 13, "m a1"}, {"?", 29, "_"}}, {}, "42 10"},
      {"an exclamation keeps the fall", {{"ma", 13, "m a1"}, {"!", 29, "_"}}, {}, "36 10"},
      {"an unstressed end", {{"ma", 13, "m a"}, {".", 29, "_"}, {"mi", 13, "m i1"}}, {}, "5 10 20"},
      {"a continuation rise before a comma", {{"ma", 13, "m a4"}, {",", 28, "_"}}, {}, "65 11"},
      {"a mark keeps the tone before a comma", {{"ma", 13, "m a4"}, {",", 28, "_"}}, {1}, "23 11"},
      {"a marked function word keeps its stress", {{"the", 15, "t e2"}, {"ma", 13, "m a1"}}, {1}, "21 20"},
  };
  for (const Case& k : cases) {
    LangBench b;
    ASSERT_TRUE(openGen(&b)) << b.why();
    b.layers(k.words);
    // The emphasis list may be shorter than the word list; words beyond its end keep none.
    for (std::size_t w = 0; w < k.emphasis.size(); ++w) emphasisOf(b.wordAt(static_cast<int>(w))) = 1;
    EXPECT_EQ(b.hook(LNG_SLOT_TON_PRE), 1) << k.what;
    EXPECT_EQ(b.tones(), k.tones) << k.what;
  }
  // Tone 2 ends a phrase.
  LangBench b;
  ASSERT_TRUE(openGen(&b)) << b.why();
  b.layers({{"the", 15, "t e"}, {"ma", 13, "m a1"}});
  EXPECT_EQ(ToneDefault(b.ctx, b.s), 1);
  // The unstressed function word "the" gets tone 2, so its syllable closes a phrase with 3. The
  // stressed one after it stays at 0.
  EXPECT_EQ(phraseOf(b.syllableAt(0)), 3);
  EXPECT_EQ(phraseOf(b.syllableAt(1)), 0);
}

TEST(GenTones, ChinkChunkClassesFromTheNextWord) {
  struct Case {
    int own, next, emphasis, cls;
  };
  // Class 1 or 3 follows from the word's own nature and the next one: 13 before 15 gives 1, but 15
  // before 15 gives 3. An emphasis of 255 turns that 1 into 3, while an emphasis of 1 leaves the
  // class at 1.
  const Case cases[] = {
      {13, 28, 0, 1}, {13, 46, 0, 1}, {13, 54, 0, 1},   {13, 13, 0, 3}, {13, 60, 0, 3}, {13, 5, 0, 3},  {13, 62, 0, 3},
      {13, 15, 0, 1}, {0, 61, 0, 1},  {13, 15, 255, 3}, {15, 15, 0, 3}, {28, 11, 0, 3}, {41, 37, 1, 1},
  };
  LangBench b;
  ASSERT_TRUE(openGen(&b)) << b.why();
  for (const Case& k : cases) {
    b.reset();
    b.layers({{"w", k.own, "m a"}, {"n", k.next, "m i"}, {"z", 13, "s a"}});
    emphasisOf(b.wordAt(0)) = static_cast<std::uint8_t>(k.emphasis);
    // The last word has no next word to be classed by. The odd value set here must still be there
    // afterwards, which shows that the routine does not write to it.
    phraseBreakOf(b.wordAt(2)) = 7;
    EXPECT_EQ(ChinkChunk(b.ctx, b.s), 1);
    EXPECT_EQ(phraseBreakOf(b.wordAt(0)), k.cls) << k.own << " before " << k.next;
    EXPECT_EQ(phraseBreakOf(b.wordAt(2)), 7);
    // The list header gets a class too, although it is no word of the text.
    EXPECT_EQ(phraseBreakOf(b.s->wordHeader), 3);
  }
  EXPECT_EQ(ChinkChunk(nullptr, b.s), 0);
  EXPECT_EQ(ChinkChunk(b.ctx, nullptr), 0);
}

TEST(GenModule, EachAccentShapeStepsByNinePerStressLevel) {
  for (const std::int32_t* row : {stress2tone_A_HH, stress2tone_A_L_L_, stress2tone_A_HZH, stress2tone_A_HL,
                                  stress2tone_A_HP, stress2tone_A_HP1}) {
    // Only the first value of a row is free. A row that starts at 36 must go on with 45, 54, 63,
    // 72 and 81, which also stays below the limit of 89 checked next.
    for (int stress = 2; stress <= 6; ++stress) EXPECT_EQ(row[stress], row[1] + 9 * (stress - 1)) << row[1];
    EXPECT_LT(row[6], 89);
  }
  // The plain table has no such steps: 2 without stress, then 20 to 25 for stress 1 to 6.
  for (int stress = 0; stress <= 6; ++stress) EXPECT_EQ(stress2tone_table[stress], stress ? 19 + stress : 2);
}

TEST(GenModule, AllocReportsNothing) {
  // The values start out different from zero, so a size that gen_alloc left untouched would show
  // up in the loop. The context may be null.
  std::uint32_t sizes[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(gen_alloc(nullptr, 0, sizes), 0);
  for (std::uint32_t v : sizes) EXPECT_EQ(v, 0u);
}

}  // namespace KELVO_FILE_NS

namespace KELVO_FILE_NS {

// Checks the bench's own character tables. Attribute 32 marks a letter, 8 a digit and 0 anything
// else. Alef shows that a letter without case still gets 32 and is its own lower form.
TEST(LangBenchTables, CodePagesLowerTheirOwnLettersAndMarkLettersAndDigits) {
  struct Case {
    int codePage;
    std::uint8_t upper, lower;
  };
  const Case cases[] = {
      {1250, 0xA3, 0xB3},  // L with stroke
      {1251, 0xC0, 0xE0},  // Cyrillic A
      {1252, 0xC9, 0xE9},  // E acute
      {1253, 0xC1, 0xE1},  // Greek alpha
      {1254, 0xDE, 0xFE},  // S cedilla
      {1256, 0xC7, 0xC7},  // alef: no case
  };
  for (const Case& k : cases) {
    const kit::CodePageTables t = kit::codePageTables(k.codePage);
    EXPECT_EQ(t.lower[k.upper], k.lower) << k.codePage;
    EXPECT_EQ(t.attributes[k.upper], 32) << k.codePage;
    EXPECT_EQ(t.lower['A'], 'a') << k.codePage;
    EXPECT_EQ(t.attributes['7'], 8) << k.codePage;
    EXPECT_EQ(t.attributes['+'], 0) << k.codePage;
    EXPECT_EQ(t.lower['+'], '+') << k.codePage;
  }
  // In code page 1252 this sign lies in the middle of the capital letters, so marking that range
  // as a whole would wrongly make it a letter.
  EXPECT_EQ(kit::codePageTables(1252).attributes[0xD7], 0);  // the multiplication sign
}

}  // namespace KELVO_FILE_NS
