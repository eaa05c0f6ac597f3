#pragma once
// A kit voice for each language the modules cover: its code page, pre-processing rules that give numbers,
// money, times, dates and telephone numbers the pieces its readers take and pass tags to the engine, and a
// dictionary of every key its module looks up for a set of such texts. The keys are gathered when the voice
// is made, by running the module over the texts and logging each lookup, so they follow the modules as they
// change; each key gets a transcription of its own over a wider phoneme set (five vowels, voiced and
// unvoiced consonants) and a diphone voice that holds every pair of it.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/front/BB_dbLs.h"
#include "core/support/BB_MemRec.h"
#include "support/voicekit/LangBench.h"
#include "support/voicekit/VoiceKit.h"

namespace speech {
struct NLPE_Context;
struct DLSTTS;
}  // namespace speech

namespace speech::kit {

struct KitLanguage {
  std::uint16_t id;
  const char* code;  // the module's three letters
  const char* name;
  int codePage;
  // The sub-match lists of the rules (entry k names a sub-rule, "-" none): what each module's readers read
  // from which entry.
  const char* timeList;
  const char* numberList;
  const char* dateList;
  const char* telephoneList;
  bool english;  // "$12.50", "3.5" and "3/14/2015" rather than "12,50 €", "3,5" and "14.3.2015"
  bool dotTime;  // times also written "9.30"
};

const std::vector<KitLanguage>& kitLanguages();
// By id (decimal or 0x hex), module code or name, case-insensitively; null when none.
const KitLanguage* findKitLanguage(const std::string& idCodeOrName);
// The names findKitLanguage takes, one line each: "0x3856 enu US English".
std::string kitLanguageNames();

// What the language's voice description says of it: its locale ("fr-CA") and the platform's numeric
// region code.
struct KitLocale {
  const char* isoCode;
  int regionCode;
};
KitLocale kitLanguageLocale(const KitLanguage& language);

// Whether the language writes a time with an "h" between the hour and the minutes (French 12h30).
bool kitWritesHourH(const KitLanguage& language);
// How the language groups the digits of a whole number: ',' in English (Indian English in lakhs and crores,
// 12,34,567) and in Mexican and US Spanish, ' ' where the decimal comma goes with a blank (French, the Nordic languages
// but Danish, Russian, Czech, Polish), else '.'.
char kitGroupSeparator(const KitLanguage& language);
// The number (plain digits) written with the language's grouping.
std::string kitGroupedNumber(const KitLanguage& language, const std::string& digits);
// The decimal separators the language writes a number's decimals with: "." in English, "," in the others,
// and both in Mexican and US Spanish, whose locales write the point.
std::string kitDecimalPoints(const KitLanguage& language);
// The euro sign in the code page: 0x88 in Windows-1251, where 0x80 is a letter; 0x80 in the others.
char kitEuro(int codePage);
// The character ranges of the language's rules: the kit's a-z, A-Z and 0-9 (classes 1 to 3), then the runs
// of the other letters of its code page (from class 4).
std::vector<std::pair<std::uint8_t, std::uint8_t>> kitLetterRanges(int codePage);
// The pieces a time range's end is written with in the language's rules: the start's own ("@hh", "@mm"),
// matched again, or pieces of their own ("@hh2", "@mm2") where its readers take the end apart.
struct KitRangeEnd {
  std::string hour, minutes;
};
KitRangeEnd kitRangeEnd(const KitLanguage& language);
// The language's pre-processing rules, in the text form of bnxRulesFromText.
std::string kitLanguageRules(const KitLanguage& language);
// The texts the keys are gathered over, each also before what may follow it: numbers, decimals, money,
// times (every hour of the clock, whole and with minutes), time ranges, dates, telephone numbers in the
// language's usual forms, and the numbers that bring every word of 0 to 99, the hundreds and the magnitudes.
std::vector<std::string> kitLanguageTexts(const KitLanguage& language);
// The texts that bring every word the readers can say, each read once as it is: every whole number to 999
// and every magnitude after each form of count, every hour written with and without a leading zero (whole,
// with minutes and seconds, in ranges), every minute and second, every day, month and year of a date.
std::vector<std::string> kitLanguageSweeps(const KitLanguage& language);
// The texts that bring the words a reader chooses by the context a number stands in, each read once as it
// is: every whole number to 999 before a word, every whole amount to 999 and every cent, the years of a
// date before a word, and every minute of an hour. kitLanguageSweeps holds them.
std::vector<std::string> kitContextSweeps(const KitLanguage& language);
// What follows the syllables of the word of a key that ends in a digit: three phonemes all such words share.
// A language's agreement (one and two) and its joints between words cut or rewrite a number word by its
// last codes, up to three: what tells the words apart stands before them.
std::string kitFigureTail(const std::string& key);

// The kit's letter-to-sound rules widened to the code page: every letter with a sound in the tables says it
// (the kit's own rules for a, i, m, s and h stay).
RuleTreeSpec kitLanguagePhoTree(const CodePageTables& tables);
// The wider phoneme set: the kit's own first ("#", a, i, m, s, "_", so its letter-to-sound rules still
// apply), then e, o, u, n, l, f.
ProSpec kitLanguageProSpec();
// A 16 kHz diphone voice over that set, every pair present.
DiphoneDbSpec kitLanguageDiphoneSpec(int coding = 1);
// A unit-selection voice over that set: the kit's tones for its own phonemes, a tone of its own for each
// further one, and a recording that holds every phoneme in several neighbours.
UnitSelSpec kitLanguageUnitSelSpec();

// Keys a module looked up, with the natures asked (-1 any).
using KitKeys = std::map<std::string, std::set<int>>;
// The dictionary text of a kit voice holding those keys, each with a transcription of its own, and the
// kit's character lists and words.
// With a code page, its vowels (the letters that sound as a vowel) and other letters join the kit's
// vowel and consonant lists, so its words are not taken as letters to spell.
std::string kitDictionary(const KitKeys& keys, int codePage = 0);
// The language's PRO, BNX (over the rules, in the text form of bnxRulesFromText), DIC and PHO databases,
// named after base; empty with why on failure.
std::vector<Database> kitLanguageDatabases(const KitLanguage& language, const std::string& rules,
                                           const std::string& dictionary, const std::string& base, std::string* why);
// Writes a voice folder (list "kit.ini") of those databases to dir; false with why on failure.
bool writeKitLanguage(const KitLanguage& language, const std::string& rules, const std::string& dictionary,
                      const std::string& dir, std::string* why);
// A fresh path under the temporary folder, for a scratch voice.
std::string kitScratchFolder(const std::string& what);
// Every key the module looks up for the texts (each also followed by " .", and " , mama") and for the texts
// alone (as they are), asked again with what it found until no new key is asked; false with why on failure.
bool gatherKitKeys(const KitLanguage& language, const std::string& rules, const std::vector<std::string>& texts,
                   KitKeys* keys, std::string* why, const std::vector<std::string>* alone = nullptr);

// The text analysis of a written voice folder, for runs of the text analysis.
class KitAnalysis {
 public:
  KitAnalysis() = default;
  ~KitAnalysis();
  KitAnalysis(const KitAnalysis&) = delete;
  KitAnalysis& operator=(const KitAnalysis&) = delete;
  bool open(const std::string& ini, std::string* why);
  // The words of the text's first chunk, as "key/nature" blank-separated.
  std::string words(const std::string& text);
  // The phonemes of the text's first chunk by name (without a stress digit), blank-separated, each word's
  // apart by " | ".
  std::string phonemes(const std::string& text);
  // How many words each token of the whole text is read with, by where the token begins in the text: what
  // the word events, one for each token, do not show.
  std::map<int, int> wordsPerToken(const std::string& text);

  NLPE_Context* ctx = nullptr;
  DLSTTS* s = nullptr;

 private:
  BB_DbLsTag* list_ = nullptr;
  BB_MemRec rec_[3] = {};
  std::vector<std::vector<std::uint8_t>> blocks_;
};

// The language's kit dictionary: the text of every key its readers ask for over the kit's texts and sweeps.
// Gathering them is the slow part of making a kit voice, so a test run gathers each language's once: with the
// environment's KELVO_KIT_SHARED naming a folder, the dictionary is kept there and read from there by every
// process that asks after the first. False with why on failure.
bool kitLanguageDictionary(const KitLanguage& language, const std::string& rules, std::string* dictionary,
                           std::string* why);

// Adds the language's PRO, BNX, DIC and PHO databases to the folder (named after voice->base) and sets its
// code page and language id; false with why on failure.
bool addKitLanguage(const KitLanguage& language, VoiceFolder* voice, std::string* why);

// KitAnalysis::wordsPerToken over the voice of a ".ini" list, for a text in the voice's code page; empty
// with why on failure.
std::map<int, int> voiceWordsPerToken(const std::string& ini, const std::string& text, std::string* why);

// The words the text analysis of the voice folder at dir (its list base.ini) makes of text, as
// "key/nature" blank-separated, as the module tests read them; empty with why on failure.
std::string voiceKeys(const std::string& dir, const std::string& base, const std::string& text, std::string* why);

}  // namespace speech::kit
