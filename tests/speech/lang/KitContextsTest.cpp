// A number keeps its digits in every context its readers meet, in every language's kit voice: before a word,
// as an amount, in a date and in a time. Texts of one kind that differ in a digit must sound different: their
// phoneme streams differ, and the stream is what both kinds of kit voice (diphone and unit selection) speak.
// The texts are made here, apart from the ones the kit gathers its keys over, so a reader's word the kit
// lacks shows as two figures that sound the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/voicekit/LanguageKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

struct Kind {
  std::string name;
  std::vector<std::string> texts;  // pairwise differing in a digit
};

std::vector<Kind> contextKinds(const kit::KitLanguage& l) {
  const std::string euro(1, kit::kitEuro(l.codePage));
  const char point = l.english ? '.' : ',';
  auto amount = [&](const std::string& whole, const std::string& cents) {
    if (l.english) return "$" + whole + (cents.empty() ? "" : "." + cents);
    return whole + (cents.empty() ? "" : "," + cents) + " " + euro;
  };
  auto date = [&](int day, int month, int year) {
    const std::string d = std::to_string(day), m = std::to_string(month), y = std::to_string(year);
    return l.english ? m + "/" + d + "/" + y : d + "." + m + "." + y;
  };
  std::vector<Kind> kinds;
  // Before a word (a reader may choose a form by its first letter, "m" or "f" among them, or by its ending):
  // every whole number to 999, the years about now and a decimal after a hundred.
  for (const char* word : {" mama", " ima", " fila"}) {
    Kind k{std::string("a number before \"") + (word + 1) + "\"", {}};
    for (int n = 0; n < 1000; ++n) k.texts.push_back(std::to_string(n) + word);
    for (int n = 1990; n < 2030; ++n) k.texts.push_back(std::to_string(n) + word);
    for (int n = 100; n < 200; ++n) k.texts.push_back(std::to_string(n) + point + "3" + word);
    for (int n = 0; n < 10; ++n) {
      if (n != 3) k.texts.push_back("125" + std::string(1, point) + std::to_string(n) + word);
    }
    kinds.push_back(k);
  }
  // Amounts: every whole amount to 999 and every cent, alone and before a word.
  for (const char* after : {"", " mama", " fila"}) {
    Kind k{std::string("an amount") + (*after ? std::string(" before \"") + (after + 1) + "\"" : ""), {}};
    for (int n = 0; n < 1000; ++n) k.texts.push_back(amount(std::to_string(n), "") + after);
    for (int n = 1; n < 100; ++n) {
      for (const char* whole : {"0", "12", "125"}) k.texts.push_back(amount(whole, two(n)) + after);
    }
    kinds.push_back(k);
  }
  // Dates: every day, every month and the years of two centuries.
  for (const char* after : {"", " mama"}) {
    Kind k{std::string("a date") + (*after ? " before a word" : ""), {}};
    for (int day = 1; day <= 31; ++day) k.texts.push_back(date(day, 12, 2026) + after);
    for (int month = 1; month <= 12; ++month) {
      if (month != 12) k.texts.push_back(date(14, month, 2026) + after);
    }
    for (int year = 1900; year < 2100; ++year) {
      if (year != 2026) k.texts.push_back(date(14, 12, year) + after);
    }
    kinds.push_back(k);
  }
  // Times: every minute of a few hours, every hour at a few minutes, and the seconds.
  for (const char* after : {"", " mama"}) {
    Kind k{std::string("a time") + (*after ? " before a word" : ""), {}};
    for (int hour = 0; hour < 24; ++hour) {
      for (int minute = 0; minute < 60; ++minute) {
        const bool hourKept = hour == 0 || hour == 7 || hour == 9 || hour == 12 || hour == 23;
        const bool minuteKept = minute == 0 || minute == 5 || minute == 30 || minute == 59;
        if (hourKept || minuteKept) k.texts.push_back(std::to_string(hour) + ":" + two(minute) + after);
      }
    }
    for (int second = 0; second < 60; ++second) k.texts.push_back("7:05:" + two(second) + after);
    kinds.push_back(k);
  }
  return kinds;
}

class KitContexts : public ::testing::TestWithParam<kit::KitLanguage> {};

TEST_P(KitContexts, TextsThatDifferInADigitSoundDifferent) {
  const kit::KitLanguage& l = GetParam();
  kit::VoiceFolder voice;
  std::string why;
  ASSERT_TRUE(kit::addKitLanguage(l, &voice, &why)) << why;
  const std::string dir = kit::kitScratchFolder("kit-contexts");
  ASSERT_TRUE(voice.write(dir));
  {
    kit::KitAnalysis analysis;
    ASSERT_TRUE(analysis.open(dir + "/" + voice.base + ".ini", &why)) << why;
    for (const Kind& kind : contextKinds(l)) {
      std::map<std::string, std::string> heard;  // phonemes -> the first text said so
      std::string same;
      int count = 0;
      for (const std::string& text : kind.texts) {
        const std::string phonemes = analysis.phonemes(text);
        const auto [at, fresh] = heard.emplace(phonemes, text);
        if (fresh) continue;
        if (count++ < 6) same += " \"" + at->second + "\" = \"" + text + "\";";
      }
      EXPECT_EQ(count, 0) << l.name << ", " << kind.name << ": " << count << " texts sound as another:" << same;
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Languages, KitContexts, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace KELVO_FILE_NS
