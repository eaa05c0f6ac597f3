// Loads a 100,000-entry text dictionary through the dictionary manager and looks up every key once.
// Prints the load time and the lookups per second.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "nlp/dict/DICTM.h"

using namespace speech;

int main() {
  constexpr int kEntries = 100000;
  const char* syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "we", "zu"};
  std::vector<std::string> keys;
  std::string text;
  for (int i = 0; i < kEntries; ++i) {
    std::string k, t;
    // Spells the number's five decimal digits, lowest first, as syllables: 42 becomes
    // "mirukakaka", with "m i r u k a k a k a " as its third field. Five digits tell apart 0 to
    // 99,999, so the keys are unique only up to 100,000 entries.
    for (int v = i, n = 0; n < 5; v /= 10, ++n) {
      k += syllables[v % 10];
      t += std::string(1, syllables[v % 10][0]) + " " + syllables[v % 10][1] + " ";
    }
    keys.push_back(k);
    // Entries whose number divides by three carry three more tab-separated fields, so the load
    // meets both short and long lines.
    text += k + "\t1\t" + t + (i % 3 ? "" : "\t(1,80)\t(2,20)\tk a") + "\n";
  }
  std::uint8_t fold[256];
  for (int c = 0; c < 256; ++c) fold[c] = static_cast<std::uint8_t>(std::tolower(c));
  // The descriptor points into the text without owning it, so the string must stay unchanged while
  // the descriptor is in use.
  BB_DbIdTag desc{};
  desc.source = text.data();
  desc.flags = BB_DB_MEMORY;
  desc.size = static_cast<std::uint32_t>(text.size());
  DICTM_DICO* head = nullptr;
  const auto t0 = std::chrono::steady_clock::now();
  const int r = DICTM_loadDictEx(nullptr, nullptr, nullptr, &head, &desc, fold);
  const auto t1 = std::chrono::steady_clock::now();
  if (r != 0) {
    std::fprintf(stderr, "load failed: %d\n", r);
    return 1;
  }
  int found = 0;
  for (const std::string& k : keys) {
    // The lookup takes the cursor's address and may move it, so each key gets a new one.
    const char* cursor = k.c_str();
    if (FindInDictionaryBuff(head, &cursor, nullptr, nullptr) >= 0) ++found;
  }
  const auto t2 = std::chrono::steady_clock::now();
  const double load = std::chrono::duration<double>(t1 - t0).count();
  const double look = std::chrono::duration<double>(t2 - t1).count();
  std::printf("entries %d, text %zu bytes\nload %.3f s\nlookups %d found of %d, %.0f per second\n", kEntries,
              text.size(), load, found, kEntries, kEntries / look);
  DICTM_unloadDict(&head);
  // A single missed key fails the bench, so a fast but wrong lookup does not pass.
  return found == kEntries ? 0 : 1;
}
