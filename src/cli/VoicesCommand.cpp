#include "cli/VoicesCommand.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "cli/Arguments.h"
#include "cli/RideSignals.h"
#include "ns/FileManager.h"
#include "ns/RegularFile.h"
#include "speech/core/api/ZedezovSpeech.h"

namespace {

// The attributes in a fixed order, then any others by key, for the voices read in `directory` and named as
// being in `shown`. Returns how many voices were listed.
std::size_t printVoices(const std::string& directory, const std::string& shown) {
  speech::ZedezovSpeech::setVoicesDirectoryArray(std::vector<std::string>{directory});
  speech::ZedezovSpeech::refreshVoiceList();
  std::vector<std::string> names = speech::ZedezovSpeech::availableVoices();
  std::sort(names.begin(), names.end());
  static constexpr const char* kShown[][2] = {
      {speech::ZedezovVoiceLocaleIdentifier, "locale"}, {speech::ZedezovVoiceName, "speaker"},
      {speech::ZedezovVoiceGender, "gender"},           {speech::ZedezovVoiceAge, "age"},
      {speech::ZedezovVoiceLanguage, "language"},       {speech::ZedezovVoiceVersionString, "version"},
      {speech::ZedezovVoiceIdentifier, "path"}};
  for (const std::string& name : names) {
    std::string line = cli::terminalSafe(name);
    if (std::optional<ns::Dict> attributes = speech::ZedezovSpeech::attributesForVoice(name)) {
      for (const auto& [key, label] : kShown) {
        auto it = attributes->find(key);
        if (it == attributes->end()) continue;
        std::string value = it->second.description();
        // "ZedezovVoiceGenderFemale" reads "female".
        const std::string gender = "ZedezovVoiceGender";
        if (value.rfind(gender, 0) == 0 && value.size() > gender.size()) {
          value = value.substr(gender.size());
          value[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(value[0])));
        }
        line += std::string("\t") + label + "=" +
                cli::terminalSafe(kelvo::HeldVoicesFolder::namedAsShown(value, directory, shown));
      }
    }
    std::printf("%s\n", line.c_str());
  }
  return names.size();
}

int installVoices(const std::string& archive);
int listVoices(const std::string& home, const std::string& directory);

}  // namespace

cli::ParsedCommand parseVoicesCommand(const std::vector<std::string>& args) {
  const std::string home = ns::FileManager::documentsDirectory() + "/Voices";
  if (!args.empty() && args[0] == "install") {
    if (args.size() > 2) return cli::unexpected("voices", args[2]);
    if (args.size() < 2 || args[1].empty())
      return cli::wrongArgument("voices", "a voice archive (ZIP) to install", std::nullopt);
    const std::string archive = args[1];
    return cli::ParsedCommand([archive] { return installVoices(archive); }, {},
                              {{"the voice archive", archive, false, kelvo::kVoiceArchiveMaxBytes}});
  }
  std::string directory = home;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--voices-dir") return cli::unexpected("voices", args[i]);
    const std::optional<std::string> v = cli::argumentAt(args, ++i);
    if (!v || v->empty()) return cli::wrongValue("voices", args[i - 1], "a folder of voices", std::nullopt);
    directory = *v;
  }
  std::vector<cli::NamedFile> inputs;
  if (directory != home) inputs.push_back({"--voices-dir", directory, true});
  return cli::ParsedCommand([home, directory] { return listVoices(home, directory); }, {}, inputs);
}

namespace {

int installVoices(const std::string& archive) {
  struct stat st {};
  if (ns::statInputFile(archive, &st) != 0) {
    std::fprintf(stderr, "kelvo voices install: no file %s\n", cli::terminalSafe(archive).c_str());
    return 1;
  }
  // Opened once here, so that a file that cannot be read is said with the system's reason, not taken for
  // a damaged archive.
  if (std::string problem; !ns::RegularFileReader::open(archive, kelvo::kVoiceArchiveMaxBytes, &problem)) {
    std::fprintf(stderr, "kelvo voices install: %s\n", cli::terminalSafe(problem).c_str());
    return 1;
  }
  // What a signal says: the voices are installed whole or not at all, and said once they are.
  cli::RideSignals signals("voices install");
  signals.say("ended by %s; no voice was installed");
  const auto finishing = [&signals](const std::vector<std::string>& names, const std::function<void()>& finish) {
    signals.holdDuring([&] {
      finish();
      signals.say("");
      for (const std::string& name : names)
        cli::RideSignals::noteDone("voice " + cli::terminalSafe(name) + " was installed");
    });
  };
  // Opened before the install, which refuses a folder that is no longer this one when it opens its own: what
  // is listed after is what was installed into.
  std::optional<kelvo::HeldVoicesFolder> voices;
  voices.emplace(kelvo::Speak::voicesDirectory());
  if (std::string problem; !kelvo::InstallVoiceArchive(archive, &problem, finishing)) {
    std::fprintf(stderr, "kelvo voices install: %s was not installed: %s\n", cli::terminalSafe(archive).c_str(),
                 cli::terminalSafe(problem).c_str());
    return 1;
  }
  // Made by the install.
  if (!voices->isOpen()) voices.emplace(kelvo::Speak::voicesDirectory());
  printVoices(voices->path(), voices->shown());
  return 0;
}

int listVoices(const std::string& home, const std::string& directory) {
  // The home's own folder may not be made yet; a folder the user names must be there.
  std::error_code error;
  if (directory != home && !std::filesystem::is_directory(directory, error)) {
    std::fprintf(stderr, "kelvo voices: %s\n",
                 cli::terminalSafe(std::filesystem::exists(directory, error) ? directory + " is not a folder"
                                                                             : "there is no folder " + directory)
                     .c_str());
    return 1;
  }
  // The home's folder that this user may not read holds voices all the same: it is said, not listed as empty.
  struct stat st {};
  if (directory == home && ::lstat(home.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (const std::string why = ns::accessProblem(home, false); !why.empty()) {
      std::fprintf(stderr, "kelvo voices: %s cannot be read: %s\n", cli::terminalSafe(home).c_str(),
                   cli::terminalSafe(why).c_str());
      return 1;
    }
  }
  std::optional<kelvo::HeldVoicesFolder> voices;
  if (directory == home) voices.emplace(home);
  const std::string read = voices ? voices->path() : directory;
  const std::size_t listed = printVoices(read, directory);
  for (const std::string& why : speech::ZedezovSpeech::passedOverVoices())
    std::fprintf(stderr, "kelvo voices: a voice was passed over: %s\n",
                 cli::terminalSafe(kelvo::HeldVoicesFolder::namedAsShown(why, read, directory)).c_str());
  if (listed == 0) {
    if (directory == home)
      std::printf("no voice is installed: voices go in %s (kelvo voices install ZIP puts one there)\n",
                  cli::terminalSafe(directory).c_str());
    else
      std::printf("no voice in %s\n", cli::terminalSafe(directory).c_str());
  }
  return 0;
}

}  // namespace
