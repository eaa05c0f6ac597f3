// The Danish module through the bench: its number, money, fraction, telephone, date and time readers
// (the words they make, as "key/nature"), the word-class rewrite and the stress rules the voice's rule
// dictionaries carry, and its tones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "core/streams/BB_db.h"
#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/dict/DICTL.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/NumberKeyLexicon.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kDanish = 0x3A56;

// A piece of an item: entry, text, where to look for it in the token. An entry from kSecond on is the
// second piece of entry - kSecond (the end of a range).
using Piece = std::tuple<int, std::string, std::size_t>;
constexpr int kSecond = 100;

struct Item {
  std::string text;
  std::vector<Piece> pieces;
  std::string keys;
};

bool openNumbers(LangBench* b, const std::vector<std::string>& dropped = {}, bool lists = true) {
  b->languageId = kDanish;
  kit::addNumberKeys(b);
  if (lists) kit::addCharacterLists(b);
  for (const std::string& k : dropped) b->drop(k);
  return b->open();
}

// The item said by the slot, with an optional token after it; the words made.
std::string sayItem(LangBench* b, int slot, const std::string& text, const std::vector<Piece>& pieces,
                    std::uint8_t type = 1, const std::string& after = "") {
  b->reset();
  b->chunk(after.empty() ? text : text + " " + after);
  NLPE_WordIn* t = b->token(type, text);
  for (const auto& [entry, piece, from] : pieces) {
    if (entry >= kSecond) {
      b->secondPiece(t, entry - kSecond, piece, from);
    } else {
      b->piece(t, entry, piece, from);
    }
  }
  if (!after.empty()) b->token(0, after);
  b->say(slot, t);
  return b->keys();
}

std::string readInteger(LangBench* b, const std::string& digits, int mode, char next = 0, std::uint8_t type = 1) {
  b->reset();
  b->chunk(digits);
  b->token(type, digits);
  sayNumtoPho_dad(b->s, b->ctx, digits.c_str(), next, mode);
  return b->keys();
}

// A "DICA" image of rule entries with an identity collation, as a voice carries its "STI" and "STW"
// dictionaries. The first entry names the value symbols in the order that gives them their codes.
std::vector<std::uint8_t> ruleDictionary(const std::string& symbols,
                                         const std::vector<std::pair<std::string, std::string>>& rules) {
  kit::TextDictSpec spec;
  spec.entries.push_back({"~~~~", 1, symbols});
  for (const auto& [key, value] : rules) spec.entries.push_back({key, 1, value});
  const std::string text = kit::textDictionary(spec);
  std::vector<std::uint8_t> src(text.begin(), text.end());
  std::uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = static_cast<std::uint8_t>(i);
  BB_DbIdTag desc{};
  desc.source = src.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(src.size());
  BB_DbHndlTag* h = BB_dbOpen(&desc, 1);
  int err = 0;
  DICTL_TextDict* t = LoadDictionaryGeneric(h, identity, nullptr, &err);
  BB_dbClose(h);
  if (!t) return {};
  std::uint8_t* image = WriteDumpDictionary(t);
  DestroyDictionaryFile(t);
  const std::uint32_t n = static_cast<std::uint32_t>(image[20] | image[21] << 8 | image[22] << 16 | image[23] << 24);
  std::vector<std::uint8_t> out(image, image + n);
  std::free(image);
  return out;
}

// The key character of a nature code.
std::string k(int nature) {
  return nature == 28 || nature == 44 ? ">" : std::string(1, static_cast<char>(nature + 33));
}

// Symbols "1" to "99" take the codes 1 to 99: a value written "41 13" is the bytes 41 and 13.
std::string numberedSymbols() {
  std::string s;
  for (int i = 1; i < 100; ++i) s += std::to_string(i) + " ";
  return s;
}

std::string natures(const LangBench& b) {
  std::string out;
  for (NLPE_Word* w = b.wordAt(0); w; w = w->next) out += (out.empty() ? "" : " ") + std::to_string(w->type);
  return out;
}

TEST(DanishNumbers, IntegersReadTheirGroupsScaleWordsAndOrdinals) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b)) << b.why();
  struct Case {
    const char* digits;
    int mode;
    char next;
    std::uint8_t type;
    const char* keys;
  };
  const Case cases[] = {
      {"0", NUM_CARDINAL, 0, 1, ""},
      {"000", NUM_CARDINAL, 0, 1, ""},
      {"1000000", NUM_CARDINAL, 0, 1, "P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
      {"2000000000", NUM_CARDINAL, 0, 1, "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41"},
      // One billion and one million: the singular billion needs a millions group.
      {"1001000000", NUM_CARDINAL, 0, 1, "P#NU#BILLIONS1/41 P#NU#BILLIONS/41 P#NU#MILLIONS1/41 P#NU#MILLIONS/41"},
      {"1000000000", NUM_CARDINAL, 0, 1, "P#NU#BILLIONS1/41 P#NU#BILLION#BILLION/41"},
      {"300000000000", NUM_CARDINAL, 0, 1, "P#NU#HUNDRED#3/41 P#NU#CHIFF2PL#00/41 P#NU#BILLIONP/41"},
      {"1999", NUM_CARDINAL, 0, 1, "P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#9/41 P#NU#CHIFF2PS#99/41"},
      {"120000", NUM_CARDINAL, 0, 1, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#20/41 P#NU#BILLION#THOUSAND/41"},
      {"21", NUM_CARDINAL, 0, 1, "P#NU#CHIFF2PL#21/41"},
      // The character after the number: a vowel keeps the short form only after a hundreds digit.
      {"121", NUM_CARDINAL, 'a', 1, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      {"1021", NUM_CARDINAL, 'a', 1, "P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41 P#NU#CHIFF2PL#21/41"},
      {"21", NUM_CARDINAL, '_', 9, "P#NU#CHIFF2P#21/41"},
      {"21", NUM_CARDINAL, '.', 1, "P#NU#CHIFF2PL#21/41"},
      {"121", NUM_CARDINAL, '.', 9, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      // Ordinals.
      {"200", NUM_ORDINAL, 0, 1, "P#NU#HUNORDI#2/41"},
      {"21", NUM_ORDINAL, 0, 1, "P#NU#CHIFFORDI#21/41"},
      {"1000", NUM_ORDINAL, 0, 1, "P#NU#THOUSANDS1/41 P#NU#BILLORDI#THOUSAND/41"},
      {"1000", NUM_ORDINAL_SCALE, 0, 1, "P#NU#THOUSANDS1/41 P#NU#THOUSANDORDI/41"},
      {"3000000", NUM_ORDINAL, 0, 1, "P#NU#CHIFF2PL#03/41 P#NU#BILLORDI#MILLION/41"},
      {"3000001", NUM_ORDINAL, 0, 1, "P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41 P#NU#CHIFFORDI#01/41"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readInteger(&b, c.digits, c.mode, c.next, c.type), c.keys) << c.digits << " mode " << c.mode;
  }
}

TEST(DanishNumbers, MissingScaleKeysFallBack) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {"P#NU#MILLIONS", "P#NU#BILLIONP", "P#NU#THOUSANDORDI"})) << b.why();
  EXPECT_EQ(readInteger(&b, "1000000", NUM_CARDINAL), "P#NU#MILLIONS1/41 P#NU#BILLION#MILLION/41");
  EXPECT_EQ(readInteger(&b, "2000000000", NUM_CARDINAL), "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41");
  EXPECT_EQ(readInteger(&b, "1000", NUM_ORDINAL_SCALE), "P#NU#THOUSANDS1/41 P#NU#BILLORDI#THOUSAND/41");
}

TEST(DanishNumbers, NumberItemsSpellZerosAndWordMoney) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {}, false)) << b.why();
  const Item items[] = {
      {"0", {{3, "0", 0}}, "0/54"},
      {"012345", {{3, "012345", 0}}, "0/54 1/54 2/54 3/54 4/54 5/54"},
      {"0123", {{3, "0123", 0}}, "0/54 P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#23/41"},
      {"21.", {{0, ".", 0}, {3, "21", 0}}, "P#NU#CHIFFORDI#21/41"},
      // A one-digit sub-unit is read as tens of it.
      {"kr 12,5",
       {{1, "kr", 0}, {3, "12", 0}, {5, "5", 0}},
       "P#NU#CHIFF2PL#12/41 P#CU#kr/41 P#CU#COMA/41 P#NU#CHIFF2PL#50/41 P#CU#kr#C/41"},
      {"kr 1", {{1, "kr", 0}, {3, "1", 0}}, "P#NU#CHIFF2PL#01/41 P#CU#krsing/41"},
      {"kr 1,01",
       {{1, "kr", 0}, {3, "1", 0}, {5, "01", 0}},
       "P#NU#CHIFF2PL#01/41 P#CU#krsing/41 P#CU#COMA/41 P#NU#CHIFF2PL#01/41 P#CU#kr#Csing/41"},
      {"kr 5,00", {{1, "kr", 0}, {3, "5", 0}, {5, "00", 0}}, "P#NU#CHIFF2PL#05/41 P#CU#kr/41"},
      {"-kr 3", {{1, "kr", 0}, {3, "3", 0}}, "P#CU#MINUS/41 P#NU#CHIFF2PL#03/41 P#CU#kr/41"},
      {"kr 2000000", {{1, "kr", 0}, {3, "2000000", 0}}, "P#NU#CHIFF2PL#02/41 P#NU#MILLIONP/41 P#CU#de/41 P#CU#kr/41"},
      {"kr 1 mio.",
       {{1, "kr", 0}, {3, "1", 0}, {4, "mio.", 0}},
       "P#NU#CHIFF2PL#01/41 P#CU#mio.sing/41 P#CU#de/41 P#CU#kr/41"},
      {"# 4", {{1, "#", 0}, {3, "4", 0}}, "P#CU##/41 P#NU#CHIFF2PL#04/41"},
      {"3 kr", {{2, "kr", 0}, {3, "3", 0}}, "P#NU#CHIFF2PL#03/41 P#CU#kr/41"},
      // Decimals: the separator word, a leading zero spelled, three or more digits one by one.
      {"3,05", {{3, "3,", 0}, {5, "05", 0}}, "P#NU#CHIFF2PL#03/41 P#NU#COMA/41 0/54 P#NU#CHIFF2PL#05/41"},
      {"3.5", {{3, "3.", 0}, {5, "5", 0}}, "P#NU#CHIFF2PL#03/41 P#NU#POINT/41 P#NU#CHIFF2PL#05/41"},
      {"3,105",
       {{3, "3,", 0}, {5, "105", 0}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/41 P#NU#CHIFF2PL#01/41 P#NU#ZERO/41 P#NU#CHIFF2PL#05/41"},
  };
  for (const Item& item : items) EXPECT_EQ(sayItem(&b, SAYS_NUMBER, item.text, item.pieces), item.keys) << item.text;
  // Without recorded pieces the token is the integer.
  b.reset();
  b.chunk("42");
  EXPECT_EQ(b.say(SAYS_NUMBER, b.token(1, "42")), 0);
  EXPECT_EQ(b.keys(), "P#NU#CHIFF2PL#42/41");
}

TEST(DanishNumbers, FractionsRewriteOnlyTheDenominatorsOwnWord) {
  struct Case {
    std::vector<std::string> dropped;
    bool voiceHasEq;
    const char* text;
    const char* keys;
    const char* lastSymbols;
  };
  const Case cases[] = {
      // 1/4: the ordinal loses its last sound and its "e:" becomes the fraction's "e:q", stress kept.
      {{}, true, "1/4", "P#NU#UNACC1/41 P#NU#CHIFFFR#04/41", "m e:q1 r t"},
      {{}, true, "1/5", "P#NU#UNACC1/41 P#NU#CHIFFFR#05/41", "s e:q2 t a"},
      // Too short a word is left whole.
      {{}, true, "1/3", "P#NU#UNACC1/41 P#NU#CHIFFFR#03/41", "t e: r"},
      // Four codes are enough: three are left, the first of them rewritten.
      {{}, true, "1/6", "P#NU#UNACC1/41 P#NU#CHIFFFR#06/41", "e:q2 e: r"},
      // A voice without the sound leaves the word whole.
      {{}, false, "1/4", "P#NU#UNACC1/41 P#NU#CHIFFFR#04/41", "m e:1 r t e"},
      // The denominator makes nothing: the numerator's word is not touched.
      {{"P#NU#CHIFFFR#07", "P#NU#CHIFFORDI#07"}, true, "1/7", "P#NU#UNACC1/41", "m a s i"},
      {{}, true, "3/4", "P#NU#CHIFF2PL#03/41 P#NU#CHIFFFR#04/41", "m e:1 r t e"},
      {{"P#NU#CHIFFFR#08"}, true, "3/8", "P#NU#CHIFF2PL#03/41 P#NU#CHIFFORDI#08/41", "m a"},
  };
  for (const Case& c : cases) {
    LangBench b;
    b.phonemes.push_back({"e:", 1, 0});
    if (c.voiceHasEq) b.phonemes.push_back({"e:q", 1, 0});
    b.languageId = kDanish;
    kit::addNumberKeys(&b);
    b.drop("P#NU#UNACC1");
    b.word("P#NU#UNACC1", 41, "m a s i");
    b.word("P#NU#CHIFFFR#04", 41, "m e:1 r t e");
    b.word("P#NU#CHIFFFR#05", 41, "s e: t a s");
    b.word("P#NU#CHIFFFR#03", 41, "t e: r");
    b.word("P#NU#CHIFFFR#06", 41, "t e: r t");
    b.word("P#NU#CHIFFFR#07", 41, "m a");
    b.word("P#NU#CHIFFFR#08", 41, "m a");
    for (const std::string& k : c.dropped) b.drop(k);
    ASSERT_TRUE(b.open()) << b.why();
    const std::string text = c.text;
    const std::string numerator = text.substr(0, text.find('/')), denominator = text.substr(text.find('/') + 1);
    EXPECT_EQ(sayItem(&b, SAYS_FRACTION, text, {{0, numerator, 0}, {1, denominator, 2}}), c.keys) << text;
    NLPE_Word* last = b.wordAt(0);
    while (last && last->next) last = last->next;
    EXPECT_EQ(b.symbols(last ? last->transcription : nullptr), c.lastSymbols) << text;
  }
}

TEST(DanishNumbers, AKnownFractionIsOneWordAndACommaLeadsAfterAnAmount) {
  LangBench b;
  b.languageId = kDanish;
  kit::addNumberKeys(&b);
  b.word("P#FR#1/2", 41, "m a");
  ASSERT_TRUE(b.open()) << b.why();
  b.reset();
  b.chunk("kr 5 1/2");
  b.token(10, "kr 5");
  NLPE_WordIn* t = b.token(1, "1/2");
  b.piece(t, 0, "1");
  b.piece(t, 1, "2");
  b.say(SAYS_FRACTION, t);
  EXPECT_EQ(b.keys(), "P#CU#COMA/41 P#FR#1/2/41");
}

TEST(DanishTelephone, RunsAreGroupedByTheirLength) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {}, false)) << b.why();
  const std::string digit = "P#NU#CHIFF2PL#0";
  const Item items[] = {
      {"123", {{1, "123", 0}}, "~/44 P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#23/41"},
      {"1234", {{1, "1234", 0}}, "~/44 P#NU#CHIFF2PL#12/41 ~/44 P#NU#CHIFF2PL#34/41"},
      {"12345",
       {{1, "12345", 0}},
       "~/44 " + digit + "1/41 " + digit + "2/41 " + digit + "3/41 " + digit + "4/41 " + digit + "5/41"},
      {"120345", {{1, "120345", 0}}, "~/44 P#NU#CHIFF2PL#12/41 ~/44 0/54 P#NU#CHIFF2PL#03/41 ~/44 P#NU#CHIFF2PL#45/41"},
      {"120045", {{1, "120045", 0}}, "~/44 P#NU#CHIFF2PL#12/41 ~/44 0/54 0/54 ~/44 P#NU#CHIFF2PL#45/41"},
      {"12345678",
       {{1, "12345678", 0}},
       "~/44 P#NU#CHIFF2PL#12/41 ~/44 P#NU#CHIFF2PL#34/41 ~/44 P#NU#CHIFF2PL#56/41 ~/44 P#NU#CHIFF2PL#78/41"},
      {"tlf +45 1234 lok 90",
       {{0, "tlf", 0}, {1, "+45 1234", 0}, {2, "lok", 0}, {3, "90", 0}},
       "P#TEL#tlf/41 ~/44 P#TEL#+/41 ~/44 P#NU#CHIFF2PL#45/41 ~/44 P#NU#CHIFF2PL#12/41 ~/44 P#NU#CHIFF2PL#34/41 "
       "P#TEL#lok/41 ~/44 P#NU#CHIFF2PL#09/41 P#NU#ZERO/41"},
  };
  for (const Item& item : items) {
    EXPECT_EQ(sayItem(&b, SAYS_TELEPHONE, item.text, item.pieces), item.keys) << item.text;
  }
}

TEST(DanishDates, YearsAndEveryDatePath) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {}, false)) << b.why();
  const Item items[] = {
      // Default: day, link, month, year; a short year takes its century by its first digit.
      {"24-12-1998",
       {{0, "24", 0}, {4, "12", 3}, {8, "1998", 0}},
       "P#DA#DAY#24/41 P#DA#LINK/0 P#DA#MONTH#12/13 P#DA#YEAR#19/41 P#NU#CHIFF#98/13"},
      {"4-1-98",
       {{0, "4", 0}, {4, "1", 2}, {8, "98", 0}},
       "P#DA#DAY#04/41 P#DA#LINK/0 P#DA#MONTH#01/13 P#DA#YEAR#19/41 P#NU#CHIFF#98/13"},
      {"4-1-05",
       {{0, "4", 0}, {4, "1", 2}, {8, "05", 0}},
       "P#DA#DAY#04/41 P#DA#LINK/0 P#DA#MONTH#01/13 P#DA#YEAR#20/41 P#NU#CHIFF#05/13"},
      {"4-1", {{0, "4", 0}, {4, "1", 2}}, "P#DA#DAY#04/41 P#DA#LINK/0 P#DA#MONTH#01/13"},
      // A year of two leading zeros is read as a number; the suffixes.
      {"0099", {{8, "0099", 0}}, "P#NU#CHIFF2PL#99/41"},
      {"1990'erne", {{8, "1990", 0}, {16, "'erne", 0}}, "P#DA#YEAR#19/41 P#NU#CHIFF#90/13 P#DA#S/41"},
      {"1990ernes", {{8, "1990", 0}, {16, "ernes", 0}}, "P#DA#YEAR#19/41 P#NU#CHIFF#90/13 P#DA#S2/41"},
      {"1990eren", {{8, "1990", 0}, {16, "eren", 0}}, "P#DA#YEAR#19/41 P#NU#CHIFF#90/13 P#DA#S3/41"},
      {"1990-1999",
       {{12, "1990", 0}, {14, "1999", 4}},
       "P#DA#YEAR#19/41 P#NU#CHIFF#90/13 P#DA#HYPHENYEAR/41 P#DA#YEAR#19/41 P#NU#CHIFF#99/13"},
      // A weekday before a numeric date: the numeric-month path.
      {"mandag 24.12.1998",
       {{2, "mandag", 0}, {0, "24", 0}, {4, "12", 10}, {8, "1998", 0}},
       "P#DA#mandag/41 P#DA#1STEXTRA/39 P#DA#DAY#24/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/41 P#DA#YEAR#19/41 "
       "P#NU#CHIFF#98/13"},
      // A month name after the day: numeric-month path with the name last.
      {"24. december 1998",
       {{0, "24", 0}, {6, "december", 0}, {8, "1998", 0}},
       "P#DA#DAY#24/41 P#DA#december/41 P#DA#YEAR#19/41 P#NU#CHIFF#98/13"},
      // A month name before the day and the day before the year: "1402".
      {"december 24 1998",
       {{6, "december", 0}, {0, "24", 0}, {8, "1998", 0}},
       "P#DA#december/41 P#DA#DAY#24/41 P#DA#YEAR#19/41 P#NU#CHIFF#98/13"},
      // A weekday after the month name, the day after both: "4102".
      {"december mandag 24 1998",
       {{6, "december", 0}, {2, "mandag", 0}, {0, "24", 0}, {8, "1998", 0}},
       "P#DA#december/41 P#DA#mandag/41 P#DA#DAY#24/41 P#DA#YEAR#19/41 P#NU#CHIFF#98/13"},
  };
  for (const Item& item : items) EXPECT_EQ(sayItem(&b, SAYS_DATE, item.text, item.pieces), item.keys) << item.text;
}

TEST(DanishDates, DayRangesReadTheirSecondDay) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {}, false)) << b.why();
  const std::string y1998 = " P#DA#YEAR#19/41 P#NU#CHIFF#98/13";
  const Item items[] = {
      // A day range leaves the default path: both days, then the month number.
      {"3.-5.6.1998",
       {{0, "3", 0}, {kSecond + 0, "5", 2}, {4, "6", 5}, {8, "1998", 0}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41" + y1998},
      // A range across two months: each day with its own month.
      {"30.6.-2.7.",
       {{0, "30", 0}, {4, "6", 3}, {kSecond + 0, "2", 6}, {kSecond + 4, "7", 8}},
       "P#DA#DAY#30/41 P#DA#2NDEXTRA/39 P#DA#MONTH#06/41 P#DA#HYPHENDAY/41 P#DA#DAY#02/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#07/41"},
      {"25/10-26/11 1998",
       {{0, "25", 0}, {4, "10", 3}, {kSecond + 0, "26", 6}, {kSecond + 4, "11", 9}, {8, "1998", 0}},
       "P#DA#DAY#25/41 P#DA#2NDEXTRA/39 P#DA#MONTH#10/41 P#DA#HYPHENDAY/41 P#DA#DAY#26/41 P#DA#2NDEXTRA/39 "
       "P#DA#MONTH#11/41" +
           y1998},
      // A month name after the range (numeric-month path) and before it ("1402").
      {"3.-5. december 1998",
       {{0, "3", 0}, {kSecond + 0, "5", 2}, {6, "december", 0}, {8, "1998", 0}},
       "P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41 P#DA#december/41" + y1998},
      {"december 3-5",
       {{6, "december", 0}, {0, "3", 0}, {kSecond + 0, "5", 10}},
       "P#DA#december/41 P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41"},
  };
  for (const Item& item : items) EXPECT_EQ(sayItem(&b, SAYS_DATE, item.text, item.pieces), item.keys) << item.text;
}

TEST(DanishTimes, HoursMinutesSecondsMidnightAndNoon) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {}, false)) << b.why();
  const Item items[] = {
      {"0", {{0, "0", 0}}, "P#HR#MIDNIGHT/41"},
      {"12", {{0, "12", 0}}, "P#HR#NOON/41"},
      {"12 ca.", {{0, "12", 0}, {5, "ca.", 0}}, "P#HR#ca./41 P#TI#HOUR12/41"},
      {"14:30", {{0, "14", 0}, {2, "30", 0}}, "P#TI#HOUR14/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"14:00", {{0, "14", 0}, {2, "00", 0}}, "P#TI#HOUR14/41 P#HR#HM0/41 P#TI#MIN00/41 P#HR#MINUTES/41"},
      {"9:05:01",
       {{0, "9", 0}, {2, "05", 0}, {4, "01", 0}},
       "P#TI#MIN09/41 P#HR#HMS/41 P#TI#MIN05/41 P#HR#MS/41 P#NU#CHIFF2PL#01/41 P#HR#SECOND/41"},
      {"9:01:30",
       {{0, "9", 0}, {2, "01", 0}, {4, "30", 0}},
       "P#TI#MIN09/41 P#HR#HMS/41 P#TI#MIN01/41 P#HR#MS1/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41"},
      {"0:00:30",
       {{0, "0", 0}, {2, "00", 2}, {4, "30", 0}},
       "P#TI#HOUR00/41 P#HR#HMS0/41 P#HR#MS0/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41"},
      {"10-12", {{0, "10", 0}, {1, "12", 0}}, "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41"},
      // Noon and midnight stand only for a lone time.
      {"12-14", {{0, "12", 0}, {1, "14", 0}}, "P#TI#HOUR12/41 P#HR#HYPHEN/41 P#TI#HOUR14/41"},
      {"0-2", {{0, "0", 0}, {1, "2", 0}}, "P#TI#HOUR00/41 P#HR#HYPHEN/41 P#TI#HOUR02/41"},
  };
  for (const Item& item : items) EXPECT_EQ(sayItem(&b, SAYS_TIME, item.text, item.pieces), item.keys) << item.text;
}

// Each end of a range says its own minutes: none dropped, none handed to the other end. Minutes both ends
// share, or a start on the full hour, stay one reading after the end.
TEST(DanishTimes, RangesSayEachEndsOwnMinutes) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, {}, false)) << b.why();
  const std::string tenFifteen = "P#TI#HOUR10/41 P#HR#HM/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41 ";
  const Item items[] = {
      {"10:15-12:30",
       {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}, {3, "30", 5}},
       tenFifteen + "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10:15-12", {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}}, tenFifteen + "P#TI#HOUR12/41"},
      {"10:15-12:00",
       {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}, {3, "00", 5}},
       tenFifteen + "P#TI#HOUR12/41 P#HR#HM0/41 P#TI#MIN00/41 P#HR#MINUTES/41"},
      // The end's minutes in their own part, or in the minutes part matched after the second hour.
      {"10-12:30",
       {{0, "10", 0}, {1, "12", 2}, {3, "30", 2}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10-12:30",
       {{0, "10", 0}, {1, "12", 2}, {2, "30", 2}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"9.00-17.00",
       {{0, "9", 0}, {2, "00", 0}, {1, "17", 4}, {3, "00", 4}},
       "P#TI#MIN09/41 P#HR#HYPHEN/41 P#TI#HOUR17/41 P#HR#HM0/41 P#TI#MIN00/41 P#HR#MINUTES/41"},
      {"10:30-12:30",
       {{0, "10", 0}, {2, "30", 0}, {1, "12", 5}, {3, "30", 5}},
       "P#TI#HOUR10/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {"10:15:30-12:45",
       {{0, "10", 0}, {2, "15", 0}, {4, "30", 0}, {1, "12", 8}, {3, "45", 8}},
       "P#TI#HOUR10/41 P#HR#HMS/41 P#TI#MIN15/41 P#HR#MS/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41 P#HR#HYPHEN/41 "
       "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN45/41 P#HR#MINUTES/41"},
  };
  for (const Item& item : items) EXPECT_EQ(sayItem(&b, SAYS_TIME, item.text, item.pieces), item.keys) << item.text;
}

// ---- Hooks ----

// The module's slots are in ModuleSetUpTest.

TEST(DanishHooks, WordClassRulesRewriteTheNaturesTheyCover) {
  LangBench b;
  b.languageId = kDanish;
  // 41 13 → 20 21; 13 42 → 30 (one byte for two words); a rule of three bytes on the last two words
  // covers only them.
  b.resources.push_back({"STW", "stw.dic", "RAM",
                         ruleDictionary(numberedSymbols(), {{k(41) + " " + k(13), "20 21"},
                                                            {k(13) + " " + k(42), "30"},
                                                            {k(62) + " " + k(63), "70 71 72"}})});
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::vector<int> in;
    const char* out;
  };
  const Case cases[] = {
      {{41, 13, 13, 42}, "20 21 30 42"}, {{12, 41, 13}, "12 20 21"}, {{41, 12, 13}, "41 12 13"},
      {{13, 42, 41, 13}, "30 42 20 21"}, {{12, 62, 63}, "12 70 71"},
  };
  for (const Case& c : cases) {
    b.reset();
    b.chunk("x");
    b.token(0, "x");
    std::vector<BenchWord> words;
    for (int n : c.in) words.push_back({"w", n, "m a"});
    b.layers(words);
    b.hook(13);
    EXPECT_EQ(natures(b), c.out);
  }
}

TEST(DanishHooks, WithoutRuleDictionariesTheRulesDoNothing) {
  LangBench b;
  b.languageId = kDanish;
  ASSERT_TRUE(b.open()) << b.why();
  b.chunk("x");
  b.token(1, "x");
  b.layers({{"a", 12, "m a1 . s i1"}, {"b", 13, "m a1"}});
  b.hook(13);
  EXPECT_EQ(natures(b), "12 13");
  EXPECT_EQ(PostPhonetize_DAD(b.ctx, b.s), 0);
  EXPECT_EQ(b.phonemeString(), "m a1 s i1 | m a1");
}

// The stress pass over words made one token each, with the given token types, natures, marks and phonemes.
struct StressWord {
  std::uint8_t tokenType;
  std::string tokenText;
  int nature;
  int mark;
  std::string phonemes;
};

std::string stressPass(LangBench* b, const std::vector<StressWord>& words) {
  b->reset();
  std::string chunk;
  for (const StressWord& w : words) chunk += w.tokenText + " ";
  b->chunk(chunk);
  NLPE_WordIn* last = nullptr;
  for (const StressWord& w : words) {
    if (!last || w.tokenText != last->text) last = b->token(w.tokenType, w.tokenText);
    b->layers({{w.tokenText, w.nature, w.phonemes}});
    NLPE_Word* made = b->wordAt(0);
    while (made->next) made = made->next;
    made->signed2 = static_cast<std::int8_t>(w.mark);
  }
  b->hook(18);
  return b->phonemeString();
}

TEST(DanishHooks, StressPassOneFunctionWordsCompoundsAndPhraseStress) {
  LangBench b;
  b.languageId = kDanish;
  b.resources.push_back({"STI", "sti.dic", "RAM", ruleDictionary("1 2 3 4 5 6 0", {{"~~~~~~", "1"}})});
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::vector<StressWord> words;
    const char* phonemes;
  };
  const Case cases[] = {
      // Two primaries: the later ones go.
      {{{1, "mamas", 13, -1, "m a1 m a1 s i1"}}, "m a1 m a s i"},
      // Not in a token of type 0 or with a hyphen.
      {{{0, "mamas", 13, -1, "m a1 m a1"}}, "m a1 m a1"},
      // A compound written with a hyphen, last of its token: every stress secondary.
      {{{1, "ma-mi", 13, -1, "m a1 m i2"}, {1, "so", 13, -1, "s a1"}}, "m a2 m i2 | s a1"},
      // A function word before a word loses its stresses; before punctuation it keeps them.
      {{{1, "ma", 12, 0, "m a1"}, {1, "mi", 13, -1, "m i1"}}, "m a | m i1"},
      {{{1, "ma", 12, 0, "m a1"}, {1, ",", 44, -1, "_"}}, "m a1 | _"},
      // Nature 20 counts as a function word with a mark of 1; token type 6 is left alone.
      {{{1, "ma", 20, 1, "m a1"}, {1, "mi", 13, -1, "m i1"}}, "m a | m i1"},
      {{{6, "ma", 12, 0, "m a1"}, {1, "mi", 13, -1, "m i1"}}, "m a1 | m i1"},
      // A stressless word first in its phrase before a comma gets a primary on its first vowel.
      {{{1, "sma", 13, -1, "s m a i"}, {1, ",", 44, -1, "_"}}, "s m a1 i | _"},
      // Not when a stressed word came before in the phrase; the comma starts a new phrase.
      {{{1, "mi", 13, -1, "m i1"}, {1, "sma", 13, -1, "s m a"}, {1, ",", 44, -1, "_"}}, "m i1 | s m a | _"},
      {{{1, "mi", 13, -1, "m i1"}, {1, ".", 29, -1, "_"}, {1, "sma", 13, -1, "s m a"}, {1, ".", 29, -1, "_"}},
       "m i1 | _ | s m a1 | _"},
  };
  for (const Case& c : cases) EXPECT_EQ(stressPass(&b, c.words), c.phonemes) << c.phonemes;
}

TEST(DanishHooks, StressRulesByTheirFirstByte) {
  // Symbols "1" to "6" are codes 1 to 6 and "0" is code 7: a value byte of "0" keeps a word's stress out.
  const std::string symbols = "1 2 3 4 5 6 0";
  const std::string n13 = k(13), n14 = k(14), n15 = k(15), n16 = k(16);
  struct Case {
    std::vector<std::pair<std::string, std::string>> rules;
    std::vector<int> natures;
    const char* phonemes;
  };
  const Case cases[] = {
      // No rule: nothing changes.
      {{}, {13, 13, 13}, "m a1 | m i1 | s a1"},
      // First byte 4 or more: a word whose byte is "0" loses its primary stress.
      {{{n14 + " " + n13 + " " + n13, "4 0 2"}}, {14, 13, 13}, "m a1 | m i | s a1"},
      // The same bytes on the last two words only: the rule covers what is left.
      {{{n14 + " " + n13, "4 0 0"}}, {14, 13}, "m a1 | m i"},
      // First byte 2: the window marks the words whose byte is not "0"; the others lose their stress.
      {{{n15, "2 0 3"}}, {15, 13, 13}, "m a1 | m i | s a1"},
      // First byte 1: one word marked by its own byte.
      {{{n16, "1 0"}}, {16, 13, 13}, "m a1 | m i1 | s a1"},
      // A length-0 rule is none.
      {{{n16, ""}}, {16, 13, 13}, "m a1 | m i1 | s a1"},
  };
  for (const Case& c : cases) {
    LangBench b;
    b.languageId = kDanish;
    std::vector<std::pair<std::string, std::string>> rules = c.rules;
    b.resources.push_back({"STI", "sti.dic", "RAM", ruleDictionary(symbols, rules)});
    ASSERT_TRUE(b.open()) << b.why();
    const char* phonemes[] = {"m a1", "m i1", "s a1"};
    std::vector<StressWord> words;
    for (std::size_t i = 0; i < c.natures.size(); ++i) {
      words.push_back({5, "w" + std::to_string(i), c.natures[i], -1, phonemes[i]});
    }
    EXPECT_EQ(stressPass(&b, words), c.phonemes) << c.phonemes;
  }
}

TEST(DanishHooks, TonesByStressAndTheFollowingWord) {
  LangBench b;
  b.languageId = kDanish;
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::vector<std::tuple<std::string, int, int, std::string>> words;  // text, nature, mark, phonemes
    const char* tones;
  };
  const Case cases[] = {
      // A stressed plain word before "?" gets the question accent, before "." the falling one.
      {{{"ma", 13, -1, "m a1"}, {"?", 29, -1, "_"}}, "42 10"},
      {{{"ma", 13, -1, "m a1"}, {".", 29, -1, "_"}}, "36 10"},
      {{{"ma", 13, -1, "m a2"}, {".", 54, -1, "_"}}, "45 10"},
      // Before a comma: the rising continuation; before a marked content word: high.
      {{{"ma", 13, -1, "m a1"}, {",", 44, -1, "_"}}, "39 11"},
      {{{"ma", 13, -1, "m a1"}, {"mi", 12, 0, "m i1"}}, "35 20"},
      // An unstressed syllable: boundary tones by what follows.
      {{{"ma", 13, -1, "m a"}, {"?", 29, -1, "_"}}, "14 10"},
      {{{"ma", 13, -1, "m a"}, {".", 29, -1, "_"}}, "5 10"},
      {{{"ma", 13, -1, "m a"}, {",", 33, -1, "_"}}, "17 11"},
      {{{"ma", 13, -1, "m a"}, {"mi", 12, 0, "m i"}}, "4 2"},
      // A function word keeps its own tones.
      {{{"ma", 12, 0, "m a1"}, {".", 29, -1, "_"}}, "20 10"},
      {{{"ma", 12, 0, "m a"}, {"mi", 12, 0, "m i"}}, "2 2"},
  };
  for (const Case& c : cases) {
    b.reset();
    b.chunk("x");
    b.token(1, "x");
    for (const auto& [text, nature, mark, phonemes] : c.words) {
      b.layers({{text, nature, phonemes}});
      NLPE_Word* w = b.wordAt(0);
      while (w->next) w = w->next;
      w->signed2 = static_cast<std::int8_t>(mark);
    }
    EXPECT_EQ(b.hook(22), 1);
    EXPECT_EQ(b.tones(), c.tones) << c.tones;
  }
}
}  // namespace KELVO_FILE_NS
