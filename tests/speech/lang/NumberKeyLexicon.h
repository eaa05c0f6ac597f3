#pragma once
// The number, money, date and time keys the Danish, Dutch and Flemish readers build, as bench lexicon
// entries, and the readers' word list as a string. Every key reads "m a" unless the test gives it more.
#include <string>
#include <vector>

#include "nlp/nlpe/DLSTTS.h"
#include "support/voicekit/LangBench.h"

namespace speech::kit {

inline void addNumberKeys(LangBench* b) {
  auto pair = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
  for (int n = 0; n < 100; ++n) {
    b->word("P#NU#CHIFF2PL#" + pair(n), 41, "m a");
    b->word("P#NU#CHIFFORDI#" + pair(n), 41, "m a");
    // The tens of a year are nature 13.
    for (const char* prefix : {"P#NU#CHIFF2PS#", "P#NU#CHIFF2P#"}) {
      kit::TextDictEntry e{prefix + pair(n), 41, "m a"};
      e.pairs = {{41, 100}, {13, 100}};
      b->lexicon.entries.push_back(e);
    }
    b->word("P#NU#CHIFF#" + pair(n), 13, "m a");
    b->word("P#DA#DAY#" + pair(n), 41, "m a");
    // The month is nature 13 in a plain numeric date and 41 after a day name.
    kit::TextDictEntry month{"P#DA#MONTH#" + pair(n), 13, "m a"};
    month.pairs = {{13, 100}, {41, 100}};
    b->lexicon.entries.push_back(month);
    b->word("P#DA#YEAR#" + pair(n), 41, "m a");
    b->word("P#TI#HOUR" + pair(n), 41, "m a");
    b->word("P#TI#MIN" + pair(n), 41, "m a");
  }
  for (int d = 1; d < 10; ++d) {
    b->word("P#NU#HUNDRED#" + std::to_string(d), 41, "m a");
    b->word("P#NU#HUNORDI#" + std::to_string(d), 41, "m a");
  }
  for (const char* key : {"P#NU#BILLIONS1",
                          "P#NU#BILLIONORDI",
                          "P#NU#BILLORDI#BILLION",
                          "P#NU#BILLIONS",
                          "P#NU#BILLIONP",
                          "P#NU#BILLION#BILLION",
                          "P#NU#MILLIONS1",
                          "P#NU#MILLIONORDI",
                          "P#NU#BILLORDI#MILLION",
                          "P#NU#MILLIONS",
                          "P#NU#MILLIONP",
                          "P#NU#BILLION#MILLION",
                          "P#NU#THOUSANDS1",
                          "P#NU#THOUSANDORDI",
                          "P#NU#BILLORDI#THOUSAND",
                          "P#NU#BILLION#THOUSAND",
                          "P#NU#ZERO",
                          "P#NU#POINT",
                          "P#NU#COMA",
                          "P#NU#UNACC1",
                          "P#CU#MINUS",
                          "P#CU#COMA",
                          "P#CU#de",
                          "P#CU#kr",
                          "P#CU#kr#C",
                          "P#CU#kr#Csing",
                          "P#CU#krsing",
                          "P#CU#DM",
                          "P#CU#DM#C",
                          "P#CU#mio.",
                          "P#CU#mio.sing",
                          "P#CU##",
                          "P#TEL#+",
                          "P#TEL#tlf",
                          "P#TEL#lok",
                          "P#DA#HYPHENDAY",
                          "P#DA#HYPHENYEAR",
                          "P#DA#MONTH#",
                          "P#DA#S",
                          "P#DA#S2",
                          "P#DA#S3",
                          "P#DA#mandag",
                          "P#DA#december",
                          "P#HR#MIDNIGHT",
                          "P#HR#NOON",
                          "P#HR#HYPHEN",
                          "P#HR#HMS",
                          "P#HR#HMS0",
                          "P#HR#MS0",
                          "P#HR#MS1",
                          "P#HR#MS",
                          "P#HR#SECONDS",
                          "P#HR#SECOND",
                          "P#HR#HM",
                          "P#HR#HM0",
                          "P#HR#MINUTES",
                          "P#HR#am",
                          "P#HR#pm",
                          "P#HR#ca.",
                          "P#TI#MIN"})
    b->word(key, 41, "m a");
  for (const char* key : {"P#DECIMAL", "P#DA#1STEXTRA", "P#DA#2NDEXTRA", "P#DA#3RDEXTRA"}) b->word(key, 39, "m a");
  b->word("P#DA#LINK", 0, "m a");
  for (const char* letter : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}) b->word(letter, 53, "m a");
}

// The key lists the readers look the next character up in.
inline void addCharacterLists(LangBench* b) {
  b->lexicon.entries.push_back({"P#NATVOY#STRUCT", 1, "#aeiou"});
  b->lexicon.entries.push_back({"P#NATPONCT#STRUCT", 1, "#.,;"});
}

// The words after the given one (all words without one), as "key/nature", blank-separated.
inline std::string keysFrom(const LangBench& b) { return b.keys(); }

}  // namespace speech::kit
