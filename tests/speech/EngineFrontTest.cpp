// The engine front over the kit's voices: opening a voice folder, its settings, texts written through
// the callback with their word, tag and end events, speaking on a manual audio device, and the tags
// that change pitch, speed and volume.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SpeechVoice.h"
#include "audio/AudioQueue.h"
#include "core/front/ZedTTS.h"

using namespace speech;

namespace KELVO_FILE_NS {

// Events may come on the engine's and the output's threads.
struct Heard {
  std::mutex mutex;
  std::vector<std::int16_t> samples;
  std::vector<std::string> words;
  std::vector<std::string> tags;
  std::vector<std::string> inOrder;  // "word TEXT" and "tag TEXT" as they came
  std::vector<int> ends;
  bool closed = false;
  static void callback(void* context, std::int32_t type, std::int32_t a, std::int32_t b, const void* data,
                       std::int32_t) {
    auto* h = static_cast<Heard*>(context);
    std::lock_guard<std::mutex> hold(h->mutex);
    const char* text = static_cast<const char*>(data);
    switch (type) {
      case 0: h->ends.push_back(a); break;
      case 1:
        h->words.emplace_back(text + a, text + b);
        h->inOrder.push_back("word " + h->words.back());
        break;
      case 3:
        if (!data)
          h->closed = true;
        else
          h->samples.insert(h->samples.end(), static_cast<const std::int16_t*>(data),
                            static_cast<const std::int16_t*>(data) + a / 2);
        break;
      case 4:
        h->tags.emplace_back(text + a, text + b);
        h->inOrder.push_back("tag " + h->tags.back());
        break;
      default: break;
    }
  }
};

// The kit unit-selection voice's phonemes heard in turn: each stretch's strongest tone, repeats and
// silences dropped.
std::string tonesOf(const std::vector<std::int16_t>& audio) {
  const kit::UnitSelSpec spec = kit::kitUnitSelSpec();
  std::string heard;
  std::string last;
  constexpr std::size_t kStretch = 160;
  for (std::size_t at = 0; at + kStretch <= audio.size(); at += kStretch) {
    const kit::Samples part(audio.begin() + static_cast<std::ptrdiff_t>(at),
                            audio.begin() + static_cast<std::ptrdiff_t>(at + kStretch));
    std::string best = "_";
    double bestEnergy = 1e5;
    for (const auto& p : spec.phonemes) {
      if (p.tone <= 0) continue;
      const double energy = kit::goertzelEnergy(part, spec.rate, p.tone);
      if (energy > bestEnergy) {
        bestEnergy = energy;
        best = p.name;
      }
    }
    if (best != last && best != "_") heard += best;
    last = best;
  }
  return heard;
}

template <typename F>
bool eventually(F f) {
  for (int i = 0; i < 5000; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return f();
}

class EngineFrontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "front-" + std::to_string(::getpid());
    std::filesystem::remove_all(root_);
  }
  void TearDown() override {
    if (engine_) ZedTTS_Close(engine_);
    std::filesystem::remove_all(root_);
  }
  ZEDTTS* open(const kit::VoiceFolder& voice) {
    const std::string ini = test::installVoice(voice, root_);
    engine_ = ZedTTS_Create((root_ + "/" + voice.base).c_str());
    if (!engine_ || ZedTTS_Open(engine_, ini.c_str()) != 0) return nullptr;
    ZedTTS_SetCallback(engine_, Heard::callback, 2);
    ZedTTS_SetSettings(engine_, 12, reinterpret_cast<std::intptr_t>(&heard_));
    return engine_;
  }

  std::string root_;
  ZEDTTS* engine_ = nullptr;
  Heard heard_;
};

TEST_F(EngineFrontTest, AWrittenTextSoundsWithItsWordsAndEnd) {
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  std::intptr_t rate = 0;
  EXPECT_EQ(ZedTTS_GetSettings(e, 1, &rate), 0);
  EXPECT_EQ(rate, 16000);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD | ZEDTTS_EVENT_END), 0);
  ASSERT_EQ(ZedTTS_Write(e, "mama sami. mi ma", nullptr, -1), 0);
  EXPECT_TRUE(heard_.closed);
  EXPECT_EQ(heard_.ends, (std::vector<int>{1}));
  EXPECT_EQ(heard_.words, (std::vector<std::string>{"mama", "sami", "mi", "ma"}));
  ASSERT_GT(heard_.samples.size(), 16000u / 2);
  const double rms = kit::rmsPerStretch(heard_.samples, heard_.samples.size())[0];
  EXPECT_GT(rms, 300);
}

// Without pitch targets every phoneme waits for a pitch point ahead or the end of the text, so a long
// text fills the phoneme stream with waiting phonemes: room stays for the flush that lets them go, and
// the whole text is said, in the time its phonemes take.
TEST_F(EngineFrontTest, ALongTextWithoutPitchTargetsIsSaidWhole) {
  kit::VoiceFolder voice = test::diphoneVoice();
  voice.databases.erase(std::remove_if(voice.databases.begin(), voice.databases.end(),
                                       [](const kit::Database& d) { return d.tag == "F0_"; }),
                        voice.databases.end());
  ZEDTTS* e = open(voice);
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_END), 0);
  std::string text;
  for (int i = 0; i < 200; ++i) text += "mama sami mi ma. ";
  ASSERT_EQ(ZedTTS_Write(e, text.c_str(), nullptr, -1), 0);
  EXPECT_EQ(heard_.ends, (std::vector<int>{1}));
  // About a second for each of the 200 sentences.
  EXPECT_GT(heard_.samples.size(), 200u * 16000 / 2);
}

// The text's tag sequences between two words reach the callback before the second word; a word ends at
// the first stop character.
TEST_F(EngineFrontTest, WordMarksFindTheirWordAndTheTagsBeforeIt) {
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD), 0);
  const std::string text = "ma \\Mrk=7\\ sami, \\Pau=20\\mi.";
  ASSERT_EQ(ZedTTS_InsertText(e, text.c_str(), 0), 0);
  e->writing = true;
  const std::int32_t sequence = e->first->sequence;
  for (const char* word : {"ma", "sami", "mi"}) {
    ZedeTTS_markCallBack(2, static_cast<std::int32_t>(text.rfind(word)), 0, e, sequence);
  }
  EXPECT_EQ(heard_.words, (std::vector<std::string>{"ma", "sami", "mi"}));
  EXPECT_EQ(heard_.tags, (std::vector<std::string>{"Mrk=7", "Pau=20"}));
  // A mark of an item that is gone, or outside its text, is dropped.
  ZedeTTS_markCallBack(2, 0, 0, e, sequence + 1);
  ZedeTTS_markCallBack(2, 999, 0, e, sequence);
  EXPECT_EQ(heard_.words.size(), 3u);
}

// Tags the text analysis reports: "bab:" ones set the core's settings at once, the others wait for the
// reading to reach them; a speed tag of 200 on a voice of default speed 180 gives a time ratio of 90.
TEST_F(EngineFrontTest, TagsSetPitchSpeedAndVolume) {
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_InsertText(e, "mama sami", 0), 0);
  e->analysisItem = e->first;
  e->analysisBase = 0;
  char room[64];
  NLPE_TagRequest bab{28, 1, "bab:#mbp", "120", room, sizeof room};
  EXPECT_EQ(ZedeTTS_MY_tagCallFct(e, &bab), 0);
  std::intptr_t v = 0;
  ASSERT_EQ(ZEDILE_getSetting(e->zedile, 52, &v), 0);
  EXPECT_EQ(v, 120);
  NLPE_TagRequest passed{28, 1, "bab:mbt", "80", room, sizeof room};
  EXPECT_EQ(ZedeTTS_MY_tagCallFct(e, &passed), 1);
  ASSERT_EQ(ZEDILE_getSetting(e->zedile, 53, &v), 0);
  EXPECT_EQ(v, 80);
  NLPE_TagRequest speed{28, 1, "Spd", "200", room, sizeof room};
  EXPECT_EQ(ZedeTTS_MY_tagCallFct(e, &speed), 1);
  NLPE_TagRequest volume{28, 1, "Vol", "32767", room, sizeof room};
  EXPECT_EQ(ZedeTTS_MY_tagCallFct(e, &volume), 1);
  ASSERT_EQ(e->first->tags.size(), 1u);  // one offset, the later tag replaces the earlier
  volume.name = "vol";
  ZedeTTS_MY_tagCallFct(e, &volume);
  speed.position = 2;
  ZedeTTS_MY_tagCallFct(e, &speed);
  std::int16_t samples[4096];
  std::int32_t n = 0;
  ASSERT_EQ(ZedTTS_ReadBuffer(e, samples, 4096, &n), 0);
  ASSERT_EQ(ZEDILE_getSetting(e->zedile, 53, &v), 0);
  EXPECT_EQ(v, 90);
  // Half the full scale is 49 percent, which the core keeps in eighths: 3/8.
  ASSERT_EQ(ZEDILE_getSetting(e->zedile, 11, &v), 0);
  EXPECT_EQ(v, 38);
  EXPECT_EQ(e->events.size(), 1u);
}

TEST_F(EngineFrontTest, SettingsAndBadRequests) {
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  std::intptr_t v = 0;
  ASSERT_EQ(ZedTTS_GetSettings(e, 3, &v), 0);
  EXPECT_EQ(v, 100);
  ASSERT_EQ(ZedTTS_SetSettings(e, 3, 125), 0);
  ASSERT_EQ(ZedTTS_GetSettings(e, 3, &v), 0);
  EXPECT_EQ(v, 125);
  ASSERT_EQ(ZedTTS_GetSettings(e, 2, &v), 0);
  EXPECT_EQ(v, e->defaultPitch);
  for (std::intptr_t bad : {0, 1, 0x400001, 0x2000000}) EXPECT_EQ(ZedTTS_SetSettings(e, 18, bad), -10) << bad;
  EXPECT_EQ(ZedTTS_SetSettings(e, 18, 0x800000), 0);
  ASSERT_EQ(ZedTTS_GetSettings(e, 18, &v), 0);
  EXPECT_EQ(v, 0x800000);
  EXPECT_EQ(ZedTTS_SetSettings(e, 4, 2), -10);
  EXPECT_EQ(ZedTTS_SetSettings(e, 5, 1), -21);
  EXPECT_EQ(ZedTTS_SetSettings(e, 1, 8000), -21);
  EXPECT_EQ(ZedTTS_SetSettings(e, 11, 5), -10);
  for (std::uint32_t flags : {4u, 8u, 0x10u}) EXPECT_EQ(ZedTTS_InsertText(e, "ma", flags), -21);
  EXPECT_EQ(ZedTTS_InsertText(e, nullptr, 0), 0);
  EXPECT_EQ(ZedTTS_InsertText(e, "missing.txt", ZEDTTS_TEXT_IS_FILE), -15);
  EXPECT_EQ(ZedTTS_Pause(e, 1), 3);  // nothing is being spoken

  ZEDTTS* other = ZedTTS_Create(root_.c_str());
  ASSERT_TRUE(other);
  EXPECT_EQ(ZedTTS_Open(other, "nothing.ini"), -22);
  EXPECT_EQ(ZedTTS_Speak(other, "ma", -1), -10);
  ZedTTS_Close(other);
}

// The unit-selection voice: the text's phonemes are heard in their order.
TEST_F(EngineFrontTest, AUnitSelectionVoiceWritesItsUnitsInTextOrder) {
  ZEDTTS* e = open(test::unitSelectionVoice());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->synthMode, 2u);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD | ZEDTTS_EVENT_END), 0);
  ASSERT_EQ(ZedTTS_Write(e, "mama sami", nullptr, ZEDTTS_OWN_THREAD), 0);
  ASSERT_TRUE(eventually([this] {
    std::lock_guard<std::mutex> hold(heard_.mutex);
    return !heard_.ends.empty();
  }));
  ZedTTS_Reset(e);
  EXPECT_EQ(heard_.ends, (std::vector<int>{1}));
  EXPECT_EQ(heard_.words, (std::vector<std::string>{"mama", "sami"}));
  EXPECT_EQ(tonesOf(heard_.samples), "mamasami");
}

// A word event tells of a word that is spoken: punctuation and words the voice has no sound for get
// none, and the diphone and unit-selection voices agree on that.
TEST_F(EngineFrontTest, OnlySpokenWordsHaveWordEvents) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"mama, sami.", {"mama", "sami"}},     {"... ,,,", {}},     {"mama , , mi", {"mama", "mi"}},
      {"mama hello sami", {"mama", "sami"}}, {"hello world", {}},
  };
  for (const bool unitSelection : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(unitSelection ? "unit selection: " : "diphone: ") + c.text);
      if (engine_) ZedTTS_Close(engine_);
      engine_ = nullptr;
      {
        std::lock_guard<std::mutex> hold(heard_.mutex);
        heard_.words.clear();
        heard_.ends.clear();
      }
      ZEDTTS* e = open(unitSelection ? test::unitSelectionVoice() : test::diphoneVoice());
      ASSERT_TRUE(e);
      ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD | ZEDTTS_EVENT_END), 0);
      ASSERT_EQ(ZedTTS_Write(e, c.text, nullptr, ZEDTTS_OWN_THREAD), 0);
      ASSERT_TRUE(eventually([this] {
        std::lock_guard<std::mutex> hold(heard_.mutex);
        return !heard_.ends.empty();
      }));
      ZedTTS_Reset(e);
      EXPECT_EQ(heard_.words, c.words);
    }
  }
}

// Speaking aloud on a device the test pumps: a second text while the first is spoken ends the first
// (not finished) and is spoken to its end.
TEST_F(EngineFrontTest, SpeakingAgainReplacesTheTextInProgress) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD | ZEDTTS_EVENT_END), 0);
  ASSERT_EQ(ZedTTS_Speak(e, "mama sami mi ma mama sami mi ma", ZEDTTS_OWN_THREAD), 0);
  EXPECT_TRUE(ZedTTS_IsSpeaking(e));
  ASSERT_EQ(ZedTTS_Speak(e, "sami", ZEDTTS_OWN_THREAD), 0);
  const bool ended = eventually([&] {
    device->pump();
    std::lock_guard<std::mutex> hold(heard_.mutex);
    return heard_.ends.size() == 2;
  });
  ZedTTS_Reset(e);
  audio::AudioQueue::useManualDevice(nullptr);
  ASSERT_TRUE(ended);
  EXPECT_EQ(heard_.ends, (std::vector<int>{0, 1}));
  EXPECT_FALSE(ZedTTS_IsSpeaking(e));
  const std::vector<std::int16_t> played = device->played();
  EXPECT_GT(kit::rmsPerStretch(played, played.size())[0], 100);
}

// Speaking aloud, the events come as their samples play: each word once, the tags where they stand, and
// those after the last word once the speech has played to its end, before the end event.
TEST_F(EngineFrontTest, SpokenAloudEveryTagIsHeardWhereItStands) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD | ZEDTTS_EVENT_END), 0);
  struct Case {
    const char* text;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"mama \\Mrk=7\\ sami \\Mrk=9\\", {"word mama", "tag Mrk=7", "word sami", "tag Mrk=9"}},
      {"\\Mrk=5\\", {"tag Mrk=5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    {
      std::lock_guard<std::mutex> hold(heard_.mutex);
      heard_.inOrder.clear();
      heard_.ends.clear();
    }
    ASSERT_EQ(ZedTTS_Speak(e, c.text, ZEDTTS_OWN_THREAD), 0);
    ASSERT_TRUE(eventually([&] {
      device->pump();
      std::lock_guard<std::mutex> hold(heard_.mutex);
      return !heard_.ends.empty();
    }));
    ZedTTS_Reset(e);
    std::lock_guard<std::mutex> hold(heard_.mutex);
    EXPECT_EQ(heard_.ends, (std::vector<int>{1}));
    EXPECT_EQ(heard_.inOrder, c.heard);
  }
  audio::AudioQueue::useManualDevice(nullptr);
}

// The sound lasts what the text analysis gives its phonemes (within a period of each), to the last one,
// at the pitch it gives.
TEST_F(EngineFrontTest, TheSoundFollowsTheAnalysedDurationsAndPitch) {
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  const std::string text = "mama sami mi";
  ASSERT_EQ(ZedTTS_Write(e, text.c_str(), nullptr, -1), 0);
  ASSERT_GT(heard_.samples.size(), 0u);

  ASSERT_EQ(ZEDILE_reset(e->zedile), 0);
  ASSERT_EQ(ZEDILE_setSetting(e->zedile, 19, ZEDILE_PHONEMES), 0);
  std::vector<std::int16_t> buffer(4096);
  std::string analysed;
  std::size_t at = 0;
  for (int guard = 0; guard < 50; ++guard) {
    std::int32_t n = 0;
    const int r = ZEDILE_readText(e->zedile, text.c_str() + at, buffer.data(), 4096, &n);
    ASSERT_GE(r, 0);
    at += static_cast<std::size_t>(r);
    analysed.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    if (r == 0 && n == 0) break;
  }
  long durationMs = 0;
  int phonemes = 0;
  double pitch = 0;
  std::size_t start = 0;
  while (start < analysed.size()) {
    const std::size_t end = analysed.find('\n', start);
    if (end == std::string::npos) break;
    const std::string line = analysed.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == ';') continue;
    int ms = 0, position = 0, hz = 0;
    char name[16] = {};
    const int got = std::sscanf(line.c_str(), "%15s %d %d %d", name, &ms, &position, &hz);
    ASSERT_GE(got, 2) << line;
    durationMs += ms;
    ++phonemes;
    if (got == 4) pitch = hz;
  }
  ASSERT_GT(phonemes, 8);
  ASSERT_GT(pitch, 0);
  const double expected = static_cast<double>(durationMs) * 16.0;
  const double period = 16000.0 / pitch;
  EXPECT_NEAR(static_cast<double>(heard_.samples.size()), expected, period * phonemes);
  // The middle of the first "a": its F0 is the analysed pitch.
  const std::size_t middle = static_cast<std::size_t>(16 * 110);
  const kit::Samples vowel(heard_.samples.begin() + static_cast<std::ptrdiff_t>(middle),
                           heard_.samples.begin() + static_cast<std::ptrdiff_t>(middle + 800));
  EXPECT_NEAR(kit::estimateF0(vowel, 16000), pitch, 8);
}

// Speak, stop and speak again, many times, aloud and to the callback: every worker and output thread
// is joined each time and nothing is left speaking.
TEST_F(EngineFrontTest, SpeakStopAndSpeakAgain) {
  auto device = std::make_shared<audio::ManualDevice>();
  audio::AudioQueue::useManualDevice(device);
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_END), 0);
  for (int i = 0; i < 12; ++i) {
    if (i % 3 == 2) {
      ASSERT_EQ(ZedTTS_Write(e, "mama sami mi ma", nullptr, ZEDTTS_OWN_THREAD), 0);
    } else {
      ASSERT_EQ(ZedTTS_Speak(e, "mama sami mi ma", ZEDTTS_OWN_THREAD), 0);
      for (int k = 0; k < i % 4; ++k) device->pump();
    }
    if (i % 2) ZedTTS_Pause(e, 0);
    ASSERT_EQ(ZedTTS_Reset(e), 0);
    EXPECT_FALSE(e->worker.joinable());
    EXPECT_EQ(e->output, nullptr);
    EXPECT_FALSE(ZedTTS_IsSpeaking(e));
    EXPECT_FALSE(ZedTTS_IsPaused(e));
  }
  audio::AudioQueue::useManualDevice(nullptr);
  std::lock_guard<std::mutex> hold(heard_.mutex);
  EXPECT_EQ(heard_.ends.size(), 12u);
}

// Texts inserted one after the other are read in turn, each with its own words.
TEST_F(EngineFrontTest, QueuedTextsAreReadInTurn) {
  ZEDTTS* e = open(test::diphoneVoice());
  ASSERT_TRUE(e);
  ASSERT_EQ(ZedTTS_SetSettings(e, 17, ZEDTTS_EVENT_WORD), 0);
  e->writing = true;
  ASSERT_EQ(ZedTTS_InsertText(e, "sami mi", 0), 0);
  ASSERT_EQ(ZedTTS_InsertText(e, "mama", 0), 0);
  std::int16_t buffer[4096];
  long samples = 0;
  int r = 0;
  for (int guard = 0; guard < 100 && r == 0; ++guard) {
    std::int32_t n = 0;
    r = ZedTTS_ReadBuffer(e, buffer, 2560, &n);
    samples += n;
  }
  EXPECT_EQ(r, ZEDTTS_NOTHING_TO_READ);
  EXPECT_GT(samples, 8000);
  EXPECT_EQ(heard_.words, (std::vector<std::string>{"sami", "mi", "mama"}));
}
}  // namespace KELVO_FILE_NS
