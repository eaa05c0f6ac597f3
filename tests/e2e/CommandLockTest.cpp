// Another program (a backup, a `sqlite3` shell) taking the database at some moment of a command's first
// second, exclusively or with a read transaction, and holding it a second or two: every command waits it out
// from wherever it first finds it (its launch, its work, its end) and does what it was asked.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "E2ESupport.h"
#include "EndedKelvo.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";

// Whether process `pid` has a file named `name` open.
bool hasOpen(pid_t pid, const std::string& name) {
  std::error_code ec;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::filesystem::path target = std::filesystem::read_symlink(it->path(), ec);
    if (!ec && target.filename() == name) return true;
    ec.clear();
  }
  return false;
}

// Whether process `pid` is still running (not ended and waiting to be reaped).
bool running(pid_t pid) {
  const std::string stat = readAll("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t at = stat.rfind(") ");
  return at != std::string::npos && at + 2 < stat.size() && stat[at + 2] != 'Z';
}

// Takes `db` `atMs` after the command `pid` opened it (however long a loaded machine took it to get there),
// exclusively or as a reader, holds it `holdMs` and lets go; false when it could not take it.
bool holdAt(const std::string& db, pid_t pid, int atMs, bool read, int holdMs) {
  const std::string name = std::filesystem::path(db).filename().string();
  for (int i = 0; i < 60000 && running(pid) && !hasOpen(pid, name); ++i) ::usleep(500);
  ::usleep(static_cast<useconds_t>(atMs) * 1000);
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_busy_timeout(handle, 20000);
  if (rc == SQLITE_OK) rc = sqlite3_exec(handle, read ? "BEGIN" : "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && read) rc = sqlite3_exec(handle, "SELECT COUNT(*) FROM run", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) ::usleep(static_cast<useconds_t>(holdMs) * 1000);
  sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(handle);
  return rc == SQLITE_OK;
}

struct Command {
  const char* name;
  std::vector<std::string> args;  // after --home HOME; "SCRIPT" stands for a script file of the case
  int runsAfter;                  // rides stored once it is done (the home holds one)
};

class CommandLockTest : public ::testing::TestWithParam<Command> {
 protected:
  // A home of one ride, recorded (a replay plays its fixes), copied for every case.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(runKelvo("--home " + home_ + " ride --gpx " + kTrack + " --every 0", Stderr::Drop).status, 0);
    std::ofstream(dir_.path() + "/settings.script") << "launch\ntap More\ntap Settings\nswitch 0 0\n";
  }

  ScratchDir dir_{"kelvo-command-lock"};
  const std::string home_ = dir_.path() + "/home";
};

TEST_P(CommandLockTest, ALockTakenInTheFirstSecondIsWaitedOut) {
  const Command& c = GetParam();
  struct Case {
    bool read;
    int atMs;
    int holdMs;
  };
  // Moments over the command's first second with the database open (its launch's statements come in the first
  // tens of milliseconds), and locks of a second to three.
  std::vector<Case> cases;
  for (int at : {0, 10, 30, 80, 300}) cases.push_back({false, at, at == 30 ? 3000 : 1500});
  for (int at : {0, 40, 150}) cases.push_back({true, at, 1500});
  struct Outcome {
    pid_t pid = -1;
    bool held = false;
    int status = -1;
  };
  std::vector<Outcome> outcomes(cases.size());
  std::vector<std::thread> holders;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string home = dir_.path() + "/home-" + std::to_string(i);
    std::filesystem::copy(home_, home, std::filesystem::copy_options::recursive);
    std::vector<std::string> args{"--home", home};
    for (const std::string& a : c.args) args.push_back(a == "SCRIPT" ? dir_.path() + "/settings.script" : a);
    const pid_t pid = spawnKelvo(args, home + "/said.txt");
    outcomes[i].pid = pid;
    holders.emplace_back([&, i, home, pid] {
      outcomes[i].held = holdAt(home + "/Documents/Kelvo.db", pid, cases[i].atMs, cases[i].read, cases[i].holdMs);
    });
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    int status = 0;
    if (outcomes[i].pid > 0) ::waitpid(outcomes[i].pid, &status, 0);
    outcomes[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  for (std::thread& t : holders) t.join();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string home = dir_.path() + "/home-" + std::to_string(i);
    const std::string said = readAll(home + "/said.txt");
    SCOPED_TRACE(std::string(cases[i].read ? "read" : "exclusive") + " lock at " + std::to_string(cases[i].atMs) +
                 " ms for " + std::to_string(cases[i].holdMs) + " ms");
    EXPECT_TRUE(outcomes[i].held);
    EXPECT_EQ(outcomes[i].status, 0) << said;
    EXPECT_FALSE(has(said, "locked")) << said;
    EXPECT_FALSE(has(said, "sqlite3_err")) << said;
    EXPECT_EQ(sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run"), c.runsAfter) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLockTest,
                         ::testing::Values(Command{"launch", {"launch"}, 1}, Command{"runs", {"runs"}, 1},
                                           Command{"export", {"export", "1", "--format", "gpx"}, 1},
                                           Command{"import", {"import", kTrack, "--route", "0", "--confirm"}, 2},
                                           Command{"ride", {"ride", "--gpx", kTrack, "--every", "0"}, 2},
                                           Command{"replay", {"replay", "--run", "1", "--every", "0"}, 2},
                                           Command{"script", {"script", "SCRIPT"}, 1},
                                           Command{"vacuum", {"db", "vacuum"}, 1}),
                         [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
