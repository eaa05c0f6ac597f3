/*
 * Builds, replays and stores a text record of what a language's readers do with numbers, times,
 * dates, amounts and the like. makeReaderCorpus gathers the lexicon keys the texts need and passes
 * them to record, which writes the lexicon and then runs the texts twice, with the full lexicon
 * and with some keys taken out. replayReaderCorpus takes lexicon and texts out of such a record
 * and runs record again, so the two results can be compared as text. Writer and parser must change
 * together: the escapes, the tabs between fields and the "== " before a section.
 */
#include "support/ReaderCorpus.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "nlp/nlpe/phocode_dico.h"

namespace speech::kit {

namespace {

// Escaping control bytes keeps tabs and newlines free to part fields and lines, and escaping the
// backslash itself lets unescaped tell a real one apart: a tab becomes \x09, a backslash \x5C.
std::string escaped(const std::string& text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b >= 0x7F || ch == '\\') {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape is four characters long, so i + 3 must lie inside the text; a shorter tail is
    // copied as it stands. The two characters after "\x" are expected to be hex digits, as escaped
    // writes them.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(text);
  while (std::getline(in, field, at)) out.push_back(field);
  return out;
}

// A fixed third of the keys, by a hash that does not change between builds.
bool dropped(const std::string& key) {
  // 32-bit FNV-1a. Unsigned overflow wraps by definition, so the same keys are dropped on each
  // platform, which std::hash does not promise.
  std::uint32_t h = 2166136261u;
  for (const char ch : key) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
  return h % 3 == 0;
}

struct Lookups {
  const NLPE_Context* context = nullptr;
  std::string keys;
};

void logLookup(void* data, const NLPE_Context* context, const char* key, int nature) {
  auto* log = static_cast<Lookups*>(data);
  if (context != log->context || !key) return;
  if (!log->keys.empty()) log->keys += ' ';
  log->keys += escaped(key) + "/" + (nature < 0 ? std::string("*") : std::to_string(nature));
}

// "== name" then a line per text.
bool recordSection(const KitLanguage& l, const KitKeys& keys, const std::vector<std::string>& texts,
                   const std::string& name, std::string* out, std::string* why) {
  const std::string dir = kitScratchFolder("reader-corpus");
  bool ok = writeKitLanguage(l, readerCorpusRules(l), kitDictionary(keys, l.codePage), dir, why);
  if (ok) {
    KitAnalysis a;
    ok = a.open(dir + "/kit.ini", why);
    if (ok) {
      *out += "== " + name + "\n";
      Lookups log;
      log.context = a.ctx;
      // The hook is given a pointer to the local log, so it must be taken off again before log
      // goes out of scope.
      setDicoLookupLog(logLookup, &log);
      for (const std::string& text : texts) {
        log.keys.clear();
        // Making the words is what fills log.keys, so it has to happen before the line below reads
        // them.
        const std::string words = a.words(text);
        *out += escaped(text) + "\t" + log.keys + "\t" + escaped(words) + "\n";
      }
      setDicoLookupLog(nullptr, nullptr);
    }
  }
  std::error_code ignored;
  // The analysis is out of scope by now, so the kit's files can go. The folder is removed after a
  // failure too, and the error_code form reports a failed removal without throwing.
  std::filesystem::remove_all(dir, ignored);
  return ok;
}

bool record(const KitLanguage& l, const KitKeys& keys, const std::vector<std::string>& texts, std::string* corpus,
            std::string* why) {
  std::string out = "# What the " + std::string(l.name) +
                    " readers say: the lexicon (key, natures), then per text the keys looked up and the words made\n";
  for (const auto& [key, natures] : keys) {
    std::string n;
    for (const int x : natures) n += (n.empty() ? "" : ",") + std::to_string(x);
    out += escaped(key) + "\t" + n + "\n";
  }
  // Leaving keys out shows what the readers do when a word they look up is missing. The corpus is
  // handed over only when both sections succeeded.
  KitKeys fewer;
  for (const auto& [key, natures] : keys) {
    if (!dropped(key)) fewer.emplace(key, natures);
  }
  if (!recordSection(l, keys, texts, "full", &out, why) || !recordSection(l, fewer, texts, "dropped", &out, why))
    return false;
  *corpus = std::move(out);
  return true;
}

// A text a reader takes: a digit, no key ("#"), no expected word ("ma/13"), no command line.
bool readerText(const std::string& text) {
  const bool digit = std::any_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!digit || text.size() > 30 || text.find_first_of("#'\n") != std::string::npos || text.find("--") == 0 ||
      text.find("2>") != std::string::npos)
    return false;
  // Lists of natures ("2 38 38 2") and ids ("0x4656") are what tests expect, not texts.
  if (text.rfind("0x", 0) == 0) return false;
  std::istringstream words(text);
  std::string w;
  int count = 0;
  while (words >> w) {
    ++count;
    // The last slash parts text from nature. "ma/13" has digits after it but letters before, so it
    // is an expected word and refused; "3/4" and "14/3/2015" hold only digits and slashes before
    // it and stay.
    const std::size_t slash = w.rfind('/');
    if (slash == std::string::npos || slash + 1 == w.size()) continue;
    const bool natureAfter = w.find_first_not_of("0123456789", slash + 1) == std::string::npos;
    const bool digitsBefore = w.find_first_not_of("0123456789/", 0) >= slash;
    if (natureAfter && !digitsBefore) return false;
  }
  return count < 3 || text.find_first_not_of("0123456789 ") != std::string::npos;
}

std::string twoDigits(int n) { return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

std::string readerCorpusRules(const KitLanguage& l) {
  std::string rules = kitLanguageRules(l);
  // Puts the new alternatives right after the rule's head, ahead of the existing ones: "rule x =
  // A" with "B" becomes "rule x = B | A". Rules without that head are left alone.
  auto widen = [&](const std::string& head, const std::string& first) {
    const std::size_t at = rules.find(head);
    if (at != std::string::npos) rules.insert(at + head.size(), first + " | ");
  };
  widen("rule date = ", "@dd '-' @dd '.' @mo '.' @yy | @dd '.' '-' @dd '.' @mo '.' @yy");
  const KitRangeEnd end = kitRangeEnd(l);
  widen("rule time = ", "@hh ':' @mm ':' @ss '-' " + end.hour + " ':' " + end.minutes + " | @hh ':' @mm '-' " +
                            end.hour + " | @hh '-' " + end.hour + " ':' " + end.minutes + " | @hh '-' " + end.hour);
  // The new rule goes in front of the number rule, which must be there: std::string::insert throws
  // std::out_of_range for npos.
  const std::size_t number = rules.find("rule number = ");
  rules.insert(number, "rule fraction = @int '/' @dec\nlist fraction int dec\n");
  return rules;
}

std::vector<std::string> readerCorpusTexts(const KitLanguage& l) {
  std::vector<std::string> t;
  for (int n = 0; n <= 21; ++n) t.push_back(std::to_string(n));
  // From 23 to 93 in steps of 7, eleven numbers cover each last digit and each ten from 20 to 90.
  for (int n = 23; n < 100; n += 7) t.push_back(std::to_string(n));
  for (const char* n :
       {"100",      "101",        "110",        "115",          "120",    "200",    "201",     "999",     "1000",
        "1001",     "1010",       "1100",       "1234",         "1999",   "2000",   "2001",    "2015",    "10000",
        "10001",    "12345",      "21000",      "100000",       "101000", "999999", "1000000", "1000001", "2500000",
        "21000000", "1000000000", "2000000001", "123456789012", "007",    "0042"})
    t.push_back(n);
  const char sep = l.english ? '.' : ',';
  for (const char* d : {"0_5", "3_5", "0_05", "12_345", "100_0", "1_001", "21_21", "1000_75"}) {
    std::string s = d;
    std::replace(s.begin(), s.end(), '_', sep);
    t.push_back(s);
  }
  if (l.english) {
    for (const char* m : {"$1", "$0.01", "$1.00", "$2.01", "$12.50", "$21.21", "$1000", "$1000000", "$100.99"})
      t.push_back(m);
  } else {
    for (const char* m : {"1 \x80", "0,01 \x80", "1,00 \x80", "2,01 \x80", "12,50 \x80", "21,21 \x80", "1000 \x80",
                          "1000000 \x80", "100,99 \x80", "1 $", "12,50 $"}) {
      t.push_back(m);
      // The byte \x80 only marks the place; the sign that goes into the text is the one kitEuro
      // gives for the language's code page.
      std::replace(t.back().begin(), t.back().end(), '\x80', kitEuro(l.codePage));
    }
  }
  for (int h : {0, 1, 2, 9, 11, 12, 13, 14, 17, 21, 23, 24}) {
    for (int m : {0, 1, 5, 15, 30, 45, 59}) t.push_back(std::to_string(h) + ":" + twoDigits(m));
  }
  for (const char* x : {"0:00:01", "9:05:00", "14:30:15", "23:59:59", "12:00:30", "9:30-10:15", "10:00-12:30",
                        "23:00-1:00", "10:15-12", "10-12:30", "8-9", "10:15:30-12:00", "12:00-12:00", "0:30-0:45"})
    t.push_back(x);
  if (l.dotTime) {
    for (const char* x : {"9.30", "12.00", "0.05"}) t.push_back(x);
  }
  for (const char* d :
       {"1.1.2000", "14.3.2015", "31.12.1999", "1.12.1999", "29.2.2016", "2.11.1815", "7.7.2007", "14/3/2015",
        "3/12/2015", "1.1.1900", "10.10.2010", "14-15.3.2015", "1-2.1.2000", "30.-31.12.1999"})
    t.push_back(d);
  for (const char* f : {"1/2", "1/3", "3/4", "2/3", "5/8", "1/10", "9/100", "7/1000"}) t.push_back(f);
  for (const char* p : {"555-1234", "000-0000", "123-4567", "800-1000", "999-9999"}) t.push_back(p);
  // A currency sign before the amount, decimals and telephone digits read one by one, and clock and date
  // fields no clock or calendar has.
  for (const char* x : {"$3.60",
                        "\x80"
                        "3.99",
                        "3_14159", "3_0001", "555-1239", "555-0987", "45:30", "7:60", "24:00", "32.12.2026",
                        "14.13.2026", "12/14/2026", "0.12.2026"}) {
    std::string s = x;
    std::replace(s.begin(), s.end(), '_', sep);
    std::replace(s.begin(), s.end(), '\x80', kitEuro(l.codePage));
    t.push_back(s);
  }
  // What follows a reader's token can change its words: the end of a sentence, a comma, a word.
  for (const char* c : {"42 .", "42 , mama", "2015 mama", "14:30 .", "14:30 mama", "14.3.2015 mama", "1 mama",
                        "21 mama", "555-1234 mama", "3/4 mama", "mama 12:00 mama", "ca 14:30", "kl 9:30", "nr 5",
                        "tlf 555-1234", "kr 12", "mio 3"})
    t.push_back(c);
  return t;
}

std::vector<std::string> moduleTestTexts(const std::string& folder, const KitLanguage& l) {
  // The module tests by the start of their file names, and the modules they test.
  static const std::pair<const char*, const char*> kTests[] = {
      {"Arabic", "arm"},    {"Catalan", "cas"},         {"Czech", "czc"},
      {"Danish", "dad"},    {"Dutch", "dub dun"},       {"Eng", "eng eni"},
      {"Enu", "enu"},       {"Finnish", "fif"},         {"French", "frf frc"},
      {"German", "ged"},    {"Greek", "grg"},           {"Italian", "iti"},
      {"Norwegian", "non"}, {"Polish", "pop"},          {"Portuguese", "pob poe"},
      {"Russian", "rur"},   {"Spanish", "spm sps spu"}, {"Swedish", "sws"},
      {"Turkish", "tut"}};
  // Spaces around both sides make the code match a whole word of the list, not a part of one.
  auto tests = [&](const std::string& file) {
    for (const auto& [prefix, codes] : kTests) {
      if (file.rfind(prefix, 0) == 0 &&
          std::string(" ").append(codes).append(" ").find(std::string(" ") + l.code + " ") != std::string::npos)
        return true;
    }
    return false;
  };
  // A set drops duplicates and orders the texts, so the result does not depend on how the
  // directory lists its files.
  std::set<std::string> found;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    if (e.path().extension() == ".cpp" && tests(e.path().filename().string())) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path);
    const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain scan for quotes, not a C++ parser: a string ends at its closing quote or at the
    // line's end, and adjacent literals count as separate texts.
    for (std::size_t i = 0; i < src.size(); ++i) {
      if (src[i] != '"') continue;
      std::string text;
      std::size_t j = i + 1;
      for (; j < src.size() && src[j] != '"' && src[j] != '\n'; ++j) {
        if (src[j] == '\\' && j + 1 < src.size()) {
          const char e = src[++j];
          if (e == 'x') {
            std::size_t k = j + 1;
            int v = 0;
            // Reads at most two hex digits after the x, one byte. j is then set on the last
            // character used, as the loop's ++j steps past it.
            while (k < src.size() && k < j + 3 && std::isxdigit(static_cast<unsigned char>(src[k]))) {
              v = v * 16 + std::stoi(std::string(1, src[k]), nullptr, 16);
              ++k;
            }
            text += static_cast<char>(v);
            j = k - 1;
          } else {
            text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          }
        } else {
          text += src[j];
        }
      }
      // On the closing quote, so that ++i moves past it; otherwise it would open the next string.
      i = j;
      if (readerText(text)) found.insert(text);
    }
  }
  return {found.begin(), found.end()};
}

bool makeReaderCorpus(const KitLanguage& l, const std::vector<std::string>& texts, std::string* corpus,
                      std::string* why) {
  KitKeys keys;
  // The keys are gathered under the widened rules, the same ones recordSection writes, so lexicon
  // and rules belong together.
  if (!gatherKitKeys(l, readerCorpusRules(l), texts, &keys, why)) return false;
  return record(l, keys, texts, corpus, why);
}

bool replayReaderCorpus(const KitLanguage& l, const std::string& corpus, std::string* replayed, std::string* why) {
  KitKeys keys;
  std::vector<std::string> texts;
  int section = 0;
  for (const std::string& line : split(corpus, '\n')) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("== ", 0) == 0) {
      ++section;
      continue;
    }
    const std::vector<std::string> fields = split(line, '\t');
    if (section == 0 && fields.size() == 2) {
      std::set<int>& natures = keys[unescaped(fields[0])];
      for (const std::string& n : split(fields[1], ',')) natures.insert(std::stoi(n));
    } else if (section == 1 && !fields.empty()) {
      // Only the first field is read back; the lookups and words are made anew. The second section
      // repeats the same texts, so reading it too would double them.
      texts.push_back(unescaped(fields[0]));
    }
  }
  if (keys.empty() || texts.empty()) {
    *why = "the corpus holds no lexicon or no text";
    return false;
  }
  return record(l, keys, texts, replayed, why);
}

bool readReaderCorpus(const std::string& path, std::string* text) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buffer[65536];
  int n = 0;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) text->append(buffer, static_cast<std::size_t>(n));
  gzclose(f);
  // gzread gives 0 at the end and a negative number on an error, so a read error returns false,
  // though text may hold what came before it.
  return n == 0;
}

bool writeReaderCorpus(const std::string& path, const std::string& text) {
  gzFile f = gzopen(path.c_str(), "wb9");
  if (!f) return false;
  const bool ok = gzwrite(f, text.data(), static_cast<unsigned>(text.size())) == static_cast<int>(text.size());
  // gzclose writes out what is still buffered, so its result counts too; it stands first because
  // && would skip it after a failed write and leave the file open.
  return gzclose(f) == Z_OK && ok;
}

}  // namespace speech::kit
