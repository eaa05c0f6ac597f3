// A command that stores or replaces something and prints after it, ended on the way by a closed pipe or any
// signal (Ctrl-C, Ctrl-\, TERM, HUP): what it stored stays and is said, what it did not store leaves nothing,
// and Ctrl-\ ends a command as Ctrl-C does, its scratch files removed and no core file asked for.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"
#include "support/VoiceArchives.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    default: return "?";
  }
}

class CommandEndedTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }

  std::vector<std::string> args(const std::string& home, const std::vector<std::string>& more) const {
    std::vector<std::string> all{"--home", home};
    all.insert(all.end(), more.begin(), more.end());
    return all;
  }

  int runs(const std::string& home) const {
    // Opened to write, as the next command would: a journal an ended one left is rolled back first.
    return sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run", SQLITE_OPEN_READWRITE);
  }

  ScratchDir scratch_{"kelvo-command-ended"};
  const std::string dir_ = scratch_.path();
  const std::string home_ = dir_ + "/home";
  const std::string err_ = dir_ + "/err.txt";
};

// Standard output a closed pipe: the command ends by SIGPIPE at its first line out. One that stored something
// before it says so, and what it stored stays; an import that had not stored its ride leaves no run behind.
TEST_F(CommandEndedTest, AClosedPipeSaysWhatStaysAndAnImportNotStoredLeavesNothing) {
  ASSERT_EQ(runKelvo("--home " + home_ + " ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  ASSERT_TRUE(kelvo::test::writeZip(dir_ + "/kit.zip", kelvo::test::kitVoiceEntries("kitvoice")));
  std::ofstream(dir_ + "/script.txt") << "show choice\nshow text\n";
  const std::string other = dir_ + "/other";
  struct Case {
    std::string home;
    std::vector<std::string> words;
    std::string says;
    int runs;  // the rides the home holds after it
  };
  const Case cases[] = {
      {home_,
       {"import", kTrack, "--route", "0", "--confirm"},
       "kelvo import: the ride was ended by SIGPIPE and not stored\n",
       1},
      {home_, {"import", kTrack}, "kelvo import: ended by SIGPIPE; no ride was stored\n", 1},
      {home_,
       {"voices", "install", dir_ + "/kit.zip"},
       "kelvo voices install: ended by SIGPIPE after voice kitvoice was installed\n",
       1},
      {home_, {"db", "vacuum"}, "kelvo db: ended by SIGPIPE after " + home_ + "/Documents/Kelvo.db was compacted\n", 1},
      {other,
       {"db", "upgrade", home_ + "/Documents/Kelvo.db"},
       "kelvo db: ended by SIGPIPE after " + other + "/Documents/Kelvo.db was written\n",
       1},
      {home_,
       {"announce"},
       "kelvo announce: ended by SIGPIPE after " + home_ + "/tmp/announcement.wav was written\n",
       1},
      {home_,
       {"script", dir_ + "/script.txt"},
       "kelvo script: ended by SIGPIPE at line 1: what the lines before it did stays\n",
       1},
      {home_,
       {"ride", "--gpx", kTrack, "--every", "1s"},
       "kelvo ride: the ride was ended by SIGPIPE and not stored\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : ""));
    const int status = runKelvoIntoClosedPipe(args(c.home, c.words), err_);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << "\n" << readAll(err_);
    EXPECT_EQ(count(readAll(err_), c.says), 1u) << readAll(err_);
    EXPECT_EQ(runs(c.home), c.runs);
    EXPECT_EQ(sqlInt(c.home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run WHERE import=1 OR routeID=-2"), 0);
  }
  // What was said to stay is there for the next command.
  EXPECT_TRUE(has(runKelvo("--home " + home_ + " voices").out, "kitvoice\t"))
      << runKelvo("--home " + home_ + " voices").out;
  EXPECT_TRUE(fs::is_regular_file(home_ + "/tmp/announcement.wav"));
  EXPECT_EQ(runs(other), 1);
}

// Every signal that ends an import: before its ride is stored nothing stays, not even the rows read from the
// file; once stored, the ride stays and is said.
TEST_F(CommandEndedTest, ASignalEndsAnImportWithItsRideWholeOrNotAtAll) {
  struct Case {
    std::string point;
    int signal;
    bool stored;
  };
  const Case cases[] = {
      {"import-shown", SIGINT, false},  {"import-shown", SIGTERM, false}, {"import-shown", SIGHUP, false},
      {"import-shown", SIGQUIT, false}, {"import-shown", SIGPIPE, false}, {"import-stored", SIGQUIT, true},
      {"import-stored", SIGPIPE, true},
  };
  int stored = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point + " " + signalName(c.signal));
    ASSERT_TRUE(endKelvoPausedAt(args(home_, {"import", kTrack, "--route", "0", "--confirm"}), c.point, c.signal, err_))
        << readAll(err_);
    stored += c.stored;
    const std::string said =
        c.stored ? "kelvo import: ended by " + std::string(signalName(c.signal)) + " after ride " +
                       std::to_string(stored) + " was stored\n"
                 : "kelvo import: the ride was ended by " + std::string(signalName(c.signal)) + " and not stored\n";
    EXPECT_EQ(count(readAll(err_), said), 1u) << readAll(err_);
    EXPECT_EQ(runs(home_), stored);
    EXPECT_EQ(sqlInt(home_ + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run WHERE import=1 OR routeID=-2"), 0);
  }
  const Result list = runKelvo("--home " + home_ + " runs --route -1");
  EXPECT_EQ(list.status, 0) << list.out;
  EXPECT_EQ(runs(home_), stored) << list.out;
}

// Ctrl-\ (SIGQUIT) ends a command as Ctrl-C does: a file being written beside its place is removed and the
// file there before stays, what was stored or put in place is said, and no core file is written, even where
// the limits would let one be.
TEST_F(CommandEndedTest, QuitEndsACommandAsInterruptDoesWithoutACoreFile) {
  ASSERT_EQ(runKelvo("--home " + home_ + " ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
  const std::string work = dir_ + "/work";
  fs::create_directories(work);
  const std::string out = work + "/out.gpx", wav = work + "/played.wav";
  // Cores would be written into the working folder, as large as the limit allows; the sanitizers' own limit
  // is lifted for the commands started here.
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &before), 0);
  struct rlimit lifted = before;
  lifted.rlim_cur = before.rlim_max;
  ASSERT_EQ(::setrlimit(RLIMIT_CORE, &lifted), 0);
  const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "disable_coredump=0").c_str(), 1);
  const fs::path cwd = fs::current_path();
  fs::current_path(work);
  struct Case {
    std::vector<std::string> words;
    std::string point, says;
  };
  const Case cases[] = {
      {{"--audio-out", wav, "ride", "--gpx", kTrack, "--every", "0"},
       "ride-commit",
       "kelvo ride: the ride was ended by SIGQUIT and not stored\n"},
      {{"ride", "--gpx", kTrack, "--every", "0"},
       "ride-stored",
       "kelvo ride: ended by SIGQUIT after ride 2 was stored\n"},
      {{"export", "1", "--format", "gpx", "--out", out}, "output-whole", ""},
      {{"export", "1", "--format", "gpx", "--out", out},
       "output-placed",
       "kelvo export: ended by SIGQUIT after " + out + " was replaced\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " at " + c.point);
    std::ofstream(out) << "earlier\n";
    std::ofstream(wav) << "earlier\n";
    int status = 0;
    EXPECT_TRUE(endKelvoPausedAt(args(home_, c.words), c.point, SIGQUIT, err_, &status)) << readAll(err_);
    EXPECT_FALSE(WCOREDUMP(status)) << "a core file was asked for";
    if (!c.says.empty()) {
      EXPECT_EQ(count(readAll(err_), c.says), 1u) << readAll(err_);
    }
    if (c.point != "output-placed") {
      EXPECT_EQ(readAll(out), "earlier\n");
    }
    EXPECT_EQ(readAll(wav), "earlier\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(work)) {
      const std::string name = entry.path().filename().string();
      if (name != "out.gpx" && name != "played.wav") left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << "a scratch file or a core file was left";
  }
  fs::current_path(cwd);
  ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
  ::setrlimit(RLIMIT_CORE, &before);
  EXPECT_EQ(runs(home_), 2);
}

// A signal as the process starts, before the command is known (a loaded machine takes a second or two there):
// said in the command's words where the command is a ride, plainly otherwise, and the home is not made.
TEST_F(CommandEndedTest, ASignalAsTheProcessStartsIsSaid) {
  struct Case {
    std::vector<std::string> words;
    int signal;
    std::string says;
  };
  const Case cases[] = {
      {{"ride", "--gpx", kTrack, "--every", "0"}, SIGINT, "kelvo ride: the ride was ended by SIGINT and not stored\n"},
      {{"--now", "ride", "replay", "--run", "1"},
       SIGTERM,
       "kelvo replay: the ride was ended by SIGTERM and not stored\n"},
      {{"import", kTrack, "--confirm"}, SIGHUP, "kelvo: ended by SIGHUP as it started; nothing was done\n"},
      {{"runs"}, SIGQUIT, "kelvo: ended by SIGQUIT as it started; nothing was done\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    int status = 0;
    EXPECT_TRUE(endKelvoPausedAt(args(home_, c.words), "process-start", c.signal, err_, &status)) << readAll(err_);
    EXPECT_EQ(readAll(err_), "kelvo: paused at process-start\n" + c.says);
    EXPECT_FALSE(fs::exists(home_)) << "the home was made";
  }
}

// A closed pipe as a command prints before it is under way (help) cuts nothing short: it ends by the signal
// without a word, as it would without the handlers.
TEST_F(CommandEndedTest, AClosedPipeBeforeTheCommandIsUnderWaySaysNothing) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(fds[1], STDOUT_FILENO);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    ::execl(KELVO_EXE, KELVO_EXE, "help", "runs", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(readAll(err_), "");
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
