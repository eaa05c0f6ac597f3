// A language's kit voice has a sound for every key its number, time and date readers ask for: the words of
// every whole number to 999 and of the magnitudes, every hour in each form the language writes (with and
// without a leading zero, whole, with minutes and seconds, in ranges), every minute and second, every day,
// month and year of a date. The texts are made here, apart from the ones the kit gathers its keys over, so a
// reader's word the kit misses shows as a key asked and not found.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nlp/nlpe/phocode_dico.h"
#include "support/voicekit/LanguageKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

// The texts, and how many of them come first that a reader may read by what follows them.
std::vector<std::string> readerTexts(const kit::KitLanguage& l, std::size_t* followed) {
  std::vector<std::string> texts;
  for (int n = 0; n < 1000; ++n) texts.push_back(std::to_string(n));
  // Every hour, written with and without a leading zero, whole, with minutes, with seconds and as a range.
  for (int hour = 0; hour <= 24; ++hour) {
    std::vector<std::string> forms = {std::to_string(hour)};
    if (hour < 10) forms.push_back(two(hour));
    for (const std::string& h : forms) {
      for (const char* rest : {":00", ":05", ":30", ":00:00", ":05:30", ":00:07"}) texts.push_back(h + rest);
      texts.push_back(h + ":00-" + std::to_string((hour + 1) % 24) + ":30");
      texts.push_back("8:30-" + h + ":00");
      texts.push_back("8:30-" + h + ":45");
      if (l.dotTime) texts.push_back(h + ".05");
      if (kit::kitWritesHourH(l)) texts.push_back(h + "h05");
    }
  }
  *followed = texts.size();
  // A magnitude's count in every form a count takes, and the magnitude with more after it.
  std::vector<int> counts;
  for (int n = 1; n < 100; ++n) counts.push_back(n);
  for (int h = 100; h < 1000; h += 100) {
    for (int rest : {0, 1, 2, 3, 5, 11, 12, 15, 21, 22, 25, 99}) counts.push_back(h + rest);
  }
  for (const std::string zeros : {"000", "000000", "000000000"}) {
    for (int count : counts) {
      texts.push_back(std::to_string(count) + zeros);
      texts.push_back(std::to_string(count) + zeros.substr(1) + "7");
      if (zeros.size() > 3) texts.push_back(std::to_string(count) + "007" + zeros.substr(3));
    }
  }
  for (const char* digits : {"1234567", "1000000", "100000", "12345678", "999999999999", "100000000000"})
    texts.push_back(kit::kitGroupedNumber(l, digits));
  // Every minute and second, at hours a reader may say apart (midnight, noon, the afternoon).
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
  }
  for (int month = 1; month <= 12; ++month) {
    texts.push_back(date("14", std::to_string(month), 2015));
    if (month < 10) texts.push_back(date("14", two(month), 2015));
  }
  for (int year = 1900; year < 2100; ++year) texts.push_back(date("14", "3", year));
  if (!l.english) {
    for (int day = 1; day <= 31; ++day) texts.push_back(std::to_string(day) + "/3/2015");
  }
  return texts;
}

struct Asked {
  std::vector<std::pair<std::string, int>> keys;
  const NLPE_Context* context = nullptr;
};

void logAsked(void* data, const NLPE_Context* context, const char* key, int nature) {
  auto* asked = static_cast<Asked*>(data);
  if (context != asked->context || !key || !*key || nature == 5) return;
  for (const char* p = key; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') return;
  }
  asked->keys.emplace_back(key, nature);
}

class KitReaders : public ::testing::TestWithParam<kit::KitLanguage> {};

TEST_P(KitReaders, TheKitVoiceSoundsEveryKeyItsReadersAskFor) {
  const kit::KitLanguage& l = GetParam();
  kit::VoiceFolder voice;
  std::string why;
  ASSERT_TRUE(kit::addKitLanguage(l, &voice, &why)) << why;
  const std::string dir = kit::kitScratchFolder("kit-readers");
  ASSERT_TRUE(voice.write(dir));
  std::set<std::string> silent;
  std::string firstText;
  {
    kit::KitAnalysis analysis;
    ASSERT_TRUE(analysis.open(dir + "/" + voice.base + ".ini", &why)) << why;
    Asked asked;
    asked.context = analysis.ctx;
    std::size_t followed = 0;
    const std::vector<std::string> texts = readerTexts(l, &followed);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::string& text = texts[i];
      // A number's or a time's reader may choose its words by what follows: the end, punctuation or a word.
      for (const char* after : {"", " .", " , mama"}) {
        if (i >= followed && *after) break;
        asked.keys.clear();
        setDicoLookupLog(logAsked, &asked);
        analysis.words(text + after);
        setDicoLookupLog(nullptr, nullptr);
        for (const auto& [key, nature] : asked.keys) {
          const bool found = nature < 0 ? getWordFromDico(analysis.ctx, key.c_str(), nullptr) >= 0
                                        : getWordFromDicoWithNature(analysis.ctx, key.c_str(), nullptr,
                                                                    static_cast<std::uint8_t>(nature)) >= 0;
          if (found) continue;
          if (silent.empty()) firstText = text + after;
          silent.insert(key + "/" + std::to_string(nature));
        }
      }
    }
  }
  std::filesystem::remove_all(dir);
  std::string list;
  for (const std::string& k : silent) list += (list.size() < 600 ? " " + k : list.size() < 604 ? " ..." : "");
  EXPECT_TRUE(silent.empty()) << l.name << ": " << silent.size()
                              << " keys asked for and not in the voice (the first by \"" << firstText << "\"):" << list;
}

// A number past the twelve digits every reader reads keeps its value in every language: it is read one digit
// at a time, each digit as the language reads it alone, whether its digits are grouped or not; a sign or a
// currency before it comes with its first digit, decimals and a currency after it with its last.
TEST_P(KitReaders, ANumberPastTwelveDigitsIsReadDigitByDigit) {
  const kit::KitLanguage& l = GetParam();
  const std::string euro(1, kit::kitEuro(l.codePage));
  struct Case {
    std::string text;
    std::vector<std::string> parts;  // read alone, one after the other
  };
  std::vector<Case> cases = {
      {"1000000000000", {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
      {kit::kitGroupedNumber(l, "1000000000000"), {"1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
      {"98765432101234", {"9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "1", "2", "3", "4"}},
      {"0001234567890123", {"0", "0", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3"}},
  };
  if (l.english) {
    cases.push_back({"$1234567890123.50", {"$1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3.50"}});
  } else {
    cases.push_back(
        {"1234567890123,50 " + euro, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3,50 " + euro}});
  }
  std::vector<std::string> texts;
  for (const Case& c : cases) {
    texts.push_back(c.text);
    texts.insert(texts.end(), c.parts.begin(), c.parts.end());
  }
  for (const char* n : {"999999999999", "100000000000"}) texts.push_back(n);
  const std::string rules = kit::kitLanguageRules(l);
  kit::KitKeys keys;
  std::string why;
  ASSERT_TRUE(kit::gatherKitKeys(l, rules, texts, &keys, &why)) << why;
  const std::string dir = kit::kitScratchFolder("kit-long-numbers");
  ASSERT_TRUE(kit::writeKitLanguage(l, rules, kit::kitDictionary(keys, l.codePage), dir, &why)) << why;
  {
    kit::KitAnalysis analysis;
    ASSERT_TRUE(analysis.open(dir + "/kit.ini", &why)) << why;
    // The keys of the words, without the natures that later stages give a word by the token it stands in.
    auto keys = [&analysis](const std::string& text) {
      std::string out;
      for (const std::string& word : kit::blankWords(analysis.words(text)))
        out += (out.empty() ? "" : " ") + word.substr(0, word.rfind('/'));
      return out;
    };
    for (const Case& c : cases) {
      std::string want;
      for (const std::string& part : c.parts) {
        const std::string words = keys(part);
        EXPECT_NE(words, "") << l.name << ": " << part;
        want += (want.empty() || words.empty() ? "" : " ") + words;
      }
      EXPECT_EQ(keys(c.text), want) << l.name << ": " << c.text;
      // One token, read whole.
      EXPECT_EQ(analysis.wordsPerToken(c.text).size(), 1u) << l.name << ": " << c.text;
    }
    // Twelve digits are still read as one number.
    for (const char* n : {"999999999999", "100000000000"}) {
      const std::string words = analysis.words(n);
      EXPECT_NE(words, "") << l.name << ": " << n;
      EXPECT_NE(words, analysis.words(std::string(n).substr(0, 1))) << l.name << ": " << n;
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Languages, KitReaders, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace KELVO_FILE_NS
