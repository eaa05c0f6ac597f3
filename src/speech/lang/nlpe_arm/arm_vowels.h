#pragma once
// Arabic vowel marks as one small code per letter, and the quad-gram votes that choose those codes.
//
// Marks are Windows-1256 bytes; "0" stands for no vowel. Codes: 1 none, 2 fatha, 3 kasra, 4 damma,
// 5 fathatan, 6 kasratan, 7 dammatan, 8 shadda alone, 9 to 14 shadda with the vowel of code - 7,
// 15 sukun, 22 shadda with sukun; 24 is the error result of vowel2code.
#include <cstdint>

namespace speech {

struct DICTM_DICO;

inline constexpr std::uint8_t ARM_FATHATAN = 0xF0;
inline constexpr std::uint8_t ARM_DAMMATAN = 0xF1;
inline constexpr std::uint8_t ARM_KASRATAN = 0xF2;
inline constexpr std::uint8_t ARM_FATHA = 0xF3;
inline constexpr std::uint8_t ARM_DAMMA = 0xF5;
inline constexpr std::uint8_t ARM_KASRA = 0xF6;
inline constexpr std::uint8_t ARM_SHADDA = 0xF8;
inline constexpr std::uint8_t ARM_SUKUN = 0xFA;
inline constexpr int ARM_STRANGE_VOWELS = 24;

// The features of a quad-gram dictionary entry, in the order the dictionary is loaded with.
inline constexpr int ARQ_KEY = 0;
inline constexpr int ARQ_COUNT = 1;
inline constexpr int ARQ_WEIGHTS = 2;
inline constexpr int ARQ_PATTERNS = 3;
inline constexpr int ARQ_MAX_GRAMS = 30;

// The code of a 0-terminated mark text; 24 (with a "Strange vowels" line on stderr) when it is none.
int vowel2code(const char* marks);
// Writes the marks of the code into out (room for 4 bytes, zeroed by the caller); with the flag set a
// "0" follows marks written without shadda. The bytes written.
int code2vowel(int code, char* out, int flag);
// The number of quad-grams of an entry with its weights and patterns (at most ARQ_MAX_GRAMS each), 0 when
// the entry has none or cannot be read.
int QuadEntry_read(DICTM_DICO* dict, std::int32_t entry, std::uint8_t* weights, std::uint16_t* patterns);
// Adds the entry's votes into rows[0..3]; pattern: 1 any code, 8 shadda with any vowel, else that code.
void QuadEntry_filter(std::int32_t (*rows)[16], DICTM_DICO* dict, std::int32_t entry, const std::uint8_t pattern[4]);

}  // namespace speech
