// The engine core over the kit's voices: set-up, reading text into samples in chunks, the volume step,
// the numbered settings and the translation of tags for the synthesizer in force.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AnalysedPhonemes.h"
#include "SpeechVoice.h"
#include "audio/AudioFileIO.h"
#include "core/zedile/ZEDILE.h"
#include "nlp/redezi/ZIV_TTF.h"
#include "support/voicekit/LanguageKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

struct Marks {
  ZEDILE* zedile = nullptr;
  std::vector<int> words;
  std::vector<int> lengths;  // of the words' tokens, as the object answers when asked at their mark
  std::vector<int> phonemes;
  static int callback(int event, int value, std::int32_t, void* user, const void*) {
    auto* m = static_cast<Marks*>(user);
    (event == 2 ? m->words : m->phonemes).push_back(value);
    if (event == 2) m->lengths.push_back(ZEDILE_markedLength(m->zedile, value));
    return 0;
  }
};

class ZedileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (z_) ZEDILE_freeEx(z_);
    BB_dbLsFree(list_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  ZEDILE* start(const kit::VoiceFolder& voice, std::uint16_t bits) {
    if (z_) ZEDILE_freeEx(z_);
    z_ = nullptr;
    BB_dbLsFree(list_);
    list_ = nullptr;
    dir_ = ::testing::TempDir() + "zedile-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir_);
    const std::string ini = test::installVoice(voice, dir_);
    if (ini.empty() || BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list_) != 0) return nullptr;
    init_.size = ZEDILE_INIT_SIZE;
    init_.diphoneOption = 10;
    init_.synthBits = bits;
    init_.nlpType = 0;
    init_.synthList = list_;
    init_.nlpList = list_;
    init_.userContext = &marks_;
    init_.userCallback = Marks::callback;
    z_ = ZEDILE_initEx(&init_);
    marks_.zedile = z_;
    return z_;
  }
  std::vector<std::int16_t> readAll(const std::string& text) { return test::readSamples(z_, text); }

  // The phonemes the text analysis gives the text and their durations in ms, read in the phonemes-only
  // form; the object is then reset and back on its diphone synthesizer.
  test::Analysed analysed(const std::string& text) {
    if (ZEDILE_reset(z_) != 0 || ZEDILE_setSetting(z_, 19, ZEDILE_PHONEMES) != 0) return {};
    const test::Analysed a = test::analysedPhonemes(test::readPhonemeText(z_, text));
    ZEDILE_reset(z_);
    ZEDILE_setSetting(z_, 19, ZEDILE_DIPHONE);
    return a;
  }

  std::string dir_;
  BB_DbLsTag* list_ = nullptr;
  ZEDILE_InitRec init_{};
  ZEDILE* z_ = nullptr;
  Marks marks_;
};

TEST(ZedileVolume, StepsScaleAndSaturate) {
  struct Case {
    std::int8_t step;
    std::int16_t in, out;
  } cases[] = {{0, 1000, 1000}, {8, 1000, 2000}, {8, 20000, 32767}, {8, -20000, -32768}, {-1, 1000, 1000},
               {-7, 1000, 250}, {1, 800, 900},   {32, 1000, 5000},  {-8, 1000, 125},     {63, -1000, -8875}};
  for (const Case& c : cases) {
    std::int16_t s = c.in;
    BB_volumeControl(&s, 1, c.step);
    EXPECT_EQ(s, c.out) << static_cast<int>(c.step) << " " << c.in;
  }
}

TEST_F(ZedileTest, ADiphoneVoiceReadsTextInChunksWithItsWordMarks) {
  ASSERT_TRUE(start(test::diphoneVoice(), ZEDILE_DIPHONE)) << init_.error << " " << init_.nlpError;
  std::intptr_t bits = 0;
  ASSERT_EQ(ZEDILE_getSetting(z_, 19, &bits), 0);
  EXPECT_EQ(bits, ZEDILE_DIPHONE);
  // A room under 512 samples changes nothing.
  std::int16_t small[511];
  std::int32_t written = -5;
  EXPECT_EQ(ZEDILE_readText(z_, "ma", small, 511, &written), -10);
  EXPECT_EQ(written, -5);

  const std::vector<std::int16_t> samples = readAll("mama sami. mi ma");
  ASSERT_GT(samples.size(), 8000u);
  EXPECT_GT(kit::rmsPerStretch(samples, samples.size())[0], 300);
  // Marks are where the words begin in the text the object took since its reset, whatever chunk read them,
  // and each knows its word's length.
  EXPECT_EQ(marks_.words, (std::vector<int>{0, 5, 11, 14}));
  EXPECT_EQ(marks_.lengths, (std::vector<int>{4, 4, 2, 2}));

  // Volume 200 percent doubles what the same text gives at 100.
  ASSERT_EQ(ZEDILE_reset(z_), 0);
  ASSERT_EQ(ZEDILE_setSetting(z_, 11, 200), 0);
  std::intptr_t volume = 0;
  ASSERT_EQ(ZEDILE_getSetting(z_, 11, &volume), 0);
  EXPECT_EQ(volume, 200);
  const std::vector<std::int16_t> louder = readAll("mama sami. mi ma");
  ASSERT_EQ(louder.size(), samples.size());
  const double ratio = kit::rmsPerStretch(louder, louder.size())[0] / kit::rmsPerStretch(samples, samples.size())[0];
  EXPECT_NEAR(ratio, 2.0, 0.05);
}

// A diphone runs from the middle of one phoneme to the middle of the next, so a text's last phoneme sounds
// only once a silence follows it. The end of the text brings that silence as a closing pause does: in
// every coding the samples hold every phoneme the analysis gives, within a period of each, and "ma" and
// "mi" differ.
TEST_F(ZedileTest, ATextSoundsToItsLastPhonemeInEveryCoding) {
  for (int coding : {1, 2, 4}) {
    ASSERT_TRUE(start(test::diphoneVoice("kitdiphone", coding), ZEDILE_DIPHONE)) << coding;
    std::vector<std::vector<std::int16_t>> said;
    for (const std::string text : {"ma", "mi", "mama", "sami mi"}) {
      const test::Analysed a = analysed(text);
      ASSERT_FALSE(a.phonemes.empty()) << text;
      const long ms = a.totalMs();
      said.push_back(readAll(text));
      // 100 samples: a period at the lowest pitch the kit voice is given.
      EXPECT_NEAR(static_cast<double>(said.back().size()), ms * 16.0, 100.0 * static_cast<double>(a.phonemes.size()))
          << "coding " << coding << ", \"" << text << "\"";
      // The last phoneme's middle sounds.
      const std::size_t middle = static_cast<std::size_t>(ms - a.ms.back() / 2) * 16;
      if (middle < 160 || middle + 160 > said.back().size()) {
        ADD_FAILURE() << "coding " << coding << ", \"" << text << "\" ends before its last phoneme";
        continue;
      }
      const std::vector<std::int16_t> part(said.back().begin() + static_cast<std::ptrdiff_t>(middle - 160),
                                           said.back().begin() + static_cast<std::ptrdiff_t>(middle + 160));
      EXPECT_GT(kit::rmsPerStretch(part, part.size())[0], 300) << "coding " << coding << ", \"" << text << "\"";
    }
    EXPECT_NE(said[0], said[1]) << "coding " << coding;
  }
}

// Every language's kit voice says a lone digit whole, each its own: "5", "7" and "8" hold every phoneme
// of their words and differ.
// A language a test, so that each stays short on a slow machine.
class ZedileLanguageTest : public ZedileTest, public ::testing::WithParamInterface<kit::KitLanguage> {};

TEST_P(ZedileLanguageTest, EveryLanguageKitVoiceSaysALoneDigitWhole) {
  {
    const kit::KitLanguage& language = GetParam();
    kit::VoiceFolder voice;
    voice.base = language.code;
    voice.databases.push_back({"MBR", voice.base + ".dip", "", kit::diphoneDatabase(kit::kitLanguageDiphoneSpec(1))});
    std::string why;
    ASSERT_TRUE(kit::addKitLanguage(language, &voice, &why)) << language.code << ": " << why;
    ASSERT_TRUE(start(voice, ZEDILE_DIPHONE)) << language.code;
    std::vector<std::vector<std::int16_t>> said;
    for (const std::string text : {"5", "7", "8"}) {
      const test::Analysed a = analysed(text);
      said.push_back(readAll(text));
      EXPECT_GT(a.phonemes.size(), 1u) << language.code << " \"" << text << "\"";
      EXPECT_NEAR(static_cast<double>(said.back().size()), a.totalMs() * 16.0,
                  100.0 * static_cast<double>(a.phonemes.size()))
          << language.code << " \"" << text << "\"";
    }
    EXPECT_NE(said[0], said[1]) << language.code;
    EXPECT_NE(said[0], said[2]) << language.code;
    EXPECT_NE(said[1], said[2]) << language.code;
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ZedileLanguageTest, ::testing::ValuesIn(kit::kitLanguages()),
                         [](const ::testing::TestParamInfo<kit::KitLanguage>& info) {
                           return std::string(info.param.code);
                         });

TEST_F(ZedileTest, SettingsGoToTheirPart) {
  ASSERT_TRUE(start(test::diphoneVoice(), ZEDILE_DIPHONE));
  // Speed without unit selection is the text analysis' own setting.
  ASSERT_EQ(ZEDILE_setSetting(z_, 3, 125), 0);
  std::intptr_t v = 0;
  ASSERT_EQ(BBNLP_getSetting(z_->nlp, 3, &v), 0);
  EXPECT_EQ(v, 125);
  ASSERT_EQ(ZEDILE_getSetting(z_, 3, &v), 0);
  EXPECT_EQ(v, 125);
  ASSERT_EQ(ZEDILE_getSetting(z_, 56, &v), 0);
  EXPECT_EQ(v, 16000);
  EXPECT_EQ(ZEDILE_setSetting(z_, 56, 8000), -10);
  for (int id : {4, 6, 7, 8, 12, 16, 17, 18}) {
    EXPECT_EQ(ZEDILE_setSetting(z_, id, 1), -21) << id;
    EXPECT_EQ(ZEDILE_getSetting(z_, id, &v), -21) << id;
  }
  EXPECT_EQ(ZEDILE_setSetting(z_, 60, 10), -33);  // no unit-selection synthesizer
  EXPECT_EQ(ZEDILE_setSetting(z_, 11, 12), -10);
  EXPECT_EQ(ZEDILE_setSetting(z_, 11, 900), -10);
  EXPECT_EQ(ZEDILE_setSetting(z_, 99, 1), -10);
}

TEST_F(ZedileTest, TagsBecomeControlTextsForTheSynthesizerInForce) {
  ASSERT_TRUE(start(test::diphoneVoice(), ZEDILE_DIPHONE));
  char room[64] = {};
  const auto record = reinterpret_cast<std::uintptr_t>(&z_->tagRecord);
  struct Case {
    const char* name;
    const char* value;
    int answer;
    const char* replacement;
  } diphone[] = {{"RSPD", "200", 2, "\\mbr=;T 50\\"},
                 {"rpit", "130", 2, "\\mbr=;F 130\\"},
                 {"rst", "", 2, "\\mbr=;R 0\\"},
                 {"rspd", "0", 0, ""},
                 {"vct", "3", 1, ""},
                 {"Pau", "20", 1, ""},
                 // The speed the text analysis speaks at (180 words a minute) times the tag's, held to 50-700.
                 {"rspd", "1", 2, "\\mbr=;T 360\\"},
                 {"rspd", "2", 2, "\\mbr=;T 360\\"},
                 {"rspd", "27", 2, "\\mbr=;T 360\\"},
                 {"rspd", "388", 2, "\\mbr=;T 26\\"},
                 {"rspd", "5000", 2, "\\mbr=;T 26\\"},
                 {"rspd", "100000", 2, "\\mbr=;T 26\\"},
                 {"rspd", "99999999999999999999", 2, "\\mbr=;T 26\\"}};
  for (const Case& c : diphone) {
    room[0] = 0;
    NLPE_TagRequest request{28, 1, c.name, c.value, room, sizeof room};
    EXPECT_EQ(ZEDILEdefaultTagCallBack(record, &request), c.answer) << c.name << "=" << c.value;
    EXPECT_STREQ(room, c.replacement) << c.name << "=" << c.value;
  }
  // At the fastest rate a faster tag changes nothing, and the slowest is 50 words a minute all the same.
  ASSERT_EQ(ZEDILE_setSetting(z_, 3, 388), 0);
  for (const Case& c : {Case{"rspd", "200", 2, "\\mbr=;T 100\\"}, Case{"rspd", "1", 2, "\\mbr=;T 1396\\"}}) {
    NLPE_TagRequest request{28, 1, c.name, c.value, room, sizeof room};
    EXPECT_EQ(ZEDILEdefaultTagCallBack(record, &request), c.answer) << c.value;
    EXPECT_STREQ(room, c.replacement) << c.value;
  }
  EXPECT_STREQ(z_->tagRecord.moduleName, "mbr");
  // A short record is passed on untouched.
  NLPE_TagRequest shortRecord{27, 1, "rst", "", room, sizeof room};
  EXPECT_EQ(ZEDILEdefaultTagCallBack(record, &shortRecord), 1);
  // The caller's callback is asked first.
  ZEDILE_setSetting(z_, 45, reinterpret_cast<std::intptr_t>(+[](void*, NLPE_TagRequest*) { return 0; }));
  NLPE_TagRequest dropped{28, 1, "rst", "", room, sizeof room};
  EXPECT_EQ(ZEDILEdefaultTagCallBack(record, &dropped), 0);
}

// A tag that opens the text comes before any word, yet holds from the text's first phoneme.
TEST_F(ZedileTest, TagsOpeningATextHoldFromItsStart) {
  ASSERT_TRUE(start(test::diphoneVoice(), ZEDILE_DIPHONE));
  const std::vector<std::int16_t> plain = readAll("mama sami");
  ASSERT_EQ(ZEDILE_reset(z_), 0);
  const std::vector<std::int16_t> fast = readAll("\\rspd=200\\mama sami");
  ASSERT_EQ(ZEDILE_reset(z_), 0);
  const std::vector<std::int16_t> low = readAll("\\rpit=50\\mama sami");
  ASSERT_GT(plain.size(), 4000u);
  EXPECT_NEAR(static_cast<double>(fast.size()), plain.size() / 2.0, plain.size() * 0.1);
  // The first "a", 100 ms in at the plain speed.
  auto f0At = [](const std::vector<std::int16_t>& s, std::size_t from) {
    return kit::estimateF0(kit::Samples(s.begin() + static_cast<std::ptrdiff_t>(from),
                                        s.begin() + static_cast<std::ptrdiff_t>(from + 800)),
                           16000, 40, 400);
  };
  const double f0 = f0At(plain, 1600);
  ASSERT_GT(f0, 0);
  EXPECT_NEAR(f0At(low, 1600), f0 / 2, f0 * 0.1);
}

TEST_F(ZedileTest, AUnitSelectionVoiceTranslatesForItself) {
  ASSERT_TRUE(start(test::unitSelectionVoice(), ZEDILE_UNITSEL)) << init_.error << " " << init_.selError;
  std::intptr_t v = 0;
  ASSERT_EQ(ZEDILE_getSetting(z_, 19, &v), 0);
  EXPECT_EQ(v, ZEDILE_UNITSEL);
  ASSERT_EQ(ZEDILE_getSetting(z_, 64, &v), 0);
  EXPECT_EQ(v, 16000);
  char room[64] = {};
  // Its speed is the tag's alone, held to 50-700 words a minute (28 % to 388 % of 180).
  const std::pair<const char*, const char*> speeds[] = {
      {"150", "\\ssy=rspd 150\\"}, {"1", "\\ssy=rspd 28\\"}, {"5000", "\\ssy=rspd 388\\"}};
  for (const auto& [value, replacement] : speeds) {
    NLPE_TagRequest request{28, 1, "rspd", value, room, sizeof room};
    EXPECT_EQ(ZEDILEdefaultTagCallBack(reinterpret_cast<std::uintptr_t>(&z_->tagRecord), &request), 2);
    EXPECT_STREQ(room, replacement);
  }
  const std::vector<std::int16_t> samples = readAll("mama sami");
  EXPECT_GT(samples.size(), 4000u);
}

TEST(ZedileInit, TheRecordMustHaveItsSize) {
  ZEDILE_InitRec init{};
  init.size = 67;
  EXPECT_EQ(ZEDILE_initEx(&init), nullptr);
  EXPECT_EQ(init.error, -68);
  EXPECT_EQ(ZEDILE_readText(nullptr, "ma", nullptr, 4096, nullptr), -25);
}

// Phonemes only: the stream comes out in its text form, one record a line.
TEST_F(ZedileTest, PhonemesOnlyWritesTheStreamAsText) {
  ASSERT_TRUE(start(test::diphoneVoice(), ZEDILE_DIPHONE));
  ASSERT_EQ(ZEDILE_setSetting(z_, 19, ZEDILE_PHONEMES), 0);
  std::vector<std::int16_t> buffer(4096);
  std::string text;
  const std::string input = "mama sami";
  std::size_t at = 0;
  for (int guard = 0; guard < 50; ++guard) {
    std::int32_t n = 0;
    const int r = ZEDILE_readText(z_, input.c_str() + at, buffer.data(), 4096, &n);
    ASSERT_GE(r, 0);
    at += static_cast<std::size_t>(r);
    text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    if (r == 0 && n == 0) break;
  }
  std::vector<std::string> phonemes;
  std::size_t marks = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << text;
    const std::string line = text.substr(start, end - start);
    if (line.rfind(";M ", 0) == 0) ++marks;
    if (!line.empty() && line[0] != ';') {
      // "name duration position value ": every number followed by a blank.
      phonemes.push_back(line.substr(0, line.find(' ')));
      EXPECT_EQ(line.back(), ' ') << line;
    }
    start = end + 1;
  }
  EXPECT_EQ(marks, 2u);
  std::string joined;
  for (const std::string& p : phonemes) joined += p == "_" ? "" : p;
  EXPECT_EQ(joined, "mamasami");
}

// The rule-based front end (init type 1) behind the same core: the kit language block's elements, mapped
// onto the kit diphone voice's phonemes by the "PHTB" table, are read back in the phonemes-only form and
// spoken by the diphone synthesizer.
TEST_F(ZedileTest, TheRuleFrontEndSpeaksThroughTheCore) {
  kit::VoiceFolder voice;
  voice.base = "kitrules";
  // A language block of the kit voice's letters: each one element, said as the phoneme of its name.
  kit::TtfLanguage language;
  for (const auto& [name, frames] :
       std::vector<std::pair<std::string, int>>{{"_", 2}, {".", 3}, {"A", 12}, {"M", 7}, {"S", 8}, {"I", 10}}) {
    kit::TtfElement e;
    e.name = name;
    e.cls = name == "_" || name == "." ? 4u : 1u;
    e.feat = 0xFFFFFFFF;
    e.defaults = {{0, {static_cast<std::uint16_t>(frames)}}, {6, {120}}};
    language.elements.push_back(e);
  }
  language.tracks = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {128, 1, 0}};
  language.sentence = "REPEAT d FSEARCH @_ DELINS 1 16 d: END";
  std::vector<kit::PhtbRule> rules;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"A", "a"}, {"M", "m"}, {"S", "s"}, {"I", "i"}, {".", "_"}, {"_", "_"}}) {
    rules.push_back(kit::PhtbRule{{}, {from}, {}, {to}, {100}});
  }
  voice.databases = {{"MBR", "kit.dip", "", kit::diphoneDatabase(kit::kitDiphoneSpec(1))},
                     {"TTF", "kit.ttf", "RAM", kit::ttfDatabase(language)},
                     {"PHT", "kit.pht", "RAM", kit::phtbTable(rules)}};
  dir_ = ::testing::TempDir() + "zedile-rules-" + std::to_string(::getpid());
  std::filesystem::remove_all(dir_);
  const std::string ini = test::installVoice(voice, dir_);
  ASSERT_EQ(BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list_), 0);
  init_ = ZEDILE_InitRec{};
  init_.size = ZEDILE_INIT_SIZE;
  init_.diphoneOption = 10;
  init_.synthBits = ZEDILE_DIPHONE;
  init_.nlpType = 1;
  init_.synthList = list_;
  init_.nlpList = list_ + 1;  // the rule front end reads its two resources in list order
  init_.userContext = &marks_;
  init_.userCallback = Marks::callback;
  z_ = ZEDILE_initEx(&init_);
  ASSERT_TRUE(z_) << init_.error << " " << init_.nlpError;

  // Marks in the text are control sequences: they are not spoken, and come back where the first element
  // made after them starts. Words are made whole, and the blank that carried the second mark is dropped by
  // the sentence program, so both land on the start of the next word.
  const std::string text = "ma \\mrk=7\\mama \\mrk=8\\ sami.\\mrk=9\\";
  ASSERT_EQ(ZEDILE_setSetting(z_, 19, ZEDILE_PHONEMES), 0);
  ASSERT_EQ(ZEDILE_setSetting(z_, 49, 2), 0);
  std::vector<std::int16_t> buffer(4096);
  std::string analysed;
  std::size_t at = 0;
  for (int guard = 0; guard < 50; ++guard) {
    std::int32_t n = 0;
    const int r = ZEDILE_readText(z_, text.c_str() + at, buffer.data(), 4096, &n);
    ASSERT_GE(r, 0);
    at += static_cast<std::size_t>(r);
    analysed.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    if (r == 0 && n == 0) break;
  }
  std::string names;
  long durationMs = 0, lastMs = 0;
  int count = 0;
  std::size_t start = 0;
  while (start < analysed.size()) {
    const std::size_t end = analysed.find('\n', start);
    if (end == std::string::npos) break;
    const std::string line = analysed.substr(start, end - start);
    start = end + 1;
    if (line.rfind(";M ", 0) == 0) names += "M" + std::to_string(std::atoi(line.c_str() + 3)) + " ";
    if (line.empty() || line[0] == ';') continue;
    char name[16] = {};
    int ms = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%15s %d", name, &ms), 2) << line;
    names += std::string(name) + "/" + std::to_string(ms) + " ";
    durationMs += ms;
    lastMs = ms;
    ++count;
  }
  // Each letter lasts the frames its element gives at the voice's speed, 10 ms a frame; the period closes
  // as a pause before the two the front end appends.
  const int factor = static_cast<ZIV_TTF*>(z_->nlp)->timeFactor;
  std::string expected;
  for (const auto& [name, frames] : std::vector<std::pair<std::string, int>>{{"m", 7},
                                                                             {"a", 12},
                                                                             {"M7", 0},
                                                                             {"m", 7},
                                                                             {"a", 12},
                                                                             {"m", 7},
                                                                             {"a", 12},
                                                                             {"M8", 0},
                                                                             {"s", 8},
                                                                             {"a", 12},
                                                                             {"m", 7},
                                                                             {"i", 10},
                                                                             {"_", 3},
                                                                             {"_", 1},
                                                                             {"_", 1},
                                                                             {"M9", 0}})
    expected += name[0] == 'M' ? name + " " : name + "/" + std::to_string(frames * factor / 100 * 10) + " ";
  EXPECT_EQ(names, expected);
  EXPECT_EQ(marks_.words, (std::vector<int>{7, 8, 9}));

  // The same through the diphone synthesizer: the marks reach the caller in text order, and the samples,
  // written to an AIFF file and read back, last as long as the phonemes.
  marks_.words.clear();
  ASSERT_EQ(ZEDILE_reset(z_), 0);
  ASSERT_EQ(ZEDILE_setSetting(z_, 19, ZEDILE_DIPHONE), 0);
  const std::vector<std::int16_t> samples = readAll(text);
  EXPECT_EQ(marks_.words, (std::vector<int>{7, 8, 9}));
  const std::string aiff = dir_ + "/rules.aiff";
  audio::PcmAudio written;
  written.fileType = audio::kAudioFileAIFFType;
  written.format =
      audio::AudioStreamBasicDescription{16000,
                                         audio::kAudioFormatLinearPCM,
                                         audio::kAudioFormatFlagIsSignedInteger | audio::kAudioFormatFlagIsBigEndian,
                                         2,
                                         1,
                                         2,
                                         1,
                                         16,
                                         0};
  for (std::int16_t v : samples) {
    written.bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
    written.bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
  }
  ASSERT_TRUE(audio::WritePcmAudioFile(aiff, written));
  audio::PcmAudio back;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(aiff, &back, &error)) << error;
  const std::vector<std::int16_t> heard = audio::PcmAudioToMono16(back, 16000);
  ASSERT_EQ(heard, samples);
  // Every phoneme but the last, within a period of each at the lowest pitch the kit voice has.
  EXPECT_NEAR(static_cast<double>(heard.size()), static_cast<double>(durationMs - lastMs) * 16, 200.0 * count);
  EXPECT_GT(kit::rmsPerStretch(samples, samples.size())[0], 300);

  // A text whose phoneme records outgrow the stream's room in one chunk is spoken whole, not dropped.
  ASSERT_EQ(ZEDILE_reset(z_), 0);
  ASSERT_EQ(ZEDILE_setSetting(z_, 19, ZEDILE_PHONEMES), 0);
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "mama sami ";
  longText += "ma.";
  std::string phonemes;
  at = 0;
  int result = 0;
  for (int guard = 0; guard < 500; ++guard) {
    std::int32_t n = 0;
    result = ZEDILE_readText(z_, longText.c_str() + at, buffer.data(), 4096, &n);
    if (result < 0) break;
    at += static_cast<std::size_t>(result);
    phonemes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    if (result == 0 && n == 0) break;
  }
  EXPECT_GE(result, 0);
  EXPECT_EQ(at, longText.size());
  std::size_t vowels = 0;
  for (std::size_t p = phonemes.find("\na "); p != std::string::npos; p = phonemes.find("\na ", p + 1)) ++vowels;
  EXPECT_EQ(vowels, 40u * 3 + 1);
}
}  // namespace KELVO_FILE_NS
