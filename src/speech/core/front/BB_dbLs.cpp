/*
 * Turns a text list of voice databases into a heap array of tagged descriptors that ends with an
 * entry whose db is null. Both readers share one pass in which each line is parsed into plain
 * entries; BB_dbLsRead then loads files into memory or records their paths, while BB_dbLsPaths
 * hands out only the paths. The base directory is carried from line to line, so a PATH line
 * affects just the entries after it. BB_dbLsFree releases the array with everything it owns, and
 * descriptors returned by BB_dbLsFind end with it.
 */
#include "core/front/BB_dbLs.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "ns/Log.h"
#include "ns/RegularFile.h"

namespace speech {

namespace {

// A parsed line before anything is loaded. The tag holds at most three characters and a NUL.
struct Entry {
  char tag[4];
  std::string path;
  std::uint16_t flags;
};

// NUL does not count as white, which is what stops skipWhite at the end of the text.
inline bool isWhite(unsigned char c) { return c >= 1 && c <= 32; }

const char* skipWhite(const char* p) {
  while (isWhite(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// A quoted text at p; the byte after the closing quote, or null.
const char* quoted(const char* p, std::string* out) {
  if (*p != '"') return nullptr;
  // There is no escape for a quote, so the text ends at the next one. An empty text is accepted
  // here and left to the caller to judge.
  const char* end = std::strchr(p + 1, '"');
  if (!end) return nullptr;
  out->assign(p + 1, end);
  return end + 1;
}

// Needs an exact match. An unknown name leaves *flags untouched, so it may be read only after a
// true result.
bool modeFlags(const std::string& mode, std::uint16_t* flags) {
  static constexpr struct {
    const char* name;
    std::uint16_t flags;
  } kModes[] = {{"RAM", BB_DBLS_RAM},
                {"FILE", BB_DBLS_FILE},
                {"FILEMAP", BB_DBLS_FILEMAP},
                {"RAM_PROTECTED", BB_DBLS_RAM_PROTECTED},
                {"FILEMAP_PROTECTED", BB_DBLS_FILEMAP_PROTECTED}};
  for (const auto& m : kModes) {
    if (mode == m.name) {
      *flags = m.flags;
      return true;
    }
  }
  return false;
}

// One line: a PATH change, a key for the hook, a database entry, or nothing.
void parseLine(const char* line, std::string* base, std::uint16_t defaultFlags, BB_DbLsKeyHook hook, void* hookContext,
               std::vector<Entry>* entries) {
  const char* p = skipWhite(line);
  // A quote or '=' ends the word as well as white space, so no blank is needed before either.
  const char* wordEnd = p;
  while (static_cast<unsigned char>(*wordEnd) > 32 && *wordEnd != '"' && *wordEnd != '=') ++wordEnd;
  if (wordEnd == p) return;
  const std::string word(p, wordEnd);
  p = skipWhite(wordEnd);
  std::string text;
  if (word == "PATH") {
    while (static_cast<unsigned char>(*p) > 32 && *p != '"') ++p;  // the word between, conventionally "="
    // A PATH line without a complete quoted text keeps the previous base.
    if (!quoted(skipWhite(p), &text)) return;
    // Only a final separator is normalised and none is added. Base and name are simply joined:
    // "voices/" and "a.db" give "voices/a.db", while "voices" gives "voicesa.db".
    if (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.back() = '/';
    *base = text;
    return;
  }
  // A line with '=' is a key even when there is no hook or no quoted value; it never becomes a
  // database entry.
  if (*p == '=') {
    if (quoted(skipWhite(p + 1), &text) && hook) hook(hookContext, word.c_str(), text.c_str());
    return;
  }
  const char* after = quoted(p, &text);
  if (!after || text.empty()) return;
  Entry e{};
  // Longer words are cut, so "ABCD" is stored as "ABC".
  std::strncpy(e.tag, word.c_str(), 3);
  e.tag[3] = 0;
  e.path = *base + text;
  e.flags = defaultFlags;
  after = skipWhite(after);
  if (*after == '[') {
    const char* close = std::strchr(after, ']');
    std::uint16_t flags;
    // An unclosed bracket or an unknown mode falls back to the default flags.
    if (close && modeFlags(std::string(after + 1, close), &flags)) e.flags = flags;
  }
  // These three tags are loaded into memory whatever the list or the caller's default says, so
  // this has to come after the mode is read.
  if (!std::strcmp(e.tag, "BNF") || !std::strcmp(e.tag, "ZIV") || !std::strcmp(e.tag, "PHM")) e.flags = BB_DBLS_RAM;
  entries->push_back(std::move(e));
}

// The whole file with one NUL byte added; null when it cannot be read.
std::uint8_t* readWhole(const std::string& path, std::uint32_t* length) {
  std::FILE* f = ns::openRegularFileStream(path);
  if (!f) return nullptr;
  std::uint8_t* data = nullptr;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size >= 0 && size < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0) {
      // The extra byte also keeps the request above zero for an empty file, so a null result means
      // failure and not emptiness.
      data = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size) + 1));
      // A short read counts as a failure, so a partly filled block is never returned.
      if (data && std::fread(data, 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size)) {
        data[size] = 0;
        *length = static_cast<std::uint32_t>(size);
      } else {
        std::free(data);
        data = nullptr;
      }
    }
  }
  std::fclose(f);
  return data;
}

// Uses malloc because BB_dbLsFree releases every source with free, whether it is a path or file
// contents.
char* copyText(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// The list's entries, nothing loaded; false when the list does not open.
bool readEntries(const char* iniPath, const char* voiceDir, std::uint16_t defaultFlags, BB_DbLsKeyHook hook,
                 void* hookContext, std::vector<Entry>* entries) {
  BB_DbIdTag ini{};
  ini.source = const_cast<char*>(iniPath);
  ini.flags = BB_DB_FILE;
  BB_DbHndlTag* h = BB_dbOpen(&ini, 1);
  if (!h) return false;

  std::string base;
  // voiceDir is used exactly as given, so it needs its own closing separator. Otherwise the list's
  // directory is the base: "/v/list.ini" gives "/v/". A list path without a slash leaves the base
  // empty.
  if (voiceDir) {
    base = voiceDir;
  } else if (const char* slash = std::strrchr(iniPath, '/')) {
    base.assign(iniPath, slash + 1);
  }
  char line[256];
  for (;;) {
    const bool whole = BB_dbfgets(line, sizeof line, h) != nullptr;
    // The buffer is parsed before the result of the read is examined, and the loop ends only when
    // a read gave null and the end was reached.
    parseLine(line, &base, defaultFlags, hook, hookContext, entries);
    if (!whole && BB_dbFeof(h)) break;
  }
  BB_dbClose(h);
  return true;
}

}  // namespace

// Gives 0 and a list that the caller must release with BB_dbLsFree, or an error code and a null
// *list. The hook runs while the lines are parsed, so it has already seen the keys if loading
// fails later.
int BB_dbLsRead(const char* iniPath, const char* voiceDir, std::uint16_t defaultFlags, BB_DbLsKeyHook hook,
                void* hookContext, BB_DbLsTag** list) {
  if (list) *list = nullptr;
  if (!iniPath || !*iniPath || !list) return BB_DBLS_NO_FILE_GIVEN;
  std::vector<Entry> entries;
  if (!readEntries(iniPath, voiceDir, defaultFlags, hook, hookContext, &entries)) return BB_DBLS_FILE_MISSING;

  // The parentheses zero the array. The additional entry is the terminator, and entries not yet
  // filled act as one too, which lets BB_dbLsFree clean up a half-built list.
  auto* out = new (std::nothrow) BB_DbLsTag[entries.size() + 1]();
  if (!out) return BB_DBLS_NO_MEMORY;
  bool warnedProtected = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    auto* db = new (std::nothrow) BB_DbIdTag();
    if (!db) {
      BB_dbLsFree(out);
      return BB_DBLS_NO_MEMORY;
    }
    std::memcpy(out[i].tag, e.tag, 4);
    // Attached to the list before its source is loaded, so the failure paths below release it
    // together with the others.
    out[i].db = db;
    db->flags = e.flags;
    if (e.flags == BB_DBLS_RAM) {
      std::uint32_t length = 0;
      db->source = readWhole(e.path, &length);
      db->size = length;
      // A size of 0 reads as "not known" (no bound at all) unless the bounded bit says it is known.
      if (length == 0) db->flags |= BB_DB_BOUNDED;
      if (!db->source) {
        // A file that cannot be read (one that is no regular file is never waited on) is said so.
        if (const std::string why = ns::readProblem(e.path); !why.empty()) {
          ns::Log("voice list %s: %@", iniPath, why);
        } else {
          ns::Log("Not Enough Memory!");
          ns::Log("%@", e.path);
        }
        BB_dbLsFree(out);
        return BB_DBLS_NO_MEMORY;
      }
    } else if (e.flags == BB_DBLS_RAM_PROTECTED || e.flags == BB_DBLS_FILEMAP_PROTECTED) {
      // Scrambled content we cannot read: listed so the tag is known, but it never opens.
      if (!warnedProtected) ns::Log("voice list %s: protected databases are not supported (%@)", iniPath, e.path);
      // One message per list is enough, however many such entries follow. Their source stays null.
      warnedProtected = true;
    } else {
      db->source = copyText(e.path);
      if (!db->source) {
        BB_dbLsFree(out);
        return BB_DBLS_NO_MEMORY;
      }
      // Only a mapped file gets a size here. If stat fails or the file is too large, size keeps
      // its initial 0.
      struct stat st {};
      if (e.flags == BB_DBLS_FILEMAP && ::stat(e.path.c_str(), &st) == 0 && st.st_size < 0x7FFFFFFF)
        db->size = static_cast<std::uint32_t>(st.st_size);
    }
  }
  *list = out;
  return 0;
}

// Runs the same parse without a hook and without opening any database, so the paths may name files
// that do not exist. The vector is emptied first, even when the call then fails.
int BB_dbLsPaths(const char* iniPath, const char* voiceDir, std::vector<std::string>* paths) {
  if (paths) paths->clear();
  if (!iniPath || !*iniPath || !paths) return BB_DBLS_NO_FILE_GIVEN;
  std::vector<Entry> entries;
  if (!readEntries(iniPath, voiceDir, BB_DBLS_FILE, nullptr, nullptr, &entries)) return BB_DBLS_FILE_MISSING;
  for (Entry& e : entries) paths->push_back(std::move(e.path));
  return 0;
}

// Accepts null. An open handle is closed before the source behind it is freed.
void BB_dbLsFree(BB_DbLsTag* list) {
  if (!list) return;
  for (BB_DbLsTag* e = list; e->db; ++e) {
    if (e->db->handle.file) BB_dbClose(&e->db->handle);
    std::free(e->db->source);
    delete e->db;
  }
  delete[] list;
}

// Compares at most three characters, and the first match wins if a tag is listed twice. The result
// still belongs to the list and must not be freed by the caller.
BB_DbIdTag* BB_dbLsFind(const BB_DbLsTag* list, const char* tag) {
  if (!list || !tag) return nullptr;
  for (const BB_DbLsTag* e = list; e->db; ++e) {
    if (BBANSI_strncmp(e->tag, tag, 3) == 0) return e->db;
  }
  return nullptr;
}

}  // namespace speech
