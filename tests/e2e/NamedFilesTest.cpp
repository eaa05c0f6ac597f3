// The files a user names, as every writer and reader takes them: an output named through a link is written
// where the link points and the link stays; what is no regular file (a pipe, a FIFO, a terminal, a device, a
// file standard output appends to) is written into as it is; no output lands in the home's scratch folder,
// among what any home keeps (by whatever path reaches it) or in a folder the command reads; the launch's
// clearing never follows a link out of the home; a file anywhere in the Inbox is read where it stands; and
// an input that is there but cannot be read is said, with the real reason, before the home is made.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace kelvo::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
const std::string kQuiet = "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" ";

// A command that writes a file the user names, OUT standing for it, and how its file begins.
struct Writer {
  std::string args, begins;
};

std::string withOut(const std::string& args, const std::string& out) {
  const std::size_t at = args.find("OUT");
  return args.substr(0, at) + out + args.substr(at + 3);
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

class NamedFilesTest : public ::testing::Test {
 public:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  std::string kelvoLine(const std::string& args) const {
    return kQuiet + std::string(KELVO_EXE) + " --home " + home_ + " --now " + now_ + " " + args;
  }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) const {
    return runKelvo("--home " + home_ + " --now " + now_ + " " + args, err);
  }
  // A home with ride 1 stored, and a voice to speak with.
  void storeARide() {
    ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
    ASSERT_EQ(makeTestVoice(voices_ + "/Kit", "--name Kit --diphone 1 --language-id enu"), 0);
  }
  std::vector<Writer> writers() const {
    return {
        {"export 1 --format gpx --out OUT", "<?xml"},
        {"render run --run 1 --out OUT", "\x89PNG"},
        {"ride --gpx " + kTrack + " --every 0 --snapshot end:map:OUT", "\x89PNG"},
        {"announce --run 1 --out OUT", "RIFF"},
        {"--audio-out OUT announce --run 1", "RIFF"},
        {"speak --voice Kit --voices-dir " + voices_ + " --out OUT mama", "FORM"},
    };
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
};

// How an output is named, and the file it leads to: the output begins the file, or follows what the file
// held ("earlier") when standard output appends to it.
struct Way {
  std::string name, out, redirect, file;
  bool appended;
};

// Each writer through each way: it ends well, every link stays a link, and the file holds what it wrote.
void expectWrittenThrough(const NamedFilesTest& test, const std::string& dir, const std::vector<Way>& ways) {
  const std::string d = dir + "/";
  for (const Writer& w : test.writers()) {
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
}

// A link to a file, to a file not there yet, to another link: what it names is written and the link stays.
TEST_F(NamedFilesTest, AnOutputThroughALinkIsWrittenWhereItPointsAndTheLinkStays) {
  storeARide();
  const std::string d = dir_ + "/";
  expectWrittenThrough(*this, dir_,
                       {
                           {"a link to a file", d + "link", "", d + "file", false},
                           {"a link to a file not there", d + "link", "", d + "new", false},
                           {"a link to a link to a file", d + "link2", "", d + "file", false},
                       });
}

// Standard output appended to a file (>> f), named as /dev/stdout (through a link of the test's, so that a
// faulty writer replaces that link, not the system's), /dev/fd/1 or a link to /proc/self/fd/1:
// what the file held stays and the output follows it.
TEST_F(NamedFilesTest, AnOutputToStandardOutputAppendedToAFileFollowsWhatTheFileHeld) {
  storeARide();
  const std::string d = dir_ + "/";
  expectWrittenThrough(*this, dir_,
                       {
                           {"a link to /dev/stdout", d + "stdout-link", " >> " + d + "file", d + "file", true},
                           {"/dev/fd/1", "/dev/fd/1", " >> " + d + "file", d + "file", true},
                           {"a link to /proc/self/fd/1", d + "fd-link", " >> " + d + "file", d + "file", true},
                       });
}

// A pipe (standard output, or a link to it), a FIFO, a terminal and a device are written into as they are:
// nothing is renamed over them and their times are not set.
TEST_F(NamedFilesTest, WhatIsNoRegularFileIsWrittenIntoAsItIs) {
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
  for (const Writer& w : writers()) {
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
        for (int wait = 0; wait < 100 && readAll(d + "got").find(w.begins) == std::string::npos; ++wait)
          ::usleep(20000);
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
  // A terminal.
  const Result r = runShell("script -qec '" + kelvoLine("export 1 --format gpx --out " + d + "stdout-link") + "' " + d +
                            "typescript > /dev/null; echo $?");
  EXPECT_EQ(r.out, "0\n");
  EXPECT_TRUE(has(readAll(d + "typescript"), "<gpx")) << readAll(d + "typescript");
}

// The home's scratch folder is cleared when a command ends: an output there is refused, by whatever path.
TEST_F(NamedFilesTest, NoOutputIsWrittenIntoTheHomesScratchFolder) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  fs::create_symlink(home_ + "/tmp", dir_ + "/tmp-link");
  const std::map<std::string, std::string> before = treeOf(dir_);
  for (const Writer& w : writers()) {
    for (const std::string& out :
         {home_ + "/tmp/x.out", home_ + "/tmp/sub/x.out", dir_ + "/tmp-link/x.out", home_ + "/tmp/announcement.wav"}) {
      SCOPED_TRACE(withOut(w.args, out));
      const Result r = kelvo(withOut(w.args, out), Stderr::Only);
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_TRUE(has(r.out, "in the home's scratch folder")) << r.out;
      EXPECT_TRUE(has(r.out, "; nothing was done\n")) << r.out;
    }
  }
  EXPECT_EQ(treeOf(dir_), before);
}

// A second mount of the home, or of a folder or a file it keeps, is the home: every writer is refused over
// what it keeps, a file there or one not there yet, and with the home named by the second path too.
TEST_F(NamedFilesTest, ASecondMountOfTheHomeIsTheHome) {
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
  for (const Case& c : cases) {
    for (const Writer& w : writers()) {
      SCOPED_TRACE(c.mounts + ": --home " + c.home + " " + withOut(w.args, c.out));
      const std::string command = kQuiet + std::string(KELVO_EXE) + " --home " + c.home + " " + withOut(w.args, c.out);
      const Result r = runShell("unshare -m sh -c '" + c.mounts + " && " + command + " 2>&1 >/dev/null'");
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_TRUE(has(r.out, "the home keeps: write it somewhere else; nothing was done")) << r.out;
    }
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
TEST_F(NamedFilesTest, NoOutputIsWrittenAmongAnotherHomesFiles) {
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
  for (const bool inUse : {false, true}) {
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
  }
  ::close(held);
  EXPECT_EQ(treeOf(other), before);
  EXPECT_EQ(kelvo("render run --out " + other + "/beside.png", Stderr::Only).status, 0);
}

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
TEST_F(NamedFilesTest, AnInputThatCannotBeReadIsSaidBeforeTheHome) {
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
  struct Reader {
    std::string args, says;
  };
  const Reader readers[] = {
      {"ride --gpx IN", "kelvo ride: "}, {"import IN", "kelvo import: "},         {"fit IN", "kelvo fit: "},
      {"hex IN", "kelvo hex: "},         {"voices install IN", "kelvo voices: "}, {"db upgrade IN", "kelvo db: "},
      {"script IN", "kelvo script: "},
  };
  const auto expectRefused = [&](const std::string& args, const std::string& says) {
    SCOPED_TRACE(args);
    const Result r = runShell("timeout 60 env " + kelvoLine(args) + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, says + "\n")) << r.out;
    EXPECT_FALSE(fs::exists(home_)) << "the home was made";
  };
  for (const Reader& reader : readers) {
    for (const Kind& kind : kinds) {
      const std::size_t at = reader.args.find("IN");
      expectRefused(reader.args.substr(0, at) + kind.path + reader.args.substr(at + 2),
                    reader.says + "cannot read " + kind.path + ": " + kind.why);
    }
  }
  for (const std::string& command : {std::string("voices"), "speak --voice Kit --out " + d + "a.aiff mama"}) {
    const std::string name = command.substr(0, command.find(' '));
    expectRefused(command + " --voices-dir " + d + "nonexist",
                  "kelvo " + name + ": there is no folder " + d + "nonexist");
    expectRefused(command + " --voices-dir " + d + "empty", "kelvo " + name + ": " + d + "empty is not a folder");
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
  for (const Reader& reader : readers) {
    const std::size_t at = reader.args.find("IN");
    const std::string args = reader.args.substr(0, at) + d + "locked.gpx" + reader.args.substr(at + 2);
    SCOPED_TRACE(args);
    const Result r =
        runShell(kQuiet + as + std::string(KELVO_EXE) + " --home " + home_ + " " + args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, reader.says + "cannot read " + d + "locked.gpx: Permission denied\n")) << r.out;
    EXPECT_FALSE(fs::exists(home_)) << "the home was made";
  }
}

}  // namespace
}  // namespace kelvo::e2e
