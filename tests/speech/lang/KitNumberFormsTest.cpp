// Every language's kit voice keeps what tells numbers apart beyond their digits: a minus sign (before a
// number alone, a decimal, an amount, a number a word follows), leading zeros, and a decimal point. Texts
// that differ only there are asked of the voice together and must all sound different, none silent.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/voicekit/LanguageKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

std::vector<std::string> formTexts(const kit::KitLanguage& l) {
  const std::string point = l.english ? "." : ",";
  const std::string euro(1, kit::kitEuro(l.codePage));
  auto amount = [&](const std::string& units, const std::string& cents) {
    return l.english ? "$" + units + "." + cents : units + "," + cents + " " + euro;
  };
  std::vector<std::string> texts;
  // Each number signed and not, alone, as a decimal, as an amount and before a word.
  for (const char* n : {"5", "7", "12", "125", "2026"}) {
    for (const std::string sign : {"", "-"}) {
      texts.push_back(sign + n);
      texts.push_back(sign + n + " km");
    }
  }
  for (const std::string sign : {"", "-"}) {
    texts.push_back(sign + "3" + point + "5");
    texts.push_back(sign + amount("12", "50"));
    texts.push_back("Grade, " + sign + "5 percent");
  }
  // Leading zeros.
  for (const char* n : {"0", "05", "07", "08", "007", "008", "0042"}) texts.push_back(n);
  for (const char* decimals : {"05", "06", "5"}) texts.push_back("0" + point + decimals);
  // English reads a comma between digits as no decimal point: what follows it keeps its leading zero.
  if (l.english) {
    for (const char* decimals : {"05", "06"}) texts.push_back(std::string("0,") + decimals);
  }
  // A decimal point, not two numbers.
  texts.push_back("12" + point + "3");
  texts.push_back("12 3");
  texts.push_back("123");
  return texts;
}

class KitNumberForms : public ::testing::TestWithParam<kit::KitLanguage> {};

TEST_P(KitNumberForms, SignsLeadingZerosAndDecimalPointsSoundApart) {
  const kit::KitLanguage& l = GetParam();
  kit::VoiceFolder voice;
  std::string why;
  ASSERT_TRUE(kit::addKitLanguage(l, &voice, &why)) << why;
  const std::string dir = kit::kitScratchFolder("kit-number-forms");
  ASSERT_TRUE(voice.write(dir));
  {
    kit::KitAnalysis analysis;
    ASSERT_TRUE(analysis.open(dir + "/" + voice.base + ".ini", &why)) << why;
    std::map<std::string, std::string> heard;  // phonemes -> the text first heard so
    for (const std::string& text : formTexts(l)) {
      const std::string phonemes = analysis.phonemes(text);
      EXPECT_NE(phonemes, "") << l.name << ": \"" << text << "\" is silent";
      const auto [at, fresh] = heard.emplace(phonemes, text);
      EXPECT_TRUE(fresh) << l.name << ": \"" << text << "\" sounds as \"" << at->second << "\": " << phonemes;
    }
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Languages, KitNumberForms, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace KELVO_FILE_NS
