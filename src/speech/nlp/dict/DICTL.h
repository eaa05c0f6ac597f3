#pragma once
// Text dictionaries: tab-separated lines (key, number, transcription, then optional "(nature,prob)"
// pairs and alternative transcriptions) parsed into coded entries, sorted in the lookup's collation
// order and written as an in-memory "DICA" image (version 48) that the dictionary manager then loads.
#include <cstdint>

#include "core/streams/BB_db.h"
#include "nlp/dict/DICTM.h"

namespace speech {

inline constexpr int DICTL_TABLES = 11;
inline constexpr int DICTL_TABLE_CAPACITY = 256;  // strings of one table, its null included
inline constexpr int DICTL_TABLE0_MAX = 252;      // symbols of table 0 an image can carry
inline constexpr int DICTL_TOO_MANY_LINES = -74;
inline constexpr std::int32_t DICTL_MAX_LINES = 1000001;

struct DICTL_Entry {
  std::uint8_t* bytes;
  std::int32_t length;
};

struct DICTL_TextDict;
using DICTL_ParseFn = int (*)(const char* line);
using DICTL_ConvertFn = std::int32_t (*)(const char* line, DICTL_Entry* entryOut, char** symbolTables[]);

struct DICTL_TextDict {
  DICTL_Entry* entries;
  std::int32_t count;
  std::int32_t imageSize;             // 36 + 4 per entry + the entries' lengths
  char** symbolTables[DICTL_TABLES];  // each DICTL_TABLE_CAPACITY pointers, null-terminated
  std::uint8_t* collation;
  DICTM_DICO_FEATURES* features;
  std::int32_t featureCount;
  DICTL_ParseFn parse;
  DICTL_ConvertFn convert;
  std::uint16_t format;
  char name[17];
  std::uint8_t version;
  std::uint8_t byteOrder;  // 0 host, 2 swapped
  std::uint8_t sortFlag;
};

// symbolTables: a null-terminated list of null-terminated name lists (entry 0 of each a placeholder),
// or null. Null on failure with the code in *errorOut.
DICTL_TextDict* LoadDictionaryGeneric(BB_DbHndlTag* stream, const std::uint8_t* collation,
                                      const char* const* const* symbolTables, int* errorOut);
// A malloc'ed image (its length at offset 20), or null.
std::uint8_t* WriteDumpDictionary(DICTL_TextDict* dict);
std::uint8_t* DICTL_WriteDumpFeatures(const DICTM_DICO_FEATURES* features, std::int32_t count, std::uint8_t byteOrder,
                                      std::uint8_t* out);
void DestroyDictionaryFile(DICTL_TextDict* dict);

int DICTL_DICT_parse_Callback(const char* line);
std::int32_t DICTL_DICT_parseAndConvert_Callback(const char* line, DICTL_Entry* entryOut, char** symbolTables[]);
// Bytes before the terminating 0, negative on failure.
std::int32_t codePhonemes(char** symbolTables[], const char* transcription, std::uint8_t* out, int flags);
void BubbleSort(DICTL_TextDict* dict, const std::uint8_t* collation);
int dictl_compare(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* collation);

}  // namespace speech
