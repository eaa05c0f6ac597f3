// make-test-voice: writes a voice folder made by our own code (the voice kit), for the speech tests,
// demos and listening by hand.
//
//   make-test-voice --out DIR [--name NAME] [--rate HZ] [--wav FILE] [--diphone CODING] [--nlpe]
//                   [--unitsel riff|OGGFILE] [--unitsel-recording FILE]
//
// DIR gets NAME.ini (the database list) and NAME.inf (the description); --wav also writes the kit's
// sounds (the vowels a e i o u, a noise burst and pauses) as a WAV file to listen to. --diphone adds the
// kit's diphone voice as the "MBR" database NAME.dip, its frames 16-bit (1), coded (2) or A-law (4);
// it is a 16 kHz voice whatever --rate says. --nlpe adds the text analysis resources: the phoneme set
// and prosody tables ("PRO"), the pre-processing rules ("BNX"), a text dictionary ("DIC") and the
// letter-to-sound rules ("PHO").
// --unitsel adds the kit's unit-selection voice (16 kHz, every phoneme a pure tone): its waveform
// database ("SLV") as 16-bit RIFF, or the given Ogg file of the same recording with its page index, and
// the unit database ("SLL"). --unitsel-recording writes that recording as a WAV file, the input of
// tools/make-ogg-fixture.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/voicekit/VoiceKit.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make-test-voice --out DIR [--name NAME] [--rate HZ] [--wav FILE] [--diphone CODING] [--nlpe]\n"
               "                       [--unitsel riff|OGGFILE] [--unitsel-recording FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, name = "kit", wav, unitsel, recording;
  int rate = 16000;
  int coding = 0;
  bool nlpe = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!std::strcmp(arg, "--nlpe")) {
      nlpe = true;
      continue;
    }
    if (!std::strcmp(arg, "--out") && value) {
      out = value;
    } else if (!std::strcmp(arg, "--name") && value) {
      name = value;
    } else if (!std::strcmp(arg, "--rate") && value) {
      rate = std::atoi(value);
    } else if (!std::strcmp(arg, "--wav") && value) {
      wav = value;
    } else if (!std::strcmp(arg, "--unitsel") && value) {
      unitsel = value;
    } else if (!std::strcmp(arg, "--unitsel-recording") && value) {
      recording = value;
    } else if (!std::strcmp(arg, "--diphone") && value) {
      coding = std::atoi(value);
      if (coding != 1 && coding != 2 && coding != 4) return usage();
    } else {
      return usage();
    }
    ++i;
  }
  if (out.empty() || name.empty() || name.find('/') != std::string::npos) return usage();
  if (rate != 8000 && rate != 11025 && rate != 16000 && rate != 22050) {
    std::fprintf(stderr, "make-test-voice: rate must be 8000, 11025, 16000 or 22050\n");
    return 2;
  }

  speech::kit::VoiceFolder voice;
  voice.base = name;
  voice.description.name = name;
  voice.description.freq = rate / 1000;
  if (coding) {
    voice.description.freq = 16;
    voice.databases.push_back(
        {"MBR", name + ".dip", "", speech::kit::diphoneDatabase(speech::kit::kitDiphoneSpec(coding))});
  }
  if (nlpe) {
    namespace kit = speech::kit;
    kit::TextDictSpec dict;
    dict.headers = {"#0#: kit words"};
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"ma", 1, "m a"}, {"mama", 1, "m a m a"},
                    {"mi", 1, "m i"},           {"sami", 1, "s a m i"}};
    const std::string text = kit::textDictionary(dict);
    voice.databases.push_back({"PRO", name + ".pro", "RAM", kit::proResource({})});
    voice.databases.push_back({"BNX", name + ".bnx", "RAM", kit::bnxResource(kit::kitBnxSpec())});
    voice.databases.push_back({"DIC", name + ".dic", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())});
    voice.databases.push_back({"PHO", name + ".pho", "RAM", kit::ruleTree(kit::kitPhoTree())});
  }
  if (!unitsel.empty()) {
    namespace kit = speech::kit;
    kit::UnitSelSpec spec = kit::kitUnitSelSpec();
    voice.description.freq = 16;
    voice.description.synth = 1;
    if (unitsel == "riff") {
      voice.databases.push_back(
          {"SLV", name + ".wav", "FILEMAP", kit::riffWave(kit::unitSelRecording(spec), spec.rate)});
    } else {
      std::FILE* f = std::fopen(unitsel.c_str(), "rb");
      std::vector<std::uint8_t> ogg;
      if (f) {
        int c;
        while ((c = std::fgetc(f)) != EOF) ogg.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
      }
      if (ogg.empty() || !kit::oggPageIndex(ogg, &spec)) {
        std::fprintf(stderr, "make-test-voice: %s is not an Ogg file\n", unitsel.c_str());
        return 1;
      }
      voice.databases.push_back({"SLV", name + ".ogg", "FILEMAP", ogg});
    }
    voice.databases.push_back({"SLL", name + ".sel", "FILEMAP", kit::unitSelDatabase(spec)});
  }
  if (!recording.empty() &&
      !speech::kit::writeWav(recording, speech::kit::unitSelRecording(speech::kit::kitUnitSelSpec()), 16000)) {
    std::fprintf(stderr, "make-test-voice: cannot write %s\n", recording.c_str());
    return 1;
  }
  if (!voice.write(out)) {
    std::fprintf(stderr, "make-test-voice: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s/%s.ini\n%s/%s.inf\n", out.c_str(), name.c_str(), out.c_str(), name.c_str());

  if (!wav.empty()) {
    namespace kit = speech::kit;
    kit::Samples s;
    const auto pause = static_cast<std::size_t>(rate / 5);
    for (char v : {'a', 'e', 'i', 'o', 'u'}) {
      kit::append(&s, kit::vowel(120, rate, kit::vowelFormants(v), static_cast<std::size_t>(rate / 2)));
      kit::append(&s, kit::silence(pause));
    }
    kit::append(&s, kit::noise(41, static_cast<std::size_t>(rate / 4)));
    kit::append(&s, kit::silence(pause));
    if (!kit::writeWav(wav, s, rate)) {
      std::fprintf(stderr, "make-test-voice: cannot write %s\n", wav.c_str());
      return 1;
    }
    std::printf("%s\n", wav.c_str());
  }
  return 0;
}
