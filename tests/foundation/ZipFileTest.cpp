/*
 * Exercises ZipFile, its entry readers and writers, and UnzipFile on real archives in a temporary
 * folder made anew for each test. Two helpers write plain or encrypted archives, readEntry drains
 * the current entry, and zipError turns a ZipException into a reason and code that can be
 * compared. The damage tests edit the raw bytes of a finished archive and write them back before
 * opening it again. An entry counts as good only after finishedReading, because a wrong checksum
 * in stored data shows up there and not while reading.
 */
#include "foundation/codec/ZipFile.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <functional>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/codec/UnzipFile.h"
#include "foundation/codec/ZipEncryption.h"
#include "ns/Format.h"

namespace kelvo {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

ns::Data bytes(const std::string& s) { return ns::Data(s.begin(), s.end()); }

// zlib starts a CRC-32 from 0. Empty data gives 0 even if its pointer is null, which is also the
// right checksum for no bytes.
std::uint32_t crcOf(const ns::Data& d) {
  return static_cast<std::uint32_t>(::crc32(0L, d.data(), static_cast<uInt>(d.size())));
}

// A file that can't be opened reads as an empty string, so a comparison with non-empty content
// also proves that the file exists.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream closes on return, so the bytes are written out before a test opens the archive.
void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << s;
}

// Entry name, data and level; a name ending in "/" with no data is a directory.
struct Entry {
  std::string name;
  std::string data;
  // 0 stores the data unchanged, 1 to 9 deflate it, and -1 takes the default level.
  std::int32_t level = -1;
};

class ZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a modifiable string and not
    // a temporary.
    std::string tmpl = (fs::temp_directory_path() / "kelvo-zip-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    root_ = tmpl;
  }
  // remove_all deletes a symbolic link itself without following it, which matters for the test
  // that plants one.
  void TearDown() override { fs::remove_all(root_); }

  // Writes the entries in the given order with one fixed date and returns the path. Some tests
  // reuse a file name in a loop and rely on create mode replacing the earlier archive.
  std::string makeArchive(const std::string& file, const std::vector<Entry>& entries) {
    const std::string path = (root_ / file).string();
    ZipFile zip(path, ZipFileModeCreate);
    for (const auto& e : entries) {
      auto w = zip.writeFileInZipWithName_fileDate_compressionLevel(e.name, ns::Date(330000000.0), e.level);
      // An empty entry gets no write call at all, so opening and finishing alone must produce a
      // valid entry.
      if (!e.data.empty()) w->writeData(bytes(e.data));
      w->finishedWriting();
    }
    // The archive's directory goes at the end of the file, so the archive can be read only after
    // this call.
    zip.close();
    return path;
  }

  // Reads the entry the archive is positioned on, so callers locate it first. An empty password
  // takes the call without a password, which is how the empty guess in
  // WrongPasswordsNeverYieldData is tried.
  static std::string readEntry(ZipFile& zip, const std::string& password = std::string()) {
    auto r = password.empty() ? zip.readCurrentFileInZip() : zip.readCurrentFileInZipWithPassword(password);
    std::string out;
    ns::Data buffer(7);  // small on purpose: several reads per entry
    while (std::uint32_t n = r->readDataWithBuffer(buffer)) out.append(buffer.begin(), buffer.begin() + n);
    // This call has to follow the last read: it reports a checksum mismatch by throwing, and out
    // is then never returned.
    r->finishedReading();
    return out;
  }

  // Returns the reason of a ZipException, or "no exception" if f returns normally. In that case
  // code keeps the caller's value. Other exception types pass through and fail the test.
  template <class F>
  static std::string zipError(F&& f, std::int32_t* code = nullptr) {
    try {
      f();
    } catch (const ZipException& e) {
      EXPECT_EQ(e.name(), "ZipException");
      if (code) *code = e.error();
      return e.reason();
    }
    return "no exception";
  }

  fs::path root_;
};

TEST_F(ZipTest, WriteReadRoundTrip) {
  const std::string text = std::string(5000, 'k') + "the end";
  const std::string path = makeArchive("a.zip", {{"stored.txt", "plain bytes", 0},
                                                 {"best.txt", text, 9},
                                                 {"default.txt", text, -1},
                                                 {"fast.txt", text, 1},
                                                 {"dir/", "", 0}});
  ZipFile zip(path, ZipFileModeUnzip);
  EXPECT_EQ(zip.numFilesInZip(), 5u);
  const auto infos = zip.listFileInZipInfos();
  ASSERT_EQ(infos.size(), 5u);
  const struct {
    const char* name;
    std::int32_t level;
    std::string data;
  } expected[] = {{"stored.txt", 0, "plain bytes"},
                  {"best.txt", 9, text},
                  {"default.txt", -1, text},
                  {"fast.txt", 1, text},
                  {"dir/", 0, ""}};
  for (std::size_t i = 0; i < infos.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(infos[i].name, expected[i].name);
    // The level is recovered from the archive, not remembered: this is a new ZipFile that knows
    // only the path.
    EXPECT_EQ(infos[i].level, expected[i].level);
    EXPECT_EQ(infos[i].length, expected[i].data.size());
    EXPECT_EQ(infos[i].crc32, crcOf(bytes(expected[i].data)));
    EXPECT_FALSE(infos[i].crypted);
    EXPECT_EQ(infos[i].date, ns::Date(330000000.0));  // an even second survives the 2 s DOS grain
  }
  EXPECT_EQ(infos[0].size, infos[0].length);  // stored
  // The text is 5007 bytes, nearly all one letter, so even a modest deflate gets far below 200.
  EXPECT_LT(infos[1].size, 200u);             // deflated

  ASSERT_TRUE(zip.locateFileInZip("default.txt"));
  EXPECT_EQ(readEntry(zip), text);
  EXPECT_FALSE(zip.locateFileInZip("DEFAULT.TXT"));  // names compare case-sensitively
  EXPECT_FALSE(zip.locateFileInZip("missing"));
  zip.goToFirstFileInZip();
  EXPECT_EQ(readEntry(zip), "plain bytes");
  // This is the last entry written, so the step after it runs off the end of the list.
  ASSERT_TRUE(zip.locateFileInZip("dir/"));
  EXPECT_FALSE(zip.goToNextFileInZip());  // the end of the list is no failure
  zip.close();

  // Appending has to keep the five old entries readable as well as add the sixth, hence the second
  // look at best.txt below.
  ZipFile more(path, ZipFileModeAppend);
  auto w = more.writeFileInZipWithName_compressionLevel("later.txt", 5);
  w->writeData(bytes("added"));
  w->finishedWriting();
  more.close();
  ZipFile again(path, ZipFileModeUnzip);
  EXPECT_EQ(again.numFilesInZip(), 6u);
  ASSERT_TRUE(again.locateFileInZip("later.txt"));
  EXPECT_EQ(readEntry(again), "added");
  ASSERT_TRUE(again.locateFileInZip("best.txt"));
  EXPECT_EQ(readEntry(again), text);
}

TEST_F(ZipTest, EmptyArchiveListsNothing) {
  ZipFile zip(makeArchive("empty.zip", {}), ZipFileModeUnzip);
  // An archive with no entries is valid: it opens and lists nothing instead of failing.
  EXPECT_EQ(zip.numFilesInZip(), 0u);
  EXPECT_TRUE(zip.listFileInZipInfos().empty());
}

TEST_F(ZipTest, ModeAndOpenFailures) {
  const std::string path = makeArchive("m.zip", {{"x", "1"}});
  // Starts at -1 so that the 0 checked below must have come from the exception.
  std::int32_t code = -1;
  EXPECT_EQ(zipError([&] { ZipFile z(path, 3); }, &code), "Unknown mode 3");
  EXPECT_EQ(code, 0);
  const std::string missing = (root_ / "nope.zip").string();
  EXPECT_EQ(zipError([&] { ZipFile z(missing, ZipFileModeUnzip); }), "Can't open '" + missing + "'");
  // Append mode needs an existing archive and doesn't create a missing one.
  EXPECT_EQ(zipError([&] { ZipFile z(missing, ZipFileModeAppend); }), "Can't open '" + missing + "'");

  ZipFile writing((root_ / "w.zip").string(), ZipFileModeCreate);
  // Each of these needs an archive opened for reading and must be refused by mode before doing
  // anything else.
  for (auto op : std::vector<std::function<void()>>{
           [&] { writing.numFilesInZip(); }, [&] { writing.goToFirstFileInZip(); },
           [&] { writing.listFileInZipInfos(); }, [&] { writing.readCurrentFileInZip(); }}) {
    EXPECT_EQ(zipError(op), "Operation not permitted without Unzip mode");
  }
  ZipFile reading(path, ZipFileModeUnzip);
  EXPECT_EQ(zipError([&] { reading.writeFileInZipWithName_compressionLevel("y", -1); }),
            "Operation not permitted with Unzip mode");
  reading.close();
  EXPECT_NE(zipError([&] { reading.close(); }), "no exception");  // closing twice fails cleanly
}

// Deterministic bytes deflate cannot shrink: the reader refills its input many times.
std::string noise(std::size_t n) {
  std::string out(n, '\0');
  // The state must not be zero, because shifts and XORs would keep it zero forever. The fixed seed
  // makes each call repeat the same sequence, so noise(2000) is the start of noise(3000).
  std::uint32_t x = 2463534242u;
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return out;
}

// Reads two bytes, low byte first: 34 12 in hex gives 0x1234. The casts to unsigned char stop a
// byte of 0x80 or more from being sign-extended and spoiling the high half. The caller makes sure
// that at + 1 is inside raw.
std::uint16_t le16(const std::string& raw, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(raw[at]) | static_cast<unsigned char>(raw[at + 1]) << 8);
}

// Offset of the first entry's data (its encryption header) in an archive that starts with it.
std::size_t firstDataOffset(const std::string& raw) { return 30u + le16(raw, 26) + le16(raw, 28); }

const char kPassword[] = "open sesame";

// Writes every entry encrypted with kPassword, except those named "plain*".
std::string makeEncryptedArchive(const fs::path& path, const std::vector<Entry>& entries) {
  ZipFile zip(path.string(), ZipFileModeCreate);
  for (const auto& e : entries) {
    // A backward search that starts at position 0 can match only there, so this tests for a
    // prefix.
    const bool plain = e.name.rfind("plain", 0) == 0;
    // The checksum is passed in before any data because the encryption header, written first,
    // carries a check byte taken from it. An empty password writes the entry unencrypted.
    auto w = zip.writeFileInZipWithName_fileDate_compressionLevel_password_crc32(
        e.name, ns::Date(330000000.0), e.level, plain ? "" : kPassword, crcOf(bytes(e.data)));
    if (!e.data.empty()) w->writeData(bytes(e.data));
    w->finishedWriting();
  }
  zip.close();
  return path.string();
}

TEST_F(ZipTest, EncryptedEntriesRoundTrip) {
  const std::vector<Entry> entries = {
      {"stored.txt", "stored and encrypted", 0},
      {"stored-empty.txt", "", 0},
      {"best.txt", std::string(300, 's') + "secret text", 9},
      {"noise.bin", noise(100000), -1},
      {"noise-stored.bin", noise(40000), 0},
      {"empty.txt", "", -1},
      {"plain.txt", "no password here", 6},
  };
  const std::string path = makeEncryptedArchive(root_ / "p.zip", entries);
  ZipFile zip(path, ZipFileModeUnzip);
  const auto infos = zip.listFileInZipInfos();
  ASSERT_EQ(infos.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    SCOPED_TRACE(e.name);
    const bool plain = e.name == "plain.txt";
    EXPECT_EQ(infos[i].crypted, !plain);
    // The zip header keeps only a coarse class of deflate level, so plain.txt, written at level 6,
    // comes back as the default, -1.
    EXPECT_EQ(infos[i].level, e.level == 0 ? 0 : (e.level == 9 ? 9 : -1));
    if (e.level == 0) {
      // Stored data keeps its length, so the 12 header bytes show directly: the 20 bytes of
      // stored.txt take 32, and the empty stored entry takes 12.
      EXPECT_EQ(infos[i].size, infos[i].length + (plain ? 0 : 12));  // the encryption header
    }
    ASSERT_TRUE(zip.locateFileInZip(e.name));
    EXPECT_EQ(readEntry(zip, kPassword), e.data);  // a plain entry ignores the password
    if (plain) {
      EXPECT_EQ(readEntry(zip), e.data);
      continue;
    }
    // Without a password an encrypted entry is refused, never passed through.
    std::int32_t code = 0;
    EXPECT_EQ(zipError([&] { zip.readCurrentFileInZip(); }, &code), "Error in opening current file in '" + path + "'");
    EXPECT_EQ(code, kZipBadPassword);
  }
  // A big buffer takes a whole entry in one read.
  ASSERT_TRUE(zip.locateFileInZip("noise.bin"));
  auto r = zip.readCurrentFileInZipWithPassword(kPassword);
  ns::Data buffer(200000);
  // The first read returns all 100000 bytes although the buffer is twice that size, and the next
  // returns 0 to mark the end.
  ASSERT_EQ(r->readDataWithBuffer(buffer), 100000u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 100000), entries[3].data);
  EXPECT_EQ(r->readDataWithBuffer(buffer), 0u);
  r->finishedReading();
}

// The header check lets about one wrong password in 256 through; the CRC-32 and
// the size must stop those, for stored and deflated data alike.
TEST_F(ZipTest, WrongPasswordsNeverYieldData) {
  const std::string path =
      makeEncryptedArchive(root_ / "w.zip", {{"s.bin", noise(3000), 0}, {"d.txt", std::string(5000, 'd') + "x", 9}});
  ZipFile zip(path, ZipFileModeUnzip);
  // Near misses come first: a changed case, an added space, a missing letter, a non-ASCII text.
  // With the 4000 numbered guesses that makes 4006 per entry.
  std::vector<std::string> wrong = {"", "open sesamE", "open sesame ", "Open sesame", "open sesam", "\xc3\xb6"};
  for (int i = 0; i < 4000; ++i) wrong.push_back("guess " + std::to_string(i));
  for (const char* name : {"s.bin", "d.txt"}) {
    SCOPED_TRACE(name);
    int refusedAtOpen = 0;
    int failedLater = 0;
    for (const auto& password : wrong) {
      ASSERT_TRUE(zip.locateFileInZip(name));
      std::int32_t code = 0;
      // The call covers opening, reading and closing. If a wrong password got through all three,
      // the reason would be "no exception" and match neither branch's message.
      const std::string reason = zipError([&] { readEntry(zip, password); }, &code);
      if (reason == "Error in opening current file in '" + path + "'") {
        EXPECT_EQ(code, kZipBadPassword) << password;
        ++refusedAtOpen;
      } else {
        EXPECT_TRUE(reason == ns::format("Error in reading '%s' in the zipfile", name) ||
                    reason == ns::format("Error in closing '%s' in the zipfile", name))
            << password << ": " << reason;
        EXPECT_LT(code, 0) << password;
        ++failedLater;
      }
    }
    EXPECT_GT(failedLater, 0);  // some passed the header check (odds of none: about 1 in 6 million)
    // About 16 of the 4006 guesses should pass the one-byte check. The bound tolerates up to 78,
    // so it fails if the header check lets far too many through.
    EXPECT_GT(refusedAtOpen, failedLater * 50);
    // Failed reads leave the archive usable.
    ASSERT_TRUE(zip.locateFileInZip(name));
    EXPECT_FALSE(readEntry(zip, kPassword).empty());
  }
}

TEST_F(ZipTest, DamagedEncryptedEntries) {
  const std::string data = noise(2000);
  // The time's high byte of the fixed entry date is the check byte once bit 3 is set.
  const auto setDataDescriptorBit = [](std::string& raw, bool recheck) {
    // The flags lie 6 bytes into the local header but 8 bytes into the central one, which is found
    // by its signature.
    const std::size_t central = raw.find(std::string("PK\x01\x02", 4));
    raw[6] = static_cast<char>(raw[6] | 8);
    raw[central + 8] = static_cast<char>(raw[central + 8] | 8);
    if (!recheck) return;
    const std::size_t at = firstDataOffset(raw);
    // The size field has four bytes, of which the low two suffice: 2000 bytes plus the 12-byte
    // header is 2012.
    const std::size_t length = le16(raw, 18);  // compressed size with the header, below 64 KiB here
    std::string payload = raw.substr(at, length);
    auto* p = reinterpret_cast<std::uint8_t*>(payload.data());
    // The cipher's keys advance with each plain byte, so changing one header byte alters the
    // encryption of everything after it. The whole payload is therefore decrypted and encrypted
    // again, each pass with new keys that start from the password.
    ZipCipherKeys(kPassword).decrypt(p, payload.size());
    // Byte 11 is the last of the 12 header bytes and the one compared on opening.
    p[11] = static_cast<std::uint8_t>(raw[11]);  // local header time, high byte
    ZipCipherKeys(kPassword).encrypt(p, payload.size());
    raw.replace(at, length, payload);
  };
  // Offsets in the damage functions start at the encryption header, so stored data begins 12 bytes
  // in and 1999 is its last byte. Damage to the check byte is caught on opening, damage to the
  // stored data only on closing.
  const struct {
    const char* what;
    std::int32_t level;
    std::function<void(std::string&)> damage;
    std::string reason;  // empty: a reading or closing failure
    std::int32_t code;   // 0: any error code
  } cases[] = {
      {"check byte", 0, [](std::string& raw) { raw[firstDataOffset(raw) + 11] ^= 0x40; },
       "Error in opening current file in '%@'", kZipBadPassword},
      {"stored byte", 0, [](std::string& raw) { raw[firstDataOffset(raw) + 12 + 700] ^= 0x01; },
       "Error in closing 'e.bin' in the zipfile", UNZ_CRCERROR},
      {"last stored byte", 0, [](std::string& raw) { raw[firstDataOffset(raw) + 12 + 1999] ^= 0x80; },
       "Error in closing 'e.bin' in the zipfile", UNZ_CRCERROR},
      {"deflated byte", 9, [](std::string& raw) { raw[firstDataOffset(raw) + 12 + 100] ^= 0x01; }, "", 0},
      {"bit 3, time check", 0, [&](std::string& raw) { setDataDescriptorBit(raw, true); }, "ok", 0},
      {"bit 3, time check, deflated", 9, [&](std::string& raw) { setDataDescriptorBit(raw, true); }, "ok", 0},
      {"bit 3, CRC check", 0, [&](std::string& raw) { setDataDescriptorBit(raw, false); },
       "Error in opening current file in '%@'", kZipBadPassword},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = root_ / "e.zip";
    // The archive is written anew for each case, so damage never carries over to the next.
    makeEncryptedArchive(path, {{"e.bin", data, c.level}});
    std::string raw = readFile(path);
    // The bit 3 cases need the two candidate check bytes to differ.
    ASSERT_NE(static_cast<std::uint8_t>(raw[11]), crcOf(bytes(data)) >> 24);
    c.damage(raw);
    writeFile(path, raw);
    ZipFile zip(path.string(), ZipFileModeUnzip);
    zip.goToFirstFileInZip();
    std::int32_t code = 0;
    std::string got;
    const std::string reason = zipError([&] { got = readEntry(zip, kPassword); }, &code);
    if (c.reason == "ok") {
      EXPECT_EQ(reason, "no exception");
      EXPECT_EQ(got, data);
      continue;
    }
    // A flipped bit in deflated data may break the stream during a read or merely produce wrong
    // bytes that the checksum catches at the end, so both reasons are accepted.
    if (c.reason.empty()) {
      EXPECT_TRUE(reason == "Error in reading 'e.bin' in the zipfile" ||
                  reason == "Error in closing 'e.bin' in the zipfile")
          << reason;
      EXPECT_LT(code, 0);
    } else {
      // The path replaces %@ in the refusal message; the closing messages have no placeholder and
      // stay as they are.
      EXPECT_EQ(reason, ns::format(c.reason.c_str(), path.string()));
      EXPECT_EQ(code, c.code);
    }
  }
}

TEST_F(ZipTest, CorruptArchives) {
  // Written at level 0 below, so these bytes appear unchanged in the archive and can be found by a
  // plain search.
  const std::string data = "0123456789abcdefghij";
  const std::string path = makeArchive("c.zip", {{"data.bin", data, 0}});
  // Flip one byte of the stored data: the checksum fails once the entry is read through.
  std::string raw = readFile(path);
  const auto at = raw.find(data);
  ASSERT_NE(at, std::string::npos);
  // Turns the digit 3 into 2, leaving the length and the headers as they were.
  raw[at + 3] ^= 0x01;
  writeFile(path, raw);
  {
    ZipFile zip(path, ZipFileModeUnzip);
    zip.goToFirstFileInZip();
    std::int32_t code = 0;
    EXPECT_EQ(zipError([&] { readEntry(zip); }, &code), "Error in closing 'data.bin' in the zipfile");
    EXPECT_EQ(code, UNZ_CRCERROR);
  }
  // Cut archives fail somewhere between opening and reading the last byte, and
  // never hand out an entry as good.
  for (std::size_t keep : {raw.size() - 10, raw.size() - 30, raw.size() / 2, std::size_t{4}, std::size_t{0}}) {
    writeFile(path, raw.substr(0, keep));
    // Opening, listing and reading share one lambda because the place of failure depends on the
    // cut. Losing 10 bytes damages the 22-byte end record, while losing 30 removes it and part of
    // the directory.
    EXPECT_NE(zipError([&] {
                ZipFile z(path, ZipFileModeUnzip);
                for (std::size_t i = 0; i < z.listFileInZipInfos().size(); ++i) {
                  z.goToFirstFileInZip();
                  readEntry(z);
                }
              }),
              "no exception")
        << keep;
  }
  // Half the file has no directory left, so here the constructor itself must fail, with the same
  // message as for a missing file.
  writeFile(path, raw.substr(0, raw.size() / 2));
  EXPECT_EQ(zipError([&] { ZipFile z(path, ZipFileModeUnzip); }), "Can't open '" + path + "'");
}

TEST_F(ZipTest, UnzipFileUnpacks) {
  const std::string path = makeArchive("v.zip", {{"voice/", "", 0}, {"voice/a.txt", "alpha"}, {"top.txt", "top", 0}});
  const fs::path dest = root_ / "out";
  fs::create_directory(dest);
  EXPECT_TRUE(UnzipFile(path, dest.string()));
  EXPECT_EQ(readFile(dest / "voice" / "a.txt"), "alpha");
  EXPECT_EQ(readFile(dest / "top.txt"), "top");
  // Existing files are replaced, but an existing directory entry fails.
  writeFile(dest / "top.txt", "older and longer");
  EXPECT_FALSE(UnzipFile(path, dest.string()));
  const std::string filesOnly = makeArchive("f.zip", {{"top.txt", "top"}});
  EXPECT_TRUE(UnzipFile(filesOnly, dest.string()));
  // The new content is shorter than the old, so this also proves that the file was truncated and
  // not just overwritten at the start.
  EXPECT_EQ(readFile(dest / "top.txt"), "top");

  // A missing archive is reported by the return value, not by an exception.
  EXPECT_FALSE(UnzipFile((root_ / "missing.zip").string(), dest.string()));
}

// Many archivers list no folders, or list them after the files inside them: an entry's folders are made.
TEST_F(ZipTest, UnzipFileMakesTheFoldersAnArchiveDoesNotList) {
  // All three archives must give the same tree. The last one lists voice/db/ without its parent,
  // and its "voice/./a.txt" must land in voice/a.txt.
  const struct {
    const char* name;
    std::vector<Entry> entries;
  } cases[] = {
      {"no folder entries", {{"voice/a.txt", "alpha"}, {"voice/db/b.dat", "beta"}, {"top.txt", "top"}}},
      {"folders after their files", {{"voice/db/b.dat", "beta"}, {"voice/a.txt", "alpha"}, {"voice/db/", "", 0}}},
      {"only the deepest folder", {{"voice/db/", "", 0}, {"voice/db/b.dat", "beta"}, {"voice/./a.txt", "alpha"}}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = makeArchive("f" + std::to_string(n) + ".zip", c.entries);
    // Each case unpacks into its own folder, because a directory entry fails if the directory
    // already exists. The increment comes after the archive name has used n, so f0.zip goes with
    // out0.
    const fs::path dest = root_ / ("out" + std::to_string(n++));
    fs::create_directory(dest);
    ASSERT_TRUE(UnzipFile(path, dest.string()));
    EXPECT_TRUE(fs::is_directory(dest / "voice" / "db"));
    EXPECT_EQ(readFile(dest / "voice" / "db" / "b.dat"), "beta");
    EXPECT_EQ(readFile(dest / "voice" / "a.txt"), "alpha");
  }
  // A folder that is there already still fails its directory entry, and a file in the way of a folder fails.
  const fs::path dest = root_ / "taken";
  fs::create_directories(dest / "voice");
  writeFile(dest / "file", "a file");
  EXPECT_FALSE(UnzipFile(makeArchive("t.zip", {{"voice/", "", 0}, {"voice/a.txt", "alpha"}}), dest.string()));
  EXPECT_FALSE(UnzipFile(makeArchive("u.zip", {{"file/a.txt", "alpha"}}), dest.string()));
  // The refused archive needed a folder where this file stands; the file must survive with its
  // content.
  EXPECT_EQ(readFile(dest / "file"), "a file");
}

TEST_F(ZipTest, UnzipFileRefusesHostileNames) {
  const fs::path outside = root_ / "outside";
  fs::create_directory(outside);
  const fs::path dest = root_ / "dest";
  fs::create_directory(dest);
  // A name such as link/evil.txt has no dots in it, yet it would be written outside dest through
  // this link.
  fs::create_directory_symlink(outside, dest / "link");
  // ok/../inside.txt would stay within dest and is refused all the same. link/../evil.txt looks
  // harmless as text, but the system follows the link first and would put the file in root_.
  const std::string names[] = {
      "../evil.txt", "dir/../../evil.txt", "/tmp/kelvo-abs-evil.txt", "ok/../inside.txt",  "a/b/../../../evil.txt",
      "..",          "link/evil.txt",      "link/../evil.txt",        "link/sub/evil.txt",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // A harmless entry first: refusing must happen before anything is written.
    const std::string path = makeArchive("h.zip", {{"first.txt", "first"}, {name, "pwned"}});
    EXPECT_FALSE(UnzipFile(path, dest.string()));
    EXPECT_FALSE(fs::exists(dest / "first.txt"));
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
  // This path lies outside root_ and TearDown doesn't clear it, so a file left there by anything
  // else makes the test fail.
  EXPECT_FALSE(fs::exists("/tmp/kelvo-abs-evil.txt"));
}

TEST_F(ZipTest, UnzipFileRefusesSymbolicLinkEntries) {
  // An archiver on Unix stores a link as an entry holding its target, marked by the file type.
  const std::string path = (root_ / "link.zip").string();
  // Uses minizip directly because the test has to set the file attributes of each entry.
  zipFile zf = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  // Captures zf by reference, so the same lambda writes to the second archive once zf is
  // reassigned. A failed ASSERT inside it ends only the lambda, not the test.
  auto add = [&](const char* name, const std::string& data, unsigned long mode) {
    zip_fileinfo info{};
    // Unix archivers keep the file mode in the upper 16 bits of this field. Mode 0120777 marks a
    // symbolic link, 0100644 a regular file.
    info.external_fa = mode << 16;
    ASSERT_EQ(zipOpenNewFileInZip(zf, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size())), ZIP_OK);
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  };
  add("voice/plain.txt", "plain", 0100644);
  add("voice/passwd", "/etc/passwd", 0120777);
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
  const fs::path dest = root_ / "dest";
  fs::create_directory(dest);
  EXPECT_FALSE(UnzipFile(path, dest.string()));
  // The ordinary entry comes first in the archive, so an empty folder shows that nothing stays
  // behind when a later entry is refused.
  EXPECT_TRUE(fs::is_empty(dest));

  // The same entries with ordinary file modes unpack.
  const std::string fine = (root_ / "fine.zip").string();
  zf = zipOpen(fine.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zf, nullptr);
  add("plain.txt", "plain", 0100644);
  // The data is the same as the link's target above; only the file type differs, and as a regular
  // file it is plain content.
  add("passwd", "/etc/passwd", 0100600);
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
  EXPECT_TRUE(UnzipFile(fine, dest.string()));
  EXPECT_EQ(readFile(dest / "passwd"), "/etc/passwd");
}

TEST_F(ZipTest, UnzipFileFailsOnCorruptData) {
  const std::string data(1000, 'z');
  const std::string path = makeArchive("bad.zip", {{"good.txt", "fine", 0}, {"bad.txt", data, 0}});
  std::string raw = readFile(path);
  // Replaces one byte in the middle and keeps the length, so only the checksum can reveal the
  // change.
  raw[raw.find(data) + 500] = 'y';
  writeFile(path, raw);
  const fs::path dest = root_ / "d";
  fs::create_directory(dest);
  EXPECT_FALSE(UnzipFile(path, dest.string()));
  EXPECT_FALSE(fs::exists(dest / "bad.txt"));  // no half-checked file is left behind

  writeFile(path, raw.substr(0, raw.size() / 2));
  EXPECT_FALSE(UnzipFile(path, dest.string()));
  // Begins with the signature of a local file header but has no directory, so the first four bytes
  // alone must not be enough.
  writeFile(path, "PK\x03\x04 not really a zip archive at all");
  EXPECT_FALSE(UnzipFile(path, dest.string()));
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo
