// The files a user names, as every writer and reader takes them: an output named through a link is written
// where the link points and the link stays; what is no regular file (a pipe, a FIFO, a terminal, a device, a
// file standard output appends to) is written into as it is; no output lands in the home's scratch folder,
// among what any home keeps (by whatever path reaches it) or in a folder the command reads; the launch's
// clearing never follows a link out of the home; a file anywhere in the Inbox is read where it stands; an
// input that is there but cannot be read, or is past its bound, is said, with the real reason, before the home
// is made. The file a command checks is the file it uses: an output's folder or file swapped for a link (to the
// home's Documents, to its database) or a FIFO after the check is never written through, an input swapped for a
// FIFO is still read from the file that was checked, and no scratch file is left; an output that is standard
// output carries the data alone; and a command that ends after storing a ride or putting a file in place says
// so, whatever ends it.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"
#include "support/VoiceArchives.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
const std::string kQuiet = "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" ";

// A command that writes a file the user names, OUT standing for it: how its file begins, whether what it wrote
// is whole (and nothing after it), and what it says of it.
struct Writer {
  std::string name, args, begins;
  std::function<bool(const std::string& bytes)> whole;
  std::string says;
};

std::string withOut(const std::string& args, const std::string& out) {
  const std::size_t at = args.find("OUT");
  return at == std::string::npos ? args : args.substr(0, at) + out + args.substr(at + 3);
}

std::uint32_t le32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint32_t be32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// Each format, whole and nothing after it.
bool wholeGpx(const std::string& b) {
  return b.rfind("<?xml", 0) == 0 && b.size() > 7 && b.compare(b.size() - 7, 7, "</gpx>\n") == 0;
}
bool wholePng(const std::string& b) {
  static const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  return b.rfind("\x89PNG", 0) == 0 && b.size() > 12 && b.compare(b.size() - 12, 12, end) == 0;
}
bool wholeWav(const std::string& b) { return b.rfind("RIFF", 0) == 0 && b.size() > 8 && le32(b, 4) + 8 == b.size(); }
bool wholeAiff(const std::string& b) { return b.rfind("FORM", 0) == 0 && b.size() > 8 && be32(b, 4) + 8 == b.size(); }

// The shell words of a command line (the tests' own lines hold no quotes).
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> list;
  std::istringstream in(line);
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

// The names of writers' scratch files in a folder.
std::vector<std::string> scratchFiles(const std::string& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (has(entry.path().filename().string(), ".tmp")) found.push_back(entry.path().string());
  return found;
}

// Everything under `folder` as it stands: each entry's kind, permissions, modification time and bytes, by its
// path.
std::map<std::string, std::string> treeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    std::string& entry = tree[it->path().string()];
    entry =
        std::to_string(static_cast<int>(status.type())) + " " + std::to_string(static_cast<int>(status.permissions()));
    if (fs::is_regular_file(status))
      entry += " " + std::to_string(fs::last_write_time(it->path(), ec).time_since_epoch().count()) + " " +
               readAll(it->path().string());
  }
  return tree;
}

// Every writer; speak takes its voice from `voices`.
std::vector<Writer> writersWith(const std::string& voices) {
  return {
      {"exportGpx", "export 1 --format gpx --out OUT", "<?xml", wholeGpx, "OUT\n"},
      {"renderRun", "render run --run 1 --out OUT", "\x89PNG", wholePng, "OUT\n"},
      {"rideSnapshot", "ride --gpx " + kTrack + " --every 0 --snapshot end:map:OUT", "\x89PNG", wholePng,
       "snapshot of the map screen: OUT"},
      {"announceOut", "announce --run 1 --out OUT", "RIFF", wholeWav, "wav: OUT ("},
      {"audioOut", "--audio-out OUT announce --run 1", "RIFF", wholeWav, "wav: "},
      {"speakOut", "speak --voice Kit --voices-dir " + voices + " --out OUT mama", "FORM", wholeAiff, "OUT\n"},
  };
}

class NamedFilesTest : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string kelvoLine(const std::string& args) const {
    return kQuiet + std::string(KELVO_EXE) + " --home " + home_ + " --now " + now_ + " " + args;
  }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) const {
    return runKelvo("--home " + home_ + " --now " + now_ + " " + args, err);
  }
  // A home with ride 1 stored, and a voice to speak with. The home is made once per run and copied, rather than
  // ridden again by every case.
  void storeARide() {
    const auto ride = [this](const std::string& home) {
      return runKelvo("--home " + home + " --now " + now_ + " ride --gpx " + kTrack + " --every 0", Stderr::Drop)
                 .status == 0;
    };
    ASSERT_TRUE(homeMadeOncePerRun("named-files-home", home_, ride));
    ASSERT_EQ(makeTestVoice(voices_ + "/Kit", "--name Kit --diphone 1 --language-id enu"), 0);
  }
  std::vector<Writer> writers() const { return writersWith(voices_); }
  // Runs kelvo ARGS, which must refuse what it is to read before the home is made, saying `says`.
  void expectRefusedBeforeTheHome(const std::string& args, const std::string& says) const {
    SCOPED_TRACE(args);
    const Result r = runShell("timeout 60 env " + kelvoLine(args) + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, says + "\n")) << r.out;
    EXPECT_FALSE(fs::exists(home_)) << "the home was made";
  }

  // Runs kelvo ARGS (shell words) held at the pause point `point` until `meanwhile` has changed the world,
  // then lets it go on. Its exit status; -1 when a signal ended it, -2 when it never paused there, -3 when it
  // did not end within `seconds` (it is then killed). What it printed is in out_.
  int runChangedAt(const std::string& args, const std::string& point, const std::function<void()>& meanwhile,
                   int seconds = 30) const {
    std::vector<std::string> argv{"--home", home_, "--now", now_};
    for (const std::string& w : words(args)) argv.push_back(w);
    const pid_t pid = spawnKelvo(argv, out_, {"KELVO_PAUSE_AT=" + point});
    if (pid < 0) return -2;
    int status = 0;
    bool paused = false;
    for (int i = 0; i < 1200 && !paused; ++i) {
      paused = has(readAll(out_), "kelvo: paused at " + point);
      if (!paused && ::waitpid(pid, &status, WNOHANG) == pid) return -2;
      if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!paused) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -2;
    }
    meanwhile();
    ::kill(pid, SIGUSR1);
    for (int i = 0; i < seconds * 50; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -3;
  }

  // The commands' clock, a second of the hour that differs from one run to the next: a device's times set to
  // it are told from times an earlier run left.
  const long second_ = static_cast<long>(::getpid()) % 3600;
  const std::string now_ = "2012-06-01T08:" + std::string(second_ < 600 ? "0" : "") + std::to_string(second_ / 60) +
                           ":" + std::string(second_ % 60 < 10 ? "0" : "") + std::to_string(second_ % 60) + "Z";
  const long clock_ = 1338537600 + second_;
  ScratchDir scratch_{"kelvo-named-files"};
  const std::string dir_ = scratch_.path();
  const std::string home_ = dir_ + "/home";
  const std::string voices_ = dir_ + "/voices";
  const std::string db_ = home_ + "/Documents/Kelvo.db";
  const std::string out_ = dir_ + "/said.txt";
};

// How an output is named, and the file it leads to: the output begins the file, or follows what the file
// held ("earlier") when standard output appends to it.
struct Way {
  std::string name, out, redirect, file;
  bool appended;
};

// The tests of this fixture run one process a writer: each test's cases for that writer.
class NamedFilesWriterTest : public NamedFilesTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  Writer writer() const { return writers()[GetParam()]; }
};

INSTANTIATE_TEST_SUITE_P(Writers, NamedFilesWriterTest, ::testing::Range<std::size_t>(0, writersWith("").size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return writersWith("")[info.param].name;
                         });

// The writer through each way: it ends well, every link stays a link, and the file holds what it wrote.
void expectWrittenThrough(const NamedFilesTest& test, const Writer& w, const std::string& dir,
                          const std::vector<Way>& ways) {
  const std::string d = dir + "/";
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name + ": " + withOut(w.args, way.out));
    for (const char* name : {"new", "link", "link2", "fd-link", "stdout-link"}) fs::remove(d + name);
    std::ofstream(d + "file") << "earlier\n";
    fs::create_symlink(way.file, d + "link");
    fs::create_symlink(d + "link", d + "link2");
    fs::create_symlink("/proc/self/fd/1", d + "fd-link");
    fs::create_symlink("/dev/stdout", d + "stdout-link");
    const Result r = runShell(test.kelvoLine(withOut(w.args, way.out)) + " 2>" + d + "err" + way.redirect +
                              (way.redirect.empty() ? " >/dev/null" : ""));
    EXPECT_EQ(r.status, 0) << readAll(d + "err");
    for (const char* link : {"link", "link2", "fd-link", "stdout-link"})
      EXPECT_TRUE(fs::is_symlink(d + link)) << link << " is no longer a link";
    const std::string written = readAll(way.file);
    if (way.appended) {
      EXPECT_EQ(written.rfind("earlier\n", 0), 0u) << "what the file held is lost";
      EXPECT_NE(written.find(w.begins, 8), std::string::npos) << written.substr(0, 64);
    } else {
      EXPECT_EQ(written.rfind(w.begins, 0), 0u) << written.substr(0, 64);
    }
  }
}

// A link to a file, to a file not there yet, to another link: what it names is written and the link stays.
TEST_P(NamedFilesWriterTest, AnOutputThroughALinkIsWrittenWhereItPointsAndTheLinkStays) {
  storeARide();
  const std::string d = dir_ + "/";
  expectWrittenThrough(*this, writer(), dir_,
                       {
                           {"a link to a file", d + "link", "", d + "file", false},
                           {"a link to a file not there", d + "link", "", d + "new", false},
                           {"a link to a link to a file", d + "link2", "", d + "file", false},
                       });
}

// Standard output appended to a file (>> f), named as /dev/stdout (through a link of the test's, so that a
// faulty writer replaces that link, not the system's), /dev/fd/1 or a link to /proc/self/fd/1:
// what the file held stays and the output follows it.
TEST_P(NamedFilesWriterTest, AnOutputToStandardOutputAppendedToAFileFollowsWhatTheFileHeld) {
  storeARide();
  const std::string d = dir_ + "/";
  expectWrittenThrough(*this, writer(), dir_,
                       {
                           {"a link to /dev/stdout", d + "stdout-link", " >> " + d + "file", d + "file", true},
                           {"/dev/fd/1", "/dev/fd/1", " >> " + d + "file", d + "file", true},
                           {"a link to /proc/self/fd/1", d + "fd-link", " >> " + d + "file", d + "file", true},
                       });
}

// A pipe (standard output, or a link to it), a FIFO, a terminal and a device are written into as they are:
// nothing is renamed over them and their times are not set.
TEST_P(NamedFilesWriterTest, WhatIsNoRegularFileIsWrittenIntoAsItIs) {
  storeARide();
  const std::string d = dir_ + "/";
  ASSERT_EQ(::mkfifo((d + "fifo").c_str(), 0600), 0);
  fs::create_symlink("/proc/self/fd/1", d + "fd-link");
  fs::create_symlink("/dev/stdout", d + "stdout-link");
  struct Stream {
    std::string name, out, around;  // the command line around the command (CMD), reading into d/got
  };
  const std::string status = "echo $? > " + d + "status";
  const Stream ways[] = {
      {"a link to /dev/stdout, a pipe", d + "stdout-link", "{ CMD; " + status + "; } | cat > " + d + "got"},
      {"a link to /proc/self/fd/1, a pipe", d + "fd-link", "{ CMD; " + status + "; } | cat > " + d + "got"},
      {"a FIFO", d + "fifo", "(timeout 60 cat " + d + "fifo > " + d + "got &); CMD; " + status},
      {"/dev/null", "/dev/null", "CMD; " + status},
  };
  const Writer w = writer();
  for (const Stream& way : ways) {
    SCOPED_TRACE(way.name + ": " + withOut(w.args, way.out));
    fs::remove(d + "got");
    fs::remove(d + "status");
    const std::string line = kelvoLine(withOut(w.args, way.out)) + " 2>" + d + "err";
    const std::size_t at = way.around.find("CMD");
    runShell(way.around.substr(0, at) + line + way.around.substr(at + 3));
    EXPECT_EQ(readAll(d + "status"), "0\n") << readAll(d + "err");
    if (way.out != "/dev/null") {
      // The FIFO's reader may still be taking the last bytes.
      for (int wait = 0; wait < 100 && readAll(d + "got").find(w.begins) == std::string::npos; ++wait) ::usleep(20000);
      EXPECT_NE(readAll(d + "got").find(w.begins), std::string::npos) << readAll(d + "got").substr(0, 64);
    }
    EXPECT_TRUE(fs::is_symlink(d + "fd-link"));
    EXPECT_TRUE(fs::is_symlink(d + "stdout-link"));
    struct stat st {};
    ASSERT_EQ(::stat((d + "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_NE(st.st_mtim.tv_sec, clock_) << "the FIFO got the command's clock";
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_NE(st.st_mtim.tv_sec, clock_) << "/dev/null got the command's clock";
  }
}

// A terminal, too (the ride's export alone: no voice is needed).
TEST_F(NamedFilesTest, WhatIsNoRegularFileIsWrittenIntoAsItIsATerminal) {
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  const std::string d = dir_ + "/";
  fs::create_symlink("/dev/stdout", d + "stdout-link");
  const Result r = runShell("script -qec '" + kelvoLine("export 1 --format gpx --out " + d + "stdout-link") + "' " + d +
                            "typescript > /dev/null; echo $?");
  EXPECT_EQ(r.out, "0\n");
  EXPECT_TRUE(has(readAll(d + "typescript"), "<gpx")) << readAll(d + "typescript");
}

// The home's scratch folder is cleared when a command ends: an output there is refused, by whatever path.
TEST_P(NamedFilesWriterTest, NoOutputIsWrittenIntoTheHomesScratchFolder) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  fs::create_symlink(home_ + "/tmp", dir_ + "/tmp-link");
  const std::map<std::string, std::string> before = treeOf(dir_);
  const Writer w = writer();
  for (const std::string& out :
       {home_ + "/tmp/x.out", home_ + "/tmp/sub/x.out", dir_ + "/tmp-link/x.out", home_ + "/tmp/announcement.wav"}) {
    SCOPED_TRACE(withOut(w.args, out));
    const Result r = kelvo(withOut(w.args, out), Stderr::Only);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "in the home's scratch folder")) << r.out;
    EXPECT_TRUE(has(r.out, "; nothing was done\n")) << r.out;
  }
  EXPECT_EQ(treeOf(dir_), before);
}

// A second mount of the home, or of a folder or a file it keeps, is the home: every writer is refused over
// what it keeps, a file there or one not there yet, and with the home named by the second path too.
TEST_P(NamedFilesWriterTest, ASecondMountOfTheHomeIsTheHome) {
  if (runShell("unshare -m true 2>/dev/null && echo yes").out != "yes\n") {
    GTEST_SKIP() << "no mount namespace here (unshare -m needs root): bind mounts are not tried";
  }
  storeARide();
  const std::string a = dir_ + "/a", b = dir_ + "/b", x = dir_ + "/x";
  fs::create_directories(a);
  fs::create_directories(b);
  std::ofstream(x) << "";
  const std::string db = home_ + "/Documents/Kelvo.db";
  const std::string plist = fs::directory_iterator(home_ + "/Library/Preferences")->path().filename().string();
  struct Case {
    std::string mounts, home, out;
  };
  const std::string home = "mount --bind " + home_ + " " + a;
  const Case cases[] = {
      {home, home_, a + "/Documents/Kelvo.db"},
      {home, home_, a + "/Library/Preferences/" + plist},
      {home, home_, a + "/.device-id"},
      {home, home_, a + "/Documents/new.gpx"},
      {home, a, db},
      {home, a, home_ + "/Documents/new.gpx"},
      {"mount --bind " + home_ + "/Documents " + b, home_, b + "/Kelvo.db"},
      {"mount --bind " + home_ + "/Documents " + b, home_, b + "/new.gpx"},
      {"mount --bind " + db + " " + x, home_, x},
  };
  const int runs = sqlInt(db, "SELECT COUNT(*) FROM run");
  const Writer w = writer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mounts + ": --home " + c.home + " " + withOut(w.args, c.out));
    const std::string command = kQuiet + std::string(KELVO_EXE) + " --home " + c.home + " " + withOut(w.args, c.out);
    const Result r = runShell("unshare -m sh -c '" + c.mounts + " && " + command + " 2>&1 >/dev/null'");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "the home keeps: write it somewhere else; nothing was done")) << r.out;
  }
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), runs) << "the database was replaced";
  EXPECT_FALSE(fs::exists(home_ + "/Documents/new.gpx"));
}

// What the command reads through --voices-dir and --resources is its input: no output goes there.
TEST_F(NamedFilesTest, NoOutputIsWrittenInAFolderTheCommandReads) {
  ASSERT_EQ(makeTestVoice(voices_ + "/Kit", "--name Kit --diphone 1 --language-id enu"), 0);
  const std::string resources = dir_ + "/resources";
  fs::create_directories(resources + "/clips");
  std::ofstream(resources + "/clips/intro.caf") << "a clip";
  fs::create_symlink(voices_, dir_ + "/voices-link");
  std::string voiceFile;
  for (const auto& entry : fs::directory_iterator(voices_ + "/Kit")) voiceFile = entry.path().string();
  ASSERT_FALSE(voiceFile.empty());
  const std::string speak = "speak --voice Kit --voices-dir " + voices_ + " --out ";
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {speak + voiceFile + " mama", "--out \"" + voiceFile + "\" is in --voices-dir \"" + voices_ + "\""},
      {speak + voices_ + "/new.aiff mama", "is in --voices-dir"},
      {speak + dir_ + "/voices-link/Kit/new.aiff mama", "is in --voices-dir"},
      {"speak --voice Kit --voices-dir " + dir_ + "/voices-link --out " + voiceFile + " mama", "is in --voices-dir"},
      {"--audio-out " + voices_ + "/Kit/x.wav voices --voices-dir " + voices_, "is in --voices-dir"},
      {"--resources " + resources + " --audio-out " + resources + "/clips/intro.caf announce",
       "--audio-out \"" + resources + "/clips/intro.caf\" is in --resources \"" + resources + "\""},
      {"--resources " + resources + " render run --out " + resources + "/new.png", "is in --resources"},
  };
  const std::map<std::string, std::string> before = treeOf(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args, Stderr::Only);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    EXPECT_TRUE(has(r.out, ", whose files the command reads: write it somewhere else; nothing was done")) << r.out;
  }
  EXPECT_EQ(treeOf(dir_), before);
}

// An output among the files any home keeps (a folder whose Documents hold the database or the lock) is
// refused as for the home in use, while that home is held by a running command too; beside them it is not.
// One process with the other home free, one with it in use.
class NamedFilesOtherHomeTest : public NamedFilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NamedFilesOtherHomeTest, NoOutputIsWrittenAmongAnotherHomesFiles) {
  const std::string other = dir_ + "/other";
  ASSERT_EQ(runKelvo("--home " + other + " launch", Stderr::Drop).status, 0);
  const std::string locked = dir_ + "/locked";
  fs::create_directories(locked + "/Documents");
  std::ofstream(locked + "/Documents/kelvo.lock") << "";
  const std::string plist = fs::directory_iterator(other + "/Library/Preferences")->path().string();
  const std::vector<std::string> outs = {
      other + "/Documents/Kelvo.db",
      other + "/Documents/new.gpx",
      plist,
      other + "/.device-id",
      other + "/tmp/x.png",
      other + "/Calendars/x.ics",
      locked + "/Documents/x.png",
      dir_ + "/other-link/Documents/Kelvo.db",
  };
  fs::create_symlink(other, dir_ + "/other-link");
  const std::map<std::string, std::string> before = treeOf(other);
  const int held = ::open((other + "/Documents").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const bool inUse = GetParam();
  if (inUse) {
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  }
  for (const std::string& out : outs) {
    for (const std::string writer : {"render run --out OUT", "--audio-out OUT version"}) {
      SCOPED_TRACE(withOut(writer, out) + (inUse ? " (the other home in use)" : ""));
      const Result r = kelvo(withOut(writer, out), Stderr::Only);
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_TRUE(has(r.out, " keeps: write it somewhere else; nothing was done")) << r.out;
    }
  }
  ::close(held);
  EXPECT_EQ(treeOf(other), before);
  EXPECT_EQ(kelvo("render run --out " + other + "/beside.png", Stderr::Only).status, 0);
}

INSTANTIATE_TEST_SUITE_P(OtherHomes, NamedFilesOtherHomeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "inUse" : "free");
                         });

// A link found where the home keeps a folder the launch clears (the Inbox, tmp) is removed, never followed;
// a link in them goes as itself, and what it names stays.
TEST_F(NamedFilesTest, TheLaunchsClearingNeverFollowsALinkOutOfTheHome) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string mine = dir_ + "/mine";
  fs::create_directories(mine + "/downloads/sub");
  fs::create_directories(mine + "/scratch/sub");
  fs::create_directories(mine + "/folder/sub");
  for (const std::string file : {"/downloads/a.gpx", "/downloads/sub/b.gpx", "/scratch/t.txt", "/scratch/sub/u.txt",
                                 "/folder/f.txt", "/folder/sub/g.txt", "/file.txt"})
    std::ofstream(mine + file) << file;
  const std::map<std::string, std::string> kept = treeOf(mine);
  const std::string inbox = home_ + "/Documents/Inbox";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> links;  // a link made at .second to .first
  };
  const Case cases[] = {
      {"the Inbox and tmp are links", {{mine + "/downloads", inbox}, {mine + "/scratch", home_ + "/tmp"}}},
      {"links in the Inbox and in tmp",
       {{mine + "/folder", inbox + "/folder"},
        {mine + "/file.txt", inbox + "/file.txt"},
        {mine + "/folder", inbox + "/sub/folder"},
        {mine + "/file.txt", home_ + "/tmp/file.txt"},
        {mine + "/folder", home_ + "/tmp/folder"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [target, link] : c.links) {
      fs::remove_all(link);
      fs::create_directories(fs::path(link).parent_path());
      fs::create_symlink(target, link);
    }
    const Result r = kelvo("runs", Stderr::Only);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(treeOf(mine), kept) << "the clearing went through a link";
    EXPECT_FALSE(fs::is_symlink(inbox));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(home_ + "/tmp")));
    for (const auto& [target, link] : c.links) EXPECT_FALSE(fs::is_symlink(link)) << link;
  }
}

// A file given to import that lies anywhere under the Inbox, in its folders too, or in a folder the Inbox
// links to, is read where it stands and stays.
TEST_F(NamedFilesTest, AFileAnywhereInTheInboxIsReadWhereItStands) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string inbox = home_ + "/Documents/Inbox";
  const std::string downloads = dir_ + "/downloads";
  fs::create_directories(downloads);
  const std::string places[] = {inbox + "/mine.gpx", inbox + "/sub/mine.gpx", inbox + "/a/b/mine.gpx",
                                inbox + "/linked/mine.gpx"};
  int runID = 1;
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    fs::remove_all(inbox);
    if (place == inbox + "/linked/mine.gpx") {
      fs::create_directories(inbox);
      fs::create_symlink(downloads, inbox + "/linked");
    }
    fs::create_directories(fs::path(place).parent_path());
    fs::copy_file(kTrack, place, fs::copy_options::overwrite_existing);
    const std::string stands = fs::canonical(place).string();
    const Result r = kelvo("import " + place + " --route 0 --confirm", Stderr::Merge);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "run ID: " + std::to_string(runID++))) << r.out;
    EXPECT_TRUE(readAll(stands) == readAll(kTrack)) << "the file given is gone";
  }
}

// An input that is there but cannot be read is said before the home is made, naming it and why.
struct InputReader {
  std::string name, args, says;
};

const InputReader kInputReaders[] = {
    {"ride", "ride --gpx IN", "kelvo ride: "},
    {"import", "import IN", "kelvo import: "},
    {"fit", "fit IN", "kelvo fit: "},
    {"hex", "hex IN", "kelvo hex: "},
    {"voicesInstall", "voices install IN", "kelvo voices: "},
    {"dbUpgrade", "db upgrade IN", "kelvo db: "},
    {"script", "script IN", "kelvo script: "},
};

// One process a reader.
class NamedFilesInputTest : public NamedFilesTest, public ::testing::WithParamInterface<InputReader> {};

TEST_P(NamedFilesInputTest, AnInputThatCannotBeReadIsSaidBeforeTheHome) {
  const std::string d = dir_ + "/";
  fs::create_directories(d + "folder");
  ASSERT_EQ(::mkfifo((d + "fifo").c_str(), 0600), 0);
  std::ofstream(d + "empty") << "";
  struct Kind {
    std::string path, why;
  };
  const Kind kinds[] = {
      {d + "folder", "it is a folder"},
      {d + "fifo", "it is a FIFO, not a regular file"},
      {"/dev/zero", "it is a device, not a regular file"},
      {d + "empty", "it is empty"},
  };
  const InputReader& reader = GetParam();
  for (const Kind& kind : kinds) {
    const std::size_t at = reader.args.find("IN");
    expectRefusedBeforeTheHome(reader.args.substr(0, at) + kind.path + reader.args.substr(at + 2),
                               reader.says + "cannot read " + kind.path + ": " + kind.why);
  }
  // A file this process may not open. Root opens any: the command then runs as nobody.
  std::ofstream(d + "locked.gpx") << "<gpx/>";
  fs::permissions(d + "locked.gpx", fs::perms::none);
  std::string as;
  if (::geteuid() == 0) {
    if (runShell("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null && echo yes").out != "yes\n") {
      GTEST_SKIP() << "run as root without setpriv: a file root may not read cannot be made";
    }
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::size_t at = reader.args.find("IN");
  const std::string args = reader.args.substr(0, at) + d + "locked.gpx" + reader.args.substr(at + 2);
  SCOPED_TRACE(args);
  const Result r =
      runShell(kQuiet + as + std::string(KELVO_EXE) + " --home " + home_ + " " + args + " 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, reader.says + "cannot read " + d + "locked.gpx: Permission denied\n")) << r.out;
  EXPECT_FALSE(fs::exists(home_)) << "the home was made";
}

INSTANTIATE_TEST_SUITE_P(Readers, NamedFilesInputTest, ::testing::ValuesIn(kInputReaders),
                         [](const ::testing::TestParamInfo<InputReader>& info) { return info.param.name; });

// The same for a folder of voices that is not there or is no folder.
TEST_F(NamedFilesTest, AnInputThatCannotBeReadIsSaidBeforeTheHomeForAFolderOfVoices) {
  const std::string d = dir_ + "/";
  std::ofstream(d + "empty") << "";
  for (const std::string& command : {std::string("voices"), "speak --voice Kit --out " + d + "a.aiff mama"}) {
    const std::string name = command.substr(0, command.find(' '));
    expectRefusedBeforeTheHome(command + " --voices-dir " + d + "nonexist",
                               "kelvo " + name + ": there is no folder " + d + "nonexist");
    expectRefusedBeforeTheHome(command + " --voices-dir " + d + "empty",
                               "kelvo " + name + ": " + d + "empty is not a folder");
  }
}

// Between the check of an output and its writing, the folder it goes in becomes a link to the home's Documents,
// the file becomes a link to the home's database, or a FIFO nobody reads: the output goes where the check looked
// (the folder checked, the name in it replaced), the home's files stay as they were, nothing hangs, and no
// scratch file is left in either folder.
TEST_P(NamedFilesWriterTest, AnOutputSwappedAfterItsCheckIsWrittenWhereItWasChecked) {
  storeARide();
  const std::string shared = dir_ + "/shared", folder = shared + "/folder", checked = shared + "/checked";
  const std::string documents = home_ + "/Documents";
  struct Swap {
    std::string name, out;                // the output as named
    std::function<void()> prepare, swap;  // before the command, and while it is held after its check
    std::string written;                  // where the output must then be
  };
  const Swap swaps[] = {
      {"the folder becomes a link to the home's Documents", folder + "/Kelvo.db",
       [&] { fs::create_directories(folder); },
       [&] {
         fs::rename(folder, checked);
         fs::create_symlink(documents, folder);
       },
       checked + "/Kelvo.db"},
      {"the file becomes a link to the home's database", shared + "/out.file",
       [&] { std::ofstream(shared + "/out.file") << "earlier\n"; },
       [&] {
         fs::remove(shared + "/out.file");
         fs::create_symlink(db_, shared + "/out.file");
       },
       shared + "/out.file"},
      {"the file becomes a FIFO nobody reads", shared + "/out.file",
       [&] { std::ofstream(shared + "/out.file") << "earlier\n"; },
       [&] {
         fs::remove(shared + "/out.file");
         ASSERT_EQ(::mkfifo((shared + "/out.file").c_str(), 0600), 0);
       },
       shared + "/out.file"},
  };
  // The folder swap with every writer; the file swaps with two.
  const std::size_t i = GetParam();
  const Writer w = writer();
  for (const Swap& s : swaps) {
    if (i > 1 && &s != &swaps[0]) continue;
    SCOPED_TRACE(s.name + ": " + withOut(w.args, s.out));
    fs::remove_all(shared);
    fs::create_directories(shared);
    s.prepare();
    const int status = runChangedAt(withOut(w.args, s.out), "files-checked", s.swap);
    EXPECT_EQ(status, 0) << readAll(out_);
    EXPECT_EQ(readAll(db_).rfind(std::string("SQLite format 3\0", 16), 0), 0u) << "the home's database was written";
    struct stat st {};
    ASSERT_EQ(::lstat(s.written.c_str(), &st), 0) << s.written;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << s.written << " is no file";
    EXPECT_TRUE(w.whole(readAll(s.written))) << readAll(s.written).substr(0, 64);
    for (const std::string& f : {shared, checked, documents})
      EXPECT_EQ(scratchFiles(f), std::vector<std::string>{}) << "a scratch file was left in " << f;
  }
}

// Between the check of an input and its reading, the file becomes a FIFO without a writer: the command reads
// the file that was checked and ends well, never waiting on the FIFO.
TEST_F(NamedFilesTest, AnInputSwappedForAFIFOAfterItsCheckIsReadFromWhatWasChecked) {
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  const std::string input = dir_ + "/input";
  ASSERT_TRUE(kelvo::test::writeZip(dir_ + "/kit.zip", kelvo::test::kitVoiceEntries("kitvoice")));
  struct Reader {
    std::string args, from, says;
  };
  const std::string fixtures = KELVO_TEST_FIXTURES;
  const Reader readers[] = {
      {"ride --gpx IN --every 0", kTrack, "run 2: "},       {"import IN --route 0 --confirm", kTrack, "run ID: "},
      {"fit IN", fixtures + "/fit/activity.fit", ""},       {"hex IN", fixtures + "/hex/image.hex", ""},
      {"voices install IN", dir_ + "/kit.zip", "kitvoice"}, {"db upgrade IN", db_, "version: "},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.args);
    fs::remove(input);
    fs::remove(input + ".checked");
    fs::copy_file(r.from, input);
    std::string args = r.args;
    args.replace(args.find("IN"), 2, input);
    // The database goes into a home of its own, which has none yet.
    if (r.args.rfind("db ", 0) == 0) args = "--home " + dir_ + "/other " + args;
    const int status = runChangedAt(args, "files-checked", [&] {
      fs::rename(input, input + ".checked");
      ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
    });
    EXPECT_EQ(status, 0) << readAll(out_);
    EXPECT_TRUE(has(readAll(out_), r.says)) << readAll(out_);
  }
}

// A file to read past the bound its reader has is refused before the home is made, as one that cannot be read
// is, saying its size and the bound.
TEST_F(NamedFilesTest, AnInputPastItsBoundIsRefusedBeforeTheHome) {
  struct Reader {
    std::string args;
    std::uintmax_t bound;
    std::string says;
  };
  const std::string big = dir_ + "/big";
  const Reader readers[] = {
      {"ride --gpx IN", 64u << 20,
       "kelvo ride: IN is 67108865 bytes; track files of at most 67108864 bytes are read\n"},
      {"import IN", 64u << 20, "kelvo import: IN is 67108865 bytes; at most 67108864 bytes are read\n"},
      {"fit IN", 64u << 20, "kelvo fit: IN is 67108865 bytes; at most 67108864 bytes are read\n"},
      {"hex IN", 1u << 20, "kelvo hex: IN is 1048577 bytes; at most 1048576 bytes are read\n"},
      {"voices install IN", 512u << 20, "kelvo voices: IN is 536870913 bytes; at most 536870912 bytes are read\n"},
      {"script IN", 16u << 20, "kelvo script: IN is 16777217 bytes; at most 16777216 bytes are read\n"},
  };
  const auto in = [&](std::string text) {
    for (std::size_t at = text.find("IN"); at != std::string::npos; at = text.find("IN", at + big.size()))
      text.replace(at, 2, big);
    return text;
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.args);
    fs::remove_all(home_);
    fs::remove(big);
    std::ofstream(big) << "<gpx>";
    fs::resize_file(big, r.bound + 1);
    const Result said = kelvo(in(r.args), Stderr::Only);
    EXPECT_EQ(said.status, 1);
    EXPECT_EQ(said.out, in(r.says));
    EXPECT_FALSE(fs::exists(home_)) << "the home was made";
  }
}

// An output that is standard output (named /dev/stdout, /dev/fd/1 or through a link to /proc/self/fd/1) gets
// the data alone, whole; what the command says goes to standard error.
TEST_F(NamedFilesTest, AnOutputThatIsStandardOutputCarriesTheDataAlone) {
  storeARide();
  fs::create_symlink("/dev/stdout", dir_ + "/stdout-link");
  fs::create_symlink("/proc/self/fd/1", dir_ + "/fd-link");
  // Each writer through one of the names, into a file or a pipe.
  const std::string names[] = {dir_ + "/stdout-link", "/dev/fd/1", dir_ + "/fd-link"};
  const std::vector<Writer> all = writers();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Writer& w = all[i];
    const std::string& out = names[i % 3];
    const bool piped = i % 2 == 1;
    SCOPED_TRACE(withOut(w.args, out) + (piped ? " | cat" : ""));
    const std::string line =
        kelvoLine(withOut(w.args, out)) + " 2>" + dir_ + "/err" + (piped ? " | cat > " : " > ") + dir_ + "/data";
    const Result r = runShell(line + "; echo $?");
    EXPECT_EQ(r.out, "0\n") << readAll(dir_ + "/err");
    EXPECT_TRUE(w.whole(readAll(dir_ + "/data"))) << readAll(dir_ + "/data").size() << " bytes\n"
                                                  << readAll(dir_ + "/err");
    // What the command says is on standard error: the path written, the clips said, the ride.
    EXPECT_TRUE(has(readAll(dir_ + "/err"), withOut(w.says, out))) << readAll(dir_ + "/err");
    EXPECT_TRUE(fs::is_symlink(dir_ + "/stdout-link"));
  }
  // A script read from standard input has printed its lines there before a png step names it: the step fails.
  const Result r = runShell("printf 'show choice\\npng /dev/stdout\\n' | " + kelvoLine("script -") + " 2>" + dir_ +
                            "/err > " + dir_ + "/data; echo $?");
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(readAll(dir_ + "/err"),
            "kelvo script: line 2: failed: png \"/dev/stdout\" is standard output, which "
            "carries the command's own lines: write it somewhere else\n");
  EXPECT_FALSE(has(readAll(dir_ + "/data"), "PNG"));
}

// A ride or an import stored, then standard output that cannot be written: the command fails and says what
// was stored, so a script that retries does not store it twice.
TEST_F(NamedFilesTest, AStoredRideIsSaidWhenStandardOutputFails) {
  struct Case {
    std::string args, redirect, stored;
  };
  const Case cases[] = {
      {"ride --gpx " + kTrack + " --every 0", ">/dev/full", "ride 1 was stored"},
      {"ride --gpx " + kTrack + " --every 0", ">&-", "ride 2 was stored"},
      {"import " + kTrack + " --route 0 --confirm", ">/dev/full", "ride 3 was stored"},
      {"import " + kTrack + " --route 0 --confirm", ">&-", "ride 4 was stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " " + c.redirect);
    const Result r = runShell(kelvoLine(c.args) + " " + c.redirect + " 2>" + dir_ + "/err; echo $?");
    EXPECT_EQ(r.out, "1\n");
    const std::string err = readAll(dir_ + "/err");
    EXPECT_TRUE(has(err, "standard output")) << err;
    EXPECT_TRUE(has(err, c.stored + "\n")) << err;
  }
}

// A signal after a ride is imported, or after an output is put in place, ends the command by that signal and
// says what was stored or written first.
TEST_F(NamedFilesTest, ASignalAfterAStoreOrAReplacementSaysWhatStays) {
  storeARide();
  const std::string out = dir_ + "/out.file";
  struct Case {
    std::string args, point, says;
    int signal;
  };
  const Case cases[] = {
      {"import " + kTrack + " --route 0 --confirm", "import-stored",
       "kelvo import: ended by SIGTERM after ride 2 was stored\n", SIGTERM},
      {"export 1 --format gpx --out " + out, "output-placed",
       "kelvo export: ended by SIGINT after " + out + " was replaced\n", SIGINT},
      {"render run --run 1 --out " + out, "output-placed",
       "kelvo render: ended by SIGTERM after " + out + " was replaced\n", SIGTERM},
      {"announce --run 1 --out " + out, "output-placed",
       "kelvo announce: ended by SIGHUP after " + out + " was replaced\n", SIGHUP},
      {"speak --voice Kit --voices-dir " + voices_ + " --out " + out + " mama", "output-placed",
       "kelvo speak: ended by SIGINT after " + out + " was replaced\n", SIGINT},
      // The command done, the process winding down: what it did is still said.
      {"import " + kTrack + " --route 0 --confirm", "command-ended",
       "kelvo import: ended by SIGINT after ride 3 was stored\n", SIGINT},
      {"export 1 --format gpx --out " + out, "command-ended",
       "kelvo export: ended by SIGHUP after " + out + " was replaced\n", SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::ofstream(out) << "earlier\n";
    std::vector<std::string> argv{"--home", home_, "--now", now_};
    for (const std::string& w : words(c.args)) argv.push_back(w);
    EXPECT_TRUE(endKelvoPausedAt(argv, c.point, c.signal, out_)) << readAll(out_);
    EXPECT_TRUE(has(readAll(out_), c.says)) << readAll(out_);
    EXPECT_EQ(scratchFiles(dir_), std::vector<std::string>{});
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
