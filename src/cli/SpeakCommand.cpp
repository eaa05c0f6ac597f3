#include "cli/SpeakCommand.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "announcements/Speak.h"
#include "cli/Arguments.h"
#include "ns/FileManager.h"
#include "ns/Format.h"
#include "ns/RunLoop.h"
#include "ns/Text.h"
#include "speech/core/api/ZedezovSpeech.h"
#include "speech/core/front/ZedTTS.h"

namespace {

// The longest a text may take to be written before the command gives up.
constexpr double kWriteLimit = 120.0;
// What one command speaks at most: the engine's time grows with the text and, faster, with its tags.
constexpr std::size_t kMaxTextCharacters = 1000;
constexpr std::size_t kMaxTags = 100;
// The rates the synthesizer holds to (words a minute).
constexpr float kMinRate = 50, kMaxRate = 700;

std::string voicesFolder() { return ns::FileManager::documentsDirectory() + "/Voices"; }

// The engine opens a voice's files from its own thread by the listed path, so a directory given relative
// to where kelvo was started is made absolute first.
void useVoicesDirectory(const std::string& dir) {
  std::error_code ec;
  const std::string absolute =
      dir.empty() ? voicesFolder() : std::filesystem::absolute(dir, ec).lexically_normal().string();
  speech::ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{ec ? dir : absolute});
}

std::size_t characterCount(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// In double quotes, a quote and a backslash escaped, and shown safely.
std::string quoted(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return "\"" + cli::terminalSafe(out) + "\"";
}

// Prints the events as the delegate hears them and notes the end.
class EventPrinter : public speech::ZedezovSpeechDelegate {
 public:
  explicit EventPrinter(bool print) : print_(print) {}
  bool respondsTo(std::string_view selector) const override {
    return selector == "speechSynthesizer:didFinishSpeaking:" ||
           (print_ && (selector == "speechSynthesizer:willSpeakWord:ofString:" ||
                       selector == "speechSynthesizer:willSpeakPhoneme:" ||
                       selector == "speechSynthesizer:didEncounterSyncMessage:"));
  }
  void speechSynthesizer_willSpeakWord_ofString(speech::ZedezovSpeech*, ns::Range range,
                                                const std::string& string) override {
    // The range counts UTF-16 units; places are told in code points.
    const std::size_t start = ns::utf8OffsetOfUTF16(string, range.location);
    const std::size_t end = ns::utf8OffsetOfUTF16(string, range.end());
    std::printf("word %zu %zu %s\n", characterCount(string.substr(0, start)),
                characterCount(string.substr(start, end - start)), quoted(string.substr(start, end - start)).c_str());
  }
  void speechSynthesizer_willSpeakPhoneme(speech::ZedezovSpeech*, std::int16_t code) override {
    std::printf("phoneme %d\n", static_cast<int>(code));
  }
  void speechSynthesizer_didEncounterSyncMessage(speech::ZedezovSpeech*, const std::string& message) override {
    std::printf("tag %s\n", quoted(message).c_str());
  }
  void speechSynthesizer_didFinishSpeaking(speech::ZedezovSpeech*, bool finished) override {
    done_ = true;
    finished_ = finished;
  }
  bool done() const { return done_; }
  bool finished() const { return finished_; }

 private:
  bool print_;
  bool done_ = false;
  bool finished_ = false;
};

// The offset of the first byte that is not part of a well-formed UTF-8 character (an overlong form or a
// surrogate is not); nullopt for a text that is UTF-8 throughout.
std::optional<std::size_t> firstBadByte(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t n = ns::decodeUTF8(text, i, &cp);
    if (n == 0) return i;
    i += n;
  }
  return std::nullopt;
}

// A tag is a command between two backslashes (\rspd=200\ makes it faster); an unclosed one counts too.
std::size_t tagCount(const std::string& text) {
  std::size_t backslashes = 0;
  for (const char c : text) backslashes += c == '\\';
  return (backslashes + 1) / 2;
}

int speakRun(const std::string& text, const std::string& voice, const std::string& dir, const std::string& out,
             float rate, bool events);

}  // namespace

cli::ParsedCommand parseSpeakCommand(const std::vector<std::string>& args) {
  std::optional<std::string> text;
  std::string voice, dir, out;
  float rate = 180;
  bool events = false;
  // After "--" every argument is text, so a text may begin with "--"; the arguments there are its words as
  // the shell parted them, joined again by one space.
  bool optionsEnded = false, textAfterDashes = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      if (text && !textAfterDashes) return cli::refuse("speak", "takes its TEXT before \"--\" or after it, not both");
      text = textAfterDashes ? *text + " " + a : a;
      textAfterDashes = true;
      continue;
    }
    if (a == "--events") {
      events = true;
      continue;
    }
    if (a.rfind("--", 0) != 0) {
      if (text) return cli::refuse("speak", "takes one TEXT: quote a text of several words (\"" + *text + " ...\")");
      text = a;
      continue;
    }
    if (a != "--voice" && a != "--voices-dir" && a != "--out" && a != "--rate") return cli::unexpected("speak", a);
    if (i + 1 >= args.size())
      return cli::wrongValue("speak", a,
                             a == "--voice"        ? "a voice's name"
                             : a == "--voices-dir" ? "a folder of voices"
                             : a == "--out"        ? "an AIFF file to write"
                                                   : "a number of words a minute",
                             std::nullopt);
    const std::string& v = args[++i];
    if (a == "--voice") {
      voice = v;
    } else if (a == "--voices-dir") {
      dir = v;
    } else if (a == "--out") {
      out = v;
    } else if (a == "--rate") {
      const std::optional<double> n = cli::parseDecimal(v);
      if (!n) {
        return cli::wrongValue("speak", "--rate",
                               ns::format("a number of words a minute (held to %.0f-%.0f)", kMinRate, kMaxRate), v);
      }
      rate = static_cast<float>(*n);
    }
  }
  if (voice.empty()) return cli::refuse("speak", "needs --voice NAME, the voice to speak with");
  if (out.empty()) return cli::refuse("speak", "needs --out FILE.aiff, the file to write");
  if (!text) return cli::refuse("speak", "needs the TEXT to speak");
  if (text->empty()) return cli::refuse("speak", "the text is empty");
  if (const std::optional<std::size_t> bad = firstBadByte(*text))
    return cli::refuse("speak", ns::format("the text is not UTF-8: the byte at offset %lu begins no character",
                                           static_cast<unsigned long>(*bad)));
  if (characterCount(*text) > kMaxTextCharacters)
    return cli::refuse(
        "speak", ns::format("the text is longer than %lu characters", static_cast<unsigned long>(kMaxTextCharacters)));
  if (tagCount(*text) > kMaxTags)
    return cli::refuse("speak", ns::format("the text holds more than %lu tags", static_cast<unsigned long>(kMaxTags)));
  std::vector<cli::NamedFile> inputs;
  if (!dir.empty()) inputs.push_back({"--voices-dir", dir, true});
  return cli::ParsedCommand([=] { return speakRun(*text, voice, dir, out, rate, events); }, {{"--out", out}}, inputs);
}

namespace {

int speakRun(const std::string& text, const std::string& voice, const std::string& dir, const std::string& out,
             float rate, bool events) {
  // The home's voices are read in its folder as this command opened it, and named by its path.
  std::optional<kelvo::HeldVoicesFolder> home;
  if (dir.empty()) home.emplace(voicesFolder());
  const auto said = [&home](const std::string& text) { return home ? home->said(text) : text; };
  useVoicesDirectory(home ? home->path() : dir);
  auto synthesizer = speech::ZedezovSpeech::initWithVoice_license(voice, {});
  if (!synthesizer || !synthesizer->engine()) {
    // A listed voice whose databases the engine does not take is there, but cannot speak.
    std::string ini;
    if (const std::optional<ns::Dict> attributes = speech::ZedezovSpeech::attributesForVoice(voice)) {
      if (auto it = attributes->find(speech::ZedezovVoiceIdentifier); it != attributes->end())
        ini = it->second.description();
    }
    if (ini.empty()) {
      std::fprintf(stderr, "kelvo speak: no voice %s\n", cli::terminalSafe(voice).c_str());
      for (const std::string& why : speech::ZedezovSpeech::passedOverVoices())
        std::fprintf(stderr, "kelvo speak: a voice was passed over: %s\n", cli::terminalSafe(said(why)).c_str());
    } else {
      std::fprintf(stderr, "kelvo speak: the voice %s does not open: %s\n", cli::terminalSafe(voice).c_str(),
                   cli::terminalSafe(said(speech::ZedTTS_OpenProblem(ini.c_str()))).c_str());
    }
    return 1;
  }
  EventPrinter printer(events);
  synthesizer->setDelegate(&printer);
  synthesizer->setRate(rate);
  // A unit-selection voice holds the rate to a narrower range than the others.
  if (const auto [slowest, fastest] = synthesizer->rateBounds(); rate < slowest || rate > fastest) {
    const float held = rate < slowest ? slowest : fastest;
    if (slowest <= kMinRate && fastest >= kMaxRate) {
      std::fprintf(stderr, "kelvo speak: rates are held to %.0f-%.0f words a minute: %g is spoken at %.0f\n", kMinRate,
                   kMaxRate, static_cast<double>(rate), static_cast<double>(held));
    } else {
      std::fprintf(stderr, "kelvo speak: the voice %s holds rates to %.0f-%.0f words a minute: %g is spoken at %.0f\n",
                   cli::terminalSafe(voice).c_str(), static_cast<double>(slowest), static_cast<double>(fastest),
                   static_cast<double>(rate), static_cast<double>(held));
    }
  }
  if (!synthesizer->startSpeakingString_toURL(text, out)) {
    if (const int error = synthesizer->lastFileError(); error != 0)
      std::fprintf(stderr, "kelvo speak: the text cannot be written to %s: %s\n", cli::terminalSafe(out).c_str(),
                   std::strerror(error));
    else
      std::fprintf(stderr, "kelvo speak: the text cannot be written to %s\n", cli::terminalSafe(out).c_str());
    return 1;
  }
  ns::RunLoop::main().runUntil([&printer] { return printer.done(); }, kWriteLimit);
  if (!printer.done() || !printer.finished()) {
    // A file that could not take the samples says why; else the engine stopped on the way.
    if (const int error = synthesizer->lastFileError(); error != 0)
      std::fprintf(stderr, "kelvo speak: writing %s did not finish: %s\n", cli::terminalSafe(out).c_str(),
                   std::strerror(error));
    else
      std::fprintf(stderr, "kelvo speak: writing %s did not finish\n", cli::terminalSafe(out).c_str());
    return 1;
  }
  // A text with nothing the voice can say is written all the same: blanks give a file without a sample,
  // while punctuation and words without a sound give the pauses between them, silence of any length and,
  // in a coded voice, not even zeros. What the engine sounded tells.
  if (synthesizer->phonemesSounded() == 0) {
    std::fprintf(stderr, "kelvo speak: nothing in the text could be spoken; %s holds no sound\n",
                 cli::terminalSafe(out).c_str());
    return 1;
  }
  std::printf("%s\n", cli::terminalSafe(out).c_str());
  return 0;
}

}  // namespace
