#pragma once
// ns::Bundle: the application's bundle: edition name, version, resources folder
// and the localisation tables (<resources>/<lang>.lproj/Localizable.strings).
// The resources folder is Environment::resourcesDir, else "resources" next to the
// executable, else the source tree's resources/. Tables are read once, on first use.
// Thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ns {

class Bundle {
 public:
  static Bundle& main();
  std::string executableName() const;    // = Environment appName
  std::string bundleIdentifier() const;  // Environment bundleIdentifier, else "com.kelvo.<appName>"
  std::string version() const;           // KELVO_VERSION
  std::string buildNumber() const;       // KELVO_VERSION as well (one version number in this build)
  // The info dictionary's version entries: "CFBundleShortVersionString" is version(), "CFBundleVersion"
  // buildNumber(); none for another key.
  std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;
  std::string resourcePath() const;
  std::optional<std::string> pathForResource_ofType(const std::string& name, const std::string& type) const;
  // Text of the first preferred language that has the key, then English; the key itself when missing.
  std::string localizedStringForKey(const std::string& key) const;
  // Changes whenever a key's text may have changed (another resources folder or
  // languages, tables reloaded): a caller may keep a text while this stays.
  std::uint64_t localizationStamp() const;
  // Languages with a <lang>.lproj folder, sorted.
  std::vector<std::string> localizations() const;
  // Forgets the loaded tables and the resolved resources folder.
  static void resetForTesting();
};

// Parses a Localizable.strings text ("Key" = "Text"; with comments and escapes).
// Returns false (and logs, with the line) on a malformed entry; entries before it are kept.
bool parseStringsTable(const std::string& text, std::vector<std::pair<std::string, std::string>>* out,
                       std::string* errorMessage = nullptr);

}  // namespace ns
