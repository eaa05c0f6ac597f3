// `kelvo voices` and `kelvo voices install`: a kit voice installed from its
// archive is listed and then speaks the test announcement as text; hostile
// archives are refused with the whole home unchanged; the settings screens
// through `kelvo script`.
#include <signal.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "support/VoiceArchives.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

class VoicesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home_ + " " + args, err);
  }
  std::string zip(const std::string& name, const std::vector<kelvo::test::ZipEntry>& entries) {
    const std::string path = scratch_.path() + "/" + name;
    EXPECT_TRUE(kelvo::test::writeZip(path, entries));
    return path;
  }
  Result script(const std::string& text) {
    std::ofstream(scratch_.path() + "/script.txt") << text;
    // Offline: the voice screen's catalogue request is not made.
    return kelvo("--offline script " + scratch_.path() + "/script.txt", Stderr::Drop);
  }
  ScratchDir scratch_{"kelvo-voices"};
  const std::string home_ = scratch_.path() + "/home";
};

TEST_F(VoicesCommandTest, AnInstalledKitVoiceIsListedAndSpeaksTheAnnouncement) {
  // None installed: one line says so and names the folder voices go in.
  Result r = kelvo("voices");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "no voice is installed: voices go in " + home_ +
                       "/Documents/Voices (kelvo voices install ZIP puts one there)\n");
  r = kelvo("voices --voices-dir " + scratch_.path());
  EXPECT_EQ(r.out, "no voice in " + scratch_.path() + "\n");
  // Clips before a voice is installed.
  r = kelvo("announce", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(has(r.out, "\""));

  r = kelvo("voices install " + zip("kit.zip", kelvo::test::kitVoiceEntries("kitvoice")));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "kitvoice\t")) << r.out;
  EXPECT_TRUE(has(r.out, "path=" + home_ + "/Documents/Voices/kitvoice/kitvoice.ini")) << r.out;
  r = kelvo("voices");
  EXPECT_TRUE(has(r.out, "kitvoice\t")) << r.out;
  r = runKelvo("voices --voices-dir " + home_ + "/Documents/Voices/kitvoice");
  EXPECT_TRUE(has(r.out, "kitvoice\t")) << r.out;

  // Now the announcement's words are spoken as text.
  r = kelvo("announce", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "\"")) << r.out;
}

// Many archivers write no folder entries, only files named "voice/file".
TEST_F(VoicesCommandTest, AnArchiveWithoutFolderEntriesInstalls) {
  std::vector<kelvo::test::ZipEntry> entries = kelvo::test::kitVoiceEntries("kitvoice");
  ASSERT_EQ(entries.front().name, "kitvoice/");
  entries.erase(entries.begin());
  Result r = kelvo("voices install " + zip("files-only.zip", entries));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "path=" + home_ + "/Documents/Voices/kitvoice/kitvoice.ini")) << r.out;
}

// The home, the voices folder and every file named relative to the working directory (a suite of its own,
// run beside the others).
class RelativePathsTest : public VoicesCommandTest {};

TEST_F(RelativePathsTest, CommandsTakeARelativeHomeAndRelativeFiles) {
  const std::string dir = scratch_.path();
  std::filesystem::copy_file(std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx", dir + "/ride.gpx");
  zip("kit.zip", kelvo::test::kitVoiceEntries("kitvoice"));
  auto relative = [&](const std::string& args) {
    return runShell("cd " + dir + " && " + KELVO_EXE + " --home rel/home " + args + " 2>&1");
  };
  Result r = relative("voices install kit.zip");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "path=" + dir + "/rel/home/Documents/Voices/kitvoice/kitvoice.ini")) << r.out;
  for (const char* args :
       {"ride --gpx ride.gpx", "export 1 --format gpx --out out.gpx", "import out.gpx --confirm",
        "render run --run 1 --out run.png", "announce --run 1 --out said.wav",
        "speak \"mama sami\" --voice kitvoice --voices-dir rel/home/Documents/Voices --out s.aiff"}) {
    SCOPED_TRACE(args);
    r = relative(args);
    EXPECT_EQ(r.status, 0) << r.out;
  }
  EXPECT_EQ(sqlInt(dir + "/rel/home/Documents/Kelvo.db", "SELECT count(*) FROM run"), 2);
  for (const char* file : {"out.gpx", "run.png", "said.wav", "s.aiff"})
    EXPECT_GT(std::filesystem::file_size(dir + "/" + file), 100u) << file;
}

TEST_F(VoicesCommandTest, HostileArchivesAreRefusedAndTheHomeIsUnchanged) {
  ASSERT_EQ(kelvo("voices").status, 0);
  const std::vector<std::pair<std::vector<kelvo::test::ZipEntry>, std::string>> hostile = {
      {{{"v/a.txt", "fine"}, {"../evil.txt", "pwned"}}, "unsafe entry name refused, ../evil.txt"},
      {{{"v/a.txt", "fine"}, {"/tmp/kelvo-e2e-abs-evil.txt", "pwned"}},
       "unsafe entry name refused, /tmp/kelvo-e2e-abs-evil.txt"},
      {{{"v/a.txt", "fine"}, {"v/../../x", "pwned"}}, "unsafe entry name refused, v/../../x"},
      {{{"v/a.txt", "fine"}, {"v/link", "/etc/passwd", 0120777}}, "symbolic link entry refused, v/link"},
  };
  int n = 0;
  for (const auto& [entries, reason] : hostile) {
    SCOPED_TRACE(entries.back().name);
    const std::string archive = zip("h" + std::to_string(n++) + ".zip", entries);
    const auto before = kelvo::test::listTree(scratch_.path());
    Result r = kelvo("voices install " + archive);
    EXPECT_EQ(r.status, 1) << r.out;
    // The reason alone, not the log line it was noted in.
    EXPECT_EQ(r.out, "kelvo voices install: " + archive + " was not installed: cannot unpack " + archive + ": " +
                         reason + "\n");
    EXPECT_EQ(kelvo::test::listTree(scratch_.path()), before);
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/kelvo-e2e-abs-evil.txt"));
  // A file that is no zip archive at all: said in words, with what to do, not as the unpacker's failure.
  const std::string notZip = scratch_.path() + "/voice.zip";
  std::ofstream(notZip, std::ios::binary) << std::string(4096, '\x17');
  Result r = kelvo("voices install " + notZip);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "kelvo voices install: " + notZip + " was not installed: cannot unpack " + notZip +
                       ": it is not a zip archive, or a damaged one; fetch the file again\n");
  EXPECT_EQ(kelvo("voices install " + scratch_.path() + "/missing.zip").status, 1);
  EXPECT_EQ(kelvo("voices install").status, 2);
}

// Archives that unpack past their bounds, or hold a voice the engine cannot
// open (truncated, zeroed or missing databases, no voice at all), are refused
// with nothing left behind, and a voice of the same name already there stays.
TEST_F(VoicesCommandTest, BombsAndDamagedVoicesAreRefusedKeepingTheInstalledOne) {
  const std::vector<kelvo::test::ZipEntry> kit = kelvo::test::kitVoiceEntries("kitvoice");
  ASSERT_FALSE(kit.empty());
  ASSERT_EQ(kelvo("voices install " + zip("kit.zip", kit)).status, 0);
  const std::string installed = home_ + "/Documents/Voices/kitvoice/kitvoice.dip";
  const std::string dip = kelvo::test::readBytes(installed);
  ASSERT_FALSE(dip.empty());
  auto damaged = [&](const std::function<void(std::string&)>& damage, const char* file = "kitvoice/kitvoice.dip") {
    std::vector<kelvo::test::ZipEntry> entries = kit;
    for (auto& e : entries)
      if (e.name == file) damage(e.data);
    return entries;
  };
  // A database list that also names a file that is there, but not in the voice's folder: a sibling folder
  // of the archive, or a file of the user's named by an absolute PATH.
  const std::string secret = scratch_.path() + "/secret.txt";
  std::ofstream(secret) << "not a voice's";
  auto listing = [&](const std::string& lines) {
    std::vector<kelvo::test::ZipEntry> entries =
        damaged([&](std::string& ini) { ini += "\n" + lines + "\n"; }, "kitvoice/kitvoice.ini");
    entries.push_back({"other/", "", 040755});
    entries.push_back({"other/secret.bin", "a sibling's"});
    return entries;
  };
  struct Case {
    const char* name;
    std::vector<kelvo::test::ZipEntry> entries;
    const char* logged;
  } cases[] = {
      // 32 MB of zeros pack into some 32 KB: far past a hundredfold, and past what any archive may unpack to.
      {"a bomb", {{"kitvoice/zeros.bin", std::string(32 << 20, '\0')}}, "announce more than"},
      {"truncated", damaged([](std::string& d) { d.resize(d.size() / 3); }), "does not open"},
      {"zeroed", damaged([](std::string& d) { d.assign(d.size(), '\0'); }), "does not open"},
      {"no voice", {{"kitvoice/", "", 040755}, {"kitvoice/readme.txt", "no voice here"}}, "holds no voice"},
      {"a list climbing out of its folder", listing("XTR \"../other/secret.bin\""), "outside its folder"},
      {"a list with an absolute PATH", listing("PATH = \"" + scratch_.path() + "/\"\nXTR \"secret.txt\""),
       "outside its folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string archive = zip("d" + std::to_string(n++) + ".zip", c.entries);
    const auto before = kelvo::test::listTree(scratch_.path());
    Result r = kelvo("voices install " + archive);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "was not installed")) << r.out;
    EXPECT_EQ(kelvo::test::listTree(scratch_.path()), before);
    EXPECT_EQ(kelvo::test::readBytes(installed), dip);
    const std::string log = kelvo("log -n 4").out;
    EXPECT_TRUE(has(log, c.logged)) << log;
  }
  Result r = kelvo("voices");
  EXPECT_TRUE(has(r.out, "kitvoice\t")) << r.out;
  EXPECT_EQ(kelvo("voices install /dev/zero").status, 1);
}

// An install ended by a signal while its archive (a new version of an installed voice, and a second voice)
// lies unpacked, or at any moment of its move into the voices folder: the next command puts the folder back
// as it was, the installed voice whole, and clears what the install left; tried again, it installs both.
TEST_F(VoicesCommandTest, AnEndedInstallLeavesTheVoicesAsTheyWere) {
  const std::string voices = home_ + "/Documents/Voices";
  const std::string unpacking = home_ + "/tmp/voice-unpacking";
  std::vector<kelvo::test::ZipEntry> both = kelvo::test::kitVoiceEntries("voicea");
  both.push_back({"voicea/notes.txt", "the new version"});
  for (const auto& e : kelvo::test::kitVoiceEntries("voiceb")) both.push_back(e);
  const std::string archive = zip("both.zip", both);
  struct Case {
    const char* point;
    int signal;
  } cases[] = {
      {"voice-unpacked", SIGTERM}, {"voice-placing:1", SIGKILL}, {"voice-placing:2", SIGHUP},
      {"voice-placing:3", SIGINT}, {"voice-placing:4", SIGTERM},
  };
  ASSERT_EQ(kelvo("voices install " + zip("a.zip", kelvo::test::kitVoiceEntries("voicea"))).status, 0);
  const auto before = kelvo::test::listTree(voices);
  const std::string ini = kelvo::test::readBytes(voices + "/voicea/voicea.ini");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    ASSERT_TRUE(endKelvoPausedAt({"--home", home_, "voices", "install", archive}, c.point, c.signal,
                                 scratch_.path() + "/ended.txt"))
        << readAll(scratch_.path() + "/ended.txt");
    Result r = kelvo("voices");
    EXPECT_EQ(r.out.substr(0, r.out.find('\t')), "voicea") << r.out;
    EXPECT_FALSE(has(r.out, "voiceb")) << r.out;
    EXPECT_EQ(kelvo::test::listTree(voices), before);
    EXPECT_EQ(kelvo::test::readBytes(voices + "/voicea/voicea.ini"), ini);
    EXPECT_FALSE(std::filesystem::exists(unpacking));
  }
  Result r = kelvo("voices install " + archive);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "voicea\t") && has(r.out, "voiceb\t")) << r.out;
  EXPECT_EQ(kelvo::test::readBytes(voices + "/voicea/notes.txt"), "the new version");
  EXPECT_FALSE(std::filesystem::exists(unpacking));
}

TEST_F(VoicesCommandTest, TheSettingsScreensThroughAScript) {
  const std::string dir = scratch_.path();
  Result r = script(
      "launch\n"
      "show announcements\n"
      "row 0 1\n"
      "row 0 5\n"
      "switch 0 3\n"
      "slide 0.5\n"
      "row 1 7\n"
      "row 0 0\n"
      "move 1 0 1 1\n"
      "delete 1 0\n"
      "dump\n"
      "png " +
      dir +
      "/announcements.png\n"
      "row 3 0\n"
      "dump\n"
      "png " +
      dir + "/voices.png\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, "Voices are downloaded")) << r.out;
  r = script(
      "launch\n"
      "show remote-control\n"
      "row 1 2\n"
      "switch 0 0\n"
      "dump\n"
      "png " +
      dir + "/remote.png\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string db = home_ + "/Documents/Kelvo.db";
  EXPECT_EQ(sqlInt(db, "SELECT distanceIntervalID FROM announcements WHERE key=1"), 5);
  EXPECT_EQ(sqlInt(db, "SELECT shorten FROM announcements WHERE key=1"), 1);
  EXPECT_EQ(sqlInt(db, "SELECT round(volume * 100) FROM announcements WHERE key=1"), 50);
  EXPECT_EQ(sqlInt(db, "SELECT remoteControl FROM announcements WHERE key=1"), 2);
  // The cycling list, the first item by name (Ascent, 9) added, the first two swapped, then the first deleted.
  EXPECT_EQ(sqlInt(db, "SELECT itemList = '17,5,6,0,3,4,9' FROM announcements WHERE key=1"), 1);
  EXPECT_EQ(sqlInt(db, "SELECT remoteControl FROM settings WHERE key=1"), 1);  // seeded off, switched on
  for (const char* png : {"announcements.png", "voices.png", "remote.png"})
    EXPECT_GT(std::filesystem::file_size(dir + "/" + png), 1000u) << png;
}

// A home given with ".." in it, relative to where kelvo starts or not, is named without it in what the
// commands print: the folder voices go in and an installed voice's path.
TEST_F(VoicesCommandTest, AHomeWithDotDotIsNamedPlainly) {
  std::filesystem::create_directories(scratch_.path() + "/sub");
  const std::string relative = std::filesystem::relative(scratch_.path()).string();
  const std::string plain = scratch_.path() + "/rh";
  for (const std::string& home :
       {scratch_.path() + "/sub/../rh", relative + "/sub/../rh/", "./" + relative + "/rh/."}) {
    SCOPED_TRACE(home);
    const Result r = runKelvo("--home " + home + " voices");
    EXPECT_EQ(r.out, "no voice is installed: voices go in " + plain +
                         "/Documents/Voices (kelvo voices install ZIP puts one there)\n");
  }
  const Result installed = runKelvo("--home " + relative + "/sub/../rh voices install " +
                                    zip("kit.zip", kelvo::test::kitVoiceEntries("kitvoice")));
  ASSERT_EQ(installed.status, 0) << installed.out;
  EXPECT_TRUE(has(installed.out, "path=" + plain + "/Documents/Voices/kitvoice/kitvoice.ini\n")) << installed.out;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
