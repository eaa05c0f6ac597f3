// `kelvo speak` on the kit's voices: the AIFF file read back by our reader (and by sndfile-info where it
// is installed), the events printed in text order, and the failures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "SpeakEvents.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"
#include "speech/AnalysedPhonemes.h"
#include "speech/SpeechVoice.h"
#include "speech/core/front/BB_dbLs.h"
#include "speech/core/zedile/ZEDILE.h"
#include "support/voicekit/LanguageKit.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

class SpeakCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_FALSE(speech::test::installVoice(speech::test::diphoneVoice("Kit"), voices_).empty());
  }
  Result kelvo(const std::string& args) { return runKelvo("--home " + dir_.path() + "/home " + args); }

  ScratchDir dir_{"kelvo-speak"};
  const std::string voices_ = dir_.path() + "/voices";
};

TEST_F(SpeakCommandTest, WritesTheTextAsAnAiffFileWithItsEvents) {
  const std::string out = dir_.path() + "/said.aiff";
  const Result r =
      kelvo("speak \"mama sami, mi ma.\" --voice Kit --voices-dir " + voices_ + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\nword 11 2 \"mi\"\nword 14 2 \"ma\"\n" + out + "\n");
  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  EXPECT_EQ(audio.fileType, audio::kAudioFileAIFFType);
  EXPECT_EQ(audio.format.mSampleRate, 16000);
  EXPECT_EQ(audio.format.mChannelsPerFrame, 1u);
  EXPECT_EQ(audio.format.mBitsPerChannel, 16u);
  EXPECT_TRUE(audio.format.mFormatFlags & audio::kAudioFormatFlagIsBigEndian);
  EXPECT_GT(audio.duration(), 0.5);
  if (std::system("command -v sndfile-info > /dev/null 2>&1") == 0) {
    const std::string info = dir_.path() + "/info.txt";
    ASSERT_EQ(std::system(("sndfile-info " + out + " > " + info + " 2>&1").c_str()), 0);
    const std::string text = readAll(info);
    EXPECT_TRUE(has(text, "AIFF")) << text;
    EXPECT_TRUE(has(text, "16000")) << text;
  }

  // A slower rate makes a longer file.
  const std::string slow = dir_.path() + "/slow.aiff";
  ASSERT_EQ(
      kelvo("speak \"mama sami, mi ma.\" --voice Kit --voices-dir " + voices_ + " --out " + slow + " --rate 90").status,
      0);
  audio::PcmAudio slower;
  ASSERT_TRUE(audio::ReadPcmAudioFile(slow, &slower, &error)) << error;
  EXPECT_GT(slower.duration(), audio.duration() * 1.5);
}

// The phonemes of a unit-selection kit voice's file, each read from its pure tone over 10 ms stretches.
std::string heardUnits(const std::vector<std::int16_t>& samples, const speech::kit::UnitSelSpec& spec) {
  std::string heard, last;
  constexpr std::size_t kStretch = 160;
  for (std::size_t at = 0; at + kStretch <= samples.size(); at += kStretch) {
    const speech::kit::Samples part(samples.begin() + static_cast<std::ptrdiff_t>(at),
                                    samples.begin() + static_cast<std::ptrdiff_t>(at + kStretch));
    std::string best = "_";
    double bestEnergy = 1e5;
    for (const auto& p : spec.phonemes) {
      const double energy = p.tone > 0 ? speech::kit::goertzelEnergy(part, spec.rate, p.tone) : 0;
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

// The unit-selection voice: every phoneme of its recording is a pure tone, so the units chosen are read
// back from the file in the order of the text's phonemes.
TEST_F(SpeakCommandTest, AUnitSelectionVoiceSpeaksItsUnitsInOrder) {
  ASSERT_FALSE(speech::test::installVoice(speech::test::unitSelectionVoice("Units"), voices_).empty());
  const std::string out = dir_.path() + "/units.aiff";
  const Result r = kelvo("speak \"mama sami\" --voice Units --voices-dir " + voices_ + " --out " + out + " --events");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "word 0 4 \"mama\"\nword 5 4 \"sami\"\n" + out + "\n");
  audio::PcmAudio audio;
  std::string error;
  ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
  EXPECT_EQ(heardUnits(audio::PcmAudioToMono16(audio, 16000), speech::kit::kitUnitSelSpec()), "mamasami");
  // Half the speed: the selected units are stretched to about twice the length.
  const std::string slow = dir_.path() + "/units-slow.aiff";
  ASSERT_EQ(kelvo("speak \"mama sami\" --voice Units --voices-dir " + voices_ + " --out " + slow + " --rate 90").status,
            0);
  audio::PcmAudio slower;
  ASSERT_TRUE(audio::ReadPcmAudioFile(slow, &slower, &error)) << error;
  EXPECT_GT(slower.duration(), audio.duration() * 1.5);
  // The recordings stretch to twice their length at most: a slower rate is said once and spoken at 90.
  const std::string slowest = dir_.path() + "/units-slowest.aiff";
  const Result held =
      kelvo("speak \"mama sami\" --voice Units --voices-dir " + voices_ + " --out " + slowest + " --rate 50");
  EXPECT_EQ(held.status, 0) << held.out;
  EXPECT_EQ(held.out,
            "kelvo speak: the voice Units holds rates to 90-360 words a minute: 50 is spoken at 90\n" + slowest + "\n");
  EXPECT_TRUE(readAll(slowest) == readAll(slow));
}

// What the text analysis gives the kit voice for a text, read in the engine core's phonemes-only form.
speech::test::Analysed analyse(const std::string& ini, const std::string& text) {
  speech::BB_DbLsTag* list = nullptr;
  if (speech::BB_dbLsRead(ini.c_str(), nullptr, speech::BB_DBLS_RAM, nullptr, nullptr, &list) != 0) return {};
  speech::ZEDILE_InitRec init{};
  init.size = speech::ZEDILE_INIT_SIZE;
  init.diphoneOption = 10;
  init.synthBits = speech::ZEDILE_DIPHONE;
  init.synthList = list;
  init.nlpList = list;
  speech::ZEDILE* z = speech::ZEDILE_initEx(&init);
  std::string out;
  if (z && speech::ZEDILE_setSetting(z, 19, speech::ZEDILE_PHONEMES) == 0) out = speech::test::readPhonemeText(z, text);
  if (z) speech::ZEDILE_freeEx(z);
  speech::BB_dbLsFree(list);
  return speech::test::analysedPhonemes(out);
}

std::vector<std::int16_t> samplesOf(const std::string& path) {
  audio::PcmAudio audio;
  std::string error;
  if (!audio::ReadPcmAudioFile(path, &audio, &error)) return {};
  return audio::PcmAudioToMono16(audio, 16000);
}

// The kit phoneme a stretch of the file sounds like: silence, the noise of "s", or the voiced phoneme
// whose formants carry the most energy ("a" high first formant, "i" low first and high second, "m" low
// first and a weak second near 1200 Hz).
std::string heardPhoneme(const speech::kit::Samples& part) {
  if (speech::kit::rmsPerStretch(part, part.size())[0] < 200) return "_";
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < part.size(); ++i) crossings += (part[i - 1] < 0) != (part[i] < 0);
  if (crossings > part.size() / 4) return "s";
  auto band = [&](double centre) {
    double e = 0;
    for (double f = centre - 60; f <= centre + 60; f += 20) e += speech::kit::goertzelEnergy(part, 16000, f);
    return e;
  };
  if (band(730) > band(270)) return "a";
  return band(2290) > band(1200) ? "i" : "m";
}

// The file lasts what the analysis gives the phonemes (within one period of each), to the last one, at the
// pitch it gives; the pitch and speed tags halve them.
TEST_F(SpeakCommandTest, TheFileFollowsTheAnalysisAndItsPitchAndSpeedTags) {
  const std::string text = "mama sami mi ma";
  const speech::test::Analysed a = analyse(voices_ + "/Kit/Kit.ini", text);
  ASSERT_GT(a.phonemes.size(), 10u);
  ASSERT_GT(a.pitch, 0);
  auto speak = [&](const std::string& said, const std::string& name) {
    const std::string out = dir_.path() + "/" + name + ".aiff";
    const Result r = kelvo("speak \"" + said + "\" --voice Kit --voices-dir " + voices_ + " --out " + out);
    EXPECT_EQ(r.status, 0) << r.out;
    return samplesOf(out);
  };
  const std::vector<std::int16_t> plain = speak(text, "plain");
  const double period = 16000.0 / a.pitch;
  const double count = static_cast<double>(a.phonemes.size());
  EXPECT_NEAR(static_cast<double>(plain.size()), a.totalMs() * 16.0, period * count);
  const double f0 = medianF0(plain);
  EXPECT_NEAR(f0, a.pitch, a.pitch * 0.1);
  // The middle 20 ms of each phoneme sounds like it, in the order of the words.
  std::string said, heard;
  long at = 0;
  for (std::size_t i = 0; i < a.phonemes.size(); ++i) {
    const auto middle = static_cast<std::size_t>((at + a.ms[i] / 2) * 16);
    at += a.ms[i];
    if (a.phonemes[i] == "_" || middle + 160 > plain.size() || middle < 160) continue;
    said += a.phonemes[i];
    heard += heardPhoneme(speech::kit::Samples(plain.begin() + static_cast<std::ptrdiff_t>(middle - 160),
                                               plain.begin() + static_cast<std::ptrdiff_t>(middle + 160)));
  }
  EXPECT_EQ(said, "mamasamimima");
  EXPECT_EQ(heard, said);

  const std::vector<std::int16_t> low = speak("\\\\rpit=50\\\\" + text, "low");
  EXPECT_NEAR(medianF0(low), f0 / 2, f0 * 0.1);
  EXPECT_NEAR(static_cast<double>(low.size()), static_cast<double>(plain.size()), 2 * period * count);

  const std::vector<std::int16_t> fast = speak("\\\\rspd=200\\\\" + text, "fast");
  EXPECT_NEAR(static_cast<double>(fast.size()), plain.size() / 2.0, period * count);
  EXPECT_NEAR(medianF0(fast), f0, f0 * 0.1);
}

// A language's kit voice with unit selection (`make-test-voice --unitsel riff --language-id enu`): its
// units hold every phoneme its dictionary's words are said in, the wider set as well as the kit's own, so
// the file holds the phonemes of the analysis in their order.
TEST_F(SpeakCommandTest, ALanguageKitVoiceWithUnitSelectionSpeaksItsWords) {
  ASSERT_EQ(makeTestVoice(voices_ + "/UnitsEnu", "--name UnitsEnu --unitsel riff --language-id enu"), 0);
  std::string all;
  for (const std::string text : {"mama sami.", "14:05."}) {
    SCOPED_TRACE(text);
    std::string said;
    for (const std::string& p : analyse(voices_ + "/UnitsEnu/UnitsEnu.ini", text).phonemes) {
      if (p != "_" && (said.empty() || said.back() != p[0])) said += p;
    }
    const std::string out = dir_.path() + "/units-enu.aiff";
    const Result r = kelvo("speak \"" + text + "\" --voice UnitsEnu --voices-dir " + voices_ + " --out " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    audio::PcmAudio audio;
    std::string error;
    ASSERT_TRUE(audio::ReadPcmAudioFile(out, &audio, &error)) << error;
    EXPECT_EQ(heardUnits(audio::PcmAudioToMono16(audio, 16000), speech::kit::kitLanguageUnitSelSpec()), said);
    all += said;
  }
  EXPECT_NE(all.find_first_of("eounlf"), std::string::npos) << all;
}

TEST_F(SpeakCommandTest, FailuresAreReported) {
  const std::string out = dir_.path() + "/x.aiff";
  const Result unknown = kelvo("speak ma --voice Nobody --voices-dir " + voices_ + " --out " + out);
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(has(unknown.out, "no voice Nobody")) << unknown.out;
  // A voice that is listed but does not open says so, and why: a diphone voice without a language has no
  // text analysis.
  const std::string bare = dir_.path() + "/bare";
  const std::string tool = std::string("'") + MAKE_TEST_VOICE + "' --out '" + bare + "' --diphone 1 > /dev/null";
  ASSERT_EQ(std::system(tool.c_str()), 0) << tool;
  EXPECT_TRUE(has(kelvo("voices --voices-dir " + bare).out, "kit\t"));
  const Result unopened = runKelvo(
      "--home " + dir_.path() + "/home speak ma --voice kit --voices-dir " + bare + " --out " + out, Stderr::Only);
  EXPECT_EQ(unopened.status, 1);
  EXPECT_EQ(unopened.out,
            "kelvo speak: the voice kit does not open: its text analysis does not start: it has no \"PRO\" "
            "database (-34)\n");
  const Result unwritable = kelvo("speak ma --voice Kit --voices-dir " + voices_ + " --out /nonexistent/dir/x.aiff");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_TRUE(has(unwritable.out,
                  "kelvo speak: the text cannot be written to /nonexistent/dir/x.aiff: No such file or directory\n"))
      << unwritable.out;
  const Result full = kelvo("speak ma --voice Kit --voices-dir " + voices_ + " --out /dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_TRUE(has(full.out, "kelvo speak: writing /dev/full did not finish: No space left on device\n")) << full.out;
  // A voices directory given relative to where kelvo starts.
  const std::string relative = std::filesystem::relative(voices_).string();
  EXPECT_EQ(kelvo("speak ma --voice Kit --voices-dir " + relative + " --out " + out).status, 0) << relative;
  EXPECT_EQ(kelvo("speak ma --voice Kit").status, 2);
  EXPECT_EQ(kelvo("speak --voice Kit --out " + out).status, 2);
  EXPECT_EQ(kelvo("speak ma --voice Kit --out " + out + " --rate fast").status, 2);
}

// Texts and rates the command cannot take are refused before anything is spoken; a text with nothing the
// voice can say is written, and the command says nothing was spoken. Each says why.
TEST_F(SpeakCommandTest, WhatCannotBeSpokenIsSaid) {
  const std::string out = dir_.path() + "/y.aiff";
  const std::string speak = "speak --voice Kit --voices-dir " + voices_ + " --out " + out + " ";
  std::string tags;
  for (int i = 0; i < 101; ++i) tags += "\\mrk=" + std::to_string(i) + "\\";
  const std::string notARate = "kelvo speak: --rate takes a number of words a minute (held to 50-700), not ";
  const std::string usage = "usage: kelvo speak [options] [--] TEXT\n";
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {"\"\"", 2, "kelvo speak: the text is empty\n" + usage},
      {"ma --rate nan", 2, notARate + "\"nan\"\n" + usage},
      {"ma --rate inf", 2, notARate + "\"inf\"\n" + usage},
      {"ma --rate -infinity", 2, notARate + "\"-infinity\"\n" + usage},
      {"ma --rate 1e39", 2, notARate + "\"1e39\"\n" + usage},
      {std::string(1001, 'm'), 2, "kelvo speak: the text is longer than 1000 characters\n" + usage},
      {"'" + tags + "ma'", 2, "kelvo speak: the text holds more than 100 tags\n" + usage},
      // A stray byte, a surrogate, an overlong "/" and a cut character: where the text stops being UTF-8.
      {"'12 \xFF 34'", 2, "kelvo speak: the text is not UTF-8: the byte at offset 3 begins no character\n" + usage},
      {"'ma \xED\xA0\x80'", 2,
       "kelvo speak: the text is not UTF-8: the byte at offset 3 begins no character\n" + usage},
      {"'\xC3\xA9\xC0\xAF'", 2,
       "kelvo speak: the text is not UTF-8: the byte at offset 2 begins no character\n" + usage},
      {"'ma \xE2\x82'", 2, "kelvo speak: the text is not UTF-8: the byte at offset 3 begins no character\n" + usage},
      {"'   '", 1, "kelvo speak: nothing in the text could be spoken; " + out + " holds no sound\n"},
      {"'\xF0\x9F\x9A\xB2\xF0\x9F\x8C\x84'", 1,
       "kelvo speak: nothing in the text could be spoken; " + out + " holds no sound\n"},
      {"ma --rate 0", 0, "kelvo speak: rates are held to 50-700 words a minute: 0 is spoken at 50\n" + out + "\n"},
      {"ma --rate -20", 0, "kelvo speak: rates are held to 50-700 words a minute: -20 is spoken at 50\n" + out + "\n"},
      {"ma --rate 1000", 0,
       "kelvo speak: rates are held to 50-700 words a minute: 1000 is spoken at 700\n" + out + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 60));
    const Result r = kelvo(speak + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out, c.says);
  }
  // At the bound of tags the text is spoken.
  tags.resize(tags.rfind("\\mrk="));
  const Result bound = kelvo(speak + "'" + tags + "ma'");
  EXPECT_EQ(bound.status, 0) << bound.out;
}

// Word places count the code points of the text as given, invisible ones too: a byte order mark, the
// joiners of an emoji sequence, a variation selector.
TEST_F(SpeakCommandTest, WordPlacesCountEveryCodePoint) {
  const std::string out = dir_.path() + "/places.aiff";
  const std::pair<std::string, std::string> cases[] = {
      {"\xEF\xBB\xBFmama sami", "word 1 4 \"mama\"\nword 6 4 \"sami\"\n"},
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 mama \xE2\x9D\xA4\xEF\xB8\x8F sami",
       "word 6 4 \"mama\"\nword 14 4 \"sami\"\n"},
  };
  for (const auto& [text, events] : cases) {
    const Result r =
        kelvo("speak --voice Kit --voices-dir " + voices_ + " --out " + out + " --events -- '" + text + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, events + out + "\n");
  }
}

// A word is one word however long: one longer than the text analysis takes at a time gives one event from
// its first letter to its last, and the words around it keep theirs. So for a number of 600 digits, which is
// read digit by digit.
TEST_F(SpeakCommandTest, ALongWordIsOneWord) {
  const std::string out = dir_.path() + "/long.aiff";
  ASSERT_EQ(makeTestVoice(voices_ + "/enu", "--name enu --diphone 1 --language-id enu"), 0);
  std::string letters, digits;
  for (int i = 0; i < 495; ++i) letters += "ma";
  for (int i = 0; i < 600; ++i) digits += static_cast<char>('1' + i % 9);
  const struct {
    const char* voice;
    std::string text, events;
  } cases[] = {
      {"Kit", letters, "word 0 990 \"" + letters + "\"\n"},
      {"Kit", "sami " + letters + " mi", "word 0 4 \"sami\"\nword 5 990 \"" + letters + "\"\nword 996 2 \"mi\"\n"},
      {"enu", "mama " + digits + " mama", "word 0 4 \"mama\"\nword 5 600 \"" + digits + "\"\nword 606 4 \"mama\"\n"},
  };
  for (const auto& c : cases) {
    const Result r = kelvo(std::string("speak --voice ") + c.voice + " --voices-dir " + voices_ + " --out " + out +
                           " --events -- '" + c.text + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, c.events + out + "\n") << c.text.substr(0, 12);
  }
}

// "--" ends the options: what follows is the text, even when it begins with "--" or names an option, and
// several arguments are its words.
TEST_F(SpeakCommandTest, TwoDashesEndTheOptions) {
  const std::string out = dir_.path() + "/dashes.aiff";
  const std::string options = "speak --voice Kit --voices-dir " + voices_ + " --out " + out + " --events";
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {options + " -- --mama", 0, "word 2 4 \"mama\"\n" + out + "\n"},
      // Said, not an option: no events are printed, and the word has no sound in the kit voice.
      {"speak --voice Kit --voices-dir " + voices_ + " --out " + out + " -- --events", 1,
       "kelvo speak: nothing in the text could be spoken; " + out + " holds no sound\n"},
      {"speak -- 'mama sami' --voice Kit --voices-dir " + voices_ + " --out " + out, 2, ""},
      // The arguments after it are the text's words, joined by one space.
      {options + " -- mama sami", 0, "word 0 4 \"mama\"\nword 5 4 \"sami\"\n" + out + "\n"},
      {options + " -- ma -- mi", 0, "word 0 2 \"ma\"\nword 6 2 \"mi\"\n" + out + "\n"},
      {options + " mama -- sami", 2, ""},
      {options + " --", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.status == 2) {
      EXPECT_TRUE(has(r.out, "usage: kelvo speak [options] [--] TEXT\n")) << r.out;
    } else {
      EXPECT_EQ(r.out, c.says);
    }
  }
}

// A text that yields no speech fails whatever its length and whatever the voice's coding, though the engine
// writes the pauses of its punctuation and of the words the voice has no sound for as silence, which an
// A-law voice codes as samples near zero rather than zeros: the file stays, the command says nothing was
// spoken. The language kit voices make such pauses; their own words are spoken.
struct Coding {
  const char* name;
  const char* options;  // make-test-voice's
};

// One process a coding: each makes its voice and speaks every case.
class SpeakCodingTest : public SpeakCommandTest, public ::testing::WithParamInterface<Coding> {};

TEST_P(SpeakCodingTest, ATextWithoutSpeechFailsAtAnyLength) {
  const std::string options = std::string("--name Enu ") + GetParam().options + " --language-id enu";
  ASSERT_EQ(makeTestVoice(voices_ + "/Enu", options), 0) << options;
  const std::string out = dir_.path() + "/silent.aiff";
  const std::string nothing = "kelvo speak: nothing in the text could be spoken; " + out + " holds no sound\n";
  struct Case {
    std::string text;
    int status;
  };
  const Case cases[] = {
      {"...!!!", 1},
      {"...!!!???,,,;;;", 1},
      {std::string(510, 'b'), 1},
      {std::string(600, 'b'), 1},
      {std::string(1000, 'b'), 1},
      {"bc bc bc", 1},
      {"bc, bc; bc!", 1},
      {"mama", 0},
      {"bc, mama", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " (" + std::to_string(c.text.size()) + " characters)");
    std::filesystem::remove(out);
    const Result r = runKelvo("--home " + dir_.path() + "/home speak --voice Enu --voices-dir " + voices_ + " --out " +
                                  out + " -- '" + c.text + "'",
                              Stderr::Only);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(r.out, c.status ? nothing : "");
    EXPECT_TRUE(std::filesystem::exists(out));
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCoding, SpeakCodingTest,
                         ::testing::Values(Coding{"diphone1", "--diphone 1"}, Coding{"diphone2", "--diphone 2"},
                                           Coding{"diphone4", "--diphone 4"}, Coding{"unitsel", "--unitsel riff"}),
                         [](const ::testing::TestParamInfo<Coding>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
