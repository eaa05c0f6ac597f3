// The home's own folders and files as a command uses them: a folder it writes into or removes from that is
// exchanged for a link to a user's folder while it runs is never written through or emptied (what it does
// stays in the folder it opened, or is refused), and a FIFO where the home keeps a file it reads or appends
// to is never waited on: the command goes on or ends, saying why.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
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
const std::string kFifo = "it is a FIFO, not a regular file";

// Everything under `folder`: each entry's kind, and each file's size and a digest of its bytes, by its path.
std::map<std::string, std::string> treeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    const std::string bytes = fs::is_regular_file(status) ? readAll(it->path().string()) : "";
    tree[it->path().string()] = std::to_string(static_cast<int>(status.type())) +
                                (fs::is_regular_file(status) ? " " + std::to_string(bytes.size()) + " bytes " +
                                                                   std::to_string(std::hash<std::string>{}(bytes))
                                                             : "");
  }
  return tree;
}

class HomeFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  // Runs kelvo ARGS held at the pause point `point` ("NAME" or "NAME:N", its N-th time) until `meanwhile` has changed
  // the home, then lets it go on. Its exit status; -1 when a signal ended it, -2 when it never paused there, -3 when it
  // did not end within a minute (it is then killed). What it printed is in out_.
  int runChangedAt(const std::vector<std::string>& words, const std::string& point,
                   const std::function<void()>& meanwhile) const {
    std::vector<std::string> argv{"--home", home_};
    argv.insert(argv.end(), words.begin(), words.end());
    const pid_t pid = spawnKelvo(argv, out_, {"KELVO_PAUSE_AT=" + point});
    if (pid < 0) return -2;
    int status = 0;
    bool paused = false;
    for (int i = 0; i < 3000 && !paused; ++i) {
      paused = has(readAll(out_), "kelvo: paused at " + point.substr(0, point.find(':')));
      if (!paused && ::waitpid(pid, &status, WNOHANG) == pid) return -2;
      if (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (paused) meanwhile();
    ::kill(pid, paused ? SIGUSR1 : SIGKILL);
    for (int i = 0; i < 3000; ++i) {
      if (::waitpid(pid, &status, WNOHANG) == pid) return !paused ? -2 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -3;
  }

  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) const {
    return runKelvo("--home " + home_ + " " + args, err);
  }

  // The home's `folder` moved aside and a link to `to` put in its place; putBack undoes it.
  static void swapForLink(const std::string& folder, const std::string& to) {
    fs::rename(folder, folder + ".moved");
    fs::create_directory_symlink(to, folder);
  }
  static void putBack(const std::string& folder) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder + ".moved", ec))) return;
    fs::remove_all(folder, ec);
    fs::rename(folder + ".moved", folder, ec);
  }
  // Runs `words` with `folder` swapped for a link to the user's folder at `point`: the command ends with
  // `status` (-4: whatever it ends with, so long as it ends) saying `says`, and the user's folder is as `kept`.
  void expectNotWrittenThrough(const std::vector<std::string>& words, const std::string& point,
                               const std::string& folder, int status, const std::string& says,
                               const std::map<std::string, std::string>& kept) {
    const int ended = runChangedAt(words, point, [&] { swapForLink(folder, mine_); });
    if (status == -4)
      EXPECT_GE(ended, 0) << readAll(out_);
    else
      EXPECT_EQ(ended, status) << readAll(out_);
    EXPECT_TRUE(has(readAll(out_), says)) << readAll(out_);
    EXPECT_EQ(treeOf(mine_), kept) << "the user's folder was written through";
    putBack(folder);
  }

  ScratchDir scratch_{"kelvo-home-folders"};
  const std::string dir_ = scratch_.path();
  const std::string home_ = dir_ + "/home";
  const std::string mine_ = dir_ + "/mine";
  const std::string out_ = dir_ + "/said.txt";
};

// While a command runs, a folder of the home it writes into or removes from becomes a link to a user's folder
// holding files of the names it uses: the user's folder stays as it was, and the command does its work in the
// home's own folder (or refuses, where that folder is what the home keeps).
TEST_F(HomeFoldersTest, AFolderSwappedForALinkIsNeverWrittenThroughOrEmptied) {
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  ASSERT_TRUE(kelvo::test::writeZip(dir_ + "/kit.zip", kelvo::test::kitVoiceEntries("kitvoice")));
  ASSERT_EQ(kelvo("voices install " + dir_ + "/kit.zip", Stderr::Drop).status, 0);
  sqlExec(home_ + "/Documents/Kelvo.db", "UPDATE calendar SET syncEnabled=1 WHERE key=1");
  for (const std::string folder : {"/Documents/Inbox", "/Calendars"}) fs::create_directories(home_ + folder);
  fs::create_directories(mine_ + "/kitvoice");
  fs::create_directories(mine_ + "/voice-unpacking/new");
  for (const std::string file : {"/ride-small.gpx", "/announcement.wav", "/kitvoice/kitvoice.ini",
                                 "/voice-unpacking/new/keep.txt", "/Calendar-0.ics"})
    std::ofstream(mine_ + file) << "mine";
  const std::map<std::string, std::string> kept = treeOf(mine_);
  struct Case {
    std::vector<std::string> words;
    std::string point, folder;  // the folder of the home swapped for a link to mine_
    int status;                 // -4: whatever it ends with, so long as it ends
    std::string says;
  };
  const Case cases[] = {
      {{"import", kTrack, "--route", "0", "--confirm"}, "import-launched", "/Documents/Inbox", 0, "run ID: 2"},
      {{"voices", "install", dir_ + "/kit.zip"},
       "voice-unpacked",
       "/Documents/Voices",
       1,
       home_ + "/Documents/Voices is a symbolic link, not the home's own folder; nothing was installed"},
      {{"voices", "install", dir_ + "/kit.zip"}, "voice-unpacked", "/tmp", 0, "kitvoice\t"},
      // Once the voice is in (it replaced the one before: the third time), the list shown is the home's.
      {{"voices", "install", dir_ + "/kit.zip"},
       "voice-placing:3",
       "/Documents/Voices",
       0,
       "\tpath=" + home_ + "/Documents/Voices/kitvoice/kitvoice.ini\n"},
      {{"announce"}, "home-ready", "/tmp", 0, "wav: "},
      {{"ride", "--gpx", kTrack, "--every", "0"}, "home-ready", "/Calendars", -4, "run 3: done"},
      {{"ride", "--gpx", kTrack, "--every", "0"}, "home-ready", "/Library/Preferences", -4, "run 4: done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " with " + c.folder + " a link");
    const std::string folder = home_ + c.folder;
    expectNotWrittenThrough(c.words, c.point, folder, c.status, c.says, kept);
  }
  EXPECT_TRUE(fs::exists(home_ + "/Documents/Voices/kitvoice/kitvoice.ini"));
}

// The commands of the table below by what they work on, each group a home of its own: the database (its runs
// counted through the group), the upload queue and the launch, the voices.
class HomeFoldersSwapTest : public HomeFoldersTest, public ::testing::WithParamInterface<const char*> {
 protected:
  bool inGroup(std::size_t row) const {
    const std::string group = GetParam();
    if (group == "Database") return row <= 2 || row == 8 || row == 9 || row == 14;
    if (group == "UploadsAndLaunch") return row >= 3 && row <= 7;
    return row >= 10 && row <= 13;  // Voices
  }
};

// The same with the folders that hold the rest: Documents (the database and its journal, the log as it turns over
// to a new file, the queued uploads, the copy `db upgrade` makes, the voices and the Inbox within it) and Library
// (the settings' folder within it). The user's folder the link names holds what the home's held when it was
// swapped, so a file of every name the command uses: it stays as it was, and what the command does stays in the
// home's own folder, the one it locked (or is refused, where the folder is opened anew).
TEST_P(HomeFoldersSwapTest, DocumentsAndLibrarySwappedForLinksAreNeverWrittenThrough) {
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  ASSERT_TRUE(kelvo::test::writeZip(dir_ + "/kit.zip", kelvo::test::kitVoiceEntries("kitvoice")));
  const std::string documents = home_ + "/Documents", given = dir_ + "/given.db";
  fs::copy_file(documents + "/Kelvo.db", given);
  // A request that fails at once (nothing listens there).
  const auto queueARequest = [&] {
    std::ofstream(documents + "/ride.gpx") << readAll(kTrack);
    std::ofstream(documents + "/1.upload2") << "URL: http://127.0.0.1:1/upload-3/\nMethod: POST\nQuiet: yes\n"
                                               "Keep-Upon-Failure: no\nRestart: no\nInput: ride.gpx\n"
                                               "Output: ride.gpx\nRemove-Input: yes\n";
  };
  // The user's folder differs from the home's in what a command reads: a request of its own, a voice of its own,
  // a database that is none.
  const auto mineDiffers = [&] {
    std::ofstream(mine_ + "/7.upload2") << "URL: http://127.0.0.1:1/mine/\nMethod: POST\nInput: mine.gpx\n";
    ASSERT_TRUE(kelvo::test::writeKitVoice(mine_ + "/Voices/minevoice", "minevoice"));
    std::ofstream(mine_ + "/Kelvo.db", std::ios::trunc) << "not a database";
  };
  struct Case {
    std::vector<std::string> words;
    std::string folder;            // the folder of the home swapped for a link to mine_, at home-ready
    std::function<void()> before;  // what the home holds first
    int status;                    // -4: whatever it ends with, so long as it ends
    std::string says;
    std::function<void()> mine = nullptr;    // what makes the user's folder differ from the home's
    std::string never = "";                  // what is said only of what the user's folder holds
    const std::string* saysLater = nullptr;  // what it says, known once `before` ran
  };
  std::string homeAnnounces;
  const std::string voiceLine = "\tpath=" + documents + "/Voices/kitvoice/kitvoice.ini\n";
  // An Input to send that is a FIFO: what the log says of it is said only of what the user's folder holds.
  const auto mineSends = [&] {
    fs::remove(mine_ + "/ride.gpx");
    ASSERT_EQ(::mkfifo((mine_ + "/ride.gpx").c_str(), 0600), 0);
  };
  // A note of work owed for a ride never stored, in the home's folder alone: it is found, and dropped.
  const auto owed = [&] { std::ofstream(documents + "/99-0.owed") << "Work: calendar\nRun: 999\nStart: 1\n"; };
  const auto mineOwesNothing = [&] { fs::remove(mine_ + "/99-0.owed"); };
  const Case cases[] = {
      {{"db", "upgrade", given}, "/Documents", [&] { fs::remove(documents + "/Kelvo.db"); }, 0, "maintenance: 0"},
      {{"ride", "--gpx", kTrack, "--every", "0"}, "/Documents", nullptr, 0, "run 2: done"},
      {{"import", kTrack, "--route", "0", "--confirm"}, "/Documents", nullptr, 0, "run ID: 3"},
      {{"uploads", "send"},
       "/Documents",
       queueARequest,
       -4,
       "not sent: ride.gpx: Could not connect to the server.\nleft queued: 1\n"},
      // What is read is read in the Documents the command holds too: the queue listed, the database checked
      // after its upgrade in place, the voices listed.
      {{"--verbose", "uploads", "send"},
       "/Documents",
       queueARequest,
       -4,
       "left queued: 1\n",
       mineSends,
       "reading the Input ride.gpx failed"},
      {{"--verbose", "launch"}, "/Documents", owed, 0, "99-0.owed dropped: its ride was never stored", mineOwesNothing},
      // A launch asked for support mode takes it from a marker the last such launch left in the home alone.
      {{"--verbose", "launch", "--upside-down"},
       "/Documents",
       nullptr,
       0,
       "",
       [&] { std::ofstream(mine_ + "/SupportMode.txt") << ""; },
       "appInitStage2, support mode"},
      {{"uploads"}, "/Documents", nullptr, 0, "1.upload2\n  App-Instance-ID: ", mineDiffers, "7.upload2"},
      // The home's database named by another link to it: upgraded in place.
      {{"db", "upgrade", dir_ + "/linked.db"},
       "/Documents",
       [&] {
         fs::remove(dir_ + "/linked.db");
         fs::create_hard_link(documents + "/Kelvo.db", dir_ + "/linked.db");
       },
       0,
       "maintenance: 0 (nothing to do)\nversion: ",
       mineDiffers},
      {{"db", "vacuum"}, "/Documents", nullptr, 0, "integrity: ok"},
      // The voice lands in the home's own folder (below), and is listed from there.
      {{"voices", "install", dir_ + "/kit.zip"}, "/Documents", nullptr, 0, voiceLine, mineDiffers, "minevoice"},
      {{"voices"}, "/Documents", nullptr, 0, voiceLine, mineDiffers, "minevoice"},
      // The home's voice speaks, though the user's folder has none of its name.
      {{"speak", "--voice", "kitvoice", "--out", dir_ + "/spoken.aiff", "mama"},
       "/Documents",
       nullptr,
       0,
       "",
       [&] { fs::remove_all(mine_ + "/Voices/kitvoice"); }},
      // Announced with the home's voice: as long as when nothing is swapped.
      {{"announce"},
       "/Documents",
       [&] {
         homeAnnounces = kelvo("announce", Stderr::Drop).out;
         ASSERT_TRUE(has(homeAnnounces, "wav: ")) << homeAnnounces;
       },
       0,
       "",
       [&] { fs::remove_all(mine_ + "/Voices/kitvoice"); },
       "",
       &homeAnnounces},
      {{"ride", "--gpx", kTrack, "--every", "0"},
       "/Library",
       [&] { fs::remove_all(home_ + "/Library/Preferences"); },
       -4,
       "run 4: done"},
  };
  ASSERT_EQ(std::size(cases), 15u);
  for (std::size_t row = 0; row < std::size(cases); ++row) {
    if (!inGroup(row)) continue;
    const Case& c = cases[row];
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : "") + " with " + c.folder + " a link");
    const std::string folder = home_ + c.folder;
    if (c.before) c.before();
    // The log's file one line short of turning over.
    const std::string log = documents + "/applog.01";
    fs::resize_file(log, 524288 - 2048);
    fs::remove_all(mine_);
    fs::copy(folder, mine_, fs::copy_options::recursive);
    if (c.mine) c.mine();
    const std::map<std::string, std::string> kept = treeOf(mine_);
    expectNotWrittenThrough(c.words, "home-ready", folder, c.status, c.saysLater ? *c.saysLater : c.says, kept);
    EXPECT_TRUE(c.never.empty() || !has(readAll(out_), c.never)) << readAll(out_);
  }
  // The work was done in the home's own folder: its request kept there as said, its log turned over, its
  // database whole.
  const std::string group = GetParam();
  EXPECT_TRUE(fs::exists(documents + "/1.upload2"));
  EXPECT_TRUE(fs::exists(documents + "/applog.02"));
  EXPECT_EQ(sqlInt(documents + "/Kelvo.db", "SELECT COUNT(*) FROM run"), group == "Database" ? 4 : 1);
  EXPECT_EQ(fs::exists(documents + "/Voices/kitvoice/kitvoice.ini"), group == "Voices");
}

INSTANTIATE_TEST_SUITE_P(Groups, HomeFoldersSwapTest, ::testing::Values("Database", "UploadsAndLaunch", "Voices"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A FIFO without a writer where the home keeps a file that is read or appended to (the log's file, a voice's
// databases) is never waited on: each command ends, says why, and the others go on without the file.
class HomeFIFOTest : public HomeFoldersTest {
 protected:
  static void fifoInPlaceOf(const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  }
  // What kelvo ARGS says, on both outputs, then "status N".
  Result run(const std::string& args) const {
    return runShell("timeout 30 " + std::string(KELVO_EXE) + " --home " + home_ + " " + args +
                    " 2>&1; echo \"status $?\"");
  }
};

// The log's newest file: no command waits on it, and each says why it has no log.
TEST_F(HomeFIFOTest, TheLogsFileIsNeverWaitedOn) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string log = home_ + "/Documents/applog.01";
  fifoInPlaceOf(log);
  const std::string said = "kelvo: the log is not read or written: " + log + ": it is a FIFO, not a regular file\n";
  for (const auto& [args, status] : std::vector<std::pair<std::string, int>>{{"log", 1}, {"runs", 0}}) {
    SCOPED_TRACE(args);
    const Result r = run(args);
    EXPECT_TRUE(has(r.out, said)) << r.out;
    EXPECT_TRUE(has(r.out, "status " + std::to_string(status) + "\n")) << r.out;
  }
  // A folder in its place is said as what it is.
  fs::remove(log);
  fs::create_directory(log);
  const Result folder = run("runs");
  EXPECT_TRUE(has(folder.out, "kelvo: the log is not read or written: " + log + ": it is a folder\nAll\n"))
      << folder.out;
  // A link to a user's file, whether the file is there or not: never appended to, nor made.
  fs::remove(log);
  const std::string users = dir_ + "/users-notes.txt";
  for (const bool there : {true, false}) {
    SCOPED_TRACE(there ? "the user's file there" : "the link dangling");
    fs::remove(users);
    if (there) std::ofstream(users) << "mine\n";
    fs::remove(log);
    fs::create_symlink(users, log);
    for (const auto& [args, status] : std::vector<std::pair<std::string, int>>{
             {"runs", 0}, {"ride --gpx " + kTrack + " --every 0", 0}, {"db vacuum", 0}, {"log", 1}}) {
      SCOPED_TRACE(args);
      const Result r = run(args);
      EXPECT_TRUE(
          has(r.out, "kelvo: the log is not read or written: " + log + ": it is a symbolic link, not a regular file\n"))
          << r.out;
      EXPECT_TRUE(has(r.out, "status " + std::to_string(status) + "\n")) << r.out;
      EXPECT_FALSE(has(r.out, "mine")) << r.out;
    }
    EXPECT_EQ(fs::exists(users), there);
    if (there) {
      EXPECT_EQ(readAll(users), "mine\n");
    }
    EXPECT_TRUE(fs::is_symlink(log));
  }
}

// Run as another user, a sanitized kelvo could not read the leak suppressions where the checkout lies in a folder
// only its owner may enter, and would fail at its exit for that alone.
const std::string kNoLeakCheck = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";

// A file of the log, or its folder, that the user kelvo runs as may not open (another user's): every command that
// meets it says so, naming it, and `log` fails, showing what it could read.
TEST_F(HomeFIFOTest, ALogFileAnotherUserOwnsIsSaid) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user is made as root";
  if (runShell("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null && echo yes").out != "yes\n")
    GTEST_SKIP() << "run as root without setpriv";
  const std::string documents = home_ + "/Documents";
  const std::string newest = documents + "/applog.01", older = documents + "/applog.02";
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  const auto asNobody = [&](const std::string& args) {
    return runShell(kNoLeakCheck + "timeout 30 " + nobody + KELVO_EXE + " --home " + home_ + " " + args +
                    " 2>&1; echo \"status $?\"");
  };
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  std::ofstream(older) << "an older line\n";
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  ASSERT_EQ(runShell("chown -R 65534:65534 " + home_ + " && echo ok").out, "ok\n");
  const Result readable = asNobody("log");
  ASSERT_TRUE(has(readable.out, "an older line\n") && has(readable.out, "status 0\n")) << readable.out;
  const std::string opened = "kelvo: the log is not read or written: " + newest;
  struct Case {
    const char* name;
    std::string path;  // made root's, private
    std::string said;  // what `log` says of it, and `runs` too when the newest file is the one
    bool olderShown;   // `log` still shows the older file's line
  };
  const Case cases[] = {
      {"the newest file", newest, opened + ": it is not writable by this user (it belongs to another user)\n", true},
      {"an older file", older,
       "kelvo log: the log is not read: " + older + ": it is not readable by this user (it belongs to another user)\n",
       false},
      {"the folder", documents, opened + ": its folder is not open by this user (the folder belongs to another user)\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chown(c.path.c_str(), 0, 0), 0);
    fs::permissions(c.path, fs::perms::owner_read | fs::perms::owner_write |
                                (fs::is_directory(c.path) ? fs::perms::owner_exec : fs::perms::none));
    const Result log = asNobody("log");
    EXPECT_TRUE(has(log.out, c.said)) << log.out;
    EXPECT_EQ(count(log.out, "the log is not read"), 1u) << log.out;
    EXPECT_TRUE(has(log.out, "status 1\n")) << log.out;
    EXPECT_EQ(has(log.out, "an older line\n"), c.olderShown) << log.out;
    if (c.path != older) {
      const Result runs = asNobody("runs");
      EXPECT_TRUE(has(runs.out, c.said)) << runs.out;
    }
    ASSERT_EQ(::chown(c.path.c_str(), 65534, 65534), 0);
  }
}

// The database, or the folder its journal goes in, that the user kelvo runs as may not write (another user's): a
// command that only shows what is stored reads it as it is, with a note; the others fail; both name the file and
// say what is wrong in plain words.
TEST_F(HomeFIFOTest, ADatabaseThisUserMayNotWriteIsSaidPlainly) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user is made as root";
  if (runShell("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null && echo yes").out != "yes\n")
    GTEST_SKIP() << "run as root without setpriv";
  // The track and the application's texts are read from the checkout, which may lie in a folder only root enters.
  if (runShell("setpriv --reuid=65534 --regid=65534 --clear-groups test -r " + kTrack + " && echo yes").out != "yes\n")
    GTEST_SKIP() << "the checkout is not readable by another user";
  const auto asNobody = [&](const std::string& args) {
    return runShell(kNoLeakCheck +
                    "timeout 30 setpriv --reuid=65534 "
                    "--regid=65534 --clear-groups " +
                    std::string(KELVO_EXE) + " --home " + home_ + " " + args + " 2>&1; echo \"status $?\"");
  };
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  ASSERT_EQ(runShell("chown -R 65534:65534 " + home_ + " && echo ok").out, "ok\n");
  const std::string documents = home_ + "/Documents", db = documents + "/Kelvo.db";
  const int launches = sqlInt(db, "SELECT appLaunchCount FROM kelvo");
  struct Case {
    std::string path;  // made root's, readable by all when `readable`
    bool readable;
    std::string said;
  };
  const Case cases[] = {
      {db, true, db + " cannot be written: it is not writable by this user (it belongs to another user)"},
      {documents, true,
       db + " cannot be written: its folder is not writable by this user (the folder belongs to another user)"},
      {db, false, db + " cannot be read: it is not readable by this user (it belongs to another user)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ASSERT_EQ(::chown(c.path.c_str(), 0, 0), 0);
    const fs::perms mode = fs::status(c.path).permissions();
    if (c.readable)
      fs::permissions(c.path,
                      fs::perms::group_read | fs::perms::others_read |
                          (fs::is_directory(c.path) ? fs::perms::group_exec | fs::perms::others_exec : fs::perms::none),
                      fs::perm_options::add);
    for (const auto& [args, status] : std::vector<std::pair<std::string, int>>{
             {"runs", 0}, {"export 1 --format gpx", 0}, {"launch", 1}, {"ride --gpx " + kTrack + " --every 0", 1}}) {
      SCOPED_TRACE(args);
      const Result r = asNobody(args);
      EXPECT_TRUE(has(r.out, c.said)) << r.out;
      EXPECT_TRUE(has(r.out, "status " + std::to_string(c.readable ? status : 1) + "\n")) << r.out;
      EXPECT_FALSE(has(r.out, "sqlite3_errmsg")) << r.out;
      EXPECT_FALSE(has(r.out, ": SQLStatement: ")) << r.out;
      if (c.readable && status == 0) {
        EXPECT_TRUE(has(r.out, c.said + ", so nothing was written to the home")) << r.out;
        EXPECT_TRUE(has(r.out, args == "runs" ? "11.18 mph" : "<trkpt")) << r.out;
      }
    }
    fs::permissions(c.path, mode);
    ASSERT_EQ(::chown(c.path.c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 1);
  EXPECT_EQ(sqlInt(db, "SELECT appLaunchCount FROM kelvo"), launches);
}

// A voice's databases, in a folder of voices the command is given and in the home's: speaking refuses the voice
// naming the file, and a ride or an announcement goes on without it.
TEST_F(HomeFIFOTest, AVoicesFileIsNeverWaitedOn) {
  ASSERT_EQ(kelvo("ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  const std::string voices = dir_ + "/voices";
  ASSERT_EQ(makeTestVoice(voices + "/Kit", "--name Kit --diphone 1 --language-id enu"), 0);
  struct Case {
    std::string file, args, says;
  };
  const std::string given = dir_ + "/fifo-voices";
  const Case cases[] = {
      {"Kit.dip", "speak --voice Kit --voices-dir " + given + " --out " + dir_ + "/x.aiff mama",
       "kelvo speak: the voice Kit does not open: cannot read " + given + "/Kit/Kit.dip: " + kFifo + "\nstatus 1\n"},
      {"Kit.pro", "speak --voice Kit --voices-dir " + given + " --out " + dir_ + "/x.aiff mama",
       "cannot read " + given + "/Kit/Kit.pro: " + kFifo + "\nstatus 1\n"},
      {"Kit.dic", "announce --run 1", "status 0\n"},
      {"Kit.dip", "ride --gpx " + kTrack + " --every 0", "status 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + ": " + c.args);
    fs::remove_all(home_ + "/Documents/Voices");
    fs::create_directories(home_ + "/Documents/Voices");
    fs::copy(voices + "/Kit", home_ + "/Documents/Voices/Kit");
    fs::remove_all(given);
    fs::copy(voices, given, fs::copy_options::recursive);
    fifoInPlaceOf(given + "/Kit/" + c.file);
    fifoInPlaceOf(home_ + "/Documents/Voices/Kit/" + c.file);
    const Result r = run(c.args);
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
  }
  // The ride left the home free.
  EXPECT_EQ(run("runs").out.find("in use"), std::string::npos);
}

// The database's file: a FIFO (or a folder) in its place is said as what it is by every command that opens it,
// and none waits on it.
TEST_F(HomeFIFOTest, TheDatabasesFileIsSaidAsWhatItIs) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  const std::string fifo = "the database cannot be used: " + db + ": " + kFifo + "\n";
  const std::string folder = "the database cannot be used: " + db + ": it is a folder\n";
  const std::pair<std::string, std::string> cases[] = {
      {"runs", fifo}, {"ride --gpx " + kTrack + " --every 0", fifo}, {"db vacuum", fifo}, {"runs", folder}};
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args + ": " + says);
    fs::remove_all(db);
    if (says == folder)
      fs::create_directory(db);
    else
      fifoInPlaceOf(db);
    const Result r = run(args);
    EXPECT_TRUE(has(r.out, says)) << r.out;
    EXPECT_TRUE(has(r.out, "status 1\n")) << r.out;
  }
}

// A voice's list or description: the voice is left out, and speaking or listing says which file and why.
TEST_F(HomeFIFOTest, AVoicesListOrDescriptionIsSaidAsWhatItIs) {
  const std::string voices = dir_ + "/voices", given = dir_ + "/fifo-voices";
  ASSERT_EQ(makeTestVoice(voices + "/Kit", "--name Kit --diphone 1 --language-id enu"), 0);
  for (const std::string file : {"Kit.ini", "Kit.inf", "Kit.INI"}) {
    SCOPED_TRACE(file);
    fs::remove_all(given);
    fs::copy(voices, given, fs::copy_options::recursive);
    if (file == "Kit.INI") fs::rename(given + "/Kit/Kit.ini", given + "/Kit/Kit.INI");
    fifoInPlaceOf(given + "/Kit/" + file);
    const std::string why = "a voice was passed over: cannot read " + given + "/Kit/" + file + ": " + kFifo + "\n";
    const Result spoken = run("speak --voice Kit --voices-dir " + given + " --out " + dir_ + "/x.aiff mama");
    EXPECT_TRUE(has(spoken.out, "kelvo speak: no voice Kit\nkelvo speak: " + why + "status 1\n")) << spoken.out;
    const Result listed = run("voices --voices-dir " + given);
    EXPECT_TRUE(has(listed.out, "kelvo voices: " + why)) << listed.out;
  }
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
