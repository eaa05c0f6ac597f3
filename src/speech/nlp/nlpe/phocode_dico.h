#pragma once
// A word's coded transcription: from the application's dictionary callback, the voice's dictionaries
// ("LDI" phrase dictionaries first, then "DIC") or the letter-to-sound rules.
#include <cstdint>

#include "nlp/dict/DICTM.h"
#include "nlp/nlpe/NLPE.h"

namespace speech {

// Told of every key a context's dictionaries are asked for, with the nature asked (-1 any), found or not: how
// a voice maker learns which entries a module's readers need. One for the process, set while no other thread
// runs the text analysis; null (the engine's own use) tells no one.
using DicoLookupLog = void (*)(void* data, const NLPE_Context* context, const char* key, int nature);
void setDicoLookupLog(DicoLookupLog log, void* data);

// Entry index of text in the "LDI" dictionaries (the ignore and punctuation lists as separators) or
// else the "DIC" ones, its dictionary in *dictOut; -1 when absent. Errors of -2 and below go to the
// context's error word.
std::int32_t getWordFromDico(NLPE_Context* context, const char* text, DICTM_DICO** dictOut);
// The same, accepted only when one of the entry's natures is the one asked (no pairs: nature 1).
std::int32_t getWordFromDicoWithNature(NLPE_Context* context, const char* text, DICTM_DICO** dictOut,
                                       std::uint8_t nature);
// Decoded codes (0-terminated, in the arena) of an entry's main transcription; null for an entry
// marked for the rules (255) or on failure. *natureOut gets the entry's nature.
std::uint16_t* retrieveCodedTrans(X_FIFO* arena, NLPE_Context* context, DICTM_DICO* dict, std::int32_t entry,
                                  std::uint8_t* natureOut);
std::uint16_t* getCodedTransFromDico(X_FIFO* arena, NLPE_Context* context, const char* key, std::uint8_t* natureInOut);
// 1 from a dictionary or the callback, 0 from the rules, negative on failure. With rawOut, the entry's
// transcription bytes (in the arena) instead of codes.
int getCodedTransFromDicoOrRules(X_FIFO* arena, NLPE_Context* context, const char* text, std::uint8_t* nature,
                                 std::uint16_t** transOut, std::uint8_t** rawOut);

}  // namespace speech
