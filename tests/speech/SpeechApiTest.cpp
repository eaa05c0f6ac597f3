// The speech API: the voice list and its attributes, the text conversion into the voice's code page, the
// properties and recorded errors, and speaking through a voice with the delegate told on the main loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "SpeechVoice.h"
#include "audio/AudioFileIO.h"
#include "audio/AudioQueue.h"
#include "core/api/ZedezovSpeech.h"
#include "core/front/ZedTTS.h"
#include "ns/RunLoop.h"
#include "support/TestHost.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

using namespace speech;

namespace KELVO_FILE_NS {

void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

kit::VoiceFolder describedVoice(const std::string& name, const std::string& base, int codepage = 1252) {
  kit::VoiceFolder voice;
  voice.base = base;
  voice.description.name = name;
  voice.description.speaker = name + " speaker";
  voice.description.codepage = codepage;
  return voice;
}

class SpeechApiTest : public ::testing::Test {
 protected:
  void SetUp() override { root_ = host_.home() + "/voices"; }
  void TearDown() override { ZedezovSpeech::setVoicesDirectoryArray(std::nullopt); }

  // The kit's diphone voice installed and opened; null when either failed.
  std::shared_ptr<ZedezovSpeech> kitSpeech() {
    if (test::installVoice(test::diphoneVoice("Kit"), root_).empty()) return nullptr;
    ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
    return ZedezovSpeech::initWithVoice_license("Kit", {});
  }

  kelvo::test::TestHost host_;
  std::string root_;
};

// What the delegate hears, in order: "word TEXT", "tag TEXT", "done" or "stopped".
struct Recorder : ZedezovSpeechDelegate {
  std::vector<std::string> heard;
  std::vector<ns::Range> words;  // each word's range
  bool finished = false;
  bool respondsTo(std::string_view) const override { return true; }
  void speechSynthesizer_willSpeakWord_ofString(ZedezovSpeech*, ns::Range range, const std::string& string) override {
    heard.push_back("word " + ns::utf16Substr(string, range));
    words.push_back(range);
  }
  void speechSynthesizer_didEncounterSyncMessage(ZedezovSpeech*, const std::string& message) override {
    heard.push_back("tag " + message);
  }
  void speechSynthesizer_didFinishSpeaking(ZedezovSpeech*, bool ok) override {
    heard.push_back(ok ? "done" : "stopped");
    finished = true;
  }
  bool waitForEnd() {
    return ns::RunLoop::main().runUntil([this] { return finished; }, 30);
  }
};

// Voices are found at any depth by their ".ini" in any case, under the name their description gives; a
// list without a description is not a voice, and of two voices with one name the later path wins.
TEST_F(SpeechApiTest, VoiceListAndAttributes) {
  kit::VoiceFolder alpha = describedVoice("Alpha", "alpha");
  alpha.description.gender = 1;
  alpha.description.age = 41;
  alpha.description.version = "2.5";
  alpha.description.isoCode = "en-GB";
  alpha.description.regionCode = 2;
  ASSERT_TRUE(alpha.write(root_ + "/a/deep/alpha"));
  writeText(root_ + "/a/deep/alpha/README.TXT", "Hello \xE9t\xE9");  // Windows Latin 1
  ASSERT_TRUE(describedVoice("Beta", "BETA").write(root_ + "/b"));
  std::filesystem::rename(root_ + "/b/BETA.ini", root_ + "/b/BETA.INI");
  std::filesystem::rename(root_ + "/b/BETA.inf", root_ + "/b/BETA.INF");
  ASSERT_TRUE(describedVoice("Alpha", "alpha2").write(root_ + "/z"));
  writeText(root_ + "/lonely/lonely.ini", "MBR \"x.dip\"\n");
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});

  EXPECT_EQ(ZedezovSpeech::availableVoices(), (std::vector<std::string>{"Alpha", "Beta"}));
  auto attributes = ZedezovSpeech::attributesForVoice("Alpha");
  ASSERT_TRUE(attributes);
  EXPECT_EQ(attributes->at(ZedezovVoiceIdentifier).stringValue(), root_ + "/z/alpha2.ini");
  EXPECT_EQ(attributes->at(ZedezovVoiceGender).stringValue(), ZedezovVoiceGenderNeuter);

  // Drop the replacing voice: the list is built again after the directories change.
  std::filesystem::remove_all(root_ + "/z");
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  attributes = ZedezovSpeech::attributesForVoice("Alpha");
  ASSERT_TRUE(attributes);
  const ns::Dict& a = *attributes;
  EXPECT_EQ(a.at(ZedezovVoiceIdentifier).stringValue(), root_ + "/a/deep/alpha/alpha.ini");
  EXPECT_EQ(a.at(ZedezovVoiceName).stringValue(), "Alpha speaker");
  EXPECT_EQ(a.at(ZedezovVoiceAge).intValue(), 41);
  EXPECT_EQ(a.at(ZedezovVoiceGender).stringValue(), ZedezovVoiceGenderFemale);
  EXPECT_EQ(a.at(ZedezovVoiceLanguage).intValue(), 2);
  EXPECT_EQ(a.at(ZedezovVoiceLocaleIdentifier).stringValue(), "en_GB");
  EXPECT_EQ(a.at(ZedezovVoiceStringEncoding).intValue(), static_cast<int>(ns::StringEncoding::WindowsCP1252));
  EXPECT_EQ(a.at(ZedezovVoiceVersionString).stringValue(), "2.5");
  EXPECT_EQ(a.at(ZedezovVoiceDemoText).stringValue(), "Hello \xC3\xA9t\xC3\xA9");

  auto beta = ZedezovSpeech::attributesForVoice("Beta");
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->at(ZedezovVoiceIdentifier).stringValue(), root_ + "/b/BETA.INI");
  EXPECT_EQ(beta->count(ZedezovVoiceDemoText), 0u);
  EXPECT_FALSE(ZedezovSpeech::attributesForVoice("Gamma"));
}

// The language is the description's "MacRegionCode"; a voice stored with only "RegionCode" keeps its own.
TEST_F(SpeechApiTest, VoiceLanguageFromEitherRegionKey) {
  kit::VoiceFolder voice = describedVoice("Current", "current");
  voice.description.regionCode = 3;
  ASSERT_TRUE(voice.write(root_ + "/current"));
  ASSERT_TRUE(describedVoice("Stored", "stored").write(root_ + "/stored"));
  std::string inf;
  {
    std::ifstream in(root_ + "/stored/stored.inf", std::ios::binary);
    inf.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto at = inf.find("MacRegionCode = \"0\"");
  ASSERT_NE(at, std::string::npos);
  inf.replace(at, std::string("MacRegionCode = \"0\"").size(), "RegionCode = \"4\"");
  writeText(root_ + "/stored/stored.inf", inf);
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  for (const auto& [name, language] : {std::pair<const char*, int>{"Current", 3}, {"Stored", 4}}) {
    auto attributes = ZedezovSpeech::attributesForVoice(name);
    ASSERT_TRUE(attributes) << name;
    ASSERT_EQ(attributes->count(ZedezovVoiceLanguage), 1u) << name;
    EXPECT_EQ(attributes->at(ZedezovVoiceLanguage).intValue(), language) << name;
  }
}

TEST_F(SpeechApiTest, StringEncodingsOfCodePages) {
  const std::pair<int, ns::StringEncoding> cases[] = {
      {1250, ns::StringEncoding::WindowsCP1250}, {1251, ns::StringEncoding::WindowsCP1251},
      {1252, ns::StringEncoding::WindowsCP1252}, {1253, ns::StringEncoding::WindowsCP1253},
      {1254, ns::StringEncoding::WindowsCP1254}, {1256, ns::StringEncoding::WindowsCP1256},
      {1255, ns::StringEncoding::ASCII},         {0, ns::StringEncoding::ASCII}};
  for (const auto& [page, encoding] : cases) EXPECT_EQ(ZedezovSpeech::GetStringEncoding(page), encoding) << page;
}

// Characters the voice's code page lacks become blanks; a "?" of the text stays a "?". A number keeps what
// no page holds as the characters its readers take: its minus sign, and in Arabic its digits and its
// decimal separator.
TEST_F(SpeechApiTest, TextConversionIntoTheVoicesCodePage) {
  ASSERT_TRUE(describedVoice("Latin", "latin").write(root_ + "/latin"));
  ASSERT_TRUE(describedVoice("Arabic", "arabic", 1256).write(root_ + "/arabic"));
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto latin = ZedezovSpeech::initWithVoice_license("Latin", {});
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->ConvertStringToTTSencoding("Caf\xC3\xA9?"), "Caf\xE9?");
  EXPECT_EQ(latin->ConvertStringToTTSencoding("\xD0\x96\xD0\xB8\xE4\xB8\xAD?"), "   ?");
  auto arabic = ZedezovSpeech::initWithVoice_license("Arabic", {});
  ASSERT_TRUE(arabic);
  EXPECT_EQ(arabic->ConvertStringToTTSencoding("\xD9\xA1\xD9\xA2\xD9\xA9 km"), "129 km");
  const std::string minus = "\xE2\x88\x92", arabicPoint = "\xD9\xAB";
  const std::tuple<ZedezovSpeech*, std::string, std::string> signs[] = {
      {latin.get(), minus + "5", "-5"},
      {latin.get(), minus + "3.5 km", "-3.5 km"},
      {arabic.get(), minus + "5", "-5"},
      {arabic.get(), "12" + arabicPoint + "3", "12,3"},
      {arabic.get(), minus + "\xD9\xA1\xD9\xA2" + arabicPoint + "\xD9\xA3", "-12,3"},
  };
  for (const auto& [voice, text, bytes] : signs) EXPECT_EQ(voice->ConvertStringToTTSencoding(text), bytes) << text;
}

// A word is one however it is typed: a letter and its marks become the page's composed letter (the letter
// alone when the page lacks it, as the composed letter it lacks reads), invisible format characters go
// (but a zero-width space parts words, as a blank does) and every blank is a space. Each byte keeps the
// characters of the text it stands for, in UTF-16 units, so places do not move.
TEST_F(SpeechApiTest, TextConversionJoinsWhatIsOneWord) {
  ASSERT_TRUE(describedVoice("Latin", "latin").write(root_ + "/latin"));
  ASSERT_TRUE(describedVoice("Arabic", "arabic", 1256).write(root_ + "/arabic"));
  ASSERT_TRUE(describedVoice("Cyrillic", "cyrillic", 1251).write(root_ + "/cyrillic"));
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto latin = ZedezovSpeech::initWithVoice_license("Latin", {});
  auto arabic = ZedezovSpeech::initWithVoice_license("Arabic", {});
  auto cyrillic = ZedezovSpeech::initWithVoice_license("Cyrillic", {});
  ASSERT_TRUE(latin && arabic && cyrillic);
  // The places as "location+length" of each byte, blank-separated.
  const auto places = [](const ZedezovSpeech::TTSText& t) {
    std::string out;
    for (const ns::Range& r : t.places)
      out += (out.empty() ? "" : " ") + std::to_string(r.location) + "+" + std::to_string(r.length);
    return out;
  };
  struct Case {
    ZedezovSpeech* voice;
    std::string text, bytes, places;
  };
  const Case cases[] = {
      {latin.get(), "Fe\xCC\x81mme", "F\xE9mme", "0+1 1+2 3+1 4+1 5+1"},                              // decomposed
      {latin.get(), "F\xC3\xA9mme", "F\xE9mme", "0+1 1+1 2+1 3+1 4+1"},                               // composed
      {latin.get(), "ma\xCC\x84ma m\xC4\x81ma", "mama mama", "0+1 1+2 3+1 4+1 5+1 6+1 7+1 8+1 9+1"},  // a page lacks
      {latin.get(), "ma\xC2\xADma", "mama", "0+1 1+1 3+1 4+1"},                                       // soft hyphen
      {latin.get(),
       "ma\xE2\x80\x8D"
       "ma\xE2\x80\x8C"
       "ma\xE2\x81\xA0"
       "ma",
       "mamamama", "0+1 1+1 3+1 4+1 6+1 7+1 9+1 10+1"},
      {latin.get(),
       "\xE2\x80\x8E"
       "caf\xC3\xA9\xE2\x80\x8F",
       "caf\xE9", "1+1 2+1 3+1 4+1"},  // direction marks
      {latin.get(),
       "a\xE2\x80\x8B"
       "b",
       "a b", "0+1 1+1 2+1"},  // a zero-width space parts
      {latin.get(),
       "\xEF\xBB\xBF"
       "12 34",
       "12 34", "1+1 2+1 3+1 4+1 5+1"},  // byte order mark
      {latin.get(),
       "1\xC2\xA0"
       "234\xE2\x80\xAF"
       "567\xE2\x80\x89"
       "8",
       "1 234 567 8", "0+1 1+1 2+1 3+1 4+1 5+1 6+1 7+1 8+1 9+1 10+1"},  // no-break, narrow and thin spaces
      {latin.get(), "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 12", "   12", "0+2 3+2 5+1 6+1 7+1"},  // a family
      {latin.get(), "\xE2\x9D\xA4\xEF\xB8\x8F 5?", "  5?", "0+2 2+1 3+1 4+1"},  // a heart with VS16
      {latin.get(),
       "\xCC\x81"
       "a",
       "a", "1+1"},  // a mark with no letter
      {latin.get(),
       "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xB3\xF3\xA0\x81\xA3\xF3\xA0\x81\xB4"
       "\xF3\xA0\x81\xBF 7?",
       "  7?", "0+2 14+1 15+1 16+1"},                                       // a subdivision flag's tag characters
      {cyrillic.get(), "\xD0\xB5\xCC\x88\xD0\xB6", "\xB8\xE6", "0+2 2+1"},  // ё decomposed
      {arabic.get(),
       "\xD9\xA1\xD8\xA8\xD9\x8E"
       "a\xE2\x80\x8D"
       "b\xE2\x80\x8F"
       "c\xEF\xBB\xBF",
       "1\xC8\xF3"
       "abc",
       "0+1 1+1 2+1 3+1 5+1 7+1"},  // its marks stay; its joiners and direction marks go too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ZedezovSpeech::TTSText t = c.voice->ConvertStringToTTSencodingWithPlaces(c.text);
    EXPECT_EQ(t.bytes, c.bytes);
    EXPECT_EQ(places(t), c.places);
    EXPECT_EQ(c.voice->ConvertStringToTTSencoding(c.text), c.bytes);
  }
}

TEST_F(SpeechApiTest, PropertiesAndRecordedErrors) {
  ASSERT_FALSE(test::installVoice(test::diphoneVoice("Latin"), root_).empty());
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto speech = ZedezovSpeech::initWithVoice_license("Latin", {});
  ASSERT_TRUE(speech);
  ns::Error error;
  auto info = speech->objectForProperty_error(ZedezovSpeechSynthesizerInfoProperty, &error);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->at(ZedezovSpeechSynthesizerInfoIdentifier).stringValue(), "Kelvo");
  EXPECT_EQ(info->at(ZedezovSpeechSynthesizerInfoVersion).stringValue(), "1.0 (Build 16 October 2008)");
  auto delimiters = speech->objectForProperty_error(ZedezovSpeechCommandDelimiterProperty, &error);
  ASSERT_TRUE(delimiters);
  EXPECT_EQ(delimiters->at(ZedezovSpeechCommandPrefix).stringValue(), "\\");
  EXPECT_EQ(delimiters->at(ZedezovSpeechCommandSuffix).stringValue(), "\\");
  EXPECT_FALSE(speech->objectForProperty_error("NoSuchProperty", &error));
  EXPECT_EQ(error.domain, "ZedezovSpeech");
  EXPECT_EQ(error.code, -1);

  auto errors = speech->objectForProperty_error(ZedezovSpeechErrorsProperty, nullptr);
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorCount).intValue(), 0);
  speech->CheckError(0);
  speech->CheckError(-10);
  speech->CheckError(-3);
  errors = speech->objectForProperty_error(ZedezovSpeechErrorsProperty, nullptr);
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorCount).intValue(), 2);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorOldestCode).intValue(), -10);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorNewestCode).intValue(), -3);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorNewestCharacterOffset).intValue(), 0);
}

TEST_F(SpeechApiTest, NoSynthesizerWithoutAName) { EXPECT_FALSE(ZedezovSpeech::initWithVoice_license("", {})); }

// A text written to a file: 16-bit big-endian mono AIFF at the voice's rate, with the word events in
// text order and the end, all on the main loop.
TEST_F(SpeechApiTest, WritingAFileWithItsEvents) {
  auto speech = kitSpeech();
  ASSERT_TRUE(speech);
  ASSERT_TRUE(speech->engine());
  Recorder recorder;
  speech->setDelegate(&recorder);
  const std::string out = host_.home() + "/said.aiff";
  ASSERT_TRUE(speech->startSpeakingString_toURL("mama sami? mi", out));
  ASSERT_TRUE(recorder.waitForEnd());
  EXPECT_EQ(recorder.heard, (std::vector<std::string>{"word mama", "word sami", "word mi", "done"}));
  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
  EXPECT_EQ(audio.format.mSampleRate, 16000);
  EXPECT_EQ(audio.format.mBitsPerChannel, 16u);
  EXPECT_EQ(audio.format.mChannelsPerFrame, 1u);
  EXPECT_TRUE(audio.format.mFormatFlags & audio::kAudioFormatFlagIsBigEndian);
  const auto samples = audio::PcmAudioToMono16(audio, 16000);
  ASSERT_GT(samples.size(), 8000u);
  EXPECT_GT(kit::rmsPerStretch(samples, samples.size())[0], 300);
}

// One word is one event however it is typed, told as the characters of the text given: with its accents
// composed or decomposed (the same sound either way), with a soft hyphen or a joiner inside it; digit groups
// apart by a no-break, narrow or thin space are one number, as with a space.
TEST_F(SpeechApiTest, OneWordIsOneEventHoweverItIsTyped) {
  kit::VoiceFolder voice;
  voice.base = "french";
  voice.description.name = "French";
  voice.databases.push_back({"MBR", "french.dip", "", kit::diphoneDatabase(kit::kitLanguageDiphoneSpec(1))});
  std::string why;
  ASSERT_TRUE(kit::addKitLanguage(*kit::findKitLanguage("frf"), &voice, &why)) << why;
  ASSERT_FALSE(test::installVoice(voice, root_).empty());
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto speech = ZedezovSpeech::initWithVoice_license("French", {});
  ASSERT_TRUE(speech && speech->engine());
  struct Case {
    std::string text;
    std::vector<std::string> heard;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      {"F\xC3\xA9mme na\xC3\xAFve", {"word F\xC3\xA9mme", "word na\xC3\xAFve"}, {0, 6}},
      {"Fe\xCC\x81mme nai\xCC\x88ve", {"word Fe\xCC\x81mme", "word nai\xCC\x88ve"}, {0, 7}},
      {"ma\xC2\xADma mama", {"word ma\xC2\xADma", "word mama"}, {0, 6}},
      {"ma\xE2\x80\x8Dma ma\xE2\x80\x8Cma", {"word ma\xE2\x80\x8Dma", "word ma\xE2\x80\x8Cma"}, {0, 6}},
      {"1\xC2\xA0"
       "234\xC2\xA0"
       "567 2",
       {"word 1\xC2\xA0"
        "234\xC2\xA0"
        "567",
        "word 2"},
       {0, 10}},
      {"1\xE2\x80\xAF"
       "234\xE2\x80\x89"
       "567",
       {"word 1\xE2\x80\xAF"
        "234\xE2\x80\x89"
        "567"},
       {0}},
  };
  std::vector<std::vector<std::int16_t>> sounds;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Recorder recorder;
    speech->setDelegate(&recorder);
    const std::string out = host_.home() + "/typed.aiff";
    ASSERT_TRUE(speech->startSpeakingString_toURL(c.text, out));
    ASSERT_TRUE(recorder.waitForEnd());
    std::vector<std::string> heard = c.heard;
    heard.push_back("done");
    EXPECT_EQ(recorder.heard, heard);
    std::vector<std::size_t> starts;
    for (const ns::Range& r : recorder.words) starts.push_back(r.location);
    EXPECT_EQ(starts, c.starts);
    audio::PcmAudio audio;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &why)) << why;
    sounds.push_back(audio::PcmAudioToMono16(audio, 16000));
  }
  EXPECT_TRUE(sounds[0] == sounds[1]);  // composed and decomposed accents
  EXPECT_TRUE(sounds[4] != sounds[5]);
}

// A file that cannot take the samples (a full disk) ends the writing as a failure, not a success.
TEST_F(SpeechApiTest, WritingToAFullDiskIsNotASuccess) {
  auto speech = kitSpeech();
  ASSERT_TRUE(speech && speech->engine());
  Recorder recorder;
  speech->setDelegate(&recorder);
  ASSERT_TRUE(speech->startSpeakingString_toURL("mama", "/dev/full"));
  ASSERT_TRUE(recorder.waitForEnd());
  ASSERT_FALSE(recorder.heard.empty());
  EXPECT_EQ(recorder.heard.back(), "stopped");
}

// A speech that fails on the way (a voice whose recording ends early) leaves the file there before as it
// was, and none where there was none, whether spoken on the engine's thread or written while the caller waits.
TEST_F(SpeechApiTest, AFailedWritingLeavesTheEarlierFile) {
  kit::VoiceFolder cut = test::unitSelectionVoice("Cut");
  cut.databases[0].bytes.resize(cut.databases[0].bytes.size() / 2);
  ASSERT_FALSE(test::installVoice(cut, root_).empty());
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto speech = ZedezovSpeech::initWithVoice_license("Cut", {});
  ASSERT_TRUE(speech && speech->engine());
  Recorder recorder;
  speech->setDelegate(&recorder);
  for (const bool earlier : {true, false}) {
    for (const bool waited : {false, true}) {
      SCOPED_TRACE(std::string(earlier ? "a file there" : "no file") + (waited ? ", waited for" : ", spoken"));
      const std::string out = host_.home() + "/prev.aiff";
      std::filesystem::remove(out);
      if (earlier) writeText(out, "PREVIOUS\n");
      if (waited) {
        EXPECT_FALSE(speech->writeString_toURL("mama sami", out));
      } else {
        recorder = Recorder();
        if (speech->startSpeakingString_toURL("mama sami", out)) {
          ASSERT_TRUE(recorder.waitForEnd());
          EXPECT_EQ(recorder.heard.back(), "stopped");
        }
      }
      if (earlier) {
        std::ifstream in(out, std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "PREVIOUS\n") << "replaced";
      } else {
        EXPECT_FALSE(std::filesystem::exists(out));
      }
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(host_.home()))
        if (entry.path().filename().string().find("prev.aiff.tmp") != std::string::npos)
          names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{});
    }
  }
}

// Rate in words per minute over the engine's speed; volume as the output gain.
TEST_F(SpeechApiTest, RateAndVolume) {
  auto speech = kitSpeech();
  ASSERT_TRUE(speech && speech->engine());
  EXPECT_FLOAT_EQ(speech->rate(), 180);
  speech->setRate(90);
  EXPECT_FLOAT_EQ(speech->rate(), 90);
  // Clamped to 700: speed 388.
  speech->setRate(1000);
  EXPECT_FLOAT_EQ(speech->rate(), 698.4f);
  speech->setRate(180);
  std::intptr_t speed = 0;
  ASSERT_EQ(ZedTTS_GetSettings(speech->engine(), 3, &speed), 0);
  EXPECT_EQ(speed, 100);
  EXPECT_FLOAT_EQ(speech->volume(), 100);
  speech->setVolume(40);
  EXPECT_FLOAT_EQ(speech->volume(), 40);
  EXPECT_EQ(speech->selbreak(), 0);
  EXPECT_EQ(speech->rateBounds(), (std::pair<float, float>{50, 700}));
  // A unit-selection voice's recordings stretch to twice their length and shrink to half of it at most.
  ASSERT_FALSE(test::installVoice(test::unitSelectionVoice("Units"), root_).empty());
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto units = ZedezovSpeech::initWithVoice_license("Units", {});
  ASSERT_TRUE(units && units->engine());
  EXPECT_EQ(units->rateBounds(), (std::pair<float, float>{90, 360}));
}

// An unknown voice gives a synthesizer that records the error and speaks nothing.
TEST_F(SpeechApiTest, AVoiceThatDoesNotOpen) {
  kit::VoiceFolder broken = test::diphoneVoice("Broken");
  broken.databases[0].bytes.resize(10);
  ASSERT_FALSE(test::installVoice(broken, root_).empty());
  ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{root_});
  auto speech = ZedezovSpeech::initWithVoice_license("Broken", {});
  ASSERT_TRUE(speech);
  EXPECT_FALSE(speech->engine());
  EXPECT_FALSE(speech->startSpeakingString("ma"));
  EXPECT_FALSE(speech->startSpeakingString_toURL("ma", host_.home() + "/x.aiff"));
  auto errors = speech->objectForProperty_error(ZedezovSpeechErrorsProperty, nullptr);
  ASSERT_TRUE(errors);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorCount).intValue(), 1);
  EXPECT_EQ(errors->at(ZedezovSpeechErrorOldestCode).intValue(), -7);
  EXPECT_FALSE(ZedezovSpeech::isAnyApplicationSpeaking());
}

// A fast engine runs ahead of the main loop by more events than a queue of ten: every word still comes,
// in order.
TEST_F(SpeechApiTest, EveryWordEventReachesTheDelegateInOrder) {
  auto speech = kitSpeech();
  ASSERT_TRUE(speech && speech->engine());
  Recorder recorder;
  speech->setDelegate(&recorder);
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    text += "mama sami mi ";
    for (const char* w : {"word mama", "word sami", "word mi"}) expected.push_back(w);
  }
  expected.push_back("done");
  ASSERT_TRUE(speech->startSpeakingString_toURL(text, host_.home() + "/long.aiff"));
  ASSERT_TRUE(recorder.waitForEnd());
  EXPECT_EQ(recorder.heard, expected);
}

// Speaking aloud, pumped by hand: stop and start again, a text queued behind the one being spoken, and a
// synthesizer let go while it speaks (its threads are joined as it goes).
TEST_F(SpeechApiTest, SpeakingAloudStoppingAndQueueing) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  auto speech = kitSpeech();
  ASSERT_TRUE(speech && speech->engine());
  Recorder recorder;
  speech->setDelegate(&recorder);
  EXPECT_FALSE(speech->queueSpeakingString("ma"));  // nothing was spoken aloud yet
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(speech->startSpeakingString("mama sami"));
    EXPECT_TRUE(speech->isSpeaking());
    EXPECT_TRUE(ZedezovSpeech::isAnyApplicationSpeaking());
    speech->stopSpeaking();
    EXPECT_FALSE(speech->isSpeaking());
  }
  ns::RunLoop::main().runUntilIdle();
  recorder.heard.clear();
  recorder.finished = false;
  // A text queued while one is spoken is taken; which words are heard depends on the output keeping up
  // (a dry buffer ends playback), so the reading of queued texts is checked on the engine front.
  ASSERT_TRUE(speech->startSpeakingString("mama mi mama"));
  EXPECT_TRUE(speech->queueSpeakingString("sami"));
  speech->stopSpeaking();
  ns::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(speech->startSpeakingString("mama sami mi"));
  device->pump();
  // The messages on their way to the main loop hold it; once they have run it goes, threads joined.
  std::weak_ptr<ZedezovSpeech> gone = speech;
  speech.reset();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(gone.expired());
  EXPECT_FALSE(ZedezovSpeech::isAnyApplicationSpeaking());
  audio::AudioQueue::useManualDevice(nullptr);
}
}  // namespace KELVO_FILE_NS
