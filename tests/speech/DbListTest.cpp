// The voice's database list read from its ".ini" file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/front/BB_dbLs.h"

namespace speech {
namespace KELVO_FILE_NS {

// Writes small voice folders to disk, reads their ".ini" lists with BB_dbLsRead and checks the
// entries that come back. Folder holds the files of one test, collect receives the plain keys, and
// readAll opens an entry and returns its bytes. Each test declares its Folder first, so the files
// outlive the list: "FILE" entries are opened from disk only when their content is read. A list is
// walked up to the entry whose db is null and given back with BB_dbLsFree.
struct Folder {
  std::string dir;
  Folder() {
    // mkdtemp overwrites the six X's in place, so the name must be a writable array, not a pointer
    // to a literal.
    char name[] = "/tmp/kelvo-voice-XXXXXX";
    dir = mkdtemp(name) ? name : "";
  }
  ~Folder() { std::filesystem::remove_all(dir); }
  std::string put(const std::string& name, const std::string& bytes) const {
    const std::string path = dir + "/" + name;
    // An ofstream creates no folders, so a name such as "sub/inner.bin" needs its parent made
    // first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

void collect(void* context, const char* key, const char* value) {
  (*static_cast<std::map<std::string, std::string>*>(context))[key] = value;
}

// A failed open gives "<closed>", which keeps it apart from a database that opens but is empty and
// gives "".
std::string readAll(BB_DbIdTag* db) {
  BB_DbHndlTag* h = BB_dbOpen(db, 1);
  if (!h) return "<closed>";
  std::string out;
  char buf[64];
  // With items of one byte, n is a byte count. Zero or a negative result ends the loop, so a read
  // error shows up as shortened text.
  for (std::int32_t n; (n = BB_dbRead(buf, 1, sizeof buf, h)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  BB_dbClose(h);
  return out;
}

TEST(DbList, ReadsEveryKindOfLine) {
  Folder f;
  f.put("db.bin", "hello");
  f.put("ph.bin", "phones");
  f.put("sub/inner.bin", "inner");
  // Fourteen lines give eight entries: the comment, the "lang" key, the empty file name, the
  // malformed line and the two PATH lines add none. A PATH applies to the lines after it, so the
  // earlier names are still found beside the ".ini" file.
  const std::string ini = f.put("voice.ini",
                                "; a comment\r\n"
                                "lang = \"enu\"\r\n"
                                "MBR \"db.bin\" [FILE]\n"
                                "NLP \"db.bin\" [RAM]\n"
                                "MAP \"db.bin\"   [FILEMAP]\n"
                                "PHM \"ph.bin\" [FILE]\n"
                                "DEF \"db.bin\"\n"
                                "PRT \"db.bin\" [RAM_PROTECTED]\n"
                                "NON \"\"\n"
                                "not a database line\n"
                                "PATH = \"" +
                                    f.dir +
                                    "/sub\"\n"
                                    "SUB \"/inner.bin\" [FILE]\n"
                                    "PATH = \"" +
                                    f.dir +
                                    "/sub\\\"\n"
                                    "WIN \"inner.bin\" [FILE]");  // no line feed at the end
  std::map<std::string, std::string> keys;
  BB_DbLsTag* list = nullptr;
  ASSERT_EQ(BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_FILE, collect, &keys, &list), 0);
  ASSERT_NE(list, nullptr);
  // PATH is used up by the reader and is not handed to the callback.
  EXPECT_EQ(keys, (std::map<std::string, std::string>{{"lang", "enu"}}));

  struct Expect {
    const char* tag;
    std::uint16_t flags;
    std::uint32_t size;
    const char* content;
  };
  // In list order. Memory and mapped entries know their length once the list is read, while a
  // "FILE" entry keeps size 0.
  const Expect expected[] = {
      {"MBR", BB_DB_FILE, 0, "hello"},
      {"NLP", BB_DB_MEMORY, 5, "hello"},
      {"MAP", BB_DB_FILEMAP, 5, "hello"},
      {"PHM", BB_DB_MEMORY, 6, "phones"},  // always in memory, whatever the line says
      {"DEF", BB_DB_FILE, 0, "hello"},     // the caller's default
      {"PRT", BB_DBLS_RAM_PROTECTED, 0, "<closed>"},
      {"SUB", BB_DB_FILE, 0, "inner"},  // joined to the PATH directory as it stands
      {"WIN", BB_DB_FILE, 0, "inner"},  // a trailing backslash became "/"
  };
  std::size_t i = 0;
  for (; list[i].db; ++i) {
    // Stops the test before a list that is too long would index past the expected table; the count
    // after the loop catches one that is too short.
    ASSERT_LT(i, std::size(expected));
    const Expect& e = expected[i];
    EXPECT_STREQ(list[i].tag, e.tag);
    EXPECT_EQ(list[i].db->flags, e.flags) << e.tag;
    EXPECT_EQ(list[i].db->size, e.size) << e.tag;
    EXPECT_EQ(readAll(list[i].db), e.content) << e.tag;
  }
  EXPECT_EQ(i, std::size(expected));
  EXPECT_EQ(list[i].tag[0], 0);

  // A "RAM" database carries one NUL after its bytes but is never read past its length.
  BB_DbIdTag* ram = BB_dbLsFind(list, "NLP");
  ASSERT_NE(ram, nullptr);
  EXPECT_EQ(static_cast<const char*>(ram->source)[5], 0);
  BB_DbHndlTag* h = BB_dbOpen(ram, 1);
  ASSERT_NE(h, nullptr);
  // Offset 4 leaves only the "o" of "hello". A 16-bit read needs two bytes, so it must give 0 and
  // not combine the "o" with the NUL behind it.
  EXPECT_EQ(BB_dbSeekSet(h, 4), 0);
  EXPECT_EQ(BB_dbReadU16(h), 0);
  EXPECT_EQ(BB_dbSeekSet(h, 6), BB_DB_FAIL);
  EXPECT_EQ(BB_dbLsFind(list, "XYZ"), nullptr);
  // The fourth character does not stop "SUBX" from matching "SUB", the seventh entry.
  EXPECT_EQ(BB_dbLsFind(list, "SUBX"), list[6].db);

  // Streams left open are closed with the list.
  ASSERT_NE(BB_dbOpen(BB_dbLsFind(list, "MAP"), 1), nullptr);
  ASSERT_NE(BB_dbOpen(BB_dbLsFind(list, "MBR"), 1), nullptr);
  BB_dbLsFree(list);
  BB_dbLsFree(nullptr);
}

TEST(DbList, FileNamesStartInTheVoiceFolder) {
  Folder f;
  f.put("data/a.bin", "A");
  // The list and its database lie in different folders, so "a.bin" is found only through the voice
  // folder argument. With no bracketed mode on the line, the caller's BB_DBLS_RAM decides.
  const std::string ini = f.put("list/voice.ini", "AAA \"a.bin\"\n");
  BB_DbLsTag* list = nullptr;
  const std::string voiceDir = f.dir + "/data/";
  ASSERT_EQ(BB_dbLsRead(ini.c_str(), voiceDir.c_str(), BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  ASSERT_NE(list[0].db, nullptr);
  EXPECT_EQ(list[0].db->flags, BB_DB_MEMORY);
  EXPECT_EQ(readAll(list[0].db), "A");
  BB_dbLsFree(list);
}

TEST(DbList, Failures) {
  Folder f;
  // A non-null start value, never dereferenced, proves that a failing call itself sets the list to
  // null.
  BB_DbLsTag* list = reinterpret_cast<BB_DbLsTag*>(&f);
  EXPECT_EQ(BB_dbLsRead(nullptr, nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), BB_DBLS_NO_FILE_GIVEN);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(BB_dbLsRead("", nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), BB_DBLS_NO_FILE_GIVEN);
  const std::string missing = f.dir + "/none.ini";
  EXPECT_EQ(BB_dbLsRead(missing.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), BB_DBLS_FILE_MISSING);

  // A "RAM" database that cannot be read discards the whole list.
  f.put("ok.bin", "x");
  // "OKK" can be loaded, so the null list shows that entries read before the failing one are
  // dropped too.
  const std::string ini = f.put("v.ini", "OKK \"ok.bin\"\nGON \"gone.bin\" [RAM]\n");
  EXPECT_EQ(BB_dbLsRead(ini.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), BB_DBLS_NO_MEMORY);
  EXPECT_EQ(list, nullptr);

  // "FILE" and "FILEMAP" are checked only when opened.
  const std::string lazy = f.put("w.ini", "GON \"gone.bin\" [FILEMAP]\n");
  ASSERT_EQ(BB_dbLsRead(lazy.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  EXPECT_EQ(BB_dbOpen(list[0].db, 1), nullptr);
  BB_dbLsFree(list);

  // An empty "RAM" database reads as empty, not as the memory after its buffer.
  f.put("none.bin", "");
  const std::string hollow = f.put("h.ini", "NUL \"none.bin\" [RAM]\n");
  ASSERT_EQ(BB_dbLsRead(hollow.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  ASSERT_NE(list[0].db, nullptr);
  BB_DbHndlTag* h = BB_dbOpen(list[0].db, 1);
  ASSERT_NE(h, nullptr);
  char bytes[4];
  EXPECT_EQ(BB_dbRead(bytes, 1, 4, h), 0);
  // On exhausted input the integer read gives 0, which looks like data, while the character read
  // gives -1.
  EXPECT_EQ(BB_dbReadU32(h), 0u);
  EXPECT_EQ(BB_dbReadTCHAR(h), -1);
  EXPECT_EQ(BB_dbSeekSet(h, 1), BB_DB_FAIL);
  EXPECT_EQ(BB_dbFeof(h), 1);
  BB_dbLsFree(list);

  // An empty list is one all-zero entry.
  const std::string empty = f.put("e.ini", "");
  // An empty ".ini" file counts as success, unlike a missing one, and its list still has to be
  // freed.
  ASSERT_EQ(BB_dbLsRead(empty.c_str(), nullptr, BB_DBLS_RAM, nullptr, nullptr, &list), 0);
  EXPECT_EQ(list[0].db, nullptr);
  EXPECT_EQ(list[0].tag[0], 0);
  BB_dbLsFree(list);
}

}  // namespace KELVO_FILE_NS
}  // namespace speech
