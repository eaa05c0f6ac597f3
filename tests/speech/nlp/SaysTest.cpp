// The says library over a kit voice whose dictionary carries number, ordinal, date, letter and list
// entries and whose character table marks letters and digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NlpeVoice.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/Says.h"

using namespace speech;
using namespace speech::nlpetest;

namespace KELVO_FILE_NS {

// Kit phoneme codes: "#" 0, a 1, i 2, m 3, s 4, "_" 5 (the pause).
constexpr std::uint16_t kA = 1, kI = 2, kM = 3, kS = 4, kPausePlaceholder = 5 + 0x800;

// The single pair gives the key exactly one nature, so a lookup of the same key under another
// nature finds nothing; the number test relies on this.
kit::TextDictEntry entry(const char* key, int nature, const char* trans) {
  kit::TextDictEntry e{key, 1, trans};
  e.pairs = {{nature, 100}};
  return e;
}

struct Says {
  Voice voice;
  DLSTTS* s = nullptr;
  NLPE_WordIn* wi = nullptr;

  // Both resources are replaced before voice.init, so the context is built from them. The checks
  // here are EXPECT because a gtest ASSERT cannot return from a constructor; a failed init leaves
  // s null.
  explicit Says(const char* name) {
    kit::TextDictSpec dict;
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"},
                    {"P#DIC#PUNCT", 1, "#.,"},
                    entry("mama", 2, "m a m a"),
                    entry("P#NU#CHIFF#07", 41, "s i m"),
                    entry("P#NU#CHIFF#19", 41, "m i"),
                    entry("P#NU#CHIFF#98", 41, "s a"),
                    entry("P#NU#CHIFFORDI#07", 41, "s i m i"),
                    entry("P#NU#CHIFFORDIx#07", 41, "m i s"),
                    entry("P#NU#HUNORDI#3", 41, "a s"),
                    entry("P#NU#BILLORDI#THOUSAND", 41, "a m"),
                    entry("P#NU#BILLIONx#MILLION", 41, "i m"),
                    entry("P#NU#DECL#SAYNUM#A", 5, "#-x"),
                    entry("P#NU#DECL#SAYNUM#w", 5, "#-x"),
                    entry("P#DA#DAY#03", 39, "a"),
                    entry("P#DA#HYPHENDAY", 39, "i"),
                    entry("P#DA#11", 13, "m a s"),
                    entry("m", 53, "m a"),
                    entry("s", 53, "s a"),
                    entry("i", 53, "i"),
                    entry("a", 53, "a"),
                    entry("sim", 5, "#Dsim"),
                    entry("P#NATVOY#STRUCT", 13, "#ai"),
                    entry("P#NATCONS#STRUCT", 13, "#ms"),
                    entry("P#NATPONCT#STRUCT", 13, "#.,!?")};
    voice.replace("DIC", bytesOf(kit::textDictionary(dict)));
    kit::BnxSpec bnx = kit::kitBnxSpec();
    std::vector<std::uint8_t> attributes(256);
    // Bytes outside a-z and 0-9 keep attribute 0, so blanks, punctuation and capitals count as
    // neither letter nor digit.
    for (int ch = 'a'; ch <= 'z'; ++ch) attributes[static_cast<std::size_t>(ch)] = SAYS_ATTR_LETTER;
    for (int ch = '0'; ch <= '9'; ++ch) attributes[static_cast<std::size_t>(ch)] = SAYS_ATTR_DIGIT;
    // Each vector has 256 bytes, so number 2 starts at 2 * 256 = 512, the offset the number test
    // adds to charVectors.
    bnx.vectors[2] = attributes;
    voice.replace("BNX", kit::bnxResource(bnx));
    EXPECT_EQ(voice.init(name), 0);
    if (!voice.ctx) return;
    s = NLPE_creatDLSTTS(voice.ctx, "BBNLP");
    // The word builders attach what they make to the current input word, so one must exist before
    // a test calls them.
    wordIn("7");
  }
  NLPE_Context* c() const { return voice.ctx; }
  X_FIFO* arena() const { return voice.ctx->layerArena; }
  NLPE_WordIn* wordIn(const char* text) {
    // The header stands in as predecessor for the first input word. Later ones follow
    // wordInCurrent, which therefore has to move to the new word right after.
    wi = Creat_NewWordinEx(c()->layerArena, nullptr, s->wordInCurrent ? s->wordInCurrent : s->wordInHeader, nullptr, 0,
                           10, 1, text);
    s->wordInCurrent = wi;
    ++s->wordInCount;
    return wi;
  }
  // The words made so far as "text:c c c".
  std::vector<std::string> words() const {
    std::vector<std::string> out;
    // The header is a sentinel and not a word, so the walk starts behind it. A word without
    // transcription comes out as its text and a bare colon.
    for (NLPE_Word* w = s->wordHeader->next; w; w = w->next) {
      std::string t = std::string(w->text) + ":";
      for (const std::uint16_t* p = w->transcription; p && *p; ++p) t += std::to_string(*p) + " ";
      out.push_back(t);
    }
    return out;
  }
};

// A null pointer gives an empty list. Code 0 ends the string, so the phoneme "#" can never show up
// in a result.
std::vector<int> codes(const std::uint16_t* p) {
  std::vector<int> out;
  while (p && *p) out.push_back(*p++);
  return out;
}

TEST(Says, DigitGroupsAndKeys) {
  struct Case {
    const char* in;
    const char* plain;
    const char* roman;
  };
  // Short input is padded on the left with '0' and long input cut to two characters. The Roman
  // variant turns XIX into 19, but the four-character XXXI falls back to the plain cut, as 123 and
  // ABC do.
  const Case cases[] = {{"7", "07", "07"},   {"XIX", "XI", "19"}, {"I", "0I", "01"},    {"XXX", "XX", "30"},
                        {"123", "12", "12"}, {"ABC", "AB", "AB"}, {"XXXI", "XX", "XX"}, {"", "00", "00"}};
  for (const Case& k : cases) {
    char out[3];
    format2Digits(k.in, out);
    EXPECT_STREQ(out, k.plain) << k.in;
    format2DigitsRoman(k.in, out);
    EXPECT_STREQ(out, k.roman) << k.in;
  }
  char reversed[16];
  // Only the first twelve digits are kept, then reversed; the final 3 and 4 of the input are
  // dropped.
  EXPECT_EQ(sayNumRevert("12345678901234", reversed), 12);
  EXPECT_STREQ(reversed, "210987654321");
  EXPECT_EQ(sayNumRevert("4321", reversed), 4);
  // The reversed text is "1234", and digits reads from the higher position down to the lower:
  // positions 2 to 0 give 3, 2, 1. Position 9 lies past the end and adds nothing, leaving the 4 at
  // position 3.
  EXPECT_EQ(digits(reversed, 2, 0), 321);
  EXPECT_EQ(digits(reversed, 3, 1), 432);
  EXPECT_EQ(digits(reversed, 9, 3), 4);
  char key[24] = "P#NU";
  dicoAppend(key, sizeof key, "#CHIFF#", "0789");
  EXPECT_STREQ(key, "P#NU#CHIFF#07");
  // The key already has 13 characters. A limit of 16 includes the terminator, so just two more fit
  // and the second piece is lost entirely.
  dicoAppend(key, 16, "#LONGER", "xx");
  EXPECT_STREQ(key, "P#NU#CHIFF#07#L");
}

TEST(Says, NumberWordsComeFromTheirKeys) {
  Says k("numbers");
  ASSERT_NE(k.s, nullptr);
  char digitText[] = "0 7,a";
  // The text is compacted in place: blank, comma and letter go, and the count of remaining digits
  // is returned.
  EXPECT_EQ(sayNumPrepare(digitText, k.c()->charVectors + 512), 2);
  EXPECT_STREQ(digitText, "07");
  EXPECT_EQ(creatNumItem(k.arena(), k.c(), k.s, "P#NU#CHIFF#07", SAYS_NATURE_NUMBER), 1);
  // No entry, or none of that nature: nothing is appended.
  EXPECT_EQ(creatNumItem(k.arena(), k.c(), k.s, "P#NU#CHIFF#08", SAYS_NATURE_NUMBER), 0);
  EXPECT_EQ(creatNumItem(k.arena(), k.c(), k.s, "P#NU#CHIFF#07", SAYS_NATURE_LETTER), 0);
  EXPECT_EQ(k.words(), (std::vector<std::string>{"P#NU#CHIFF#07:4 2 3 "}));
  EXPECT_EQ(k.wi->wordCount, 1);
  EXPECT_EQ(k.wi->firstWord, k.s->wordHeader->next);
  EXPECT_EQ(k.s->wordHeader->next->type, 41);
  EXPECT_EQ(subNumOrd(k.arena(), k.c(), k.s, 2, "7"), 1);
  EXPECT_EQ(subNumOrd(k.arena(), k.c(), k.s, 3, "7"), 0);
  // Of the five builder calls only the two that returned 1 raised the count.
  EXPECT_EQ(k.wi->wordCount, 2);
}

TEST(Says, OrdinalsAreDeclinedWhenTheCaseHasASuffix) {
  struct Case {
    int declension;
    int made;
    const char* word;
  };
  // 'A' has a suffix and a declined entry; 'B' has no suffix; 118 is the masculine plural, absent here.
  const Case cases[] = {{'A', 1, "P#NU#CHIFFORDIx#07:3 2 4 "},
                        {'B', 1, "P#NU#CHIFFORDI#07:4 2 3 2 "},
                        {0, 1, "P#NU#CHIFFORDI#07:4 2 3 2 "},
                        {SAYS_DECL_PLURAL, 0, nullptr}};
  // A fresh voice for each case keeps the word list down to what this one call made. For 'A' the
  // suffix "x" goes into the key before "#07"; 'B' and 0 use the plain key.
  for (const Case& c : cases) {
    Says k("ordinals");
    EXPECT_EQ(creatTensOrdi(k.arena(), k.c(), k.s, c.declension, "x07", 1, 2), c.made) << c.declension;
    if (c.word) {
      EXPECT_EQ(k.words(), (std::vector<std::string>{c.word})) << c.declension;
    }
  }
  Says k("larger");
  EXPECT_EQ(creatHunOrdi(k.arena(), k.c(), k.s, 'B', '3'), 1);
  EXPECT_EQ(creatThouOrdi(k.arena(), k.c(), k.s, 0), 1);
  EXPECT_EQ(creatBillOrdi(k.arena(), k.c(), k.s, 'w'), 1);  // above 96: the declined cardinal key
  EXPECT_EQ(k.words(), (std::vector<std::string>{"P#NU#HUNORDI#3:1 4 ", "P#NU#BILLORDI#THOUSAND:1 3 ",
                                                 "P#NU#BILLIONx#MILLION:2 3 "}));
  char suffix[10];
  // Here 0 means found and -1 not found, unlike the builders, which return how many words they
  // made. The suffix is what follows "#-" in the entry's "#-x".
  EXPECT_EQ(FindDeclFromDico(k.c(), 'A', suffix), 0);
  EXPECT_STREQ(suffix, "x");
  EXPECT_EQ(FindDeclFromDico(k.c(), 'B', suffix), -1);
  std::uint8_t caseByte = 0;
  // The case byte is the character after '#' in the transcription "#Dsim".
  EXPECT_EQ(FindCasFromDico(k.c(), "sim", &caseByte), 1);
  EXPECT_EQ(caseByte, 'D');
  EXPECT_EQ(FindCasFromDico(k.c(), "mama", &caseByte), 0);
}

TEST(Says, ADateIsSaidByItsParts) {
  Says k("date");
  // The day is padded to 03, the Roman month becomes 11, and the year is split into 19 and 98,
  // which makes four words.
  EXPECT_EQ(CreateDateNumItems(k.c(), k.s, "3", "XI", "1998"), 4);
  EXPECT_EQ(k.words(),
            (std::vector<std::string>{"P#DA#DAY#03:1 ", "P#DA#11:3 1 4 ", "P#NU#CHIFF#19:3 2 ", "P#NU#CHIFF#98:4 1 "}));
  Says r("range");
  // The range gives day, hyphen and day; a null month and year add no words.
  EXPECT_EQ(CreateDateNumItems(r.c(), r.s, "3-3", nullptr, nullptr), 3);
}

TEST(Says, SpellingTakesTheLettersOfTheAttributeTable) {
  Says k("spell");
  EXPECT_EQ(codes(spellText(k.arena(), k.c(), "mis")), (std::vector<int>{kM, kA, kI, kS, kA}));
  // Nothing to spell: the pause placeholder.
  EXPECT_EQ(codes(spellText(k.arena(), k.c(), "12!?")), (std::vector<int>{kPausePlaceholder}));
  EXPECT_EQ(codes(spellText(k.arena(), k.c(), "")), (std::vector<int>{kPausePlaceholder}));
  // At most 127 codes.
  EXPECT_EQ(codes(spellText(k.arena(), k.c(), std::string(100, 'm').c_str())).size(), 127u);
  // With true a "~" pause word goes in front of the letter. The result is still 1, so the pause is
  // not counted though the list grows by two.
  EXPECT_EQ(saySpellLetter(k.s, k.c(), 's', true), 1);
  EXPECT_EQ(saySpellLetter(k.s, k.c(), 'z', false), 0);
  EXPECT_EQ(k.words(), (std::vector<std::string>{"~:" + std::to_string(kPausePlaceholder) + " ", "s:4 1 "}));
  EXPECT_EQ(SpellWordFIFO(k.s, k.c(), "ai!"), 2);
}

TEST(Says, ATokenIsReadOrSpelled) {
  struct Case {
    const char* token;
    int threshold;
    std::vector<int> codes;
  };
  // The threshold is a percentage of consonants: "sims" has 3 of 4, or 75, which is read at 80 and
  // spelled at 50. "mmmmm" reaches 100 and is spelled at 80.
  const Case cases[] = {
      {"mama", 80, {kM, kA, kM, kA}},              // in the dictionary as a word
      {"sims", 80, {kS, kI, kM, kS}},              // three consonants in four: read by the rules
      {"sims", 50, {kS, kA, kI, kM, kA, kS, kA}},  // the threshold lowered: spelled
      {"mmmmm", 80, {kM, kA, kM, kA, kM, kA, kM, kA, kM, kA}},
      {"  ma", 80, {kM, kA, kA}},  // short: spelled, after the blanks
      {"!!!", 80, {kPausePlaceholder}},
  };
  for (const Case& c : cases) {
    Says k("token");
    ASSERT_EQ(NLPE_setSetting(k.c(), 33, c.threshold), 0);
    // This input word follows the "7" from the constructor and becomes the current one, so
    // firstWord is checked on it and not on the "7".
    NLPE_WordIn* wi = k.wordIn(c.token);
    EXPECT_EQ(SpellOrPhonetize(k.s, k.c(), wi), 1) << c.token;
    ASSERT_NE(wi->firstWord, nullptr) << c.token;
    EXPECT_EQ(codes(wi->firstWord->transcription), c.codes) << c.token << " " << c.threshold;
  }
}

TEST(Says, CharacterNaturesComeFromTheVoicesLists) {
  Says k("natures");
  // 'z' carries the letter attribute but stands in none of the three lists, so it gets 10 like the
  // blank.
  const std::pair<char, int> cases[] = {{'a', 0}, {'i', 0}, {'m', 1},  {'s', 1},
                                        {'!', 2}, {'7', 3}, {'z', 10}, {' ', 10}};
  for (const auto& [ch, nature] : cases) EXPECT_EQ(sayNature(k.c(), static_cast<std::uint8_t>(ch)), nature) << ch;
  // A voice without lists: the ASCII classes.
  EXPECT_EQ(sayNature(nullptr, 'e'), 0);
  // The same 'z' that gave 10 with the kit voice is a consonant without one.
  EXPECT_EQ(sayNature(nullptr, 'z'), 1);
}

TEST(Says, PhonemeNamesBecomeCodes) {
  const char* const main[] = {"#", "a", "i", "m", "s", "_", nullptr};
  const char* const alt[] = {"#", "X", "Y", nullptr};
  const char* const* const sets[] = {main, alt};
  // The limit passed is 7, one less than the array, which leaves room for the closing 0 that
  // codes() looks for.
  std::uint16_t out[8];
  EXPECT_EQ(strToCodedPhoStrPrx(sets, 2, " m  a s", out, 7, false), 3);
  EXPECT_EQ(codes(out), (std::vector<int>{kM, kA, kS}));
  // A name's code is its index in its list. "%1Y" takes three codes: the marker 0xFE, set number 1
  // and the index 2 of "Y" in alt, so with m and a the count is 5.
  EXPECT_EQ(strToCodedPhoStrPrx(sets, 2, "m %1Y a", out, 7, true), 5);
  EXPECT_EQ(codes(out), (std::vector<int>{kM, 0xFE, 1, 2, kA}));
  EXPECT_EQ(strToCodedPhoStrPrx(sets, 2, "m %1Y", out, 7, false), -1);  // without the switch, a plain name
  EXPECT_EQ(strToCodedPhoStrPrx(sets, 2, "m q", out, 7, false), -1);
  // Only sets 0 and 1 were passed, so the prefix 3 fails even though "a" is a known name.
  EXPECT_EQ(strToCodedPhoStrPrx(sets, 2, "m %3a", out, 7, true), -1);
}
}  // namespace KELVO_FILE_NS
