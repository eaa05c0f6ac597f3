#pragma once
// The voice's database list: the ".ini" file of a voice folder read into an array of tagged data-stream
// descriptors, ended by an all-zero entry. Every module finds its databases in it by tag and opens them
// with BB_dbOpen. The list owns its descriptors and what they point at ("RAM" contents, file paths).
//
// Lines (up to 255 bytes):
//   PATH = "dir"                later file names are dir + name ("\" or "/" at its end becomes "/")
//   key = "value"               handed to the caller's hook, otherwise ignored
//   TAG "file" [MODE]           one database; MODE is RAM, FILE, FILEMAP, RAM_PROTECTED or
//                               FILEMAP_PROTECTED, else the caller's default. "BNF", "ZIV" and "PHM" are
//                               always RAM. Protected databases are listed but never open.
// Anything else is skipped.

#include <cstdint>
#include <string>
#include <vector>

#include "core/streams/BB_db.h"

namespace speech {

struct BB_DbLsTag {
  char tag[4];  // three letters and a terminator; empty in the entry that ends the list
  BB_DbIdTag* db;
};

// Error codes of BB_dbLsRead.
inline constexpr int BB_DBLS_NO_FILE_GIVEN = -100;
inline constexpr int BB_DBLS_FILE_MISSING = -1;
inline constexpr int BB_DBLS_NO_MEMORY = -2;  // also a database that cannot be loaded

// Kinds for defaultFlags and the modes.
inline constexpr std::uint16_t BB_DBLS_RAM = BB_DB_MEMORY;
inline constexpr std::uint16_t BB_DBLS_FILE = BB_DB_FILE;
inline constexpr std::uint16_t BB_DBLS_FILEMAP = BB_DB_FILEMAP;
inline constexpr std::uint16_t BB_DBLS_RAM_PROTECTED = 0x001C;
inline constexpr std::uint16_t BB_DBLS_FILEMAP_PROTECTED = 0x021C;

using BB_DbLsKeyHook = void (*)(void* context, const char* key, const char* value);

// Reads iniPath into *list. voiceDir (with its trailing "/") is where file names start; null takes the
// folder of iniPath. "RAM" databases are read whole (one NUL byte added), and their size, like that of
// "FILEMAP" ones, is the file's length. Returns 0, or -100 (no file given), -1 (the list does not open),
// -2 (no memory, or a "RAM" database cannot be read: the list is discarded).
int BB_dbLsRead(const char* iniPath, const char* voiceDir, std::uint16_t defaultFlags, BB_DbLsKeyHook hook,
                void* hookContext, BB_DbLsTag** list);
// The paths of the databases iniPath names, as BB_dbLsRead would open them, in list order; nothing is read
// but the list. Returns 0, -100 or -1 as BB_dbLsRead.
int BB_dbLsPaths(const char* iniPath, const char* voiceDir, std::vector<std::string>* paths);
// Frees the list, its descriptors and what they own; streams still open are closed. Null does nothing.
void BB_dbLsFree(BB_DbLsTag* list);
// The first entry's descriptor with this tag (its first three letters), or null.
BB_DbIdTag* BB_dbLsFind(const BB_DbLsTag* list, const char* tag);

}  // namespace speech
