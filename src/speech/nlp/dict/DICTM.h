#pragma once
// Pronunciation dictionaries: compiled "DICA"/"DICC" images read through a data stream, or text
// dictionaries turned into such an image first. Lookup answers the longest key matching the text at a
// cursor, and the named features (transcription, nature, alternatives) of an entry.
//
// Loaded dictionaries form a singly linked list whose head the caller owns; DICTM_unloadDict frees the
// head. A dictionary keeps its stream open while loaded: the stream's descriptor must outlive it (an
// image made from a text dictionary is owned by the dictionary itself).
#include <cstdint>

#include "core/streams/BB_db.h"
#include "core/support/X_FIFO.h"

namespace speech {

inline constexpr int DICTM_NO_MEMORY = -1;
inline constexpr int DICTM_NO_IMAGE = -19;
inline constexpr int DICTM_OPEN_FAILED = -23;
inline constexpr int DICTM_BAD_FEATURE = -70;
inline constexpr int DICTM_BAD_INDEX = -73;
inline constexpr int DICTM_TOO_LONG = -74;
inline constexpr int DICTM_TRANS_CODES = -75;
inline constexpr int DICTM_NOT_ROM = -76;
inline constexpr int DICTM_BAD_FEATURES = -78;

inline constexpr std::uint32_t DICTM_MAGIC_DICA = 0x41434944;
inline constexpr std::uint32_t DICTM_MAGIC_DICC = 0x43434944;
inline constexpr std::uint32_t DICTM_FEATURE_MAGIC = 0x41454601;

struct DICTM_DICO_FEATURES {
  std::uint16_t type;          // kind in the top three bits
  std::uint16_t defaultCount;  // repeat count when countFeature is -1
  char name[8];
  std::int16_t countFeature;
  std::int16_t reserved;
  std::int16_t positionOffset;
  std::int16_t previousFeature;  // -1: starts at the entry's start
};

inline constexpr int DICTM_DEFAULT_FEATURE_COUNT = 14;
extern const DICTM_DICO_FEATURES DICTM_DICO_Features[DICTM_DEFAULT_FEATURE_COUNT];

// Ownership bits of a loaded dictionary.
inline constexpr std::uint8_t DICTM_OWNS_STREAM = 0x02;
inline constexpr std::uint8_t DICTM_OWNS_IMAGE = 0x04;

struct DICTM_DICO {
  BB_DbHndlTag* stream;
  char** phonemeList;  // null-terminated pointer array over phonemeBuffer; entry i = code i
  char* phonemeBuffer;
  std::uint16_t* transCodes[2];  // code table, sequence table (with the caller's phoneme names)
  DICTM_DICO* next;
  std::uint8_t* collation;  // 256 bytes, or null
  // The feature cursor.
  DICTM_DICO_FEATURES* features;
  std::uint16_t featureCount;
  std::uint16_t cursorFeature;  // the feature the cursor stands after; 0xFFFF none
  std::int32_t cursorPos;
  void* spare;
  std::int32_t entryBase;
  std::int16_t* requested;  // per caller feature: the file's index, -1 absent
  std::uint32_t entryCount;
  std::int16_t transCodeCount;  // entries of the code table
  std::uint32_t indexOffset;
  std::uint16_t format;
  char name[17];
  std::uint8_t version;
  std::uint8_t ownership;  // DICTM_OWNS_*
  std::uint8_t indexRecordSize;
  std::uint8_t byteOrder;    // 2: fields are swapped
  std::uint8_t firstCode;    // first dictionary code byte that goes through the code table
  std::int32_t cursorEntry;  // entry the cursor belongs to, -1 none
  BB_DbIdTag* imageDesc;     // owned with DICTM_OWNS_IMAGE
  std::uint8_t* image;
  std::int16_t* fileFeatureNames;  // the second per-feature table; unused
};

// phonemeTables: null-terminated list of name lists (table 0 = the voice's phoneme names), or null.
int DICTM_loadDictEx(X_FIFO* arena, X_FIFO* alphabetArena, const char* const* const* phonemeTables,
                     DICTM_DICO** listHead, BB_DbIdTag* streamSource, const std::uint8_t* collation);
int DICTM_loadDictExEx(X_FIFO* arena, X_FIFO* alphabetArena, const char* const* const* phonemeTables,
                       DICTM_DICO** listHead, BB_DbIdTag* streamSource, const std::uint8_t* collation,
                       const DICTM_DICO_FEATURES* descriptor, std::int32_t descriptorCount);
DICTM_DICO* LoadRomDictionaryEx(X_FIFO* arena, X_FIFO* alphabetArena, BB_DbHndlTag* stream,
                                const char* const* const* phonemeTables, int keepStream, int* error,
                                const std::uint8_t* collation, const DICTM_DICO_FEATURES* descriptor,
                                std::int32_t descriptorCount);
// -1 on an empty list, else 0.
int DICTM_unloadDict(DICTM_DICO** listHead);

// The longest key matching at *cursor: its index, the cursor after it. -1 (the cursor past one word)
// when none; -78 (the cursor one byte on) when the dictionary has no collation table.
std::int32_t FindInDictionaryBuff(DICTM_DICO* dict, const char** cursor, const char* separators,
                                  const char* extraSeparators);
int dicoStrcmp(const char* key, const char* text, int* state, const char** endOut, const std::uint8_t* collation,
               const char* separators, const char* extraSeparators);
const char* goToNextWord(const char* cursor, const char* separators, const char* punctuation);

// The main transcription (alternative 0) or alternative n into transcriptionOut; pairs into pairsOut.
// The length of the last string read, -1 for no dictionary or entry.
std::int32_t getAltTransFromDicoEx(DICTM_DICO* dict, std::int32_t entryIndex, std::int32_t alternative,
                                   std::int32_t* pairCountInOut, std::int32_t* altCountOut, std::int32_t bufferLength,
                                   std::uint8_t* transcriptionOut, std::uint8_t* pairsOut);
// The key of an entry (at most size bytes with its terminator); its length or a negative code.
std::int32_t DICTM_getKey(DICTM_DICO* dict, std::int32_t entryIndex, char* out, std::int32_t size);
// Occurrences first..last of a feature (-1 = the last feature) into out (size bytes). 0, -70, -73, -74.
int DICTM_getEntryGeneric(DICTM_DICO* dict, std::int32_t entryIndex, std::uint8_t* out, std::int32_t size,
                          std::int32_t feature, std::int32_t firstOccurrence, std::int32_t lastOccurrence);

}  // namespace speech
