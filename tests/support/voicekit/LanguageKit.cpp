#include "support/voicekit/LanguageKit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "core/front/BB_dbLs.h"
#include "nlp/nlpe/DLSTTS.h"
#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/phocode_dico.h"
#include "support/voicekit/LangBench.h"

namespace speech::kit {

namespace {

// Sub-match lists by reader family. A range's end hour and minutes are the start's pieces matched again,
// unless the list names entries of their own for them ("hh2", "mm2"), as some readers take them.
constexpr const char* kTimeEven = "hh - mm - ss";
constexpr const char* kTimeOdd = "hh mm ss";
constexpr const char* kTimeOddRange = "hh mm - ss";
constexpr const char* kTimeEnds = "hh hh2 mm mm2 ss";
constexpr const char* kTimeFrench = "hh - mm - ss - hh2";
constexpr const char* kTimeSpanish = "hh mm ss hh2 mm2";
constexpr const char* kTimePolish = "hh mm ss - - - - hh2 mm2";
constexpr const char* kTimeSwedish = "hh mm mm2 ss";
constexpr const char* kDateWide = "dd - - - mo - - - yy";
constexpr const char* kTelOdd = "- tn";
constexpr const char* kTelEven = "- - tn";

// Lists the kit writes itself: they are characters, not words.
const std::map<std::string, std::string>& literalEntries() {
  static const std::map<std::string, std::string> entries = {
      {"P#DIC#IGNORE", "#-_"},          {"P#DIC#PUNCT", "#.,!?"},
      {"P#NATVOY#STRUCT", "#aeiouy"},   {"P#NATCONS#STRUCT", "#bcdfghjklmnpqrstvwxz"},
      {"P#NATPONCT#STRUCT", "#.,;:!?"},
  };
  return entries;
}

std::string lowerAscii(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// Syllables of the wider set: a consonant and a vowel, 25 of them.
std::string syllables(std::size_t index) {
  static const char* const consonants[] = {"m", "n", "l", "s", "f"};
  static const char* const vowels[] = {"a", "e", "i", "o", "u"};
  std::vector<std::string> out;
  do {
    const std::size_t s = index % 25;
    out.push_back(std::string(consonants[s / 5]) + " " + vowels[s % 5]);
    index /= 25;
  } while (index > 0 || out.size() < 2);
  std::string text;
  for (auto it = out.rbegin(); it != out.rend(); ++it) text += (text.empty() ? "" : " ") + *it;
  return text;
}

// Keys asked with the natures asked (-1 any), by one context, and whether the one text being read asked
// for one the dictionary it ran over (known) lacks.
struct KeyLog {
  const NLPE_Context* context = nullptr;
  KitKeys keys;
  const KitKeys* known = nullptr;
  bool missed = false;
};

// Whether a kit dictionary made of known answers the lookup: an entry asked for a nature has it among its
// pairs, and an entry of no nature asked has nature 41 alone.
bool answers(const KitKeys& known, const std::string& key, int nature) {
  const auto it = known.find(key);
  if (it == known.end()) return false;
  if (nature < 0) return true;
  const bool any = std::any_of(it->second.begin(), it->second.end(), [](int n) { return n >= 0; });
  return any ? it->second.count(nature) > 0 : nature == 41;
}

void logLookup(void* data, const NLPE_Context* context, const char* key, int nature) {
  auto* log = static_cast<KeyLog*>(data);
  if (context != log->context) return;
  // Case entries (nature 5) are raw bytes, not words: the readers fall back without them.
  if (nature == 5 || !key || !*key || literalEntries().count(key)) return;
  // A number sign ("#8") leaves an amount of no currency: the keys of a currency without a name have no word.
  for (const char* nameless : {"P#CU#", "P#CU#sing", "P#CU##C", "P#CU##Csing"}) {
    if (std::strcmp(key, nameless) == 0) return;
  }
  for (const char* p = key; *p; ++p) {
    if (*p == '\t' || *p == '\n' || *p == '\r' || *p == ' ') return;
  }
  log->keys[key].insert(nature);
  if (log->known && !answers(*log->known, key, nature)) log->missed = true;
}

}  // namespace

std::string kitDictionary(const KitKeys& keys, int codePage) {
  TextDictSpec d;
  d.headers = {"#0#: kit words"};
  std::string vowels, consonants;
  if (codePage) {
    const CodePageTables tables = codePageTables(codePage);
    for (int c = 0x80; c < 256; ++c) {
      if (!tables.wordLetters[static_cast<std::size_t>(c)]) continue;
      const std::string& sound = tables.sounds[static_cast<std::size_t>(c)];
      (sound.size() == 1 && std::strchr("aeiou", sound[0]) ? vowels : consonants) += static_cast<char>(c);
    }
  }
  for (const auto& [key, value] : literalEntries()) {
    const std::string more = key == "P#NATVOY#STRUCT" ? vowels : key == "P#NATCONS#STRUCT" ? consonants : "";
    d.entries.push_back({key, 1, value + more});
  }
  const std::vector<TextDictEntry> kitWords = {
      {"ma", 1, "m a"}, {"mama", 1, "m a m a"}, {"mi", 1, "m i"}, {"sami", 1, "s a m i"}};
  std::size_t index = 0;
  for (const auto& [key, natures] : keys) {
    // Keys and the kit's words never share a sound.
    std::string sound = syllables(index++);
    while (
        std::any_of(kitWords.begin(), kitWords.end(), [&](const TextDictEntry& w) { return w.transcription == sound; }))
      sound = syllables(index++);
    TextDictEntry e{key, 41, sound + kitFigureTail(key)};
    for (int n : natures) {
      if (n >= 0) e.pairs.push_back({n, 100});
    }
    if (e.pairs.empty()) e.pairs.push_back({41, 100});
    e.number = e.pairs.front().first;
    d.entries.push_back(e);
  }
  for (const TextDictEntry& w : kitWords) {
    if (!keys.count(w.key)) d.entries.push_back(w);
  }
  return textDictionary(d);
}

bool KitAnalysis::open(const std::string& ini, std::string* why) {
  if (BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list_) != 0) {
    *why = "cannot read " + ini;
    return false;
  }
  if (NLPE_alloc(list_, rec_) != 0) {
    *why = "the text analysis asks for no memory";
    return false;
  }
  for (BB_MemRec& r : rec_) {
    blocks_.emplace_back(r.size + 64);
    r.base = blocks_.back().data();
  }
  int error = 0;
  ctx = NLPE_initEx(rec_, list_, &error, nullptr, nullptr, nullptr);
  if (!ctx) {
    *why = "the text analysis does not start: " + std::to_string(error);
    return false;
  }
  s = NLPE_creatDLSTTS(ctx, "BBNLP");
  if (!s) *why = "no text object";
  return s != nullptr;
}

KitAnalysis::~KitAnalysis() {
  if (ctx) NLPE_destroyNLP_Struct(ctx);
  if (list_) BB_dbLsFree(list_);
}

std::string KitAnalysis::words(const std::string& text) {
  NLPE_destroyDLSTTS(ctx, s, 1);
  if (NLPE_dlstts(ctx, s, text.c_str()) <= 0) return {};
  std::string out;
  for (NLPE_Word* w = s->wordHeader ? s->wordHeader->next : nullptr; w; w = w->next) {
    if (!w->text) continue;
    out += (out.empty() ? "" : " ") + std::string(w->text) + "/" + std::to_string(w->type);
  }
  return out;
}

std::string KitAnalysis::phonemes(const std::string& text) {
  NLPE_destroyDLSTTS(ctx, s, 1);
  if (NLPE_dlstts(ctx, s, text.c_str()) <= 0) return {};
  std::string out;
  const NLPE_Word* word = nullptr;
  for (const NLPE_Phoneme* p = s->phonemeHeader ? s->phonemeHeader->next : nullptr; p; p = p->next) {
    if (!out.empty()) out += p->word != word ? " | " : " ";
    word = p->word;
    // A module may write a vowel's stress after its name ("a1"): the phoneme is its name's letters.
    std::string name = p->name;
    while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    out += name;
  }
  return out;
}

std::map<int, int> KitAnalysis::wordsPerToken(const std::string& text) {
  std::map<int, int> counts;
  for (std::size_t at = 0; at < text.size();) {
    NLPE_destroyDLSTTS(ctx, s, 1);
    const int taken = NLPE_dlstts(ctx, s, text.c_str() + at);
    if (taken <= 0) break;
    for (const NLPE_WordIn* t = s->wordInHeader ? s->wordInHeader->next : nullptr; t; t = t->next) {
      if (t->wordCount > 0) counts[static_cast<int>(at) + s->skipCount + t->first - 1] += t->wordCount;
    }
    at += static_cast<std::size_t>(taken);
  }
  return counts;
}

const std::vector<KitLanguage>& kitLanguages() {
  static const std::vector<KitLanguage> languages = {
      {0x3356, "arm", "Arabic", 1256, kTimeOdd, "int dec - pre cur", kDateWide, kTelOdd, false, false},
      {0x3456, "czc", "Czech", 1250, kTimeOdd, "int dec - cur", "dd - - mo yy", kTelOdd, false, false},
      {0x3556, "dub", "Dutch", 1252, kTimeEnds, "- pre cur int - dec", kDateWide, kTelOdd, false, false},
      {0x3656, "dun", "Flemish", 1252, kTimeEnds, "- pre cur int - dec", kDateWide, kTelOdd, false, false},
      {0x3756, "eng", "British English", 1252, kTimeEnds, "- cur - int - dec", kDateWide, kTelOdd, true, false},
      {0x3856, "enu", "US English", 1252, kTimeEven, "int - dec - - - cur", kDateWide, kTelEven, true, false},
      {0x3956, "frf", "French", 1252, kTimeFrench, "int - dec - - - cur", kDateWide, kTelEven, false, false},
      {0x3A56, "dad", "Danish", 1252, kTimeEnds, "- pre cur int - dec", kDateWide, kTelOdd, false, false},
      {0x3B56, "non", "Norwegian", 1252, kTimeEven, "int dec cur", kDateWide, kTelOdd, false, false},
      {0x3C56, "fif", "Finnish", 1252, kTimeOdd, "- cur - int - dec", "dd - mo - yy", kTelOdd, false, true},
      {0x3D56, "spm", "Mexican Spanish", 1252, kTimeSpanish, "int dec - pre cur", kDateWide, "tn", false, false},
      {0x3E56, "spu", "US Spanish", 1252, kTimeSpanish, "int dec - pre cur", kDateWide, "tn", false, false},
      {0x3F56, "rur", "Russian", 1251, kTimeOdd, "int dec - cur", "dd - mo - yy", kTelOdd, false, false},
      {0x4056, "ged", "German", 1252, kTimeEven, "int dec cur", kDateWide, kTelOdd, false, false},
      {0x4156, "grg", "Greek", 1253, kTimeEven, "int - dec - - - cur", kDateWide, kTelEven, false, false},
      {0x4356, "iti", "Italian", 1252, kTimeEven, "int - dec - - - cur", kDateWide, kTelEven, false, false},
      {0x4456, "pob", "Brazilian Portuguese", 1252, kTimeEven, "int - dec - - - cur", kDateWide, kTelEven, false,
       false},
      {0x4556, "poe", "European Portuguese", 1252, kTimeEven, "int - dec - - - cur", kDateWide, kTelEven, false, false},
      {0x4656, "sps", "Castilian Spanish", 1252, kTimeSpanish, "int dec - pre cur", kDateWide, "tn", false, false},
      {0x4756, "sws", "Swedish", 1252, kTimeSwedish, "- pre cur int - dec", kDateWide, kTelOdd, false, true},
      {0x4856, "tut", "Turkish", 1254, kTimeOddRange, "- pre cur int - dec", kDateWide, kTelOdd, false, false},
      {0x4956, "frc", "Canadian French", 1252, kTimeFrench, "int - dec - - - cur", kDateWide, kTelEven, false, false},
      {0x4B56, "pop", "Polish", 1250, kTimePolish, "int dec cur", "dd mo yy", "tn", false, false},
      {0x4D56, "eni", "Indian English", 1252, kTimeEnds, "- cur - int - dec", kDateWide, kTelOdd, true, false},
      {0x4E56, "cas", "Catalan", 1252, kTimeOdd, "int dec - pre cur", kDateWide, kTelOdd, false, false},
  };
  return languages;
}

const KitLanguage* findKitLanguage(const std::string& idCodeOrName) {
  const std::string wanted = lowerAscii(idCodeOrName);
  char* rest = nullptr;
  const long id = std::strtol(idCodeOrName.c_str(), &rest, 0);
  const bool numeric = !idCodeOrName.empty() && rest && !*rest;
  for (const KitLanguage& l : kitLanguages()) {
    if ((numeric && id == l.id) || wanted == l.code || wanted == lowerAscii(l.name)) return &l;
  }
  return nullptr;
}

std::string kitLanguageNames() {
  std::string out;
  for (const KitLanguage& l : kitLanguages()) {
    char id[8];
    std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(l.id));
    out += std::string(id) + " " + l.code + " " + l.name + "\n";
  }
  return out;
}

KitLocale kitLanguageLocale(const KitLanguage& l) {
  static const std::map<std::string, KitLocale> locales = {
      {"arm", {"ar-SA", 16}}, {"czc", {"cs-CZ", 56}}, {"dub", {"nl-NL", 5}},  {"dun", {"nl-BE", 6}},
      {"eng", {"en-GB", 2}},  {"enu", {"en-US", 0}},  {"frf", {"fr-FR", 1}},  {"dad", {"da-DK", 9}},
      {"non", {"nb-NO", 12}}, {"fif", {"fi-FI", 17}}, {"spm", {"es-MX", 86}}, {"spu", {"es-US", 86}},
      {"rur", {"ru-RU", 49}}, {"ged", {"de-DE", 3}},  {"grg", {"el-GR", 20}}, {"iti", {"it-IT", 4}},
      {"pob", {"pt-BR", 71}}, {"poe", {"pt-PT", 10}}, {"sps", {"es-ES", 8}},  {"sws", {"sv-SE", 7}},
      {"tut", {"tr-TR", 24}}, {"frc", {"fr-CA", 11}}, {"pop", {"pl-PL", 42}}, {"eni", {"en-IN", 33}},
      {"cas", {"ca-ES", 73}},
  };
  const auto it = locales.find(l.code);
  return it == locales.end() ? KitLocale{"en-US", 0} : it->second;
}

bool kitWritesHourH(const KitLanguage& l) { return std::string(l.code) == "frf" || std::string(l.code) == "frc"; }

char kitGroupSeparator(const KitLanguage& l) {
  // Mexican and US Spanish write the point for decimals, as their locales do, and group with the comma.
  if (l.english || std::string(l.code) == "spm" || std::string(l.code) == "spu") return ',';
  static const std::set<std::string> blank = {"frf", "frc", "sws", "fif", "non", "rur", "czc", "pop"};
  return blank.count(l.code) ? ' ' : '.';
}

std::string kitGroupedNumber(const KitLanguage& l, const std::string& digits) {
  const bool lakhs = std::string(l.code) == "eni";
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const std::size_t left = digits.size() - i;
    if (i > 0 && (left == 3 || (left > 3 && (lakhs ? (left - 3) % 2 == 0 : left % 3 == 0))))
      out += kitGroupSeparator(l);
    out += digits[i];
  }
  return out;
}

std::string kitDecimalPoints(const KitLanguage& l) {
  if (l.english) return ".";
  const std::string code = l.code;
  return code == "spm" || code == "spu" ? ",." : ",";
}

char kitEuro(int codePage) { return codePage == 1251 ? '\x88' : '\x80'; }

std::vector<std::pair<std::uint8_t, std::uint8_t>> kitLetterRanges(int codePage) {
  const CodePageTables tables = codePageTables(codePage);
  std::vector<std::pair<std::uint8_t, std::uint8_t>> runs;
  for (int b = 0x80; b < 256; ++b) {
    if (!tables.wordLetters[static_cast<std::size_t>(b)]) continue;
    if (!runs.empty() && runs.back().second == b - 1) {
      runs.back().second = static_cast<std::uint8_t>(b);
    } else {
      runs.push_back({static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b)});
    }
  }
  // Range classes end at 29 (30 is "none"): the runs closest together are joined until they fit.
  constexpr std::size_t kMostRuns = 29 - 3;
  while (runs.size() > kMostRuns) {
    std::size_t closest = 0;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i + 1].first - runs[i].second < runs[closest + 1].first - runs[closest].second) closest = i;
    }
    runs[closest].second = runs[closest + 1].second;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
  std::vector<std::pair<std::uint8_t, std::uint8_t>> ranges = {{'a', 'z'}, {'A', 'Z'}, {'0', '9'}};
  ranges.insert(ranges.end(), runs.begin(), runs.end());
  return ranges;
}

KitRangeEnd kitRangeEnd(const KitLanguage& l) {
  const std::string list = std::string(" ") + l.timeList + " ";
  return {list.find(" hh2 ") != std::string::npos ? "@hh2" : "@hh",
          list.find(" mm2 ") != std::string::npos ? "@mm2" : "@mm"};
}

std::string kitLanguageRules(const KitLanguage& l) {
  const KitRangeEnd end = kitRangeEnd(l);
  std::string time =
      "rule time = @hh ':' @mm '-' " + end.hour + " ':' " + end.minutes + " | @hh ':' @mm ':' @ss | @hh ':' @mm";
  if (l.dotTime) time += " | @hh '.' @mm";
  if (kitWritesHourH(l)) time += " | @hh 'h' @mm";
  // An amount takes its minus sign into its token, where its reader says it.
  const std::string minus = "'-'? ";
  // A currency sign before the amount or after it, glued to it or set apart by a blank ("$3.60", "$ 3.60",
  // "12,50 €", "12,50€"), makes an amount in every language, with a whole part or without ("$.50", ",50 €"),
  // its cents after the language's decimal point (and after a point too with the sign before); a reader that
  // tells the two places apart takes the sign before at an entry of its own. English writes "#" before a
  // number as its number sign ("#8"), never after one.
  const std::string before = std::string(" ") + l.numberList + " ";
  const std::string pre = before.find(" pre ") != std::string::npos ? "@pre" : "@cur";
  const std::string signs = "'$' | '" + std::string(1, kitEuro(l.codePage)) + "'" + (l.english ? " | '#'" : "") + "\n";
  const std::string after = l.english ? "~!'#' @cur" : "@cur";
  std::vector<std::string> points;
  for (const char p : kitDecimalPoints(l)) points.push_back("'" + std::string(1, p) + "'");
  std::vector<std::string> forms;
  const std::vector<std::string> pointsBefore =
      l.english ? std::vector<std::string>{"'.'"} : std::vector<std::string>{"'.'", "','"};
  for (const std::string& p : pointsBefore) {
    forms.push_back(minus + pre + " space? @int? " + p + " @dec");
    forms.push_back(pre + " space? '-' @int? " + p + " @dec");
  }
  forms.push_back(minus + pre + " space? @int");
  forms.push_back(pre + " space? '-' @int");
  for (const std::string& p : points) forms.push_back(minus + "@int? " + p + " @dec space? " + after);
  forms.push_back(minus + "@int space? " + after);
  for (const std::string& p : points) forms.push_back("@int " + p + " @dec");
  // Decimals without a whole part (".5"), not a figure's second separator (1.2.5).
  for (const std::string& p : points) forms.push_back("~!digit " + p + " @dec");
  forms.push_back("@int");
  std::string number = "rule number =";
  for (const std::string& f : forms) number += (number.back() == '=' ? " " : " | ") + f;
  // A minus before any other number is a sign of its own, read as one; a hyphen after a digit, a letter or a
  // day's or month's dot (8-9, x-5, 3.-5.5.) is not.
  std::string sign = "rule math = ~!digit ~!lower ~!'.' '-' ~digit";
  for (const std::string& p : points) sign += " | ~!digit ~!lower ~!'.' '-' ~" + p + " ~digit";
  sign += "\n";
  // Grouped whole numbers: a lead of one to three digits (two in lakhs), then the groups.
  const std::string sep = kitGroupSeparator(l) == ' ' ? "space" : "'" + std::string(1, kitGroupSeparator(l)) + "'";
  const std::string grouped = std::string(l.code) == "eni" ? "digit digit? @grp2* @grp" : "digit digit? digit? @grp+";
  // English writes a date's month first (3/14/2015), the others its day.
  const std::string date =
      l.english ? "@mo '/' @dd '/' @yy | @mo '.' @dd '.' @yy" : "@dd '.' @mo '.' @yy | @dd '/' @mo '/' @yy";
  // Every letter of the code page: the text reaches the rules in lower case.
  std::string letters = "lower";
  const auto ranges = kitLetterRanges(l.codePage);
  for (std::size_t c = 4; c <= ranges.size(); ++c) letters += " | range" + std::to_string(c);
  // The first rule that matches at a place makes the token: a date before a time written with a dot.
  return "# " + std::string(l.name) + ": the pieces its readers take\n" +
         "rule telephone = @tn\n"
         "list telephone " +
         l.telephoneList +
         "\n"
         "rule date = " +
         date +
         "\n"
         "list date " +
         l.dateList + "\n" + time + "\nlist time " + l.timeList + "\n" + number + "\nlist number " + l.numberList +
         "\n" + sign +
         "rule word = @letter+\n"
         "rule punct = ',' | '.' | '!' | '?'\n"
         "sub letter = " +
         letters +
         "\n"
         "sub tn = digit digit digit '-' digit digit digit digit\n"
         "sub hh = digit digit?\n"
         "sub mm = digit digit\n"
         "sub ss = digit digit\n"
         "sub dd = digit digit?\n"
         "sub mo = digit digit?\n"
         "sub yy = digit digit digit digit\n"
         "sub int = " +
         grouped +
         " | digit+\n"
         "sub grp = " +
         sep +
         " digit digit digit !digit\n"
         "sub grp2 = " +
         sep +
         " digit digit !digit\n"
         "sub dec = digit+\n"
         "sub cur = " +
         signs + (pre == "@pre" ? "sub pre = " + signs : "") + (end.hour == "@hh2" ? "sub hh2 = digit digit?\n" : "") +
         (end.minutes == "@mm2" ? "sub mm2 = digit digit\n" : "") +
         // Tags such as \rspd=200\ reach the engine as tags, not as the words and numbers inside them.
         "rule tag = '\\' upper* lower* '='? digit* '\\'\n";
}

std::vector<std::string> kitLanguageTexts(const KitLanguage& l) {
  std::vector<std::string> texts = {"0",     "7",     "42",   "100",      "1100",       "2015", "1000000",
                                    "14:05", "12:00", "0:00", "14:30:15", "9:30-10:15", "8-9",  "555-1234"};
  if (l.english) {
    for (const char* t : {"3.5", "$12.50", "$1", "3/14/2015", "12/1/1999", "0.05", "$0.07", "$1000000.99"})
      texts.push_back(t);
    // Euros too, the sign before the amount or after it.
    for (const char* amount : {"12.50", "1", "0.01", "0.07", "1000000.99"})
      texts.push_back("\x80" + std::string(amount));
    for (const char* t : {"12.50 \x80", "1 \x80"}) texts.push_back(t);
    // An amount without a whole part, and the number sign.
    for (const char* t : {"$.50", "$.01", "\x80.50", ".50 \x80", "#8", "#1"}) texts.push_back(t);
  } else {
    for (const char* t :
         {"3,5", "12,50 \x80", "1 \x80", "14.3.2015", "1.12.1999", "14/3/2015", "0,05", "0,07 \x80", "1000000,99 \x80"})
      texts.push_back(t);
    // A currency sign after the amount or before it, its cents after a comma or a point.
    for (const char* t : {"12,50 $", "1 $", "$12.50", "$1", "$0.07", "$1000000.99",
                          "\x80"
                          "12,50",
                          "\x80"
                          "1"})
      texts.push_back(t);
    // An amount without a whole part.
    for (const char* t : {"$.50", "$.01", "\x80,50", ",50 \x80", ",01 $"}) texts.push_back(t);
  }
  // Every hour of the clock, whole and with minutes: a reader may say each by a key of its own, and a whole
  // hour with a word of its own (the English "o'clock" after noon and before).
  for (int hour = 0; hour <= 24; ++hour) {
    for (const char* minutes : {":00", ":05"}) texts.push_back(std::to_string(hour) + minutes);
  }
  for (const char* t : {"1:00:00", "13:00:00"}) texts.push_back(t);
  if (l.dotTime) texts.push_back("9.30");
  if (kitWritesHourH(l)) texts.push_back("12h30");
  for (std::string& t : texts) std::replace(t.begin(), t.end(), '\x80', kitEuro(l.codePage));
  // The words of every number: 0 to 99, the hundreds, and each magnitude in the forms its count can ask
  // for (one, a few, many, and compounds that end in one or two), with what joins it to the rest.
  for (int n = 0; n < 100; ++n) texts.push_back(std::to_string(n));
  for (int n = 100; n < 1000; n += 100) {
    for (int rest : {0, 1, 21}) texts.push_back(std::to_string(n + rest));
  }
  for (const char* magnitude : {"000", "000000", "000000000"}) {
    for (int count : {1, 2, 3, 5, 21, 22, 25, 101, 121}) {
      texts.push_back(std::to_string(count) + magnitude);
      texts.push_back(std::to_string(count) + std::string(magnitude).substr(1) + "1");
    }
  }
  // A number's minus, alone and in an amount, and its leading zeros: a reader spells each digit after one.
  const std::string euro(1, kitEuro(l.codePage));
  for (const std::string& t :
       l.english ? std::vector<std::string>{"-5", "-3.5", "-$12.50", "-$1"}
                 : std::vector<std::string>{"-5", "-3,5", "-12,50 " + euro, "-1 " + euro, "-$12.50", "-$1"})
    texts.push_back(t);
  for (const char* t : {"0123456789", "007"}) texts.push_back(t);
  // Digits a reader says one by one, each by a word of its own: those of a decimal of more than three
  // digits, and of a telephone number's longer runs.
  texts.push_back(std::string("3") + (l.english ? "." : ",") + "1234567890");
  for (const char* t : {"555-0123", "555-4567", "555-8901"}) texts.push_back(t);
  return texts;
}

std::vector<std::string> kitLanguageSweeps(const KitLanguage& l) {
  std::vector<std::string> texts;
  auto two = [](int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; };
  // Every hour of the clock, written with and without a leading zero (a reader may say the two by keys of
  // their own), whole, with minutes, with seconds, and at either end of a range; a whole hour may have a
  // word of its own (the English "o'clock" after noon and before).
  for (int hour = 0; hour <= 24; ++hour) {
    std::vector<std::string> forms = {std::to_string(hour)};
    if (hour < 10) forms.push_back(two(hour));
    for (const std::string& h : forms) {
      for (const char* rest : {":00", ":05", ":00:00", ":05:30", ":00:07"}) texts.push_back(h + rest);
      texts.push_back(h + ":00-" + std::to_string((hour + 1) % 24) + ":30");
      texts.push_back("8:30-" + h + ":00");
      texts.push_back("8:30-" + h + ":45");
      if (l.dotTime) texts.push_back(h + ".05");
      if (kitWritesHourH(l)) texts.push_back(h + "h05");
    }
  }
  // Every minute and second, at hours a reader may say apart (midnight, noon, the afternoon), and at the
  // end of a range.
  for (int n = 0; n < 60; ++n) {
    for (const char* hour : {"0:", "12:", "14:"}) texts.push_back(hour + two(n));
    texts.push_back("14:30:" + two(n));
    texts.push_back("14:" + two(n) + ":00");
    texts.push_back("9:30-10:" + two(n));
  }
  // Every day and month of a date, with and without a leading zero, and the years of two centuries.
  auto date = [&](const std::string& day, const std::string& month, int year) {
    const std::string y = std::to_string(year);
    return l.english ? month + "/" + day + "/" + y : day + "." + month + "." + y;
  };
  for (int day = 1; day <= 31; ++day) {
    texts.push_back(date(std::to_string(day), "3", 2015));
    if (day < 10) texts.push_back(date(two(day), "03", 2015));
    if (!l.english) texts.push_back(std::to_string(day) + "/3/2015");
  }
  for (int month = 1; month <= 12; ++month) {
    texts.push_back(date("14", std::to_string(month), 2015));
    if (month < 10) texts.push_back(date("14", two(month), 2015));
  }
  for (int year = 1900; year < 2100; ++year) texts.push_back(date("14", "3", year));
  // Every whole number to 999, and each magnitude after every form of count: each count to 199 (with and
  // without a hundred before its tens and units), and the higher hundreds alone and before the endings
  // a count's form can follow (one, two, a few, many, the teens, compounds that end in one or two).
  for (int n = 0; n < 1000; ++n) texts.push_back(std::to_string(n));
  std::vector<int> counts;
  for (int n = 1; n < 200; ++n) counts.push_back(n);
  for (int h = 200; h < 1000; h += 100) {
    for (int rest : {0, 1, 2, 3, 5, 11, 12, 15, 21, 22, 25, 99}) counts.push_back(h + rest);
  }
  for (const std::string zeros : {"000", "000000", "000000000"}) {
    for (int count : counts) texts.push_back(std::to_string(count) + zeros);
    // A magnitude's word may change with the group below it: 5,001,000,000 besides 5,000,000,001.
    for (int count : {1, 2, 3, 5, 21, 22, 25, 101, 121})
      texts.push_back(std::to_string(count) + "001" + zeros.substr(3));
  }
  // A number before a word, as an amount, in a date and in a time.
  for (std::string& t : kitContextSweeps(l)) texts.push_back(std::move(t));
  return texts;
}

RuleTreeSpec kitLanguagePhoTree(const CodePageTables& tables) {
  RuleTreeSpec t = kitPhoTree();
  t.names = {"#", "a", "i", "m", "s", "_", "-", "e", "o", "u", "n", "l", "f"};
  TreeNode& root = t.nodes[0];
  std::set<int> taken;
  for (const TreeBranch& b : root.branches) taken.insert(b.value);
  for (int c = 1; c < 256; ++c) {
    const std::string& sound = tables.sounds[static_cast<std::size_t>(c)];
    if (sound.empty() || taken.count(c)) continue;
    const auto at = std::find(t.names.begin(), t.names.end(), sound);
    if (at == t.names.end()) continue;
    // The tree's letter features see the letters 253 to 255 as 25 to 27: those bytes mark its structure.
    const auto value = static_cast<std::uint8_t>(c >= 253 ? c - 228 : c);
    root.branches.push_back({value, static_cast<int>(at - t.names.begin())});
  }
  return t;
}

ProSpec kitLanguageProSpec() {
  ProSpec pro;
  pro.names = {"#", "a", "i", "m", "s", "_", "e", "o", "u", "n", "l", "f"};
  return pro;
}

DiphoneDbSpec kitLanguageDiphoneSpec(int coding) {
  DiphoneDbSpec spec;
  spec.coding = coding;
  spec.info = "kit language diphones";
  spec.phonemes = {"_", "a", "i", "m", "s", "e", "o", "u", "n", "l", "f"};
  spec.buckets = 31;
  const int N = spec.N;
  const double f0 = static_cast<double>(spec.rate) / N;
  auto vowelLike = [](const std::string& p) { return p.size() == 1 && std::strchr("aeiou", p[0]); };
  auto voiced = [&](const std::string& p) { return vowelLike(p) || p == "m" || p == "n" || p == "l"; };
  auto halfFrames = [&](const std::string& p) { return vowelLike(p) ? 3 : 2; };
  auto formants = [](const std::string& p) -> std::vector<Formant> {
    if (p == "m") return {{250, 60, 1.0}, {1200, 150, 0.15}, {2300, 200, 0.08}};
    if (p == "n") return {{250, 60, 1.0}, {1700, 150, 0.2}, {2700, 200, 0.1}};
    if (p == "l") return {{360, 60, 1.0}, {1300, 120, 0.4}, {2800, 180, 0.15}};
    return vowelFormants(p[0]);
  };
  std::uint32_t seed = 11;
  auto frame = [&](const std::string& p) -> Samples {
    if (p == "_") return silence(static_cast<std::size_t>(N));
    if (p == "s") return noise(seed++, static_cast<std::size_t>(N), 0.15);
    if (p == "f") return noise(seed++, static_cast<std::size_t>(N), 0.05);
    Samples s = vowelPeriod(f0, spec.rate, formants(p), 0.5);
    s.resize(static_cast<std::size_t>(N), 0);
    return s;
  };
  for (const auto& l : spec.phonemes) {
    for (const auto& r : spec.phonemes) {
      DiphoneEntry d;
      d.left = l;
      d.right = r;
      for (int i = 0; i < halfFrames(l); ++i) {
        d.frames.push_back(frame(l));
        d.marks.push_back(voiced(l) ? 2 : 0);
      }
      // An unvoiced run followed by voiced frames stores its second period as a frame of its own.
      if (!voiced(l) && voiced(r)) {
        d.frames.push_back(frame(l));
        d.marks.push_back(2);
      }
      d.boundary = static_cast<std::uint16_t>(d.frames.size() * N);
      for (int i = 0; i < halfFrames(r); ++i) {
        d.frames.push_back(frame(r));
        d.marks.push_back(voiced(r) ? 2 : 0);
      }
      if (!voiced(r)) d.pad = frame(r);
      spec.diphones.push_back(d);
    }
  }
  return spec;
}

UnitSelSpec kitLanguageUnitSelSpec() {
  UnitSelSpec s = kitUnitSelSpec();
  // Vowels bear the tone and are syllable nuclei; n and l are voiced consonants as m is, f unvoiced as s is.
  for (const UnitSelPhoneme& p : std::vector<UnitSelPhoneme>{{"e", 1, 1, 2500, 0, 2},
                                                             {"o", 1, 1, 3000, 0, 2},
                                                             {"u", 1, 1, 3500, 0, 2},
                                                             {"n", 3, 0, 4000, 0, 1},
                                                             {"l", 3, 0, 4500, 0, 1},
                                                             {"f", 4, 0, 5000, 0, 1}})
    s.phonemes.push_back(p);
  s.recording = {"_", "m", "a", "n", "e", "l", "i", "s", "o", "f", "u", "_", "n", "o", "m", "u", "l",
                 "a", "f", "e", "s", "i", "_", "l", "e", "f", "i", "m", "o", "s", "u", "n", "a", "_",
                 "f", "a", "s", "e", "m", "i", "n", "u", "l", "o", "_", "s", "a", "m", "a", "i", "_"};
  return s;
}

std::vector<Database> kitLanguageDatabases(const KitLanguage& l, const std::string& rules,
                                           const std::string& dictionary, const std::string& base, std::string* why) {
  BnxSpec bnx = kitBnxSpec();
  bnx.languageId = l.id;
  bnx.ranges = kitLetterRanges(l.codePage);
  const CodePageTables tables = codePageTables(l.codePage);
  bnx.vectors[0] = tables.lower;
  bnx.vectors[1] = tables.lower;
  bnx.vectors[2] = tables.attributes;
  std::string error;
  if (!bnxRulesFromText(rules, &bnx, &error)) {
    *why = "the rules of " + std::string(l.name) + ": " + error;
    return {};
  }
  return {{"PRO", base + ".pro", "RAM", proResource(kitLanguageProSpec())},
          {"BNX", base + ".bnx", "RAM", bnxResource(bnx)},
          {"DIC", base + ".dic", "RAM", {dictionary.begin(), dictionary.end()}},
          {"PHO", base + ".pho", "RAM", ruleTree(kitLanguagePhoTree(tables))}};
}

bool writeKitLanguage(const KitLanguage& l, const std::string& rules, const std::string& dictionary,
                      const std::string& dir, std::string* why) {
  VoiceFolder voice;
  voice.description.codepage = l.codePage;
  voice.description.lang = l.name;
  voice.description.isoCode = kitLanguageLocale(l).isoCode;
  voice.description.regionCode = kitLanguageLocale(l).regionCode;
  voice.databases = kitLanguageDatabases(l, rules, dictionary, voice.base, why);
  if (voice.databases.empty()) return false;
  if (!voice.write(dir)) {
    *why = "cannot write " + dir;
    return false;
  }
  return true;
}

std::string kitScratchFolder(const std::string& what) {
  static std::atomic<int> counter{0};
  return (std::filesystem::temp_directory_path() /
          (what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
      .string();
}

bool gatherKitKeys(const KitLanguage& l, const std::string& rules, const std::vector<std::string>& texts,
                   KitKeys* gathered, std::string* why, const std::vector<std::string>* alone) {
  // Each round adds what the readers asked for and did not find; a found key can lead them to others. A
  // text that found every key it asked for reads the same over a larger dictionary: only the texts that
  // missed one are read again.
  const std::string dir = kitScratchFolder("kit-language");
  KeyLog keys;
  std::vector<std::string> pending;
  for (const std::string& text : texts) {
    // A reader may choose its words by what follows: the end, punctuation or a word.
    for (const char* after : {"", " .", " , mama"}) pending.push_back(text + after);
  }
  if (alone) pending.insert(pending.end(), alone->begin(), alone->end());
  bool ok = true;
  for (int round = 0; round < 8 && ok && !pending.empty(); ++round) {
    if (!writeKitLanguage(l, rules, kitDictionary(keys.keys, l.codePage), dir, why)) {
      ok = false;
      break;
    }
    KitAnalysis a;
    if (!a.open(dir + "/kit.ini", why)) {
      ok = false;
      break;
    }
    const KitKeys known = keys.keys;
    keys.context = a.ctx;
    keys.known = &known;
    std::vector<std::string> missed;
    setDicoLookupLog(logLookup, &keys);
    for (const std::string& text : pending) {
      keys.missed = false;
      a.words(text);
      if (keys.missed) missed.push_back(text);
    }
    setDicoLookupLog(nullptr, nullptr);
    keys.known = nullptr;
    pending = std::move(missed);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  *gathered = std::move(keys.keys);
  return ok;
}

namespace {

bool gatherKitDictionary(const KitLanguage& l, const std::string& rules, std::string* dictionary, std::string* why) {
  KitKeys keys;
  const std::vector<std::string> sweeps = kitLanguageSweeps(l);
  if (!gatherKitKeys(l, rules, kitLanguageTexts(l), &keys, why, &sweeps)) return false;
  *dictionary = kitDictionary(keys, l.codePage);
  return true;
}

bool readWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  *text = bytes.str();
  return true;
}

}  // namespace

bool kitLanguageDictionary(const KitLanguage& l, const std::string& rules, std::string* dictionary, std::string* why) {
  namespace fs = std::filesystem;
  const char* shared = std::getenv("KELVO_KIT_SHARED");
  std::error_code ec;
  if (!shared || !*shared || !fs::is_directory(shared, ec)) return gatherKitDictionary(l, rules, dictionary, why);
  const std::string path = std::string(shared) + "/kit-" + l.code + ".dic";
  if (readWhole(path, dictionary)) return true;
  // Processes that ask together wait for the first to gather it rather than each gathering it again; it comes
  // into place whole, and one that ended while gathering leaves only its temporary.
  const int lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
    if (lock >= 0) ::close(lock);
    return gatherKitDictionary(l, rules, dictionary, why);
  }
  bool ok = readWhole(path, dictionary);
  if (!ok) {
    ok = gatherKitDictionary(l, rules, dictionary, why);
    const std::string mine = path + ".tmp-" + std::to_string(::getpid());
    if (ok) {
      std::ofstream(mine, std::ios::binary) << *dictionary;
      std::string written;
      if (readWhole(mine, &written) && written == *dictionary) fs::rename(mine, path, ec);
    }
    fs::remove(mine, ec);
  }
  ::close(lock);
  return ok;
}

bool addKitLanguage(const KitLanguage& l, VoiceFolder* voice, std::string* why) {
  const std::string rules = kitLanguageRules(l);
  std::string dictionary;
  if (!kitLanguageDictionary(l, rules, &dictionary, why)) return false;
  std::vector<Database> databases = kitLanguageDatabases(l, rules, dictionary, voice->base, why);
  if (databases.empty()) return false;
  voice->description.codepage = l.codePage;
  voice->description.lang = l.name;
  voice->description.isoCode = kitLanguageLocale(l).isoCode;
  voice->description.regionCode = kitLanguageLocale(l).regionCode;
  for (Database& d : databases) voice->databases.push_back(std::move(d));
  return true;
}

std::map<int, int> voiceWordsPerToken(const std::string& ini, const std::string& text, std::string* why) {
  KitAnalysis a;
  if (!a.open(ini, why)) return {};
  return a.wordsPerToken(text);
}

std::string voiceKeys(const std::string& dir, const std::string& base, const std::string& text, std::string* why) {
  KitAnalysis a;
  if (!a.open(dir + "/" + base + ".ini", why)) return {};
  return a.words(text);
}

}  // namespace speech::kit
