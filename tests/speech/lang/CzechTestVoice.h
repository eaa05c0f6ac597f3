#pragma once
// The Czech test voice: the kit's diphone voice and phonemes under the Czech id and code page, with
// pre-processing rules that give dates, times and numbers with a unit their pieces, and a fixture
// dictionary of the "P#" keys and the words of the test sentence. tools/make-test-voice builds it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/voicekit/VoiceKit.h"

namespace speech::test {

// A date, a time and a decimal amount with a unit.
inline const char kCzcSentence[] = "dne 5.5.2024 v 9:30 ujel 2,5 km.";

inline const char kCzcRules[] =
    "# Entries of the lists: date 0 day, 3 month, 4 year; time 0 hour, 1 minutes; number 0 digits,\n"
    "# 1 decimals, 4 unit.\n"
    "rule date = @day '.' @month '.' @year\n"
    "list date day - - month year\n"
    "rule time = @hour ':' @minutes\n"
    "list time hour minutes\n"
    "rule number = @int ',' @dec space @unit | @int ',' @dec | @int space @unit | @int\n"
    "list number int dec - - unit\n"
    "rule word = lower+\n"
    "rule punct = ',' | '.'\n"
    "sub day = digit digit?\n"
    "sub month = digit digit?\n"
    "sub year = digit digit digit digit\n"
    "sub hour = digit digit?\n"
    "sub minutes = digit digit\n"
    "sub int = digit+\n"
    "sub dec = digit+\n"
    "sub unit = 'k' 'm'\n";

inline std::string czcDictionary() {
  return kit::wordDictionary("", {
                                     {"dne", 18, "m a"},
                                     {"v", 24, "s"},
                                     {"ujel", 11, "i m a"},
                                     {"P#DA#1STEXTRA", 39, "a"},
                                     {"P#DA#DAY#05", 41, "m a s"},
                                     {"P#DA#2NDEXTRA", 39, "i"},
                                     {"P#DA#MONTH#05", 13, "m a i"},
                                     {"P#DA#3RDEXTRA", 39, "a"},
                                     {"P#DA#YEAR#20", 41, "s a m a"},
                                     {"P#NU#CHIFF2PS#24", 13, "m i s i"},
                                     {"P#TI#HOUR09", 41, "s i m"},
                                     {"P#HR#HM", 41, "a"},
                                     {"P#TI#MIN30", 41, "m a s i"},
                                     {"P#HR#MINUTEP", 41, "m i m a"},
                                     {"P#NU#CHIFF2P#02", 41, "s a"},
                                     {"P#NU#COMAS", 39, "s i m a"},
                                     {"P#NU#CHIFF2PL#05", 41, "m i s"},
                                     {"P#CU#kmtwo", 13, "s i m i"},
                                 });
}

// Writes the fixture files into work and runs make-test-voice (tool) to make the voice "Cestina" under
// voices/Cestina; true when it was made.
inline bool makeCzcVoice(const std::string& tool, const std::string& work, const std::string& voices) {
  std::filesystem::create_directories(work);
  std::ofstream(work + "/rules.txt") << kCzcRules;
  std::ofstream(work + "/words.txt") << czcDictionary();
  const std::string command = "'" + tool + "' --out '" + voices + "/Cestina' --name Cestina --diphone 1" +
                              " --language-id 0x3456 --code-page 1250 --dictionary '" + work +
                              "/words.txt' --prepro '" + work + "/rules.txt' > /dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace speech::test
