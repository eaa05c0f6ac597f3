#pragma once
// Whole voices for the engine's tests: the kit's diphone voice ("MBR") or unit-selection voice ("SLV",
// "SLL") with the text analysis resources ("PRO", "BNX", "DIC", "PHO"), written to a folder as a voice
// is installed.
#include <filesystem>
#include <string>
#include <vector>

#include "support/voicekit/TtfKit.h"
#include "support/voicekit/VoiceKit.h"

namespace speech::test {

inline kit::VoiceFolder textAnalysisVoice(const std::string& name) {
  kit::VoiceFolder voice;
  voice.base = name;
  voice.description.name = name;
  voice.description.speaker = name + " speaker";
  kit::TextDictSpec dict;
  dict.headers = {"#0#: kit words"};
  dict.entries = {
      {"P#DIC#IGNORE", 1, "#-_"}, {"P#DIC#PUNCT", 1, "#.,!?"}, {"ma", 1, "m a"},      {"mama", 1, "m a m a"},
      {"mi", 1, "m i"},           {"sami", 1, "s a m i"},      {"sims", 1, "s i m s"}};
  const std::string text = kit::textDictionary(dict);
  kit::BnxSpec bnx = kit::kitBnxSpec();
  kit::addKitTagRule(&bnx);
  voice.databases.push_back({"PRO", name + ".pro", "RAM", kit::proResource({})});
  voice.databases.push_back({"BNX", name + ".bnx", "RAM", kit::bnxResource(bnx)});
  voice.databases.push_back({"DIC", name + ".dic", "RAM", std::vector<std::uint8_t>(text.begin(), text.end())});
  voice.databases.push_back({"PHO", name + ".pho", "RAM", kit::ruleTree(kit::kitPhoTree())});
  voice.databases.push_back({"F0_", name + ".f0", "RAM", kit::f0Resource()});
  return voice;
}

// The kit's diphone voice: 16 kHz, phonemes "_", "a", "i", "m", "s", frames in the given coding.
inline kit::VoiceFolder diphoneVoice(const std::string& name = "kitdiphone", int coding = 1) {
  kit::VoiceFolder voice = textAnalysisVoice(name);
  voice.databases.insert(voice.databases.begin(),
                         {"MBR", name + ".dip", "", kit::diphoneDatabase(kit::kitDiphoneSpec(coding))});
  return voice;
}

// The kit's unit-selection voice: every phoneme of its recording a pure tone.
inline kit::VoiceFolder unitSelectionVoice(const std::string& name = "kitunits") {
  kit::VoiceFolder voice = textAnalysisVoice(name);
  const kit::UnitSelSpec spec = kit::kitUnitSelSpec();
  voice.description.synth = 1;
  voice.databases.insert(voice.databases.begin(), {"SLL", name + ".sel", "FILEMAP", kit::unitSelDatabase(spec)});
  voice.databases.insert(voice.databases.begin(),
                         {"SLV", name + ".wav", "FILEMAP", kit::riffWave(kit::unitSelRecording(spec), spec.rate)});
  return voice;
}

// Writes the voice under root/<name>/; its ".ini" path, or "" on failure.
inline std::string installVoice(const kit::VoiceFolder& voice, const std::string& root) {
  const std::string dir = root + "/" + voice.base;
  if (!voice.write(dir)) return {};
  return dir + "/" + voice.base + ".ini";
}

}  // namespace speech::test
