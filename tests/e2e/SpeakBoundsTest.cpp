// Every kit voice speaks what a text may hold (1,000 characters, speed tags, rates of 50-700 words a
// minute): the longest texts of the dense forms (numbers, times, amounts, decimals, telephone numbers) are
// written whole, speed tags that ask for more than the bounds are held to them, and nothing but the
// command's own messages reaches the error output, neither while the voice is made nor for a lone mark.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "audio/AudioFileIO.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

struct Kit {
  const char* name;
  const char* language;
  const char* synthesizer;  // make-test-voice's option
};

const Kit kKits[] = {
    {"arm", "arm", "--diphone 1"}, {"czc", "czc", "--diphone 1"},
    {"dub", "dub", "--diphone 1"}, {"dun", "dun", "--diphone 1"},
    {"eng", "eng", "--diphone 1"}, {"enu", "enu", "--diphone 1"},
    {"frf", "frf", "--diphone 1"}, {"dad", "dad", "--diphone 1"},
    {"non", "non", "--diphone 1"}, {"fif", "fif", "--diphone 1"},
    {"spm", "spm", "--diphone 1"}, {"spu", "spu", "--diphone 1"},
    {"rur", "rur", "--diphone 1"}, {"ged", "ged", "--diphone 1"},
    {"grg", "grg", "--diphone 1"}, {"iti", "iti", "--diphone 1"},
    {"pob", "pob", "--diphone 1"}, {"poe", "poe", "--diphone 1"},
    {"sps", "sps", "--diphone 1"}, {"sws", "sws", "--diphone 1"},
    {"tut", "tut", "--diphone 1"}, {"frc", "frc", "--diphone 1"},
    {"pop", "pop", "--diphone 1"}, {"eni", "eni", "--diphone 1"},
    {"cas", "cas", "--diphone 1"}, {"enu_unitsel", "enu", "--unitsel riff"},
};

constexpr std::size_t kMostCharacters = 1000;

// The form repeated, blank-separated, as often as the text's bound allows with the tag (when there is one)
// before the last form; *count gets the forms.
std::string atTheBound(const std::string& form, const std::string& tag, int* count) {
  std::vector<std::string> parts{form};
  const std::size_t tagRoom = tag.empty() ? 0 : tag.size() + 1;
  std::size_t length = form.size();
  while (length + 1 + form.size() + tagRoom <= kMostCharacters) {
    parts.push_back(form);
    length += 1 + form.size();
  }
  if (!tag.empty()) parts.insert(parts.end() - 1, tag);
  std::string text;
  for (const std::string& p : parts) text += (text.empty() ? "" : " ") + p;
  *count = static_cast<int>(parts.size()) - (tag.empty() ? 0 : 1);
  return text;
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct Spoken {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;  // 0 when nothing was written
};

// Where the last word event (--events) begins in the text; -1 without one.
long lastWordAt(const std::string& out) {
  long at = -1;
  for (const std::string& line : lines(out)) {
    if (line.rfind("word ", 0) == 0) at = std::max(at, std::strtol(line.c_str() + 5, nullptr, 10));
  }
  return at;
}

class KitSpeaker : public ::testing::Test {
 protected:
  virtual const Kit& kit() const = 0;
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    const std::string options =
        std::string("--name ") + kit().name + " " + kit().synthesizer + " --language-id " + kit().language;
    ASSERT_EQ(makeTestVoice(voices_ + "/" + kit().name, options, &madeErr_), 0) << options;
  }

  Spoken speak(const std::string& text, const std::string& options = "") {
    const std::string out = dir_.path() + "/said.aiff";
    const std::string err = dir_.path() + "/speak.err";
    std::filesystem::remove(out);
    // The leak checker of sanitizer builds keeps its list of suppressions to itself.
    const Result r = runShell("LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " + std::string(KELVO_EXE) +
                              " --home " + dir_.path() + "/home speak --voice " + kit().name + " --voices-dir " +
                              voices_ + " --out " + out + options + " -- " + shellQuoted(text) + " 2> " + err);
    Spoken s{r.status, r.out, readAll(err)};
    audio::PcmAudio audio;
    std::string error;
    if (audio::ReadPcmAudioFile(out, &audio, &error)) s.seconds = audio.duration();
    return s;
  }

  ScratchDir dir_{"kelvo-speak-bounds"};
  const std::string voices_ = dir_.path() + "/voices";
  std::string madeErr_;
};

class SpeakBoundsTest : public KitSpeaker, public ::testing::WithParamInterface<Kit> {
 protected:
  const Kit& kit() const override { return GetParam(); }
};

const char* const kDenseForms[] = {"7", "12:30", "$12.50", "3.14", "555-1234"};

// A kit, and whether its entry speaks the form it takes with speed tags (plain, then with each tag) or the
// other forms plain.
class SpeakDenseTextsTest : public KitSpeaker, public ::testing::WithParamInterface<std::tuple<Kit, bool>> {
 protected:
  const Kit& kit() const override { return std::get<0>(GetParam()); }
};

// Dense forms make many words a character: 159 numbers once ran the text analysis out of room. The
// longest text of each form is written whole, to a word of its last form. With a speed tag that asks for
// more than the bounds (before the last form, which it slows down: at the text's start it would only make
// the file longer to write) each kit speaks one form, the kits taking the forms in turn: the tag is read
// by the synthesizer, whatever the language. The fastest rate makes the least sound to write; the rate
// changes nothing of what the text analysis holds.
TEST_P(SpeakDenseTextsTest, WritesTheLongestDenseTextsWhole) {
  const bool tagged = std::get<1>(GetParam());
  std::size_t row = 0;
  while (row < std::size(kKits) && std::string(kKits[row].name) != kit().name) ++row;
  const std::string taggedForm = kDenseForms[row % std::size(kDenseForms)];
  for (const std::string form : kDenseForms) {
    if ((form == taggedForm) != tagged) continue;
    double plain = 0;
    for (const std::string tag : {"", "\\rspd=1\\", "\\rspd=2\\"}) {
      if (!tag.empty() && form != taggedForm) continue;
      int count = 0;
      const std::string text = atTheBound(form, tag, &count);
      ASSERT_LE(text.size(), kMostCharacters);
      const std::string what = form + " x" + std::to_string(count) + (tag.empty() ? "" : " with " + tag);
      const Spoken s = speak(text, " --rate 700 --events");
      EXPECT_EQ(s.status, 0) << what << ": " << s.err;
      // A unit-selection voice holds the rate to its own range, and says so.
      const bool unitsel = std::string(kit().synthesizer).find("unitsel") != std::string::npos;
      EXPECT_EQ(s.err, unitsel ? std::string("kelvo speak: the voice ") + kit().name +
                                     " holds rates to 90-360 words a minute: 700 is spoken at 360\n"
                               : "")
          << what;
      EXPECT_GT(s.seconds, 0) << what;
      EXPECT_GE(lastWordAt(s.out), static_cast<long>(text.size() - form.size())) << what;
      if (tag.empty()) {
        plain = s.seconds;
      } else {
        EXPECT_GT(s.seconds, plain) << what;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kits, SpeakDenseTextsTest, ::testing::Combine(::testing::ValuesIn(kKits), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<Kit, bool>>& info) {
                           // A kit's entry ends in "/CODE" or "/CODE_Something": it needs that language's voice.
                           std::string name = std::get<0>(info.param).name;
                           if (name.find('_') == std::string::npos) name += "_";
                           return name + (std::get<1>(info.param) ? "Tagged" : "Plain");
                         });

// Speed tags give 700 words a minute at the most (26 % of the normal 180) and 50 at the least (3.6 times
// it); the unit-selection synthesizer stretches within a narrower range of its own, so there the speed
// only has to move the right way. Standard error carries what failed of what was asked: the command's own
// lines, nothing of the engine's, for the making of the voice as for a text of one mark.
TEST_P(SpeakBoundsTest, HoldsSpeedTagsAndLeavesTheErrorOutputToTheCommand) {
  const bool diphone = std::string(kit().synthesizer).find("diphone") != std::string::npos;
  const Spoken plain = speak("8");
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_GT(plain.seconds, 0.1);
  for (const std::string fast : {"\\rspd=5000\\ 8", "\\rspd=100000\\ 8"}) {
    const Spoken s = speak(fast);
    EXPECT_EQ(s.status, 0) << fast << ": " << s.err;
    if (diphone) {
      EXPECT_NEAR(s.seconds, plain.seconds * 180 / 700, plain.seconds * 0.05) << fast;
    } else {
      EXPECT_LT(s.seconds, plain.seconds * 0.9) << fast;
    }
  }
  const Spoken slow = speak("\\rspd=1\\ 8");
  EXPECT_EQ(slow.status, 0) << slow.err;
  if (diphone) {
    EXPECT_NEAR(slow.seconds, plain.seconds * 180 / 50, plain.seconds * 0.2);
  } else {
    EXPECT_GT(slow.seconds, plain.seconds * 1.1);
  }

  EXPECT_EQ(madeErr_, "");
  for (const std::string mark : {".", "!", "?", ","}) {
    const Spoken s = speak(mark);
    for (const std::string& line : lines(s.err)) EXPECT_EQ(line.rfind("kelvo speak: ", 0), 0u) << mark << ": " << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Kits, SpeakBoundsTest, ::testing::ValuesIn(kKits),
                         [](const ::testing::TestParamInfo<Kit>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
