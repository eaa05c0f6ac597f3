// The Dutch and Flemish modules through the bench: their integer, year, date, time and telephone
// readers, the pauses they put between words, the stress and glottal-stop pass and the tones.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "lang/nlpe_dad/nlpe_dad.h"
#include "lang/nlpe_dub/nlpe_dub.h"
#include "lang/nlpe_dun/nlpe_dun.h"
#include "lang/nlpe_gen/nlpe_gen.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/LngTables.h"
#include "nlp/nlpe/NLPE.h"
#include "speech/lang/NumberKeyLexicon.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::BenchWord;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

constexpr std::uint16_t kDutch = 0x3656;
constexpr std::uint16_t kFlemish = 0x3556;

// Entry, text, where to look for it; an entry from kSecond on is the second piece of entry - kSecond.
using Piece = std::tuple<int, std::string, std::size_t>;
constexpr int kSecond = 100;

bool openNumbers(LangBench* b, std::uint16_t id, bool lists = false) {
  b->languageId = id;
  kit::addNumberKeys(b);
  if (lists) kit::addCharacterLists(b);
  return b->open();
}

std::string sayItem(LangBench* b, int slot, const std::string& text, const std::vector<Piece>& pieces) {
  b->reset();
  b->chunk(text);
  NLPE_WordIn* t = b->token(1, text);
  for (const auto& [entry, piece, from] : pieces) {
    if (entry >= kSecond) {
      b->secondPiece(t, entry - kSecond, piece, from);
    } else {
      b->piece(t, entry, piece, from);
    }
  }
  b->say(slot, t);
  return b->keys();
}

std::string readInteger(LangBench* b, bool flemish, const std::string& digits, int mode, char next = 0) {
  b->reset();
  b->chunk(digits);
  b->token(1, digits);
  (flemish ? sayNumtoPho_dub : sayNumtoPho_dun)(b->s, b->ctx, digits.c_str(), next, mode);
  return b->keys();
}

// Words of one token each: token type, token text, nature, mark, phonemes.
struct TokenWord {
  std::uint8_t type;
  std::string text;
  int nature;
  int mark;
  std::string phonemes;
};

void build(LangBench* b, const std::vector<TokenWord>& words) {
  b->reset();
  std::string chunk;
  for (const TokenWord& w : words) chunk += w.text + " ";
  b->chunk(chunk);
  for (const TokenWord& w : words) {
    b->token(w.type, w.text);
    b->layers({{w.text, w.nature, w.phonemes}});
    NLPE_Word* made = b->wordAt(0);
    while (made->next) made = made->next;
    made->signed2 = static_cast<std::int8_t>(w.mark);
  }
}

// The words as "text/nature".
std::string words(const LangBench& b) { return b.keys(); }

std::string speedOf(const NLPE_Syllable* y) {
  std::string out;
  for (auto* t = static_cast<const NLPE_Tag*>(y->list); t; t = t->next) out += t->text;
  return out;
}

TEST(DutchNumbers, IntegersOfBothLanguages) {
  struct Case {
    bool flemish;
    const char* digits;
    int mode;
    char next;
    const char* keys;
  };
  const Case cases[] = {
      // A plain thousand has no number word before its scale word.
      {false, "1000", NUM_CARDINAL, 0, "P#NU#BILLION#THOUSAND/41"},
      {false, "101000", NUM_CARDINAL, 0, "P#NU#HUNDRED#1/41 P#NU#THOUSANDS1/41 P#NU#BILLION#THOUSAND/41"},
      {false, "220000", NUM_CARDINAL, 0, "P#NU#HUNDRED#2/41 P#NU#CHIFF2PL#20/41 P#NU#BILLION#THOUSAND/41"},
      {true, "220000", NUM_CARDINAL, 0, "P#NU#HUNDRED#2/41 P#NU#CHIFF2PS#20/41 P#NU#BILLION#THOUSAND/41"},
      {true, "1000", NUM_CARDINAL, 0, "P#NU#BILLION#THOUSAND/41"},
      {false, "1000000", NUM_CARDINAL, 0, "P#NU#CHIFF2PL#01/41 P#NU#MILLIONS/41"},
      // The billions' own forms only before a millions group.
      {false, "2000000000", NUM_CARDINAL, 0, "P#NU#CHIFF2PL#02/41 P#NU#BILLION#BILLION/41"},
      {false, "2003000000", NUM_CARDINAL, 0,
       "P#NU#CHIFF2PL#02/41 P#NU#BILLIONP/41 P#NU#CHIFF2PL#03/41 P#NU#MILLIONP/41"},
      {true, "1001000000", NUM_CARDINAL, 0,
       "P#NU#CHIFF2PL#01/41 P#NU#BILLIONS/41 P#NU#CHIFF2PL#01/41 P#NU#MILLIONS/41"},
      {true, "120000000", NUM_CARDINAL, 0, "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#20/41 P#NU#MILLIONP/41"},
      {false, "3000", NUM_ORDINAL, 0, "P#NU#CHIFF2PL#03/41 P#NU#BILLORDI#THOUSAND/41"},
      {false, "3000", NUM_ORDINAL_SCALE, 0, "P#NU#CHIFF2PL#03/41 P#NU#THOUSANDORDI/41"},
      {false, "300", NUM_ORDINAL, 0, "P#NU#HUNORDI#3/41"},
      {false, "0", NUM_CARDINAL, 0, ""},
      // The last two digits by what follows.
      {false, "121", NUM_CARDINAL, 'x', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      {false, "121", NUM_CARDINAL, 'a', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#21/41"},
      {false, "121", NUM_CARDINAL, '.', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#21/41"},
      {false, "121", NUM_CARDINAL, '_', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#21/41"},
      {true, "121", NUM_CARDINAL, '.', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#21/41"},
      {true, "121", NUM_CARDINAL, 'a', "P#NU#HUNDRED#1/41 P#NU#CHIFF2PL#21/41"},
  };
  LangBench dutch, flemish;
  ASSERT_TRUE(openNumbers(&dutch, kDutch, true)) << dutch.why();
  ASSERT_TRUE(openNumbers(&flemish, kFlemish, true)) << flemish.why();
  for (const Case& c : cases) {
    EXPECT_EQ(readInteger(c.flemish ? &flemish : &dutch, c.flemish, c.digits, c.mode, c.next), c.keys)
        << (c.flemish ? "Flemish " : "Dutch ") << c.digits;
  }
}

TEST(DutchNumbers, NumberItemsFractionsAndTelephones) {
  LangBench b;
  ASSERT_TRUE(openNumbers(&b, kDutch)) << b.why();
  struct Case {
    int slot;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string digit = "P#NU#CHIFF2PL#0";
  const Case cases[] = {
      // Leading zeros are always spelled one by one; three decimals are still a number.
      {SAYS_NUMBER,
       "012345",
       {{3, "012345", 0}},
       "0/54 P#NU#CHIFF2PL#12/41 P#NU#BILLION#THOUSAND/41 P#NU#HUNDRED#3/41 P#NU#CHIFF2PS#45/41"},
      {SAYS_NUMBER,
       "3,105",
       {{3, "3,", 0}, {5, "105", 0}},
       "P#NU#CHIFF2PL#03/41 P#NU#COMA/41 P#NU#HUNDRED#1/41 P#NU#CHIFF2PS#05/41"},
      {SAYS_NUMBER,
       "kr 1 mio.",
       {{1, "kr", 0}, {3, "1", 0}, {4, "mio.", 0}},
       "P#NU#CHIFF2PL#01/41 P#CU#mio./41 P#CU#de/41 P#CU#kr/41"},
      {SAYS_NUMBER, "kr 1", {{1, "kr", 0}, {3, "1", 0}}, "P#NU#CHIFF2PL#01/41 P#CU#krsing/41"},
      // 1/4 reads the denominator as an ordinal, 3/4 as a fraction denominator.
      {SAYS_FRACTION, "1/4", {{0, "1", 0}, {1, "4", 2}}, "P#NU#CHIFF2PL#01/41 P#NU#CHIFFORDI#04/41"},
      {SAYS_TELEPHONE,
       "1234",
       {{1, "1234", 0}},
       "~/44 " + digit + "1/41 " + digit + "2/41 " + digit + "3/41 " + digit + "4/41"},
      {SAYS_TELEPHONE,
       "+31 20",
       {{1, "+31 20", 0}},
       "P#TEL#+/41 ~/44 " + digit + "3/41 " + digit + "1/41 ~/44 " + digit + "2/41 P#NU#ZERO/41"},
  };
  for (const Case& c : cases) EXPECT_EQ(sayItem(&b, c.slot, c.text, c.pieces), c.keys) << c.text;
}

TEST(DutchDates, DefaultDatesNamesAndYearsInBothLanguages) {
  struct Case {
    bool flemish;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string extras = "P#DA#1STEXTRA/39 P#DA#DAY#24/41 P#DA#2NDEXTRA/39 P#DA#MONTH#12/13 P#DA#3RDEXTRA/39";
  const Case cases[] = {
      {false, "24-12-98", {{0, "24", 0}, {4, "12", 3}, {8, "98", 0}}, extras + " P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      {false, "24-12-05", {{0, "24", 0}, {4, "12", 3}, {8, "05", 0}}, extras + " P#DA#YEAR#20/41 P#NU#CHIFF2P#05/13"},
      {true,
       "24-12-1999",
       {{0, "24", 0}, {4, "12", 3}, {8, "1999", 0}},
       extras + " P#DA#YEAR#19/41 P#NU#CHIFF2PS#99/13"},
      // A year standing before the day sets the second order flag, which chooses the first suffix word.
      {false,
       "1998-12-24",
       {{8, "1998", 0}, {4, "12", 5}, {0, "24", 8}},
       extras + " P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13 P#DA#S/41"},
      {false,
       "24 december 1998",
       {{0, "24", 0}, {6, "december", 0}, {8, "1998", 0}},
       "P#DA#DAY#24/41 P#DA#december/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      {false,
       "december 24 1998",
       {{6, "december", 0}, {0, "24", 0}, {8, "1998", 0}},
       "P#DA#december/41 P#DA#DAY#24/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      // A year of two leading zeros is read as a number item, its zeros spelled.
      {true, "0099", {{8, "0099", 0}}, "0/54 0/54 P#NU#CHIFF2PL#99/41"},
  };
  LangBench dutch, flemish;
  ASSERT_TRUE(openNumbers(&dutch, kDutch)) << dutch.why();
  ASSERT_TRUE(openNumbers(&flemish, kFlemish)) << flemish.why();
  for (const Case& c : cases) {
    EXPECT_EQ(sayItem(c.flemish ? &flemish : &dutch, SAYS_DATE, c.text, c.pieces), c.keys) << c.text;
  }
}

TEST(DutchDates, DayRangesInBothLanguages) {
  struct Case {
    bool flemish;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string days = "P#DA#DAY#03/41 P#DA#HYPHENDAY/41 P#DA#DAY#05/41";
  const Case cases[] = {
      // A day range leaves the default reading: both days, then the lone month number, then the year.
      {false,
       "3-5.12.1998",
       {{0, "3", 0}, {kSecond + 0, "5", 2}, {4, "12", 4}, {8, "1998", 0}},
       days + " P#DA#MONTH#12/41 P#DA#YEAR#19/41 P#NU#CHIFF2P#98/13"},
      {true,
       "3-5.12.1999",
       {{0, "3", 0}, {kSecond + 0, "5", 2}, {4, "12", 4}, {8, "1999", 0}},
       days + " P#DA#MONTH#12/41 P#DA#YEAR#19/41 P#NU#CHIFF2PS#99/13"},
      // A range across two months: each day with its own month.
      {false,
       "30.6.-2.7.",
       {{0, "30", 0}, {4, "6", 3}, {kSecond + 0, "2", 6}, {kSecond + 4, "7", 8}},
       "P#DA#DAY#30/41 P#DA#MONTH#06/41 P#DA#HYPHENDAY/41 P#DA#DAY#02/41 P#DA#MONTH#07/41"},
      {true,
       "25/10-26/11",
       {{0, "25", 0}, {4, "10", 3}, {kSecond + 0, "26", 6}, {kSecond + 4, "11", 9}},
       "P#DA#DAY#25/41 P#DA#MONTH#10/41 P#DA#HYPHENDAY/41 P#DA#DAY#26/41 P#DA#MONTH#11/41"},
      // A month name before the range: "1402".
      {true, "december 3-5", {{6, "december", 0}, {0, "3", 0}, {kSecond + 0, "5", 10}}, "P#DA#december/41 " + days},
  };
  LangBench dutch, flemish;
  ASSERT_TRUE(openNumbers(&dutch, kDutch)) << dutch.why();
  ASSERT_TRUE(openNumbers(&flemish, kFlemish)) << flemish.why();
  for (const Case& c : cases) {
    EXPECT_EQ(sayItem(c.flemish ? &flemish : &dutch, SAYS_DATE, c.text, c.pieces), c.keys) << c.text;
  }
}

TEST(DutchTimes, MinutesAndSecondsInBothLanguages) {
  struct Case {
    bool flemish;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const Case cases[] = {
      {false, "12:00", {{0, "12", 0}, {2, "00", 0}}, "P#HR#NOON/41"},
      {false, "0:00", {{0, "0", 0}, {2, "00", 0}}, "P#HR#MIDNIGHT/41"},
      {false,
       "12:00:05",
       {{0, "12", 0}, {2, "00", 0}, {4, "05", 0}},
       "P#TI#HOUR12/41 P#HR#HMS0/41 P#TI#MIN00/41 P#HR#MS0/41 P#NU#CHIFF2PL#05/41 P#HR#SECONDS/41"},
      {false, "14:30", {{0, "14", 0}, {2, "30", 0}}, "P#TI#HOUR14/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      // Zero seconds: Dutch says nothing after the minutes, Flemish ends with the minutes word.
      {false, "14:30:00", {{0, "14", 0}, {2, "30", 0}, {4, "00", 4}}, "P#TI#HOUR14/41 P#HR#HMS/41 P#TI#MIN30/41"},
      {true,
       "14:30:00",
       {{0, "14", 0}, {2, "30", 0}, {4, "00", 4}},
       "P#TI#HOUR14/41 P#HR#HMS/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {true,
       "14:01:01",
       {{0, "14", 0}, {2, "01", 0}, {4, "01", 4}},
       "P#TI#HOUR14/41 P#HR#HMS/41 P#TI#MIN01/41 P#HR#MS1/41 P#NU#CHIFF2PL#01/41 P#HR#SECOND/41"},
      {true, "14:00", {{0, "14", 0}, {2, "00", 0}}, "P#TI#HOUR14/41 P#HR#HM0/41 P#TI#MIN00/41"},
      {false, "10-12", {{0, "10", 0}, {1, "12", 0}}, "P#TI#HOUR10/41 P#TI#MIN/41 P#HR#HYPHEN/41 P#TI#HOUR12/41"},
      {false, "9 pm", {{0, "9", 0}, {7, "pm", 0}}, "P#TI#HOUR09/41 P#HR#pm/41"},
      // Noon and midnight stand only for a lone time: a range from either keeps its end.
      {false, "12-14", {{0, "12", 0}, {1, "14", 0}}, "P#TI#HOUR12/41 P#TI#MIN/41 P#HR#HYPHEN/41 P#TI#HOUR14/41"},
      {true, "0-2", {{0, "0", 0}, {1, "2", 0}}, "P#TI#HOUR00/41 P#TI#MIN/41 P#HR#HYPHEN/41 P#TI#HOUR02/41"},
  };
  LangBench dutch, flemish;
  ASSERT_TRUE(openNumbers(&dutch, kDutch)) << dutch.why();
  ASSERT_TRUE(openNumbers(&flemish, kFlemish)) << flemish.why();
  for (const Case& c : cases) {
    EXPECT_EQ(sayItem(c.flemish ? &flemish : &dutch, SAYS_TIME, c.text, c.pieces), c.keys)
        << (c.flemish ? "Flemish " : "Dutch ") << c.text;
  }
}

// Each end of a range says its own minutes in both languages: the start's before the hyphen, the end's
// after it; none dropped, none said twice.
TEST(DutchTimes, RangesSayEachEndsOwnMinutes) {
  struct Case {
    bool flemish;
    std::string text;
    std::vector<Piece> pieces;
    std::string keys;
  };
  const std::string tenFifteen = "P#TI#HOUR10/41 P#HR#HM/41 P#TI#MIN15/41 P#HR#MINUTES/41 P#HR#HYPHEN/41 ";
  const Case cases[] = {
      {false,
       "10:15-12:30",
       {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}, {3, "30", 5}},
       tenFifteen + "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {true,
       "10:15-12:30",
       {{0, "10", 0}, {2, "15", 0}, {1, "12", 5}, {3, "30", 5}},
       tenFifteen + "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      // The end's minutes in the minutes part matched after the second hour, or in their own part.
      {false,
       "10-12:30",
       {{0, "10", 0}, {1, "12", 2}, {2, "30", 2}},
       "P#TI#HOUR10/41 P#TI#MIN/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      {true,
       "10-12:30",
       {{0, "10", 0}, {1, "12", 2}, {3, "30", 2}},
       "P#TI#HOUR10/41 P#TI#MIN/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN30/41 P#HR#MINUTES/41"},
      // A start with seconds says them before the hyphen, not after the end's hour.
      {false,
       "10:15:30-12:45",
       {{0, "10", 0}, {2, "15", 0}, {4, "30", 0}, {1, "12", 8}, {3, "45", 8}},
       "P#TI#HOUR10/41 P#HR#HMS/41 P#TI#MIN15/41 P#HR#MS/41 P#NU#CHIFF2PL#30/41 P#HR#SECONDS/41 P#HR#HYPHEN/41 "
       "P#TI#HOUR12/41 P#HR#HM/41 P#TI#MIN45/41 P#HR#MINUTES/41"},
      // Seconds matched after the second hour go with the end's minutes.
      {false,
       "10-12:30:15",
       {{0, "10", 0}, {1, "12", 2}, {2, "30", 2}, {4, "15", 8}},
       "P#TI#HOUR10/41 P#TI#MIN/41 P#HR#HYPHEN/41 P#TI#HOUR12/41 P#HR#HMS/41 P#TI#MIN30/41 P#HR#MS/41 "
       "P#NU#CHIFF2PL#15/41 P#HR#SECONDS/41"},
  };
  LangBench dutch, flemish;
  ASSERT_TRUE(openNumbers(&dutch, kDutch)) << dutch.why();
  ASSERT_TRUE(openNumbers(&flemish, kFlemish)) << flemish.why();
  for (const Case& c : cases) {
    EXPECT_EQ(sayItem(c.flemish ? &flemish : &dutch, SAYS_TIME, c.text, c.pieces), c.keys)
        << (c.flemish ? "Flemish " : "Dutch ") << c.text;
  }
}

// Both modules' slots are in ModuleSetUpTest.
TEST(DutchHooks, BothModulesMarkTheSymbolsTheVoiceLacks) {
  for (std::uint16_t id : {kDutch, kFlemish}) {
    LangBench b;
    b.languageId = id;
    ASSERT_TRUE(b.open()) << b.why();
    // The kit voice has neither "@" nor "?": both codes are marked missing.
    EXPECT_EQ(postPhoCode_gen(b.ctx, 0), 0xFFFF);
    EXPECT_EQ(postPhoCode_gen(b.ctx, 1), 0xFFFF);
  }
}

TEST(DutchHooks, PausesBetweenNumberTokensAndAfterEmphasis) {
  struct Case {
    std::uint16_t id;
    std::vector<TokenWord> words;
    const char* keys;
  };
  const Case cases[] = {
      {kDutch, {{10, "12", 41, 0, "m a"}, {10, "13", 41, 0, "m i"}}, "12/41 ,/44 13/41"},
      {kDutch, {{5, "12", 41, 0, "m a"}, {10, "13", 41, 0, "m i"}}, "12/41 ,/44 13/41"},
      {kDutch, {{1, "ma", 33, 0, "m a"}, {10, "12", 41, 0, "m a"}, {10, "13", 41, 0, "m i"}}, "ma/33 12/41 13/41"},
      {kDutch, {{1, "ma", 44, 0, "m a"}, {10, "12", 41, 0, "m a"}, {10, "13", 41, 0, "m i"}}, "ma/44 12/41 ,/44 13/41"},
      {kFlemish, {{1, "ma", 44, 0, "m a"}, {10, "12", 41, 0, "m a"}, {10, "13", 41, 0, "m i"}}, "ma/44 12/41 13/41"},
      {kFlemish, {{1, "ma", 45, 0, "m a"}, {10, "12", 41, 0, "m a"}, {10, "13", 41, 0, "m i"}}, "ma/45 12/41 13/41"},
      {kDutch, {{10, "12", 41, 0, "m a"}, {1, "ma", 13, 0, "m a"}}, "12/41 ma/13"},
      // Letters and nature-15 words in a number-like token are kept apart.
      {kDutch, {{1, "a", 53, 0, "a"}, {1, "b", 53, 0, "i"}}, "a/53 ,/44 b/53"},
      // An emphasised word gets a pause before it, unless a sentence end stands there; a mark on a bracket
      // moves to the word after it.
      {kDutch, {{1, "ma", 13, 0, "m a"}, {1, "mi", 13, 1, "m i"}}, "ma/13 ,/46 mi/13"},
      {kDutch, {{1, ".", 29, 0, "_"}, {1, "mi", 13, 1, "m i"}}, "./29 mi/13"},
      {kFlemish, {{1, "(", 45, 1, "_"}, {1, "mi", 13, 0, "m i"}}, "(/45 ,/46 mi/13"},
  };
  for (const Case& c : cases) {
    LangBench b;
    b.languageId = c.id;
    ASSERT_TRUE(b.open()) << b.why();
    build(&b, c.words);
    EXPECT_EQ(b.hook(13), 1);
    EXPECT_EQ(words(b), c.keys) << (c.id == kDutch ? "Dutch " : "Flemish ") << c.keys;
  }
}

TEST(DutchHooks, AnEmphasisPauseTagsItsToken) {
  LangBench b;
  b.languageId = kDutch;
  ASSERT_TRUE(b.open()) << b.why();
  build(&b, {{1, "ma", 13, 0, "m a"}, {1, "mi", 13, 1, "m i"}});
  b.hook(13);
  NLPE_Word* mi = b.wordAt(2);
  ASSERT_NE(mi, nullptr);
  ASSERT_NE(mi->wordIn->tags, nullptr);
  EXPECT_STREQ(mi->wordIn->tags->text, "PAU=100");
  EXPECT_EQ(b.symbols(b.wordAt(1)->transcription), "_");
}

TEST(DutchHooks, StressesAndGlottalStops) {
  struct Case {
    bool voiceHasSymbols;
    std::vector<TokenWord> words;
    const char* phonemes;
  };
  const Case cases[] = {
      // Two primaries in an unlisted word: the later ones go.
      {true, {{1, "mamas", 13, 0, "m a1 m a1 s i1"}}, "m a1 m a s i"},
      {true, {{2, "mamas", 13, 0, "m a1 m a1"}}, "m a1 m a1"},
      // None: the first vowel that is not a schwa takes it.
      {true, {{1, "msa", 13, 0, "m @ s a i"}}, "m @ s a1 i"},
      {true, {{1, "msa", 12, 0, "m @ s a"}}, "m @ s a"},
      // After a phoneme of attribute 2 a vowel-initial word starts with a glottal stop.
      {true, {{1, "ma", 12, 0, "m a"}, {1, "is", 12, 0, "i s"}}, "m a | ? i s"},
      {true, {{1, "ma", 12, 0, "m a"}, {1, "si", 12, 0, "s i"}}, "m a | s i"},
      {true, {{1, "ms", 12, 0, "m s"}, {1, "is", 12, 0, "i s"}}, "m s | i s"},
      // A voice without the glottal stop gets none.
      {false, {{1, "ma", 12, 0, "m a"}, {1, "is", 12, 0, "i s"}}, "m a | i s"},
  };
  for (std::uint16_t id : {kDutch, kFlemish}) {
    for (const Case& c : cases) {
      LangBench b;
      b.languageId = id;
      if (c.voiceHasSymbols) {
        b.phonemes.push_back({"@", 1, 0});
        b.phonemes.push_back({"?", 6, 0});
      } else {
        b.phonemes.push_back({"@", 1, 0});
      }
      ASSERT_TRUE(b.open()) << b.why();
      build(&b, c.words);
      EXPECT_EQ(b.hook(18), 1);
      EXPECT_EQ(b.phonemeString(), c.phonemes) << id << " " << c.phonemes;
    }
  }
}

TEST(DutchHooks, TonesAndEmphasisTones) {
  LangBench b;
  b.languageId = kDutch;
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::vector<TokenWord> words;
    const char* tones;
  };
  const Case cases[] = {
      {{{1, "ma", 13, 0, "m a1"}, {1, "?", 29, 0, "_"}}, "42 10"},
      {{{1, "ma", 13, 0, "m a1"}, {1, ".", 29, 0, "_"}}, "36 10"},
      {{{1, "ma", 13, 0, "m a1"}, {1, ":", 44, 0, "_"}}, "36 11"},
      {{{1, "ma", 13, 0, "m a1"}, {1, ",", 44, 0, "_"}}, "39 11"},
      {{{1, "ma", 13, 0, "m a1"}, {1, "mi", 12, 0, "m i1"}}, "35 20"},
      {{{1, "ma", 13, 0, "m a"}, {1, "?", 29, 0, "_"}}, "14 10"},
      {{{1, "ma", 13, 0, "m a"}, {1, ";", 44, 0, "_"}}, "5 11"},
      {{{1, "ma", 13, 0, "m a"}, {1, ",", 33, 0, "_"}}, "17 11"},
      // Within a word the stress table alone.
      {{{1, "mami", 13, 0, "m a1 . m i"}, {1, ".", 29, 0, "_"}}, "20 5 10"},
      // A secondary stress of a function word keeps its tone.
      {{{1, "ma", 12, 0, "m a2"}, {1, ".", 29, 0, "_"}}, "21 10"},
  };
  for (const Case& c : cases) {
    build(&b, c.words);
    EXPECT_EQ(b.hook(22), 1);
    EXPECT_EQ(b.tones(), c.tones) << c.tones;
  }
  // An emphasised word of one syllable: tone 39 and speed 70; of two: speed 80 and tone 35 for 20.
  build(&b, {{1, "ma", 13, 0, "m a1"}, {1, "mi", 13, 1, "m i1"}, {1, "sami", 13, 1, "s a1 . m i"}});
  b.hook(22);
  EXPECT_EQ(b.hook(23), 1);
  EXPECT_EQ(b.tones(), "20 39 35 2");
  EXPECT_EQ(speedOf(b.syllableAt(1)), "ssy=rspd 70");
  EXPECT_EQ(speedOf(b.syllableAt(2)), "ssy=rspd 100ssy=rspd 80");
  // The word before an emphasis pause loses its accent.
  build(&b, {{1, "ma", 13, 0, "m a1"}, {1, ",", 46, 0, "_"}, {1, "mi", 13, 1, "m i1"}});
  b.hook(22);
  EXPECT_EQ(b.tones(), "39 11 20");
  b.hook(23);
  EXPECT_EQ(b.tones(), "20 11 39");
}
}  // namespace KELVO_FILE_NS
