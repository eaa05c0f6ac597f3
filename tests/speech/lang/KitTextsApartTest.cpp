// Texts a listener tells apart must sound apart in every language's kit voice, in both kinds of voice
// (diphone and unit selection): the second time of a range, an amount with its currency sign before or
// after it and every cent, decimals and telephone numbers read digit by digit, and a clock or date field no
// clock or calendar has, read as the number it is. The texts of a group differ pairwise; none may be silent,
// none may give another's phonemes, and none another's samples in either kind. An amount says its
// currency, its minus and its cents however it is written, and a figure written with the decimal separator
// of the voice's locale is read as one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/api/ZedezovSpeech.h"
#include "core/front/BB_dbLs.h"
#include "core/zedile/ZEDILE.h"
#include "ns/Locale.h"
#include "speech/AnalysedPhonemes.h"
#include "support/voicekit/LanguageKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

std::string two(int n) { return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10); }

struct Group {
  std::string name;
  std::vector<std::string> texts;  // pairwise apart
  bool heard = false;              // also synthesized in both kinds, not only analysed
};

std::vector<Group> apartGroups(const kit::KitLanguage& l) {
  const std::string euro(1, kit::kitEuro(l.codePage));
  const std::string point = l.english ? "." : ",";
  std::vector<Group> groups;
  // A range's second time, whole: its hour, its minutes, and whether it is there at all.
  groups.push_back({"a time range",
                    {"9:30", "9:30-10:15", "9:30-11:45", "9:30-23:59", "9:30-10:16", "9:30-11:15", "9:30-10:45",
                     "8:30-10:15", "9:15-10:15"},
                    true});
  // An amount: every cent, its currency, its sign before or after it, and neither a time nor a bare number.
  // The same amount written with the sign before or after it, or its cents after a point or a comma, is one.
  Group amounts{"an amount",
                {"$3.60", "$3.99", "$3.61", "$12.50", "12:50",
                 "\x80"
                 "3.60",
                 "\x80"
                 "3.99"},
                true};
  if (!l.english) {
    for (const char* t : {"3,75 \x80", "3,75 $", "$3,25",
                          "\x80"
                          "3,25",
                          "12,50"})
      amounts.texts.push_back(t);
  }
  for (std::string& t : amounts.texts) std::replace(t.begin(), t.end(), '\x80', euro[0]);
  groups.push_back(amounts);
  Group cents{"every cent", {}};
  for (int n = 1; n < 100; ++n) {
    cents.texts.push_back("$3." + two(n));
    cents.texts.push_back(euro + "3." + two(n));
    cents.texts.push_back(l.english ? "$7." + two(n) + " mama" : "7," + two(n) + " $");
  }
  groups.push_back(cents);
  // Digits read one by one: a decimal of four or more digits, a telephone number.
  Group digits{
      "digits one by one",
      {"3" + point + "5111", "3" + point + "9111", "3" + point + "0111", "1" + point + "12345", "1" + point + "12346",
       "3" + point + "14159", "3" + point + "99999", "3" + point + "1415", "555-1234", "555-1230", "555-1239"},
      true};
  groups.push_back(digits);
  Group each{"each digit of a long decimal and a telephone number", {}};
  for (char d = '0'; d <= '9'; ++d) {
    each.texts.push_back("3" + point + d + "111");
    each.texts.push_back("3" + point + "111" + d);
    each.texts.push_back("2" + point + "1234" + d);
    each.texts.push_back(std::string("555-123") + d);
    each.texts.push_back(std::string("555-") + d + "234");
  }
  groups.push_back(each);
  // A clock or date field no clock or calendar has.
  groups.push_back({"a field out of range",
                    {"45:30", "44:30", "59:59", "58:59", "7:60", "7:99", "7:59", "14/12/2026", "15/12/2026",
                     "12/14/2026", "12/15/2026", "32.12.2026", "14.13.2026", "14.14.2026"},
                    true});
  Group hours{"every hour and minute written", {}};
  for (int h = 0; h < 100; ++h) hours.texts.push_back(std::to_string(h) + ":30");
  for (int m = 0; m < 100; ++m) {
    if (m != 30) hours.texts.push_back("7:" + two(m));
  }
  groups.push_back(hours);
  // A date's two first fields, each written 1 to 99, in both forms.
  for (const char* form : {"/", "."}) {
    Group dates{std::string("every day and month written with \"") + form + "\"", {}};
    for (int n = 1; n < 100; ++n) {
      dates.texts.push_back(std::to_string(n) + form + "12" + form + "2026");
      if (n != 12) dates.texts.push_back("12" + std::string(form) + std::to_string(n) + form + "2026");
    }
    groups.push_back(dates);
  }
  return groups;
}

// One kind of voice through the engine core: each text read whole into samples.
class Speaker {
 public:
  ~Speaker() {
    if (z_) ZEDILE_freeEx(z_);
    BB_dbLsFree(list_);
  }
  bool start(const std::string& ini, std::uint16_t bits) {
    if (BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list_) != 0) return false;
    init_.size = ZEDILE_INIT_SIZE;
    init_.diphoneOption = 10;
    init_.synthBits = bits;
    init_.synthList = list_;
    init_.nlpList = list_;
    z_ = ZEDILE_initEx(&init_);
    return z_ != nullptr;
  }
  std::vector<std::int16_t> say(const std::string& text) {
    ZEDILE_reset(z_);
    return test::readSamples(z_, text);
  }

 private:
  BB_DbLsTag* list_ = nullptr;
  ZEDILE_InitRec init_{};
  ZEDILE* z_ = nullptr;
};

// The texts that give what an earlier one gave, "a" = "b", the first few.
template <class Heard>
std::string sameAs(const std::vector<std::string>& texts, Heard heard, int* count) {
  std::map<decltype(heard(texts[0])), std::string> first;
  std::set<std::string> read;
  std::string same;
  *count = 0;
  for (const std::string& text : texts) {
    if (!read.insert(text).second) continue;
    const auto [at, fresh] = first.emplace(heard(text), text);
    if (fresh) continue;
    if ((*count)++ < 6) same += " \"" + at->second + "\" = \"" + text + "\";";
  }
  return same;
}

// The language's kit voice in both kinds, written once for the process's tests of that language.
struct KitVoices {
  std::string root, diphoneIni, unitsIni;
  std::string why;  // empty when both were written
};

std::map<std::string, KitVoices>& madeVoices() {
  static std::map<std::string, KitVoices> made;  // by language code
  return made;
}

const KitVoices& kitVoices(const kit::KitLanguage& l) {
  std::map<std::string, KitVoices>& made = madeVoices();
  const auto known = made.find(l.code);
  if (known != made.end()) return known->second;
  KitVoices& v = made[l.code];
  kit::VoiceFolder language;
  if (!kit::addKitLanguage(l, &language, &v.why)) return v;
  v.root = kit::kitScratchFolder("kit-texts-apart");
  kit::VoiceFolder diphone = language, units = language;
  diphone.base = diphone.description.name = "diphone";
  diphone.databases.insert(diphone.databases.begin(),
                           {"MBR", "diphone.dip", "", kit::diphoneDatabase(kit::kitLanguageDiphoneSpec(1))});
  const kit::UnitSelSpec spec = kit::kitLanguageUnitSelSpec();
  units.base = units.description.name = "units";
  units.description.synth = 1;
  units.databases.insert(units.databases.begin(), {"SLL", "units.sel", "FILEMAP", kit::unitSelDatabase(spec)});
  units.databases.insert(units.databases.begin(),
                         {"SLV", "units.wav", "FILEMAP", kit::riffWave(kit::unitSelRecording(spec), spec.rate)});
  if (!diphone.write(v.root + "/diphone") || !units.write(v.root + "/units")) v.why = "cannot write " + v.root;
  v.diphoneIni = v.root + "/diphone/diphone.ini";
  v.unitsIni = v.root + "/units/units.ini";
  return v;
}

class KitTextsApart : public ::testing::TestWithParam<kit::KitLanguage> {
 protected:
  static void TearDownTestSuite() {
    ZedezovSpeech::setVoicesDirectoryArray(std::nullopt);
    for (const auto& [code, v] : madeVoices()) {
      if (!v.root.empty()) std::filesystem::remove_all(v.root);
    }
  }
};

TEST_P(KitTextsApart, TextsThatDifferSoundApartInBothKinds) {
  const kit::KitLanguage& l = GetParam();
  const KitVoices& voices = kitVoices(l);
  ASSERT_EQ(voices.why, "");
  std::string why;
  {
    kit::KitAnalysis analysis;
    ASSERT_TRUE(analysis.open(voices.diphoneIni, &why)) << why;
    Speaker speakers[2];
    ASSERT_TRUE(speakers[0].start(voices.diphoneIni, ZEDILE_DIPHONE));
    ASSERT_TRUE(speakers[1].start(voices.unitsIni, ZEDILE_UNITSEL));
    const char* const kinds[2] = {"diphone", "unit selection"};
    for (const Group& group : apartGroups(l)) {
      int count = 0;
      std::string same = sameAs(
          group.texts, [&](const std::string& t) { return analysis.phonemes(t); }, &count);
      EXPECT_EQ(count, 0) << l.name << ", " << group.name << ": " << count << " texts sound as another:" << same;
      for (const std::string& text : group.texts)
        EXPECT_NE(analysis.phonemes(text), "") << l.name << ": \"" << text << "\" is silent";
      if (!group.heard) continue;
      for (int kind = 0; kind < 2; ++kind) {
        same = sameAs(
            group.texts, [&](const std::string& t) { return speakers[kind].say(t); }, &count);
        EXPECT_EQ(count, 0) << l.name << ", " << kinds[kind] << ", " << group.name << ": " << count
                            << " texts give another's samples:" << same;
      }
    }
  }
}

// Apart: different sounds. Same: one sound. Swapped: another currency in the same words' places, so apart
// in as many words.
enum Relation { Apart, Same, Swapped };
struct Pair {
  std::string text, other;
  Relation relation;
};

// Each pair of texts, as the speech API hands them on in the voice's code page, through the text analysis
// and in both kinds of voice.
void expectPairs(const kit::KitLanguage& l, const KitVoices& voices, const std::vector<Pair>& pairs) {
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{voices.root});
  const auto api = ZedezovSpeech::initWithVoice_license("diphone", {});
  ASSERT_TRUE(api && api->engine());
  std::string why;
  kit::KitAnalysis analysis;
  ASSERT_TRUE(analysis.open(voices.diphoneIni, &why)) << why;
  Speaker speakers[2];
  ASSERT_TRUE(speakers[0].start(voices.diphoneIni, ZEDILE_DIPHONE));
  ASSERT_TRUE(speakers[1].start(voices.unitsIni, ZEDILE_UNITSEL));
  const char* const kinds[2] = {"diphone", "unit selection"};
  std::map<std::string, std::vector<std::int16_t>> heard[2];  // by text
  auto samples = [&](int kind, const std::string& text) -> const std::vector<std::int16_t>& {
    const auto known = heard[kind].find(text);
    if (known != heard[kind].end()) return known->second;
    return heard[kind][text] = speakers[kind].say(text);
  };
  for (const Pair& p : pairs) {
    const std::string text = api->ConvertStringToTTSencoding(p.text), other = api->ConvertStringToTTSencoding(p.other);
    const std::string phonemes = analysis.phonemes(text), otherPhonemes = analysis.phonemes(other);
    EXPECT_NE(phonemes, "") << l.name << ": \"" << p.text << "\" is silent";
    const bool same = p.relation == Same;
    EXPECT_TRUE((phonemes == otherPhonemes) == same)
        << l.name << ": \"" << p.text << "\" and \"" << p.other << "\"" << (same ? " differ" : " sound alike") << ": "
        << phonemes << " / " << otherPhonemes;
    if (p.relation == Swapped) {
      EXPECT_EQ(kit::blankWords(analysis.words(text)).size(), kit::blankWords(analysis.words(other)).size())
          << l.name << ": \"" << p.text << "\" and \"" << p.other
          << "\" say their currencies in other places: " << analysis.words(text) << " / " << analysis.words(other);
    }
    for (int kind = 0; kind < 2; ++kind) {
      EXPECT_TRUE((samples(kind, text) == samples(kind, other)) == same)
          << l.name << ", " << kinds[kind] << ": \"" << p.text << "\" and \"" << p.other << "\""
          << (same ? " give different samples" : " give the same samples");
    }
  }
}

// An amount says its currency and its minus however it is written: the euro or the dollar sign before it or
// after it, a hyphen or the minus sign before it.
TEST_P(KitTextsApart, AnAmountSaysItsCurrencyAndItsMinusInBothKinds) {
  const kit::KitLanguage& l = GetParam();
  const KitVoices& voices = kitVoices(l);
  ASSERT_EQ(voices.why, "");
  const std::string euro = "\xE2\x82\xAC", minus = "\xE2\x88\x92";
  const std::string point = l.english ? "." : ",";
  const std::string cents = "12" + point + "50", small = "3" + point + "60";
  const std::vector<Pair> pairs = {
      // The currency is said, and which.
      {euro + "12", "12", Apart},
      {euro + "12", "$12", Swapped},
      {"12 " + euro, "12", Apart},
      {"12 " + euro, "12 $", Swapped},
      {euro + cents, cents, Apart},
      {euro + cents, "$12.50", Swapped},
      {cents + " " + euro, cents, Apart},
      // The minus is said, a hyphen or the minus sign, before either sign and either amount.
      {"-" + euro + "12", euro + "12", Apart},
      {"-" + euro + "12", "-$12", Swapped},
      {"-" + euro + cents, euro + cents, Apart},
      {minus + euro + small, euro + small, Apart},
      {minus + euro + "12", "-" + euro + "12", Same},
      {"-12 " + euro, "12 " + euro, Apart},
      {"-" + cents + " " + euro, cents + " " + euro, Apart},
      {"-$12", "$12", Apart},
      {"-$12.50", "$12.50", Apart},
      {minus + "$12.50", "-$12.50", Same},
      {"-$0.50", "$0.50", Apart},
      {"-$0.50", "-$0.05", Apart},
  };
  expectPairs(l, voices, pairs);
}

// However the sign of either currency stands, before the amount or after it, glued to it or set apart by a
// blank or a no-break space, and with a whole part or without one, the amount says its currency, its minus
// and every cent: a sign set apart reads as the same sign glued on that side does.
TEST_P(KitTextsApart, EveryWayAnAmountIsWrittenSaysItsCurrencyMinusAndCents) {
  const kit::KitLanguage& l = GetParam();
  const KitVoices& voices = kitVoices(l);
  ASSERT_EQ(voices.why, "");
  const std::string euro = "\xE2\x82\xAC", minus = "\xE2\x88\x92", noBreak = "\xC2\xA0";
  const std::string point = l.english ? "." : ",";
  const std::string signs[2] = {"$", euro};
  std::vector<Pair> pairs;
  for (int i = 0; i < 2; ++i) {
    const std::string &sign = signs[i], &other = signs[1 - i];
    for (const std::string& amount : {"12" + point + "50", std::string("12"), point + "50"}) {
      const std::string before = sign + amount, after = amount + " " + sign;
      for (const Pair& p : std::vector<Pair>{{sign + " " + amount, before, Same},
                                             {sign + noBreak + amount, before, Same},
                                             {amount + sign, after, Same},
                                             {amount + noBreak + sign, after, Same},
                                             {before, other + amount, Swapped},
                                             {sign + " " + amount, other + " " + amount, Swapped},
                                             {after, amount + " " + other, Swapped},
                                             {amount + sign, amount + other, Swapped}})
        pairs.push_back(p);
      for (const std::string& written : {before, sign + " " + amount, after, amount + sign}) {
        pairs.push_back({written, amount, Apart});
        pairs.push_back({"-" + written, written, Apart});
        pairs.push_back({"-" + written, "-" + amount, Apart});
        pairs.push_back({minus + written, "-" + written, Same});
      }
    }
    // Every cent without a whole part, a single decimal tens of cents.
    for (const Pair& p : std::vector<Pair>{{sign + point + "50", sign + point + "05", Apart},
                                           {sign + point + "50", sign + point + "51", Apart},
                                           {sign + " " + point + "07", sign + " " + point + "08", Apart},
                                           {sign + point + "5", sign + point + "50", Same},
                                           {"-" + sign + point + "5", "-" + sign + point + "50", Same},
                                           {point + "50 " + sign, point + "05 " + sign, Apart},
                                           {point + "50" + sign, point + "51" + sign, Apart}})
      pairs.push_back(p);
  }
  if (std::string(l.code) == "enu") {
    // An amount of no whole part is one of none: every cent, as "$0.50" reads.
    for (const std::string cents : {"50", "05", "99"}) {
      pairs.push_back({"$." + cents, "$0." + cents, Same});
      pairs.push_back({"-$." + cents, "-$0." + cents, Same});
    }
    pairs.push_back({"$.5", "$0.50", Same});
  }
  if (l.english) {
    // English writes "#" before a number for the word "number": it is said first, and the number read whole.
    std::string why;
    {
      kit::KitAnalysis analysis;
      ASSERT_TRUE(analysis.open(voices.diphoneIni, &why)) << why;
      // The words' keys, without their natures.
      auto keys = [&](const std::string& text) {
        std::string out;
        for (const std::string& word : kit::blankWords(analysis.words(text)))
          out += (out.empty() ? "" : " ") + word.substr(0, word.rfind('/'));
        return out;
      };
      for (const std::string number : {"8", "125", "1", "0"}) {
        const std::string words = keys("#" + number);
        EXPECT_EQ(words, "P#CU## " + keys(number)) << l.name << ": \"#" << number << "\" says " << words;
      }
    }
    for (const Pair& p : std::vector<Pair>{
             {"#8", "8", Apart}, {"#8", "#9", Apart}, {"#8", "$8", Apart}, {"#12 mama", "12 mama", Apart}})
      pairs.push_back(p);
  }
  expectPairs(l, voices, pairs);
}

// An announcement writes a figure's decimals after its locale's decimal separator ("Speed, 9.95 kilometers per
// hour" in Mexico and the United States, "9,95" in Spain): the voice of that locale reads it as one number with
// its decimal word, not as two numbers.
TEST_P(KitTextsApart, TheDecimalSeparatorOfTheVoicesLocaleReadsAsADecimal) {
  const kit::KitLanguage& l = GetParam();
  const KitVoices& voices = kitVoices(l);
  ASSERT_EQ(voices.why, "");
  std::string locale = kit::kitLanguageLocale(l).isoCode;
  std::replace(locale.begin(), locale.end(), '-', '_');
  const std::string separator = ns::Locale::localeWithLocaleIdentifier(locale).decimalSeparator();
  auto announced = [](const std::string& figure) { return "Speed, " + figure + " kilometers per hour"; };
  const std::string figure = announced("9" + separator + "95");
  {
    ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{voices.root});
    const auto api = ZedezovSpeech::initWithVoice_license("diphone", {});
    ASSERT_TRUE(api && api->engine());
    const std::string text = api->ConvertStringToTTSencoding(figure);
    std::string why;
    const std::map<int, int> tokens = kit::voiceWordsPerToken(voices.diphoneIni, text, &why);
    ASSERT_EQ(why, "");
    const std::size_t whole = text.find('9'), decimals = text.find("95");
    ASSERT_NE(decimals, std::string::npos) << locale << ": " << text;
    EXPECT_GE(tokens.count(static_cast<int>(whole)) ? tokens.at(static_cast<int>(whole)) : 0, 3)
        << l.name << " (" << locale << "): \"" << figure << "\" reads no decimal at its figure";
    for (std::size_t at = whole + 1; at < decimals + 2; ++at) {
      EXPECT_EQ(tokens.count(static_cast<int>(at)), 0U)
          << l.name << " (" << locale << "): \"" << figure << "\" reads a word of its own at " << at;
    }
  }
  expectPairs(l, voices,
              {{figure, announced("9 95"), Apart},
               {figure, announced("995"), Apart},
               {figure, announced("9" + separator + "96"), Apart},
               {figure, announced("9" + separator + "59"), Apart},
               {figure, announced("9" + separator + "5"), Apart}});
}

// A figure's sign, its whole part written or not, its separator and every decimal digit reach the words, alone
// and as an amount with either currency before or after it: texts of two different values never sound alike,
// in either kind of voice, and none is silent.
struct Written {
  std::string text;   // UTF-8, as an application hands it on
  std::string value;  // the amount it stands for: its currency, its sign and its digits
};

std::vector<Written> writtenValues(const kit::KitLanguage& l) {
  const std::string euro = "\xE2\x82\xAC";
  // Value by value: its sign, whole part (empty for none) and decimals (empty for none).
  struct Figure {
    std::string sign, whole, decimals;
  };
  const std::vector<Figure> figures = {
      {"", "0", ""},    {"-", "0", ""},   {"", "", "5"},     {"-", "", "5"},    {"", "0", "05"},  {"", "1", "005"},
      {"", "1", "025"}, {"", "1", "05"},  {"", "1", "25"},   {"", "3", "459"},  {"", "0", "125"}, {"", "125", ""},
      {"", "9", "950"}, {"", "9950", ""}, {"-", "3", "459"}, {"-", "1", "005"},
  };
  std::vector<Written> texts;
  for (const char point : kit::kitDecimalPoints(l)) {
    for (const Figure& f : figures) {
      // Three digits after the language's group separator are a group.
      if (point == kit::kitGroupSeparator(l) && f.decimals.size() == 3) continue;
      const std::string digits = f.whole + (f.decimals.empty() ? "" : point + f.decimals);
      const std::string value = f.sign + (f.whole.empty() ? "0" : f.whole) + "." + f.decimals;
      texts.push_back({f.sign + digits, value});
      for (const std::string& currency : {std::string("$"), euro}) {
        texts.push_back({f.sign + currency + digits, currency + value});
        texts.push_back({f.sign + digits + " " + currency, currency + value});
        if (!f.sign.empty()) texts.push_back({currency + f.sign + digits, currency + value});
      }
    }
  }
  if (std::string(l.code) == "arm") {
    // Arabic writes its own decimal separator and digits.
    texts.push_back({"\xD9\xAB\xD9\xA5", "0.5"});
    texts.push_back({"-\xD9\xAB\xD9\xA5", "-0.5"});
  }
  return texts;
}

TEST_P(KitTextsApart, EveryDigitSignAndSeparatorOfAFigureOrAmountIsSaid) {
  const kit::KitLanguage& l = GetParam();
  const KitVoices& voices = kitVoices(l);
  ASSERT_EQ(voices.why, "");
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{voices.root});
  const auto api = ZedezovSpeech::initWithVoice_license("diphone", {});
  ASSERT_TRUE(api && api->engine());
  const std::vector<Written> texts = writtenValues(l);
  for (const std::string& ini : {voices.diphoneIni, voices.unitsIni}) {
    std::string why;
    kit::KitAnalysis analysis;
    ASSERT_TRUE(analysis.open(ini, &why)) << why;
    std::map<std::string, Written> heard;  // phonemes -> the text first heard so
    std::string wrong;
    int count = 0;
    for (const Written& w : texts) {
      const std::string phonemes = analysis.phonemes(api->ConvertStringToTTSencoding(w.text));
      if (phonemes.empty() && count++ < 12) wrong += " \"" + w.text + "\" is silent;";
      const auto [at, fresh] = heard.emplace(phonemes, w);
      if (!fresh && at->second.value != w.value && count++ < 12)
        wrong += " \"" + w.text + "\" sounds as \"" + at->second.text + "\";";
    }
    EXPECT_EQ(wrong, "") << l.name << " (" << ini << ")";
  }
  const std::string point(1, kit::kitDecimalPoints(l)[0]);
  expectPairs(l, voices,
              {{"$0", "0", Apart},
               {"$0",
                "\xE2\x82\xAC"
                "0",
                Swapped},
               {"Cost $0 today", "Cost today", Apart},
               {"-" + point + "5", point + "5", Apart},
               {point + "5", "5", Apart},
               {"$1" + point + "025", "$1" + point + "25", Apart},
               {"1" + point + "005 $", "1" + point + "05 $", Apart}});
}

INSTANTIATE_TEST_SUITE_P(Languages, KitTextsApart, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

}  // namespace KELVO_FILE_NS
