#pragma once
// The readers' corpus: what every language module says for a few hundred numbers, decimals, money
// amounts, times, time ranges, dates, day ranges, fractions and telephone numbers (and the texts of the
// module tests), each run through the real pre-processing rules of the module's kit voice. For every text
// it records the keys looked up in order (fallbacks included) and the words made, once with every key
// the module asked for in the lexicon and once with a fixed third of them dropped, so a reworking of the
// readers that changes what any module says, or which keys it tries, shows as a difference.
//
// A corpus file holds the lexicon (key and natures), then "== full" and "== dropped" sections of
// "text<TAB>keys tried<TAB>words made" lines, bytes outside printable ASCII written "\xHH".
#include <string>
#include <vector>

#include "support/voicekit/LanguageKit.h"

namespace speech::kit {

// The kit's rules with day ranges, hour ranges, times with an open end, and fractions added.
std::string readerCorpusRules(const KitLanguage& language);
// The generated texts of the language's corpus.
std::vector<std::string> readerCorpusTexts(const KitLanguage& language);
// The texts the tests of the language's module read: the string literals of their sources in folder that
// hold a digit and are neither keys nor expected words.
std::vector<std::string> moduleTestTexts(const std::string& folder, const KitLanguage& language);

// Gathers the keys the module asks for over the texts and records the corpus; false with why.
bool makeReaderCorpus(const KitLanguage& language, const std::vector<std::string>& texts, std::string* corpus,
                      std::string* why);
// Reads a corpus's lexicon and texts and records them again as the modules now read them.
bool replayReaderCorpus(const KitLanguage& language, const std::string& corpus, std::string* replayed,
                        std::string* why);

// A corpus file's contents, gzip-compressed on disk.
bool readReaderCorpus(const std::string& path, std::string* text);
bool writeReaderCorpus(const std::string& path, const std::string& text);

}  // namespace speech::kit
