// The home holds credentials: what the platform makes in it is the user's alone
// whatever the umask, an existing home is tightened when it is set up, and files
// outside it (the ones the user names) keep the umask.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioFileIO.h"
#include "ns/AppendFile.h"
#include "ns/FileLock.h"
#include "ns/FileManager.h"
#include "ns/FileWriter.h"
#include "ns/HomeFiles.h"
#include "ns/Stream.h"
#include "support/TestHost.h"

namespace KELVO_FILE_NS {

using kelvo::test::TestHost;

unsigned modeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 01000;  // no such entry: never a mode a test expects
  return st.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// A folder beside the home, for files the user names.
class Outside {
 public:
  Outside() {
    std::string pattern = "/tmp/kelvo-outside-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Outside() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Each way the platform makes a file; all must give the same mode for the same place.
void makeFileEveryWay(const std::string& folder) {
  auto& fm = ns::FileManager::defaultManager();
  ASSERT_TRUE(fm.createFileAtPath_contents(folder + "/written", ns::Data{'x'}));
  ASSERT_TRUE(ns::writeStringToFile(folder + "/direct", "x", false));
  ns::AppendFile log(folder + "/appended");
  ASSERT_TRUE(log.isOpen());
  std::unique_ptr<ns::FileLock> lock;
  ASSERT_EQ(ns::FileLock::tryLock(folder + "/locked", &lock, nullptr), ns::FileLock::Result::locked);
  std::FILE* f = ns::openFileForWriting(folder + "/opened", "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  auto stream = ns::OutputStream::outputStreamToFileAtPath(folder + "/streamed", false);
  stream->open();
  stream->close();
  ASSERT_TRUE(fm.createDirectoryAtPath(folder + "/made/deeper", true));
}

TEST(PrivateHomeTest, WhatIsMadeInTheHomeIsPrivateWhateverTheUmask) {
  for (mode_t mask : {mode_t{0}, mode_t{022}}) {
    Umask umask(mask);
    TestHost host;
    const std::string docs = ns::FileManager::documentsDirectory();
    EXPECT_EQ(modeOf(host.home()), 0700u);
    EXPECT_EQ(modeOf(docs), 0700u);
    EXPECT_EQ(modeOf(ns::FileManager::preferencesDirectory()), 0700u);
    makeFileEveryWay(docs);
    for (const char* name : {"written", "direct", "appended", "locked", "opened", "streamed"})
      EXPECT_EQ(modeOf(docs + "/" + name), 0600u) << name << " with umask " << mask;
    EXPECT_EQ(modeOf(docs + "/made"), 0700u);
    EXPECT_EQ(modeOf(docs + "/made/deeper"), 0700u);

    // Outside the home the umask decides, as for any program.
    Outside outside;
    ASSERT_FALSE(outside.path().empty());
    makeFileEveryWay(outside.path());
    for (const char* name : {"written", "direct", "appended", "locked", "opened", "streamed"})
      EXPECT_EQ(modeOf(outside.path() + "/" + name), 0666u & ~mask) << name << " with umask " << mask;
    EXPECT_EQ(modeOf(outside.path() + "/made/deeper"), 0777u & ~mask);
  }
}

TEST(PrivateHomeTest, FilesBroughtIntoTheHomeAndRewrittenBecomePrivate) {
  Umask umask(022);
  TestHost host;
  Outside outside;
  ASSERT_FALSE(outside.path().empty());
  auto& fm = ns::FileManager::defaultManager();
  const std::string docs = ns::FileManager::documentsDirectory();
  std::ofstream(outside.path() + "/shared.txt") << "x";
  ASSERT_EQ(modeOf(outside.path() + "/shared.txt"), 0644u);
  ASSERT_TRUE(fm.copyItemAtPath_toPath(outside.path() + "/shared.txt", docs + "/copied.txt"));
  EXPECT_EQ(modeOf(docs + "/copied.txt"), 0600u);
  EXPECT_EQ(modeOf(outside.path() + "/shared.txt"), 0644u);
  ASSERT_TRUE(fm.moveItemAtPath_toPath(outside.path() + "/shared.txt", docs + "/moved.txt"));
  EXPECT_EQ(modeOf(docs + "/moved.txt"), 0600u);

  // A file left readable by an older release is private once written again.
  std::ofstream(docs + "/old.plist") << "x";
  ASSERT_EQ(::chmod((docs + "/old.plist").c_str(), 0644), 0);
  ASSERT_TRUE(ns::writeStringToFile(docs + "/old.plist", "y", false));
  EXPECT_EQ(modeOf(docs + "/old.plist"), 0600u);

  // Going out of the home, a copy keeps its mode.
  ASSERT_TRUE(fm.copyItemAtPath_toPath(docs + "/copied.txt", outside.path() + "/back.txt"));
  EXPECT_EQ(modeOf(outside.path() + "/back.txt"), 0600u);
}

TEST(PrivateHomeTest, SettingUpAnExistingHomeTightensWhatTheApplicationKeepsButWhatLinksPointAt) {
  Umask umask(022);
  Outside outside;
  ASSERT_FALSE(outside.path().empty());
  const std::string home = outside.path() + "/home";
  std::filesystem::create_directories(home + "/Documents/voices/en");
  std::filesystem::create_directories(home + "/Music");
  std::ofstream(home + "/Documents/Kelvo.db") << "db";
  std::ofstream(home + "/Documents/voices/en/voice.dat") << "v";
  std::ofstream(home + "/Music/song.ogg") << "s";
  ASSERT_EQ(::chmod((home + "/Documents/voices/en/voice.dat").c_str(), 0664), 0);
  std::ofstream(outside.path() + "/elsewhere.txt") << "e";
  ASSERT_EQ(::symlink((outside.path() + "/elsewhere.txt").c_str(), (home + "/Documents/link").c_str()), 0);
  ASSERT_EQ(modeOf(home), 0755u);

  TestHost host;
  ns::FileManager::setupHome(home, "Kelvo.db");
  for (const char* folder : {"", "/Documents", "/Documents/voices", "/Documents/voices/en", "/tmp", "/Library"})
    EXPECT_EQ(modeOf(home + folder), 0700u) << folder;
  EXPECT_EQ(modeOf(home + "/Documents/Kelvo.db"), 0600u);
  EXPECT_EQ(modeOf(home + "/Documents/voices/en/voice.dat"), 0600u);
  EXPECT_EQ(modeOf(outside.path() + "/elsewhere.txt"), 0644u);
  // Not the application's: a folder of the user's beside its own keeps its modes.
  EXPECT_EQ(modeOf(home + "/Music"), 0755u);
  EXPECT_EQ(modeOf(home + "/Music/song.ogg"), 0644u);
  EXPECT_EQ(modeOf(outside.path()), 0700u);  // mkdtemp's own; the home's parent is not the home's
  ns::FileManager::setupHome(host.home());
}

// A folder given as the home that the application never kept (the user's own home, "/") keeps the modes of
// all it holds, its Documents among them; only what the application makes in it is private.
TEST(PrivateHomeTest, AFolderTheApplicationNeverKeptKeepsItsModes) {
  Umask umask(022);
  Outside outside;
  ASSERT_FALSE(outside.path().empty());
  const std::string home = outside.path() + "/user";
  std::filesystem::create_directories(home + "/Documents/letters");
  std::filesystem::create_directories(home + "/tmp");
  std::ofstream(home + "/Documents/letters/a.txt") << "a";
  std::ofstream(home + "/notes.txt") << "n";

  TestHost host;
  ns::FileManager::setupHome(home, "Kelvo.db");
  for (const char* entry : {"", "/Documents", "/Documents/letters", "/tmp"})
    EXPECT_EQ(modeOf(home + entry), 0755u) << entry;
  EXPECT_EQ(modeOf(home + "/Documents/letters/a.txt"), 0644u);
  EXPECT_EQ(modeOf(home + "/notes.txt"), 0644u);
  EXPECT_EQ(modeOf(home + "/Library"), 0700u);  // made now, the application's
  ns::FileManager::setupHome(host.home());
}

TEST(PrivateHomeTest, InTheHomeIsDecidedByPathNotBySpelling) {
  TestHost host;
  const std::string& home = host.home();
  EXPECT_TRUE(ns::isInHome(home));
  EXPECT_TRUE(ns::isInHome(home + "/"));
  EXPECT_TRUE(ns::isInHome(home + "/Documents/Kelvo.db"));
  EXPECT_TRUE(ns::isInHome(home + "/tmp/../Documents/x"));
  EXPECT_FALSE(ns::isInHome(home + "/../elsewhere"));
  EXPECT_FALSE(ns::isInHome(home + "-other/Documents"));
  EXPECT_FALSE(ns::isInHome("/tmp"));
  EXPECT_FALSE(ns::isInHome(""));
}

// A folder of the home is opened from the home down, never through a link: one made is private, and a file
// made through it is in the home (and private); a link where it stands, or on the way, is refused, or replaced
// by a folder when asked, and what it names is never written or emptied; a folder outside the home is no
// home folder. A file the home keeps is written the same way.
TEST(PrivateHomeTest, AHomeFolderIsOpenedFromTheHomeDownNeverThroughALink) {
  namespace fs = std::filesystem;
  Umask umask(022);
  TestHost host;
  const std::string home = host.home();
  Outside user;
  ASSERT_FALSE(user.path().empty());
  std::ofstream(user.path() + "/mine") << "mine";
  {
    const ns::HeldFolder made(home + "/a/b", true, false);
    ASSERT_TRUE(made.isOpen()) << made.problem();
    EXPECT_EQ(modeOf(home + "/a") | modeOf(home + "/a/b"), 0700u);
    EXPECT_TRUE(ns::isInHome(made.path() + "/f"));
    EXPECT_EQ(ns::pathThroughDescriptor(made.path() + "/f"), fs::weakly_canonical(home + "/a/b").string() + "/f");
    ASSERT_TRUE(ns::writeStringToFile(made.path() + "/f", "x", true));
    EXPECT_EQ(modeOf(home + "/a/b/f"), 0600u);
  }
  fs::create_directory_symlink(user.path(), home + "/link");
  struct Case {
    std::string path;
    bool make, replaceLink;
    int error;  // 0: opened
  };
  const Case cases[] = {
      {home + "/link", false, false, ELOOP},   {home + "/link", true, false, ELOOP},
      {home + "/link/sub", true, true, ELOOP}, {user.path(), true, true, EXDEV},
      {home + "/none", false, false, ENOENT},  {home + "/link", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ns::HeldFolder folder(c.path, c.make, c.replaceLink);
    EXPECT_EQ(folder.isOpen() ? 0 : folder.error(), c.error);
    if (c.error == ELOOP) {
      EXPECT_EQ(folder.problem(), c.path + " is a symbolic link, not the home's own folder");
    }
  }
  EXPECT_FALSE(fs::is_symlink(home + "/link"));
  EXPECT_TRUE(fs::is_directory(home + "/link"));
  fs::create_directory_symlink(user.path(), home + "/Calendars");
  EXPECT_FALSE(ns::writeStringToFile(home + "/Calendars/Calendar-0.ics", "x", true));
  EXPECT_EQ(std::vector<std::string>{"mine"}, [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(user.path())) names.push_back(entry.path().filename().string());
    return names;
  }());
}

// A process that leaves the home as it found it (a demo): every way of changing a file or folder in the home
// is refused as on a read-only volume, the log's appending aside; outside the home all goes on.
TEST(PrivateHomeTest, AHomeLeftAsItWasRefusesEveryChangeButAppending) {
  TestHost host;
  Outside outside;
  ASSERT_FALSE(outside.path().empty());
  auto& fm = ns::FileManager::defaultManager();
  const std::string docs = ns::FileManager::documentsDirectory();
  std::ofstream(docs + "/kept.txt") << "kept";
  std::ofstream(docs + "/log") << "one\n";
  ns::setHomeReadOnly(true);
  struct Writable {
    ~Writable() { ns::setHomeReadOnly(false); }
  } writable;
  EXPECT_FALSE(fm.createFileAtPath_contents(docs + "/new", ns::Data{'x'}));
  EXPECT_FALSE(ns::writeStringToFile(docs + "/kept.txt", "changed"));
  EXPECT_FALSE(ns::writeStringToFile(docs + "/kept.txt", "changed", false));
  EXPECT_FALSE(fm.removeItemAtPath(docs + "/kept.txt"));
  EXPECT_FALSE(fm.moveItemAtPath_toPath(docs + "/kept.txt", docs + "/moved.txt"));
  EXPECT_FALSE(fm.moveItemAtPath_toPathIfAbsent(docs + "/kept.txt", docs + "/moved.txt"));
  EXPECT_FALSE(fm.copyItemAtPath_toPath(docs + "/kept.txt", docs + "/copy.txt"));
  EXPECT_FALSE(fm.createDirectoryAtPath(docs + "/made", true));
  errno = 0;
  EXPECT_EQ(ns::openFileForWriting(docs + "/opened", "wb"), nullptr);
  EXPECT_EQ(errno, EROFS);
  {
    ns::FileWriter pieces(docs + "/pieces");
    EXPECT_FALSE(pieces.isOpen());
  }
  ns::AppendFile log(docs + "/log");
  ASSERT_TRUE(log.isOpen());
  EXPECT_TRUE(log.append("two\n"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(docs)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"kept.txt", "log"}));
  EXPECT_EQ(ns::stringWithContentsOfFile(docs + "/kept.txt"), "kept");
  EXPECT_EQ(ns::stringWithContentsOfFile(docs + "/log"), "one\ntwo\n");

  EXPECT_TRUE(fm.createFileAtPath_contents(outside.path() + "/new", ns::Data{'x'}));
  EXPECT_TRUE(fm.copyItemAtPath_toPath(docs + "/kept.txt", outside.path() + "/copy.txt"));
}

// What writers of ended processes left beside the files they were writing goes; a running writer's own (held
// by it), other names and folders stay.
TEST(PrivateHomeTest, TheTemporariesOfEndedWritersAreRemoved) {
  TestHost host;
  const std::string docs = ns::FileManager::documentsDirectory();
  const std::string own = ".tmp-" + std::to_string(::getpid()) + "-3";
  for (const std::string& name : {std::string("Calendar-0.ics.tmp-999999-1"), std::string("1.upload2.postBody2.tmp"),
                                  std::string("2.upload2.tmp-12-0"), std::string("notes.txt"), std::string("x.tmp-1-y"),
                                  std::string(".tmp-1-2"), std::string("a.tmp-")})
    std::ofstream(docs + "/" + name) << "x";
  const int held = ns::createHeldFile(docs + "/mine.kml" + own);
  ASSERT_GE(held, 0);
  std::filesystem::create_directories(docs + "/folder.tmp-999999-1");
  std::vector<std::string> removed = ns::removeEndedWritersTemporaries(docs);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{docs + "/1.upload2.postBody2.tmp", docs + "/2.upload2.tmp-12-0",
                                               docs + "/Calendar-0.ics.tmp-999999-1"}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(docs)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".tmp-1-2", "a.tmp-", "folder.tmp-999999-1", "mine.kml" + own, "notes.txt",
                                             "x.tmp-1-y"}));
  ::close(held);
}

TEST(PrivateHomeTest, AudioWrittenInTheHomeIsPrivateAndElsewhereFollowsTheUmask) {
  Umask umask(022);
  TestHost host;
  Outside outside;
  ASSERT_FALSE(outside.path().empty());
  audio::AudioStreamBasicDescription format{};
  format.mSampleRate = 8000;
  format.mFormatID = audio::kAudioFormatLinearPCM;
  format.mFormatFlags = audio::kAudioFormatFlagIsSignedInteger | audio::kAudioFormatFlagIsPacked;
  format.mBytesPerPacket = 2;
  format.mFramesPerPacket = 1;
  format.mBytesPerFrame = 2;
  format.mChannelsPerFrame = 1;
  format.mBitsPerChannel = 16;
  for (const std::string& path : {ns::FileManager::temporaryDirectory() + "said.wav", outside.path() + "/said.wav"}) {
    std::int32_t status = -1;
    auto writer = audio::PcmAudioFileWriter::create(path, audio::kAudioFileWAVEType, format, true, &status);
    ASSERT_TRUE(writer) << status;
    writer->close();
  }
  EXPECT_EQ(modeOf(ns::FileManager::temporaryDirectory() + "said.wav"), 0600u);
  EXPECT_EQ(modeOf(outside.path() + "/said.wav"), 0644u);
}

}  // namespace KELVO_FILE_NS
