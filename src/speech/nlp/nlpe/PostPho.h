#pragma once
// Pieces the post-phonetisation and post-word rules of the language modules stand on: the "PST"
// resource's header, value-list readers, the phoneme-code matcher, the word-type rule key and the removal
// of liaison phonemes.
#include <cstdint>

#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"

namespace speech {

struct DLSTTS;
struct NLPE_Word;
struct NLPE_Phoneme;
struct DICTM_DICO;
struct NLPE_Context;

inline constexpr std::uint32_t PST_MAGIC = 0x5F545350;  // "PST_"

struct PostPhoRules {
  BB_DbHndlTag* stream;
  std::uint16_t oneByteRules;
  std::uint16_t twoByteRules;
  std::uint16_t nameCount;
  std::uint16_t unused;
  std::uint32_t tables[21];  // positions and strides, read by the modules' rewrite
};

// Null when the resource does not start with "PST_" or memory is short.
PostPhoRules* creatPostPhoRules(X_FIFO* arena, BB_DbHndlTag* stream);
void Destroy_PostPho(X_FIFO* arena, PostPhoRules* rules);
// Frees the language module's code table (NLPE_Context::postPhoCodes) and clears it; nothing without one.
void DestroyPostPhonetize(NLPE_Context* context);
// Zero-terminated lists at the stream's position: 1 for an empty list; else the value when found, 0 when
// not (lookmod2: 1 when found).
int lookmod1(BB_DbHndlTag* stream, std::uint8_t value);
int lookmod2(BB_DbHndlTag* stream, std::uint16_t value);
// Index of code in first..last (inclusive), -1 when absent.
std::int32_t phocode_match(std::uint16_t code, const std::uint16_t* first, const std::uint16_t* last);
// The key of the word types from the given word on (at most 17 words, each a character and a blank).
void BuildRuleKey(const NLPE_Word* first, char* key, std::int32_t size);
// The key looked up in the dictionaries: an entry index, or -1.
std::int32_t FindRules(DICTM_DICO* dictionaries, const NLPE_Word* first);
std::int32_t FindRulesWord(DICTM_DICO* dictionaries, const NLPE_Word* first);
// Deletes a marked (inactive) phoneme and the marked ones before it, back to the first phoneme of the
// word before; the phoneme where the walk stopped.
NLPE_Phoneme* destroy_liaisons(DLSTTS* dlstts, NLPE_Phoneme* phoneme);

}  // namespace speech
