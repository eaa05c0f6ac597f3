// make-test-voice: writes a voice folder made by our own code (the voice kit), for the speech tests,
// demos and listening by hand.
//
//   make-test-voice --out DIR [--name NAME] [--rate HZ] [--wav FILE] [--diphone CODING] [--nlpe]
//                   [--language-id ID] [--phonemes LIST] [--dictionary FILE] [--prepro FILE]
//                   [--code-page CP] [--unitsel riff|OGGFILE] [--unitsel-recording FILE]
//
// DIR gets NAME.ini (the database list) and NAME.inf (the description); --wav also writes the kit's
// sounds (the vowels a e i o u, a noise burst and pauses) as a WAV file to listen to. --diphone adds the
// kit's diphone voice as the "MBR" database NAME.dip, its frames 16-bit (1), coded (2) or A-law (4);
// it is a 16 kHz voice whatever --rate says. --nlpe adds the text analysis resources: the phoneme set
// and prosody tables ("PRO"), the pre-processing rules ("BNX"), a text dictionary ("DIC") and the
// letter-to-sound rules ("PHO").
// --prepro FILE replaces the kit's pre-processing rules by the rules written in FILE (the text form of
// bnxRulesFromText in VoiceKit.h: rule groups, sub-rules and the sub-match lists of the token kinds);
// --code-page CP (1250-1254, 1256) gives the voice that Windows code page's lower-case and attribute
// tables (8 a digit, 32 a letter) instead of the kit's ASCII ones; on 1251 the kit's rules make words of
// Cyrillic letters.
// --language-id, --phonemes, --dictionary, --prepro and --code-page imply --nlpe: --language-id ID (0x3856 or decimal)
// gives the pre-processing rules that language id, so the engine sets up that language's module. For a language the
// modules cover (its id, its three letters such as enu, or its name such as "US English") and none of the four
// options after it, the voice is that language's kit voice: its code page, rules that cut numbers, money, times,
// dates and telephone numbers into the pieces its readers take and read tags, a dictionary of every key its module
// looks up for such texts and for every number, each said in syllables of its own over a wider phoneme set, and
// with --diphone a diphone voice of that set, with --unitsel units of every phoneme of it (a test run keeps
// each language's dictionary in the folder its environment's KELVO_KIT_SHARED names, gathered once). Otherwise:
// --phonemes "a i m s" replaces the kit's phoneme set (a symbol may carry ":CLASS", 0-4 a vowel, 6 and up a
// consonant; "_" the pause is added when missing), and --dictionary FILE replaces the kit's words by a text
// dictionary. The kit's letter-to-sound rules come along only while the set holds the kit's phonemes.
// --unitsel adds the kit's unit-selection voice (16 kHz, every phoneme a pure tone): its waveform
// database ("SLV") as 16-bit RIFF, or the given Ogg file of the same recording with its page index, and
// the unit database ("SLL"). --unitsel-recording writes that recording (a language kit voice's own, which
// holds its wider phoneme set) as a WAV file, the input of tools/make-ogg-fixture.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/voicekit/LangBench.h"
#include "support/voicekit/LanguageKit.h"
#include "support/voicekit/VoiceKit.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: make-test-voice --out DIR [--name NAME] [--rate HZ] [--wav FILE] [--diphone CODING] [--nlpe]\n"
               "                       [--language-id ID] [--phonemes LIST] [--dictionary FILE] [--prepro FILE]\n"
               "                       [--code-page CP]\n"
               "                       [--unitsel riff|OGGFILE] [--unitsel-recording FILE]\n");
  return 2;
}

// False with the system's reason when the file cannot be read.
bool readFile(const std::string& path, std::vector<std::uint8_t>* bytes, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes->push_back(static_cast<std::uint8_t>(c));
  const bool read = !std::ferror(f);
  if (!read) *why = std::strerror(errno);
  std::fclose(f);
  return read;
}

// "a i:1 m" as names and classes after the placeholder "#"; the pause "_" added when missing. False for a
// malformed class.
bool phonemeSet(const std::string& list, speech::kit::ProSpec* pro) {
  pro->names = {"#"};
  pro->classes = {0};
  bool pause = false;
  std::size_t at = 0;
  while ((at = list.find_first_not_of(' ', at)) != std::string::npos) {
    const std::size_t end = std::min(list.find(' ', at), list.size());
    std::string symbol = list.substr(at, end - at);
    at = end;
    int cls = -1;
    if (const std::size_t colon = symbol.find(':'); colon != std::string::npos && colon > 0) {
      char* rest = nullptr;
      const long v = std::strtol(symbol.c_str() + colon + 1, &rest, 10);
      if (!rest || *rest || v < 0 || v > 255) return false;
      cls = static_cast<int>(v);
      symbol.resize(colon);
    }
    if (symbol[0] == '_') pause = true;
    if (cls < 0) cls = symbol[0] == '_' ? 5 : symbol.size() == 1 && std::strchr("aeiouy", symbol[0]) ? 1 : 6;
    pro->names.push_back(symbol);
    pro->classes.push_back(static_cast<std::uint8_t>(cls));
  }
  if (!pause) {
    pro->names.push_back("_");
    pro->classes.push_back(5);
  }
  return pro->names.size() > 2 && pro->names.size() < 256;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, name = "kit", wav, unitsel, recording, phonemes, dictionary, prepro;
  int codePage = 0;
  long languageId = -1;
  const speech::kit::KitLanguage* language = nullptr;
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
    } else if (!std::strcmp(arg, "--language-id") && value) {
      char* rest = nullptr;
      languageId = std::strtol(value, &rest, 0);
      language = speech::kit::findKitLanguage(value);
      if (language) languageId = language->id;
      if (!language && (!rest || *rest || languageId < 0 || languageId > 0xFFFF)) {
        std::fprintf(stderr,
                     "make-test-voice: no kit language %s; --language-id takes a 16-bit id, or one of these by id, "
                     "three letters or name:\n%s",
                     value, speech::kit::kitLanguageNames().c_str());
        return 2;
      }
    } else if (!std::strcmp(arg, "--phonemes") && value) {
      phonemes = value;
    } else if (!std::strcmp(arg, "--dictionary") && value) {
      dictionary = value;
    } else if (!std::strcmp(arg, "--prepro") && value) {
      prepro = value;
    } else if (!std::strcmp(arg, "--code-page") && value) {
      codePage = std::atoi(value);
      if (codePage < 1250 || (codePage > 1254 && codePage != 1256)) return usage();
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
  if (languageId >= 0 || !phonemes.empty() || !dictionary.empty() || !prepro.empty() || codePage) nlpe = true;
  if (out.empty() || name.empty() || name.find('/') != std::string::npos) return usage();
  if (rate != 8000 && rate != 11025 && rate != 16000 && rate != 22050) {
    std::fprintf(stderr, "make-test-voice: rate must be 8000, 11025, 16000 or 22050\n");
    return 2;
  }

  speech::kit::VoiceFolder voice;
  voice.base = name;
  voice.description.name = name;
  voice.description.freq = rate / 1000;
  // A language the modules cover, with nothing of the voice given by hand, gets its own kit voice.
  const bool languageVoice = language && phonemes.empty() && dictionary.empty() && prepro.empty() && !codePage;
  if (coding) {
    voice.description.freq = 16;
    const speech::kit::DiphoneDbSpec spec =
        languageVoice ? speech::kit::kitLanguageDiphoneSpec(coding) : speech::kit::kitDiphoneSpec(coding);
    voice.databases.push_back({"MBR", name + ".dip", "", speech::kit::diphoneDatabase(spec)});
  }
  if (languageVoice) {
    std::string why;
    if (!speech::kit::addKitLanguage(*language, &voice, &why)) {
      std::fprintf(stderr, "make-test-voice: %s\n", why.c_str());
      return 1;
    }
  } else if (nlpe) {
    namespace kit = speech::kit;
    kit::TextDictSpec dict;
    dict.headers = {"#0#: kit words"};
    dict.entries = {{"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"ma", 1, "m a"}, {"mama", 1, "m a m a"},
                    {"mi", 1, "m i"},           {"sami", 1, "s a m i"}};
    const std::string text = kit::textDictionary(dict);
    std::vector<std::uint8_t> words(text.begin(), text.end());
    if (!dictionary.empty()) {
      words.clear();
      std::string why;
      if (!readFile(dictionary, &words, &why)) {
        std::fprintf(stderr, "make-test-voice: cannot read %s: %s\n", dictionary.c_str(), why.c_str());
        return 1;
      }
    }
    kit::ProSpec pro;
    if (!phonemes.empty() && !phonemeSet(phonemes, &pro)) {
      std::fprintf(stderr, "make-test-voice: bad phoneme list\n");
      return 2;
    }
    kit::BnxSpec bnx = kit::kitBnxSpec();
    if (languageId >= 0) bnx.languageId = static_cast<std::uint16_t>(languageId);
    // The kit's own rules read tags; rules from a file bring their own.
    if (prepro.empty()) kit::addKitTagRule(&bnx);
    if (!prepro.empty()) {
      std::vector<std::uint8_t> rules;
      std::string why;
      if (!readFile(prepro, &rules, &why)) {
        std::fprintf(stderr, "make-test-voice: cannot read %s: %s\n", prepro.c_str(), why.c_str());
        return 1;
      }
      if (!kit::bnxRulesFromText(std::string(rules.begin(), rules.end()), &bnx, &why)) {
        std::fprintf(stderr, "make-test-voice: %s: %s\n", prepro.c_str(), why.c_str());
        return 2;
      }
    }
    if (codePage) {
      const kit::CodePageTables tables = kit::codePageTables(codePage);
      bnx.vectors[0] = tables.lower;
      bnx.vectors[1] = tables.lower;
      bnx.vectors[2] = tables.attributes;
      voice.description.codepage = codePage;
      // On 1251 Cyrillic letters (0xC0 to 0xFF) make words of the kit's rules, in the place of upper-case
      // ASCII, which the character table has lower-cased already.
      if (codePage == 1251 && prepro.empty() && bnx.ranges.size() > 1) bnx.ranges[1] = {0xC0, 0xFF};
    }
    voice.databases.push_back({"PRO", name + ".pro", "RAM", kit::proResource(pro)});
    voice.databases.push_back({"BNX", name + ".bnx", "RAM", kit::bnxResource(bnx)});
    voice.databases.push_back({"DIC", name + ".dic", "RAM", words});
    bool kitNames = true;
    for (const char* n : {"a", "i", "m", "s", "_"}) {
      kitNames = kitNames && std::find(pro.names.begin(), pro.names.end(), n) != pro.names.end();
    }
    if (kitNames) voice.databases.push_back({"PHO", name + ".pho", "RAM", kit::ruleTree(kit::kitPhoTree())});
  }
  // A language's kit voice speaks the wider phoneme set of its dictionary: its units hold every phoneme.
  const speech::kit::UnitSelSpec unitSelSpec =
      languageVoice ? speech::kit::kitLanguageUnitSelSpec() : speech::kit::kitUnitSelSpec();
  if (!unitsel.empty()) {
    namespace kit = speech::kit;
    kit::UnitSelSpec spec = unitSelSpec;
    voice.description.freq = 16;
    voice.description.synth = 1;
    if (unitsel == "riff") {
      voice.databases.push_back(
          {"SLV", name + ".wav", "FILEMAP", kit::riffWave(kit::unitSelRecording(spec), spec.rate)});
    } else {
      std::vector<std::uint8_t> ogg;
      std::string why;
      if (!readFile(unitsel, &ogg, &why)) {
        std::fprintf(stderr, "make-test-voice: cannot read %s: %s\n", unitsel.c_str(), why.c_str());
        return 1;
      }
      if (ogg.empty() || !kit::oggPageIndex(ogg, &spec)) {
        std::fprintf(stderr, "make-test-voice: %s is not an Ogg file\n", unitsel.c_str());
        return 1;
      }
      voice.databases.push_back({"SLV", name + ".ogg", "FILEMAP", ogg});
    }
    voice.databases.push_back({"SLL", name + ".sel", "FILEMAP", kit::unitSelDatabase(spec)});
  }
  if (!recording.empty() && !speech::kit::writeWav(recording, speech::kit::unitSelRecording(unitSelSpec), 16000)) {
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
