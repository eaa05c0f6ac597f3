// Another program (a backup, a `sqlite3` shell) taking the database at some moment of a command's first
// second, exclusively or with a read transaction, and holding it one to five seconds: every command waits it
// out from wherever it first finds it (its launch, its work, its end) and does what it was asked, on either
// clock; one that gives up says the wait it made.
#include <poll.h>
#include <sqlite3.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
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

// A watch for the opening of file `path`, made before the command starts so that no opening is missed: eight
// holders looking into /proc every half millisecond took the processors from the commands they wait for.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  // Waits until the file was opened or `pid` ended, at most 30 s; without a watch, looks into /proc instead.
  void waitOpenedBy(pid_t pid, const std::string& name) const {
    if (fd_ < 0) {
      for (int i = 0; i < 60000 && running(pid) && !hasOpen(pid, name); ++i) ::usleep(500);
      return;
    }
    // A process that ends without opening it is seen within 20 ms.
    for (int i = 0; i < 1500 && running(pid); ++i) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        alignas(inotify_event) char events[4096];
        if (::read(fd_, events, sizeof events) > 0) return;
      }
    }
  }

 private:
  int fd_;
};

// Takes `db` `atMs` after the command `pid` opened it (however long a loaded machine took it to get there),
// exclusively or as a reader, holds it `holdMs` and lets go; false when it could not take it.
bool holdAt(const std::string& db, const OpenWatch& opened, pid_t pid, int atMs, bool read, int holdMs) {
  opened.waitOpenedBy(pid, std::filesystem::path(db).filename().string());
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
  std::vector<std::string> args;  // after --home HOME; SCRIPT and OUT stand for files of the case
  int runsAfter;                  // rides stored once it is done (the home holds one)
  const char* shows;              // what it prints when it did its work ("" for nothing to check)
  bool realClock = true;          // also run on the real clock (a ride there lasts as long as its track)
};

// One lock of the table: its kind, the moment it is taken after the command opened the database, how long it is
// held, and whether the command runs on the real clock.
struct Lock {
  bool read;
  int atMs;
  int holdMs;
  bool realTime;
};

// Moments over the whole first second, each drawn within its stretch of it from a seed of the command's name and
// the lock's kind (so that a case that fails is found again by the same name), two in the first tenth where the
// launch's statements come; locks of 1 to 5 s taken in turn, and the clocks in turn where the command has one to
// run on.
std::vector<Lock> locksFor(const std::string& name, bool read, bool bothClocks) {
  std::uint32_t seed = read ? 2166136261u : 3166136261u;
  for (const char c : name) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  std::mt19937 spread(seed);
  const std::pair<int, int> stretches[] = {{0, 20},    {30, 90},   {100, 230}, {250, 380},
                                           {400, 530}, {550, 680}, {700, 830}, {850, 990}};
  std::vector<Lock> locks;
  for (std::size_t i = 0; i < std::size(stretches); ++i) {
    const auto [from, to] = stretches[i];
    const int at = from + 10 * static_cast<int>(spread() % static_cast<std::uint32_t>((to - from) / 10 + 1));
    locks.push_back({read, at, 1000 * static_cast<int>(1 + (i + (read ? 1 : 0)) % 5), bothClocks && i % 2 == 1});
  }
  return locks;
}

class CommandLockTest : public ::testing::TestWithParam<Command> {
 protected:
  // A home of one ride, recorded (a replay plays its fixes), made once per run and copied for every case.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    const auto ride = [](const std::string& home) {
      return runKelvo("--home " + home + " ride --gpx " + kTrack + " --every 0", Stderr::Drop).status == 0;
    };
    ASSERT_TRUE(homeMadeOncePerRun("command-lock-home", home_, ride));
    std::ofstream(dir_.path() + "/settings.script") << "launch\ntap More\ntap Settings\nswitch 0 0\n";
  }

  // Runs the command against each lock of `read`'s kind, side by side, each in a copy of the home.
  void expectLocksWaitedOut(bool read) {
    const Command& c = GetParam();
    const std::vector<Lock> cases = locksFor(c.name, read, c.realClock);
    struct Outcome {
      pid_t pid = -1;
      bool held = false;
      int status = -1;
    };
    std::vector<Outcome> outcomes(cases.size());
    std::vector<std::thread> holders;
    std::vector<std::unique_ptr<OpenWatch>> watches;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string home = dir_.path() + "/home-" + std::to_string(i);
      std::filesystem::copy(home_, home, std::filesystem::copy_options::recursive);
      watches.push_back(std::make_unique<OpenWatch>(home + "/Documents/Kelvo.db"));
      std::vector<std::string> args{"--home", home};
      if (cases[i].realTime) args.push_back("--real-time");
      for (const std::string& a : c.args) {
        args.push_back(a == "SCRIPT"            ? dir_.path() + "/settings.script"
                       : a.rfind("OUT", 0) == 0 ? home + "/out" + a.substr(3)
                                                : a);
      }
      const pid_t pid = spawnKelvo(args, home + "/said.txt");
      outcomes[i].pid = pid;
      holders.emplace_back([&, i, home, pid, watch = watches.back().get()] {
        outcomes[i].held =
            holdAt(home + "/Documents/Kelvo.db", *watch, pid, cases[i].atMs, cases[i].read, cases[i].holdMs);
      });
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
      int status = 0;
      if (outcomes[i].pid > 0) ::waitpid(outcomes[i].pid, &status, 0);
      outcomes[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    for (std::thread& t : holders) t.join();
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Lock& lock = cases[i];
      const std::string home = dir_.path() + "/home-" + std::to_string(i);
      const std::string said = readAll(home + "/said.txt");
      SCOPED_TRACE(std::string(lock.read ? "read" : "exclusive") + " lock at " + std::to_string(lock.atMs) +
                   " ms for " + std::to_string(lock.holdMs) + " ms" + (lock.realTime ? " on the real clock" : ""));
      EXPECT_TRUE(outcomes[i].held);
      const int runs = sqlInt(home + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run");
      // A lock as long as the wait may outlast it where the command found it at once: the refusal then says the
      // wait it made, and nothing is stored.
      if (lock.holdMs >= 5000 && outcomes[i].status == 1) {
        EXPECT_TRUE(has(said,
                        "held locked by another program (a backup or a database shell, say) for longer than "
                        "kelvo waits (5 s)"))
            << said;
        EXPECT_EQ(runs, 1) << said;
        continue;
      }
      EXPECT_FALSE(has(said, "sqlite3_err")) << said;
      EXPECT_EQ(outcomes[i].status, 0) << said;
      EXPECT_FALSE(has(said, "locked")) << said;
      EXPECT_TRUE(has(said, c.shows)) << said;
      EXPECT_EQ(runs, c.runsAfter) << said;
    }
  }

  ScratchDir dir_{"kelvo-command-lock"};
  const std::string home_ = dir_.path() + "/home";
};

TEST_P(CommandLockTest, AnExclusiveLockTakenInTheFirstSecondIsWaitedOut) { expectLocksWaitedOut(false); }

TEST_P(CommandLockTest, AReadLockTakenInTheFirstSecondIsWaitedOut) { expectLocksWaitedOut(true); }

// Every command that opens the database; a ride's own waits are tested with the ride.
INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLockTest,
    ::testing::Values(
        Command{"launch", {"launch"}, 1, ""}, Command{"runs", {"runs"}, 1, "11.18 mph"},
        Command{"run", {"run", "1"}, 1, "average\t11.18 mph"},
        Command{"splits", {"splits", "1"}, 1, "split\tride time"}, Command{"routes", {"routes"}, 1, "\tAll\t1"},
        Command{"calendar", {"calendar", "2011-05"}, 1, "May 2011"},
        Command{"export", {"export", "1", "--format", "gpx"}, 1, "<trkpt"},
        Command{"import", {"import", kTrack, "--route", "0", "--confirm"}, 2, ""},
        Command{"messages",
                {"messages", "--run", "1", "--transport", "email", "--type", "done"},
                1,
                "Average Speed: 11.18 mph"},
        Command{"render", {"render", "run", "--run", "1", "--out", "OUT.png"}, 1, "out.png"},
        Command{"announce", {"announce", "--run", "1", "--out", "OUT.wav"}, 1, "wav: "},
        Command{"script", {"script", "SCRIPT"}, 1, "> switch 0 0"}, Command{"uploads", {"uploads"}, 1, "Input: stats"},
        Command{"info", {"db", "info"}, 1, "integrity: ok"}, Command{"vacuum", {"db", "vacuum"}, 1, "integrity: ok"},
        Command{"ride", {"ride", "--gpx", kTrack, "--every", "0"}, 2, "", false},
        Command{"replay", {"replay", "--run", "1", "--every", "0"}, 2, "", false}),
    [](const ::testing::TestParamInfo<Command>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
