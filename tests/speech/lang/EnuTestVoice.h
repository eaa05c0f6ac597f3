/*
 * Provides a sentence and a way to build a small voice that has entries for it. The parts depend
 * on each other: the sentence's words and numbers need dictionary entries, those entries are
 * spelled with symbols from the phoneme list, and the rules cut the numbers into pieces.
 * makeEnuVoice writes the rules and the dictionary to disk first, then hands both paths and the
 * phoneme list to an external tool through the shell.
 */
#pragma once
// The US English test voice: the kit's diphone voice with the module's phoneme symbols, pre-processing
// rules that give numbers, amounts, dates, times and telephone numbers their pieces, and a fixture
// dictionary of the "P#" keys and the words of the test sentence. tools/make-test-voice builds it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/voicekit/VoiceKit.h"

namespace speech::test {

// A date, a time, an amount, a telephone number, a "t" that flaps and "the" before a vowel.
inline const char kEnuSentence[] = "On 3/14/2015 at 7:05 pay $2.50 and call 555 0100, the apple is better.";

// Dictionary entries write these symbols without the ":1" suffix, so "r=:1" appears there as "r=".
// The symbols 4, t_h, p_h and k_h occur in no entry; "better" is spelled with a plain t.
inline const char kEnuPhonemes[] = "a i m s t 4 D @:1 r=:1 EI:1 I:1 d z r N v p k t_h p_h k_h n";

// A "-" in a list holds an empty place, so removing one shifts every later entry. "3/14/2015" is
// read month first, yet the date list puts day 14 at 0, month 3 at 4 and year 2015 at 8. "$2.50"
// gives int 2 at 0, dec 50 at 2 and cur "$" at 6. Each literal needs its "\n", since adjacent
// literals join into one string.
inline const char kEnuRules[] =
    "# Entries of the lists: number 0 digits, 2 decimals, 6 currency sign; date 0 day, 4 month, 8 year;\n"
    "# time 0 hour, 2 minutes; telephone 2 the number.\n"
    "rule word = lower+\n"
    "rule date = @month '/' @day '/' @year\n"
    "list date day - - - month - - - year\n"
    "rule time = @hour ':' @minutes\n"
    "list time hour - minutes\n"
    "rule telephone = @telnum\n"
    "list telephone - - telnum\n"
    "rule number = @cur? @int '.' @dec | @cur? @int\n"
    "list number int - dec - - - cur\n"
    "rule punct = ',' | '.' | '!' | '?'\n"
    "sub month = digit digit?\n"
    "sub day = digit digit?\n"
    "sub year = digit digit digit digit\n"
    "sub hour = digit digit?\n"
    "sub minutes = digit digit\n"
    "sub telnum = digit digit digit space digit digit digit digit\n"
    "sub cur = '$'\n"
    "sub int = digit+\n"
    "sub dec = digit+\n";

// Pronunciations stay within kEnuPhonemes, which has no l or b, so "call" ends in m and "better"
// starts with m. The number keys carry two digits: month 3 has "#03", and 7:05 has HOUR07 and
// MIN05. Changing a number in the sentence can therefore need new keys; 8:05 would find no HOUR08
// here.
inline std::string enuDictionary() {
  return kit::wordDictionary("#0#: US English test words", {
                                                               {"on", 18, "a n", 0},
                                                               {"at", 18, "a t", 0},
                                                               {"pay", 11, "p EI", 0},
                                                               {"and", 16, "a n d", 0},
                                                               {"call", 11, "k a m", 0},
                                                               {"the", 15, "D @", 0},
                                                               {"apple", 13, "a p @ m", 0},
                                                               {"is", 11, "I z", 0},
                                                               {"better", 14, "m a t r=", 0},
                                                               {"P#DA#MONTH#03", 13, "m a r", 0},
                                                               {"P#DA#DAY#14", 41, "s i", 0},
                                                               {"P#DA#YEAR#20", 41, "t a", 0},
                                                               {"P#NU#CHIFF2PS#15", 13, "s i", 41},
                                                               {"P#TI#HOUR07", 41, "s a", 0},
                                                               {"P#HR#HM0", 41, "a", 0},
                                                               {"P#TI#MIN05", 41, "m i", 0},
                                                               {"P#HR#MINUTES", 41, "m i s", 0},
                                                               {"P#NU#CHIFF2PL#02", 41, "t i", 0},
                                                               {"P#CU#$", 41, "d a m a s", 0},
                                                               {"P#CU#COMA", 39, "a n d", 0},
                                                               {"P#NU#CHIFF2PL#50", 41, "m i m i", 0},
                                                               {"P#CU#$#C", 41, "s a m s", 0},
                                                               {"P#NU#CHIFF2PL#05", 41, "m a i", 0},
                                                               {"P#NU#CHIFF2PL#01", 41, "i", 0},
                                                               {"P#NU#ZERO", 41, "s i m", 53},
                                                               {"P#ADDRESS#LIST0", 1, "# street st. avenue", 0},
                                                           });
}

// Writes the fixture files into work and runs make-test-voice (tool) to make the voice "UsEnglish" under
// voices/UsEnglish; true when it was made.
inline bool makeEnuVoice(const std::string& tool, const std::string& work, const std::string& voices) {
  // Creates missing parent directories too and accepts an existing one; a failure throws instead
  // of returning false.
  std::filesystem::create_directories(work);
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the tool reads it.
  std::ofstream(work + "/rules.txt") << kEnuRules;
  std::ofstream(work + "/words.txt") << enuDictionary();
  // The single quotes keep the space-separated phoneme list together as one argument. Only
  // standard output is discarded, so the tool's error output still shows.
  const std::string command = "'" + tool + "' --out '" + voices + "/UsEnglish' --name UsEnglish --diphone 1" +
                              " --language-id 0x3856 --code-page 1252 --phonemes '" + kEnuPhonemes +
                              "' --dictionary '" + work + "/words.txt' --prepro '" + work + "/rules.txt' > /dev/null";
  // Zero means the shell ran and the tool exited with success; a nonzero exit or a shell that
  // could not be started gives false.
  return std::system(command.c_str()) == 0;
}

}  // namespace speech::test
