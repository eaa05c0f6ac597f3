// The Spanish variant m reads a time written H:MM, without a marker or a unit word, as its hour, the hour word
// and its minutes: 7:05 is not 7:00. A range reads both its ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "support/voicekit/LangBench.h"

using namespace speech;
using speech::kit::LangBench;

namespace KELVO_FILE_NS {

// Pads to two digits, so 7 gives "07" as the dictionary keys need. It holds for 0 to 99 only: from
// 100 on, n / 10 passes 9 and the first character is no longer a digit.
std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

TEST(SpanishVariantClock, AnHourAndItsMinutesAreBothSaid) {
  LangBench b;
  b.phonemes = {{"#", 0, 0}, {"_", 5, 0}, {"a", 1, 2}, {"m", 9, 2}};
  // One loop serves both sets, so hours 24 to 59 get entries too, though no case goes past 23. The
  // natures 13 and 41 return after the slash in the expected keys.
  for (int n = 0; n < 60; ++n) {
    b.word("P#TI#HOUR" + two(n), 13, "m a");
    b.word("P#TI#MIN" + two(n), 41, "m a");
  }
  for (const char* k : {"P#HR#h", "P#HR#HM", "P#HR#HM0", "P#HR#MINUTES", "P#HR#NOON", "P#HR#MIDNIGHT"})
    b.word(k, 13, "m a");
  b.languageId = 0x3D56;
  ASSERT_TRUE(b.open()) << b.why();
  struct Case {
    std::string hour, minutes, keys;
  };
  // Minutes of "00" add no key of their own, but the hour word stays: 7:00 ends at P#HR#h/13,
  // while 7:05 goes on to P#TI#MIN05/41.
  const std::vector<Case> cases = {
      {"7", "05", "P#TI#HOUR07/13 P#HR#h/13 P#TI#MIN05/41"},
      {"7", "00", "P#TI#HOUR07/13 P#HR#h/13"},
      {"9", "30", "P#TI#HOUR09/13 P#HR#h/13 P#TI#MIN30/41"},
      {"9", "31", "P#TI#HOUR09/13 P#HR#h/13 P#TI#MIN31/41"},
      {"23", "59", "P#TI#HOUR23/13 P#HR#h/13 P#TI#MIN59/41"},
      {"0", "01", "P#TI#HOUR00/13 P#HR#h/13 P#TI#MIN01/41"},
      // A whole noon and midnight keep their own words.
      {"12", "00", "P#HR#NOON/13"},
      {"0", "00", "P#HR#MIDNIGHT/13"},
  };
  for (const Case& c : cases) {
    const std::string text = c.hour + ":" + c.minutes;
    // The bench is opened once for all cases, so each starts with a reset; the keys compared below
    // must come from this time alone.
    b.reset();
    b.chunk(text);
    NLPE_WordIn* t = b.token(8, text);
    b.piece(t, 0, c.hour);
    // The offset steps over the hour and the colon: 2 in "7:05", 3 in "23:59".
    b.piece(t, 1, c.minutes, c.hour.size() + 1);
    EXPECT_EQ(b.say(SAYS_TIME, t), 0) << text;
    EXPECT_EQ(b.keys(), c.keys) << text;
  }
}

TEST(SpanishVariantClock, ARangeReadsBothItsEnds) {
  LangBench b;
  b.phonemes = {{"#", 0, 0}, {"_", 5, 0}, {"a", 1, 2}, {"m", 9, 2}};
  for (int n = 0; n < 60; ++n) {
    b.word("P#TI#HOUR" + two(n), 13, "m a");
    b.word("P#TI#MIN" + two(n), 41, "m a");
  }
  // The noon and midnight words are present here so that 12:00-14:00 and 0-8 show the plain hour
  // being chosen over them.
  for (const char* k : {"P#HR#h", "P#HR#HYPHEN", "P#HR#NOON", "P#HR#MIDNIGHT"}) b.word(k, 13, "m a");
  b.languageId = 0x3D56;
  ASSERT_TRUE(b.open()) << b.why();
  struct Piece {
    int entry;
    std::string text;
    // Counted from the start of the whole text: in "9:30-10:15" the hyphen is at 4 and the second
    // hour at 5.
    std::size_t from;
  };
  struct Case {
    std::string text;
    // An end without minutes leaves its entry out, and then has no hour word either: "10-12:30"
    // skips entry 1 and goes from HOUR10 straight to the hyphen.
    std::vector<Piece> pieces;  // 0 hour, 1 minutes, 3 the end's hour, 4 its minutes
    std::string keys;
  };
  const std::vector<Case> cases = {
      {"9:30-10:15",
       {{0, "9", 0}, {1, "30", 2}, {3, "10", 5}, {4, "15", 8}},
       "P#TI#HOUR09/13 P#HR#h/13 P#TI#MIN30/41 P#HR#HYPHEN/13 P#TI#HOUR10/13 P#HR#h/13 P#TI#MIN15/41"},
      {"9:30-11:45",
       {{0, "9", 0}, {1, "30", 2}, {3, "11", 5}, {4, "45", 8}},
       "P#TI#HOUR09/13 P#HR#h/13 P#TI#MIN30/41 P#HR#HYPHEN/13 P#TI#HOUR11/13 P#HR#h/13 P#TI#MIN45/41"},
      {"10-12:30",
       {{0, "10", 0}, {3, "12", 3}, {4, "30", 6}},
       "P#TI#HOUR10/13 P#HR#HYPHEN/13 P#TI#HOUR12/13 P#HR#h/13 P#TI#MIN30/41"},
      // Noon and midnight stand for a lone time only.
      {"12:00-14:00",
       {{0, "12", 0}, {1, "00", 3}, {3, "14", 6}, {4, "00", 9}},
       "P#TI#HOUR12/13 P#HR#h/13 P#HR#HYPHEN/13 P#TI#HOUR14/13 P#HR#h/13"},
      {"0-8", {{0, "0", 0}, {3, "8", 2}}, "P#TI#HOUR00/13 P#HR#HYPHEN/13 P#TI#HOUR08/13"},
  };
  for (const Case& c : cases) {
    b.reset();
    b.chunk(c.text);
    NLPE_WordIn* t = b.token(8, c.text);
    for (const Piece& p : c.pieces) b.piece(t, p.entry, p.text, p.from);
    EXPECT_EQ(b.say(SAYS_TIME, t), 0) << c.text;
    EXPECT_EQ(b.keys(), c.keys) << c.text;
  }
}

}  // namespace KELVO_FILE_NS
