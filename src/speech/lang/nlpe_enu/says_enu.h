#pragma once
// What the US English says routines share: the pieces of the current token and the word makers.
#include <cstdint>
#include <string>

#include "lang/common/Piece.h"

namespace speech {

struct NLPE_Context;
struct NLPE_WordIn;
struct DLSTTS;

namespace enu {

using lang::Piece;
// Entry k of the token's kind list (the second match of it when asked). A token without recorded pieces
// offers its whole text as entry 0.
Piece pieceOf(NLPE_Context* context, const NLPE_WordIn* token, int entry, bool second = false);

// The word of a key after the word cursor: 1 made, 0 the voice lacks the key, -1 no memory.
int say(NLPE_Context* context, DLSTTS* dlstts, const std::string& key, std::uint8_t nature);
// The key, or the fallback when the voice lacks the key.
int sayOr(NLPE_Context* context, DLSTTS* dlstts, const std::string& key, const std::string& fallback,
          std::uint8_t nature);
// The text through the voice's lower-case table.
std::string lowered(const NLPE_Context* context, std::string text);
// Only the characters with the digit attribute.
std::string digitsOf(const NLPE_Context* context, const std::string& text);
bool isDigit(const NLPE_Context* context, char ch);
// "7" -> "07"; two characters of a longer text.
std::string twoDigits(const std::string& text);

}  // namespace enu

}  // namespace speech
