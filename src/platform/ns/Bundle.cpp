#include "ns/Bundle.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>

#include "Environment.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "ns/Text.h"

namespace fs = std::filesystem;

namespace ns {
namespace {

using Table = std::unordered_map<std::string, std::string>;

std::mutex& tablesMutex() {
  static std::mutex m;
  return m;
}
// Keyed by the table's path, so a changed resources folder or language reads its own file.
std::map<std::string, Table>& tables() {
  static std::map<std::string, Table> t;
  return t;
}

// The tables localizedStringForKey looks in, for one resources folder and list
// of languages. Points into tables(): a std::map never moves its values.
struct TableChain {
  bool valid = false;
  std::string resourcesDir;  // as the environment names it: "" for the default folder
  std::vector<std::string> preferred;
  std::vector<const Table*> tables;
};
TableChain& tableChain() {
  static TableChain c;
  return c;
}

std::string executableDirectory() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

bool isDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

const Table& tableAt(const std::string& path) {
  // Called with tablesMutex held.
  auto& all = tables();
  auto it = all.find(path);
  if (it != all.end()) return it->second;
  Table& table = all[path];
  auto text = stringWithContentsOfFile(path);
  if (!text) return table;
  std::vector<std::pair<std::string, std::string>> entries;
  std::string error;
  if (!parseStringsTable(*text, &entries, &error)) Log("Bundle: %@: %@", path, error);
  table.reserve(entries.size());
  for (auto& [key, value] : entries) table.insert_or_assign(std::move(key), std::move(value));
  return table;
}

// --- Localizable.strings reader

struct StringsReader {
  const std::string& s;
  std::size_t i = 0;

  bool atEnd() const { return i >= s.size(); }

  void advance() { ++i; }

  // Counted only for an error message: the table read at every launch has none.
  int lineAt(std::size_t pos) const {
    return 1 + static_cast<int>(
                   std::count(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(std::min(pos, s.size())), '\n'));
  }

  // Skips blanks and both kinds of comments; false on an unterminated comment.
  bool skipSpace() {
    while (!atEnd()) {
      char c = s[i];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        advance();
      } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        i += 2;
        while (!atEnd() && !(s[i] == '*' && i + 1 < s.size() && s[i + 1] == '/')) advance();
        if (atEnd()) return false;
        i += 2;
      } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
        while (!atEnd() && s[i] != '\n') advance();
      } else {
        break;
      }
    }
    return true;
  }

  bool hex4(std::uint32_t* out) {
    if (i + 4 > s.size()) return false;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i + static_cast<std::size_t>(k)];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return false;
    }
    i += 4;
    *out = v;
    return true;
  }

  bool quoted(std::string* out, std::string* error) {
    if (atEnd() || s[i] != '"') {
      *error = "expected a quoted string";
      return false;
    }
    advance();
    while (!atEnd() && s[i] != '"') {
      if (s[i] != '\\') {
        // The plain run up to the next quote or escape, appended whole.
        const char* from = s.data() + i;
        const char* to = s.data() + s.size();
        if (const void* q = std::memchr(from, '"', s.size() - i)) to = static_cast<const char*>(q);
        if (const void* b = std::memchr(from, '\\', static_cast<std::size_t>(to - from)))
          to = static_cast<const char*>(b);
        const std::size_t end = static_cast<std::size_t>(to - s.data());
        out->append(s, i, end - i);
        i = end;
        continue;
      }
      advance();
      if (atEnd()) break;
      char e = s[i];
      advance();
      switch (e) {
        case 'n': *out += '\n'; break;
        case 't': *out += '\t'; break;
        case 'r': *out += '\r'; break;
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '\'': *out += '\''; break;
        case 'u':
        case 'U': {
          std::uint32_t cp = 0;
          if (!hex4(&cp)) {
            *error = "bad \\u escape";
            return false;
          }
          // A surrogate pair spelled as two escapes.
          if (cp >= 0xD800 && cp <= 0xDBFF && i + 6 <= s.size() && s[i] == '\\' &&
              (s[i + 1] == 'u' || s[i + 1] == 'U')) {
            std::size_t save = i;
            i += 2;
            std::uint32_t low = 0;
            if (hex4(&low) && low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              i = save;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
          ns::appendUTF8(*out, cp);
          break;
        }
        default: out->push_back(e); break;
      }
    }
    if (atEnd()) {
      *error = "unterminated string";
      return false;
    }
    advance();  // closing quote
    return true;
  }
};

}  // namespace

bool parseStringsTable(const std::string& text, std::vector<std::pair<std::string, std::string>>* out,
                       std::string* errorMessage) {
  StringsReader r{text};
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) r.i = 3;
  std::string error;
  while (true) {
    if (!r.skipSpace()) {
      error = "unterminated comment";
      break;
    }
    if (r.atEnd()) return true;
    const std::size_t start = r.i;
    std::string key, value;
    if (!r.quoted(&key, &error)) {
      error = format("line %d: %@", r.lineAt(start), error);
      break;
    }
    r.skipSpace();
    if (!r.atEnd() && r.s[r.i] == ';') {
      // "Key"; alone means the text is the key.
      r.advance();
      out->emplace_back(key, key);
      continue;
    }
    if (r.atEnd() || r.s[r.i] != '=') {
      error = format("line %d: expected '=' after \"%@\"", r.lineAt(r.i), key);
      break;
    }
    r.advance();
    r.skipSpace();
    if (!r.quoted(&value, &error)) {
      error = format("line %d: %@", r.lineAt(r.i), error);
      break;
    }
    r.skipSpace();
    if (r.atEnd() || r.s[r.i] != ';') {
      error = format("line %d: expected ';' after \"%@\"", r.lineAt(r.i), key);
      break;
    }
    r.advance();
    out->emplace_back(std::move(key), std::move(value));
  }
  if (errorMessage) *errorMessage = error;
  return false;
}

Bundle& Bundle::main() {
  static Bundle bundle;
  return bundle;
}

std::string Bundle::executableName() const { return platform::Environment::current().appName; }

std::string Bundle::bundleIdentifier() const {
  const auto& env = platform::Environment::current();
  return env.bundleIdentifier.empty() ? "com.kelvo." + env.appName : env.bundleIdentifier;
}

std::string Bundle::version() const { return KELVO_VERSION; }
std::string Bundle::buildNumber() const { return KELVO_VERSION; }

std::optional<std::string> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  if (key == "CFBundleShortVersionString") return version();
  if (key == "CFBundleVersion") return buildNumber();
  return std::nullopt;
}

namespace {
const std::string& resourceRoot() {
  const auto& env = platform::Environment::current();
  if (!env.resourcesDir.empty()) return env.resourcesDir;
  // Looked for once: every localized string asks, and the answer asked the file
  // system twice (the run screen's every-second update reads a dozen strings).
  static const std::string kDefault = [] {
    std::string beside = executableDirectory();
    if (!beside.empty() && isDirectory(beside + "/resources")) return beside + "/resources";
    return std::string(KELVO_SOURCE_DIR) + "/resources";
  }();
  return kDefault;
}
}  // namespace

std::string Bundle::resourcePath() const { return resourceRoot(); }

std::optional<std::string> Bundle::pathForResource_ofType(const std::string& name, const std::string& type) const {
  if (name.empty()) return std::nullopt;
  const std::string file = type.empty() ? name : name + "." + type;
  const std::string root = resourcePath();
  std::vector<std::string> candidates;
  for (const auto& lang : platform::Environment::current().preferredLanguages)
    candidates.push_back(root + "/" + lang + ".lproj/" + file);
  candidates.push_back(root + "/en.lproj/" + file);
  candidates.push_back(root + "/" + file);
  // Recorded clips are kept in their own folder of the resources.
  candidates.push_back(root + "/clips/" + file);
  for (const auto& path : candidates) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
  }
  return std::nullopt;
}

namespace {
// Moves whenever the tables looked in change: callers that keep a looked-up text compare it.
std::uint64_t gLocalizationStamp = 1;

// The tables to look in, in order, kept while the resources folder and the
// languages stay: the run screen asks for a dozen strings every second.
// Called with tablesMutex held.
TableChain& currentChain() {
  const auto& env = platform::Environment::current();
  const auto& preferred = env.preferredLanguages;
  TableChain& chain = tableChain();
  // The default folder is found once for the process: the environment's own value tells whether it changed.
  if (!chain.valid || chain.resourcesDir != env.resourcesDir || chain.preferred != preferred) {
    const std::string& root = resourceRoot();
    ++gLocalizationStamp;
    std::vector<std::string> languages;
    for (const auto& lang : preferred) {
      languages.push_back(lang);
      auto cut = lang.find_first_of("_-");
      if (cut != std::string::npos) languages.push_back(lang.substr(0, cut));
    }
    languages.push_back("en");
    chain.tables.clear();
    for (const auto& lang : languages)
      chain.tables.push_back(&tableAt(root + "/" + lang + ".lproj/Localizable.strings"));
    chain.resourcesDir = env.resourcesDir;
    chain.preferred = preferred;
    chain.valid = true;
  }
  return chain;
}
}  // namespace

std::uint64_t Bundle::localizationStamp() const {
  std::lock_guard<std::mutex> lock(tablesMutex());
  currentChain();
  return gLocalizationStamp;
}

std::string Bundle::localizedStringForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(tablesMutex());
  for (const Table* table : currentChain().tables) {
    auto it = table->find(key);
    if (it != table->end()) return it->second;
  }
  return key;
}

std::vector<std::string> Bundle::localizations() const {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(resourcePath(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    const std::string suffix = ".lproj";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        it->is_directory(ec))
      names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Bundle::resetForTesting() {
  std::lock_guard<std::mutex> lock(tablesMutex());
  tableChain() = TableChain{};
  tables().clear();
  ++gLocalizationStamp;
}

}  // namespace ns
