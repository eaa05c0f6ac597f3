#pragma once
// Phoneme symbols and 16-bit phoneme code words. A code word holds the symbol's position in the voice's
// name list in its low byte, 0x800 for a "_" name, the enclosing pair in bits 8-10 and stress + 1 in the
// top nibble. Codes above 0xFEFF are markers (0xFF00 + character for separators, 0xFFFE for a tone mark).
//
// A name list is a null-terminated array of zero-terminated names whose entry 0 is a placeholder: code 0
// ends a transcription, so position 0 is never matched.
#include <cstdint>

#include "core/support/X_FIFO.h"

namespace speech {

inline constexpr std::uint16_t PHOCODE_ABSENT = 0xFFFF;
inline constexpr std::uint16_t PHOCODE_SEQUENCE = 0xF800;  // in a dictionary code table: a sequence index

// Position (1-based) of name in the list, 0 for an empty name, -1 when absent.
std::int32_t getPhoCod(const char* const* names, const char* name);

// The code word of a symbol. The symbol may be edited in place (its enclosing pair and stress digit are
// cut off). 0xFF00 + first character when the symbol equals the separator; 0xFFFF when absent.
std::uint16_t getTransCodeEx(char* symbol, const char* const* names, const char* separator);
std::uint16_t getTransCode(char* symbol, const char* const* names);

// New zero-terminated strings from the arena; null when it is full.
char* phocodeToPhostrEx(X_FIFO* arena, std::uint16_t code, const char* const* names, std::uint16_t mask);
char* phocodeToPhostrDbgEx(X_FIFO* arena, std::uint16_t code, const char* const* names, std::uint16_t mask);
char* phocodeToPhostrDbg(X_FIFO* arena, std::uint16_t code, const char* const* names);
// The symbols of a 0-terminated code vector, each followed by a blank; tone marks are skipped. The
// scratch arena is not used past the call.
char* phocodeVectToPhoStrDbg(X_FIFO* arena, X_FIFO* scratch, const std::uint16_t* codes, const char* const* names);
// Codes of blank-separated symbols (each cut to 12 characters, separator "-") into out (room for max
// codes, one more for the terminating 0); the count.
std::int32_t strToCodedPhoStrSimple(const char* const* names, const char* text, std::uint16_t* out, std::int32_t max);

// Name list dumps: names back to back. Bytes of n names after skipping k (from data of size bytes); -1
// when the dump ends first.
std::int32_t getListDumpSize(const std::uint8_t* data, std::int32_t size, std::int32_t k, std::int32_t n);
// Copies the dump into buffer (at most bufferSize bytes); the bytes copied, negative by the shortfall.
std::int32_t getListBuffer(const std::uint8_t* data, std::int32_t size, char* buffer, std::int32_t bufferSize);
// Fills pointers (room for n + 1) over n names in buffer and ends them with null; the names found.
std::int32_t makeListPointers(char* buffer, std::int32_t size, char** pointers, std::int32_t n);

// A dictionary's code table: its names (dictNames[0] the placeholder, count entries in all) matched
// against the voice's. *firstCode receives the first position where the two lists part; codeTable gets
// one word per dictionary code from there, seqTable the "+" sequences (count, codes ...) that
// PHOCODE_SEQUENCE | i refers to. Both malloc'ed; 0, or -1 when a name does not convert or memory is short.
// With a separator, a name equal to it converts to its marker code (0xFF00 + character).
int createTransCodesEx(const char* const* voiceNames, const char* const* dictNames, std::int32_t count,
                       std::uint8_t* firstCode, std::uint16_t** codeTable, std::uint16_t** seqTable,
                       const char* separator = nullptr);

// Decodes a dictionary transcription (0-terminated bytes) into out (room for max codes and a 0).
// firstCode F, pause character P; codeTable indexed by byte - F, seqTable as above (either may be null).
// The count of codes; letterIndex (optional) gets for every code the index of the byte it came from.
std::int32_t DecodPhoStr(const std::uint8_t* bytes, std::uint8_t firstCode, std::uint8_t pause,
                         const std::uint16_t* codeTable, std::int32_t codeCount, const std::uint16_t* seqTable,
                         std::uint16_t* out, std::int32_t max);
std::int32_t DecodAlignedPhoStr(const std::uint8_t* bytes, std::uint8_t firstCode, std::uint8_t pause,
                                const std::uint16_t* codeTable, std::int32_t codeCount, const std::uint16_t* seqTable,
                                std::uint16_t* out, std::int32_t* letterIndex, std::int32_t max);

}  // namespace speech
