#pragma once
// Saying a "P#" key: the word of the voice's entry after the word cursor. A reader tries a key and falls
// back to the next when the voice lacks it, so what a module says follows the keys its voice holds.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace speech {

struct NLPE_Context;
struct DLSTTS;

namespace lang {

// The word of the key, of the given nature (0 any entry): 1 made, 0 the voice lacks it, -1 no memory.
int make(NLPE_Context* context, DLSTTS* dlstts, const std::string& key, std::uint8_t nature = 0);
// The first key of the list the voice has: its result, 0 when the voice has none, -1 on failure.
int makeFirst(NLPE_Context* context, DLSTTS* dlstts, std::initializer_list<std::string> keys, std::uint8_t nature = 0);
// Says the key: true when the voice has it and its word was made.
bool say(NLPE_Context* context, DLSTTS* dlstts, const std::string& key, std::uint8_t nature = 0);
// Says the first key of the list the voice has; false when none.
bool sayFirst(NLPE_Context* context, DLSTTS* dlstts, std::initializer_list<std::string> keys, std::uint8_t nature = 0);
// The key with "sing" appended first when singular, then the plain key.
bool saySingular(NLPE_Context* context, DLSTTS* dlstts, const std::string& key, bool singular, std::uint8_t nature = 0);

// How the shared readers say a key through a module's own counting or wording: as make, above 0 when the
// word was made, 0 when the voice lacks the key, below 0 on failure.
using KeySayer = std::function<int(const std::string& key, std::uint8_t nature)>;
// The plain one: make.
KeySayer sayerOf(NLPE_Context* context, DLSTTS* dlstts);

}  // namespace lang
}  // namespace speech
