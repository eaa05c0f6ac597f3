#pragma once
// The "BNX" pre-processing rules ("XBNF" resource): the language identification, five character
// vectors, the category names that translate the resource's categories into the engine's, and the rule
// groups that mark stretches of a text (numbers, dates, punctuation ...) before words are formed.
//
// Everything read here lives in the caller's arena and is given back with the matching destroy call, in
// the reverse order of creation (the arena is a stack).
#include <cstdint>

#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"

namespace speech {

inline constexpr std::uint32_t AO_MAGIC = 0x464E4258;          // "XBNF"
inline constexpr std::uint32_t AO_SYMBOLS_MAGIC = 0x55424544;  // "DEBU"
inline constexpr std::int32_t AO_VECTORS_OFFSET = 32;
inline constexpr std::int32_t AO_SECTIONS_OFFSET = 1312;
inline constexpr std::uint8_t AO_NO_RULE = 254;
inline constexpr std::uint8_t AO_COVERED = 255;
inline constexpr std::uint8_t AO_NO_RANGE = 30;
inline constexpr std::uint8_t AO_NO_SPECIAL = 62;
inline constexpr int AO_NO_MEMORY = -1;
inline constexpr int AO_BAD_INPUT = -2;

// Element modifiers.
inline constexpr std::uint8_t AO_ONE_OR_MORE = 0x01;
inline constexpr std::uint8_t AO_ZERO_OR_MORE = 0x02;
inline constexpr std::uint8_t AO_OPTIONAL = 0x04;
inline constexpr std::uint8_t AO_NEGATED = 0x10;
inline constexpr std::uint8_t AO_NO_MARK = 0x20;
inline constexpr std::uint8_t AO_NO_MARK_AT_END = 0x40;

// The entries of a token kind's list of sub-match numbers (see AONLPE_mkSubMatchLists).
inline constexpr int AO_SUBMATCH_ENTRIES = 32;
inline constexpr std::uint8_t AO_SUBMATCH_UNSET = 0xFF;

// A stretch a sub-rule covered, inclusive, by the sub-rule's group number.
struct AO_SubMatchRecord {
  std::uint8_t group;
  std::int16_t lo, hi;
};
// Where AO_parser writes the stretches of the sub-rules that took part in the marks it kept, in the order
// they applied; records past the capacity are dropped.
struct AO_SubMatchLog {
  AO_SubMatchRecord* records;
  std::int32_t capacity;
  std::int32_t count;
};

// The text the rules run over. text holds length bytes and then two 0 bytes; range, special and every
// marker array hold one byte per text byte, the two terminators included.
struct AO_TextLayer {
  const std::uint8_t* attributes;  // one attribute byte per character code
  std::uint8_t* text;
  std::uint8_t* range;                   // low 5 bits: range class
  std::uint8_t* special;                 // low 6 bits: special-character index
  std::uint8_t** markers;                // null-terminated
  std::uint8_t direction;                // 0x80: right to left
  AO_SubMatchLog* subMatches = nullptr;  // optional
};

// The engine's main categories, in code order.
enum AO_Category : std::int16_t {
  AO_FROMDIC,
  AO_WORD,
  AO_TAG,
  AO_TIME,
  AO_DATE,
  AO_TELEPHONE,
  AO_MAIL,
  AO_MATH,
  AO_ACRONYME,
  AO_NUMBERLIST,
  AO_NUMBER,
  AO_SYMBOL,
  AO_PUNCT,
  AO_FRACTION,
  AO_CATEGORY_COUNT
};

BB_DbHndlTag* AO_readBinFile(BB_DbHndlTag* stream);
void AO_closeBinFile(BB_DbHndlTag* stream);
// Reads the identification record (the stream stands after the two skipped words) up to the vectors.
// The 8 identifier bytes reversed, or null.
std::uint8_t* LID_read(X_FIFO* arena, BB_DbHndlTag* stream, std::int16_t* languageId);
void LID_destroy(X_FIFO* arena, std::uint8_t* lid);
// 5 x 256 bytes read at the stream's position; null when short of data or memory.
std::uint8_t* ISL_creatIslVectors(X_FIFO* arena, BB_DbHndlTag* stream);
void ISL_destroyIslVectors(X_FIFO* arena, std::uint8_t* vectors);

// Slot 0 maps each resource main category to the engine's (or -1); slot m + 1 maps the engine's
// sub-categories of main category m to the resource's indexes. *slots receives the slot count. The
// stream is left where it stood. Null on a bad symbol section or no memory.
std::int16_t** AONLPE_mkTranslationValues(BB_DbHndlTag* stream, X_FIFO* arena, X_FIFO* scratch,
                                          std::int32_t* slots = nullptr);
void AONLPE_destroyTranslationValues(std::int16_t** tables, X_FIFO* arena);
// The token kinds' lists of sub-match numbers: row k (AO_SUBMATCH_ENTRIES bytes) belongs to the tokens
// that rule group k marks. Entry e of row k is the e-th name of symbol group k, which names a sub-rule by
// its name in group 0; the sub-match number is that rule group's number, AO_SUBMATCH_UNSET for an empty
// or unknown name. *rows receives the row count. The stream is left where it stood. Null when no entry
// is set, on a bad symbol section or without memory.
std::uint8_t* AONLPE_mkSubMatchLists(BB_DbHndlTag* stream, X_FIFO* arena, std::int32_t* rows);

// Classes the layer's characters and runs the rule groups over positions 1 .. length - 1. The stream
// stands at the sections' distances. 0, or a negative code.
int AO_parser(X_FIFO* arena, AO_TextLayer* layer, BB_DbHndlTag* stream, std::int32_t length);

// Post-tokenisers over marker arrays: the index after the token, 0 when there is none.
std::int32_t AO_POST_strTokMain(const std::uint8_t* markers, std::int32_t count, std::uint8_t* valueOut,
                                std::int32_t* positionOut, std::int32_t* lengthOut);
std::int32_t AO_POST_strTokSubs(std::int32_t position, std::uint8_t* const* markerArrays, std::int32_t count,
                                std::uint8_t value, std::int32_t* positionOut, std::int32_t* lengthOut);

}  // namespace speech
