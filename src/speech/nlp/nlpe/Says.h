#pragma once
// The says library: numbers, ordinals, dates and letters become words whose spoken forms are entries of
// the voice's dictionaries under keys beginning "P#". Every function builds a key, looks it up with a
// nature filter and appends a word for it after the current word of the current word-in; a missing entry
// appends nothing. Also decides whether a token without entry is read as a word or spelled.
#include <cstdint>

#include "core/support/X_FIFO.h"

namespace speech {

struct NLPE_Context;
struct NLPE_Word;
struct NLPE_WordIn;
struct DLSTTS;

inline constexpr std::uint8_t SAYS_NATURE_NUMBER = 41;
inline constexpr std::uint8_t SAYS_NATURE_CASE = 5;
inline constexpr std::uint8_t SAYS_NATURE_LIST = 13;
inline constexpr std::uint8_t SAYS_NATURE_LETTER = 53;
inline constexpr std::uint8_t SAYS_NATURE_WORD = 2;
inline constexpr std::uint8_t SAYS_TYPE_LETTER = 54;
inline constexpr int SAYS_DECL_PLURAL = 118;  // masculine plural in creatTensOrdi
inline constexpr int SAYS_DECL_ORDINAL = 96;  // codes up to this decline the ordinal, above it the cardinal
inline constexpr int SAYS_MAX_SPELLED = 127;  // codes of one spelled word

// Character attributes of the voice's attribute table.
inline constexpr std::uint8_t SAYS_ATTR_DIGIT = 8;
inline constexpr std::uint8_t SAYS_ATTR_LETTER = 32;

// "7" -> "07"; longer input gives its first two characters. out has room for 3.
void format2Digits(const char* in, char* out);
// "I" .. "XXX" -> "01" .. "30"; other text as format2Digits.
void format2DigitsRoman(const char* in, char* out);
// Keeps, in place, only the characters the attribute table marks as digits; the new length.
std::int32_t sayNumPrepare(char* text, const std::uint8_t* attributes);
// out gets text's first 12 characters at most, reversed (units first); their number.
std::int32_t sayNumRevert(const char* text, char* out);
// The value of reversed[first..last] (position first the units).
std::int64_t digits(const char* reversed, std::int32_t last, std::int32_t first);
// Appends prefix and two characters to key (room for size bytes).
void dicoAppend(char* key, std::int32_t size, const char* prefix, const char* two);

// 1 with a word appended, 0 when the key has no entry, -1 when the word cannot be made.
int creatNumItem(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* key, std::uint8_t nature);
// One word per segment of a multi-word entry, else one word.
int creatNumMultiWordItem(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, const char* key, std::uint8_t nature);
// form: 2 plain, 3 masculine plural, 4 feminine plural, 5 feminine.
int subNumOrd(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, int form, const char* two);
// The ordinal of digitText[tens] digitText[units], declined when the code has a declension entry.
int creatTensOrdi(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, int declension, const char* digitText,
                  std::int32_t tens, std::int32_t units);
int creatHunOrdi(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, int declension, char digit);
int creatThouOrdi(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, int declension);
int creatBillOrdi(X_FIFO* arena, NLPE_Context* context, DLSTTS* dlstts, int declension);
// Day, month and year (any may be null): "P#DA#DAY#" + day, "P#DA#" + month, the year by two-digit
// groups; a day range "d1-d2" joined by "P#DA#HYPHENDAY". The words appended.
int CreateDateNumItems(NLPE_Context* context, DLSTTS* dlstts, const char* day, const char* month, const char* year);

// 0 with the suffix of a case code (at most 10 bytes with its 0), -1 without entry.
int FindDeclFromDico(NLPE_Context* context, char code, char* suffix);
// 1 with the case byte of the word's entry (nature 5), else 0.
int FindCasFromDico(NLPE_Context* context, const char* word, std::uint8_t* caseOut);

// 3 digit, 0 vowel, 1 consonant, 2 punctuation, 10 other, by the voice's character lists (ASCII classes
// when it has none).
int sayNature(NLPE_Context* context, std::uint8_t c);
// The word's letters spelled (0-terminated codes in the arena); the pause placeholder when none.
std::uint16_t* spellWord(X_FIFO* arena, NLPE_Context* context, NLPE_Word* word);
std::uint16_t* spellText(X_FIFO* arena, NLPE_Context* context, const char* text);
// Codes of the text read as a word when it is acceptable, else spelled; null when out of memory.
std::uint16_t* SayLetters(X_FIFO* arena, const char* text, std::int32_t percentage, NLPE_Context* context);
// One letter as a word (type 54), after a pause word "~" when asked; 1, 0 without entry, -1.
int saySpellLetter(DLSTTS* dlstts, NLPE_Context* context, char letter, bool pause);
// Every letter of the text as a word of its own; the words appended or -1.
int SpellWordFIFO(DLSTTS* dlstts, NLPE_Context* context, const char* text);
// Reads or spells the word-in's text and appends its words; their number or -1.
int SpellOrPhonetize(DLSTTS* dlstts, NLPE_Context* context, NLPE_WordIn* wordIn);
// Blank-separated phoneme names to codes (0-terminated, room for max + 1); with alternatives, "%d" + name
// becomes the mark 0xFE, d, code. The count, or -1 for an unknown name.
// nameSets[d]: the names of phoneme set d (null-terminated), setCount of them.
std::int32_t strToCodedPhoStrPrx(const char* const* const* nameSets, std::int32_t setCount, const char* text,
                                 std::uint16_t* out, std::int32_t max, bool alternatives);
// A copy (in the arena) of the chunk's characters first .. first + length - 1.
char* mkWordinExtractSubOnStack(NLPE_Context* context, X_FIFO* arena, std::uint8_t** layers, std::int32_t first,
                                std::int32_t length);

}  // namespace speech
