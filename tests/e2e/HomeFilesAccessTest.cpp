// Each file the home keeps made unreadable, unwritable or another user's, with kelvo run as an ordinary user: the
// command that meets it says which file and what is wrong with it, fails where it cannot do its work, reads where it
// only reads, and nothing stored is lost.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

namespace fs = std::filesystem;

const std::string kTrack = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
const std::string kNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
// Run as another user, a sanitized kelvo could not read the leak suppressions where the checkout lies in a folder
// only its owner may enter.
const std::string kNoLeakCheck = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" ";

enum class Made { unreadable, unwritable, anotherUsers };

struct Step {
  std::string args;
  int status;
  std::string said;  // HOME stands for the home; "" when nothing is to be said
};

struct HomeFile {
  const char* name;
  std::string file;  // under the home
  Made made;
  std::vector<Step> runs;
};

// The file `path`, the user's own, made what `made` says; a folder keeps what lets its owner enter it where it is
// only to be unreadable or unwritable.
void make(const std::string& path, Made made) {
  const bool folder = fs::is_directory(path);
  if (made == Made::anotherUsers) ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
  const mode_t mode = made == Made::unreadable   ? (folder ? 0300 : 0200)
                      : made == Made::unwritable ? (folder ? 0500 : 0400)
                                                 : (folder ? 0700 : 0600);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Leaves `db`'s journal hot, as another program ended in the middle of a change leaves it.
void leaveHotJournal(const std::string& db) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_exec(handle, "PRAGMA journal_mode=DELETE; BEGIN; UPDATE run SET notes='half done'", nullptr, nullptr,
                 nullptr);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

// `text` with HOME standing for `home` and TRACK for the track.
std::string replaced(std::string text, const std::string& home) {
  for (const auto& [word, by] : {std::pair<std::string, std::string>{"HOME", home}, {"TRACK", kTrack}}) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
      text.replace(at, word.size(), by);
  }
  return text;
}

class HomeFilesAccessTest : public ::testing::TestWithParam<HomeFile> {};

TEST_P(HomeFilesAccessTest, TheCommandThatMeetsItSaysWhichFileAndWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "a file of another user is made as root";
  if (runShell(kNobody + "true 2>/dev/null && echo yes").out != "yes\n") GTEST_SKIP() << "run as root without setpriv";
  // The track and the application's texts are read from the checkout, which may lie in a folder only root enters.
  if (runShell(kNobody + "test -r " + kTrack + " && echo yes").out != "yes\n")
    GTEST_SKIP() << "the checkout is not readable by another user";
  const HomeFile& c = GetParam();
  ScratchDir dir("kelvo-home-access");
  ASSERT_FALSE(dir.path().empty());
  const std::string home = dir.path() + "/home", db = home + "/Documents/Kelvo.db";
  // A new home's defaults, with a ride stored: its launches leave the settings, the device's identifier and a
  // queued request. Made once per run and copied: two sanitized launches were half of a case's time.
  const auto makeHome = [](const std::string& at) {
    return runKelvo("--home " + at + " ride --gpx " + kTrack + " --every 0", Stderr::Drop).status == 0 &&
           runKelvo("--home " + at + " launch", Stderr::Drop).status == 0;
  };
  ASSERT_TRUE(homeMadeOncePerRun("home-files-access-home", home, makeHome));
  if (c.file == "Documents/Kelvo.db-journal") leaveHotJournal(db);
  // Where installed voices go, made by the first install, and where a file imported is copied, by the first import.
  fs::create_directories(home + "/Documents/Voices");
  fs::create_directories(home + "/Documents/Inbox");
  const std::string path = home + "/" + c.file;
  ASSERT_TRUE(fs::exists(path)) << path;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  ASSERT_EQ(runShell("chown -R 65534:65534 " + home + " && echo ok").out, "ok\n");
  const std::string before = fs::is_regular_file(path) ? readAll(path) : "";
  ASSERT_NO_FATAL_FAILURE(make(path, c.made));
  for (const Step& r : c.runs) {
    SCOPED_TRACE(r.args);
    const Result got = runShell(kNoLeakCheck + "timeout 60 " + kNobody + KELVO_EXE + " --home " + home + " " +
                                replaced(r.args, home) + " 2>&1; echo \"status $?\"");
    EXPECT_TRUE(has(got.out, "status " + std::to_string(r.status) + "\n")) << got.out;
    if (!r.said.empty()) {
      EXPECT_TRUE(has(got.out, replaced(r.said, home))) << got.out;
    }
    EXPECT_FALSE(has(got.out, "sqlite3_errmsg")) << got.out;
    EXPECT_FALSE(has(got.out, ": SQLStatement: ")) << got.out;
    // What the command says; `launch` also shows its log, which keeps the system's words.
    std::string said;
    for (std::size_t at = 0, end; at < got.out.size(); at = end + 1) {
      end = got.out.find('\n', at);
      if (end == std::string::npos) end = got.out.size();
      if (got.out.compare(at, 2, "  ") != 0) said += got.out.substr(at, end - at + 1);
    }
    EXPECT_FALSE(has(said, "Permission denied")) << said;
    EXPECT_FALSE(has(got.out, "runtime error")) << got.out;
  }
  // Nothing stored is lost: the file as it was (the log aside, which the commands append to), the ride kept.
  if (!before.empty() && c.file != "Documents/applog.01") {
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(readAll(path), before);
  }
  ASSERT_EQ(runShell("chmod -R u+rwX " + home + " && echo ok").out, "ok\n");
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 1);
}

const std::string kDocuments = "HOME/Documents", kDb = kDocuments + "/Kelvo.db", kJournal = kDb + "-journal";
const std::string kLock = kDocuments + "/kelvo.lock", kLog = kDocuments + "/applog.01";
const std::string kRequest = kDocuments + "/1.upload2", kDeviceID = "HOME/.device-id";
const std::string kPreferences = "HOME/Library/Preferences";
const std::string kSettings = kPreferences + "/com.kelvo.Pedaltrace.plist";
const std::string kMine = "it is not readable by this user", kNotMine = kMine + " (it belongs to another user)";
const std::string kSettingsKept = "; the settings were not read, and none this command changed are kept";
const std::string kIdentifierKept = "; the device's identifier was not read, and one of this command's own was used";

INSTANTIATE_TEST_SUITE_P(
    Files, HomeFilesAccessTest,
    ::testing::Values(
        HomeFile{"DocumentsUnreadable",
                 "Documents",
                 Made::unreadable,
                 {{"runs", 1, "kelvo: cannot lock " + kDocuments + ": " + kMine + "\n"}}},
        HomeFile{
            "DocumentsUnwritable",
            "Documents",
            Made::unwritable,
            {{"runs", 0, kDb + " cannot be written: its folder is not writable by this user, so nothing was"},
             {"launch", 1, "kelvo launch: " + kDb + " cannot be written: its folder is not writable by this user\n"}}},
        HomeFile{"DocumentsAnotherUsers",
                 "Documents",
                 Made::anotherUsers,
                 {{"runs", 1, "kelvo: cannot lock " + kDocuments + ": " + kNotMine + "\n"}}},
        HomeFile{"DatabaseUnreadable",
                 "Documents/Kelvo.db",
                 Made::unreadable,
                 {{"runs", 1, "kelvo runs: " + kDb + " cannot be read: " + kMine + "\n"}}},
        HomeFile{"DatabaseUnwritable",
                 "Documents/Kelvo.db",
                 Made::unwritable,
                 {{"runs", 0, kDb + " cannot be written: it is not writable by this user, so nothing was written"},
                  {"export 1 --format gpx", 0, "<trkpt"},
                  {"launch", 1, "kelvo launch: " + kDb + " cannot be written: it is not writable by this user\n"}}},
        HomeFile{"DatabaseAnotherUsers",
                 "Documents/Kelvo.db",
                 Made::anotherUsers,
                 {{"runs", 1, "kelvo runs: " + kDb + " cannot be read: " + kNotMine + "\n"}}},
        HomeFile{"JournalUnreadable",
                 "Documents/Kelvo.db-journal",
                 Made::unreadable,
                 {{"runs", 1, "kelvo runs: " + kJournal + " cannot be read: " + kMine + "\n"},
                  {"launch", 1, "kelvo launch: " + kJournal + " cannot be read: " + kMine + "\n"}}},
        HomeFile{"JournalUnwritable",
                 "Documents/Kelvo.db-journal",
                 Made::unwritable,
                 {{"runs", 1, "kelvo runs: " + kJournal + " cannot be written: it is not writable by this user\n"}}},
        HomeFile{"JournalAnotherUsers",
                 "Documents/Kelvo.db-journal",
                 Made::anotherUsers,
                 {{"export 1 --format gpx", 1, "kelvo export: " + kJournal + " cannot be read: " + kNotMine + "\n"}}},
        HomeFile{"LockFileUnreadable",
                 "Documents/kelvo.lock",
                 Made::unreadable,
                 {{"runs", 1, "kelvo: cannot lock " + kLock + ": " + kMine + "\n"}}},
        HomeFile{"LockFileUnwritable",
                 "Documents/kelvo.lock",
                 Made::unwritable,
                 {{"runs", 1, "kelvo: cannot lock " + kLock + ": it is not writable by this user\n"}}},
        HomeFile{"LockFileAnotherUsers",
                 "Documents/kelvo.lock",
                 Made::anotherUsers,
                 {{"runs", 1, "kelvo: cannot lock " + kLock + ": " + kNotMine + "\n"}}},
        // The user's own log is made readable again by the command that opens it.
        HomeFile{"LogUnreadable", "Documents/applog.01", Made::unreadable, {{"runs", 0, ""}, {"log -n 1", 0, ""}}},
        HomeFile{"LogUnwritable",
                 "Documents/applog.01",
                 Made::unwritable,
                 {{"runs", 0, "kelvo: the log is not read or written: " + kLog + ": it is not writable by this user\n"},
                  {"log -n 1", 1, ""}}},
        HomeFile{"LogAnotherUsers",
                 "Documents/applog.01",
                 Made::anotherUsers,
                 {{"log -n 1", 1,
                   "kelvo: the log is not read or written: " + kLog +
                       ": it is not writable by this user (it belongs to another user)\n"}}},
        HomeFile{"SettingsUnreadable",
                 "Library/Preferences/com.kelvo.Pedaltrace.plist",
                 Made::unreadable,
                 {{"launch", 0, "kelvo launch: " + kSettings + " cannot be read: " + kMine + kSettingsKept + "\n"}}},
        HomeFile{"SettingsAnotherUsers",
                 "Library/Preferences/com.kelvo.Pedaltrace.plist",
                 Made::anotherUsers,
                 {{"launch", 0, "kelvo launch: " + kSettings + " cannot be read: " + kNotMine + kSettingsKept + "\n"}}},
        HomeFile{"SettingsFolderUnwritable",
                 "Library/Preferences",
                 Made::unwritable,
                 {{"launch", 0,
                   "kelvo launch: " + kSettings +
                       " cannot be written: its folder is not writable by this user; the settings this command "
                       "changed are not kept\n"}}},
        HomeFile{"SettingsFolderAnotherUsers",
                 "Library/Preferences",
                 Made::anotherUsers,
                 {{"launch", 0,
                   "kelvo launch: " + kSettings +
                       " cannot be written: its folder is not writable by this user (it belongs to another user); the "
                       "settings this command changed are not kept\n"}}},
        HomeFile{
            "LibraryUnreadable",
            "Library",
            Made::unreadable,
            {{"launch", 0,
              "kelvo launch: " + kSettings + " cannot be read: its folder HOME/Library is not readable by this user" +
                  kSettingsKept + "\n"}}},
        HomeFile{"LibraryAnotherUsers",
                 "Library",
                 Made::anotherUsers,
                 {{"launch", 0,
                   "kelvo launch: " + kSettings +
                       " cannot be read: its folder HOME/Library is not readable by this user (the folder belongs to "
                       "another user)" +
                       kSettingsKept + "\n"}}},
        HomeFile{"DeviceIdentifierUnreadable",
                 ".device-id",
                 Made::unreadable,
                 {{"uploads send", 1, "kelvo uploads: " + kDeviceID + " cannot be read: " + kMine + kIdentifierKept}}},
        HomeFile{
            "DeviceIdentifierAnotherUsers",
            ".device-id",
            Made::anotherUsers,
            {{"uploads send", 1, "kelvo uploads: " + kDeviceID + " cannot be read: " + kNotMine + kIdentifierKept}}},
        HomeFile{"QueuedRequestUnreadable",
                 "Documents/1.upload2",
                 Made::unreadable,
                 {{"uploads", 1, "kelvo uploads: " + kRequest + " cannot be read: " + kMine + "; it stays queued"},
                  {"uploads send", 1, "not sent: " + kRequest + " cannot be read: " + kMine + "; it stays queued"}}},
        HomeFile{"QueuedRequestAnotherUsers",
                 "Documents/1.upload2",
                 Made::anotherUsers,
                 {{"uploads", 1, "kelvo uploads: " + kRequest + " cannot be read: " + kNotMine + "; it stays queued"}}},
        HomeFile{"InboxUnreadable",
                 "Documents/Inbox",
                 Made::unreadable,
                 {{"import TRACK --route 0 --confirm", 1,
                   "kelvo import: HOME/Documents/Inbox cannot be read: " + kMine + "\n"}}},
        HomeFile{"InboxUnwritable",
                 "Documents/Inbox",
                 Made::unwritable,
                 {{"import TRACK --route 0 --confirm", 1,
                   "HOME/Documents/Inbox cannot be written: it is not writable by this user\n"}}},
        HomeFile{"InboxAnotherUsers",
                 "Documents/Inbox",
                 Made::anotherUsers,
                 {{"import TRACK --route 0 --confirm", 1,
                   "kelvo import: HOME/Documents/Inbox cannot be read: " + kNotMine + "\n"}}},
        HomeFile{"VoicesUnreadable",
                 "Documents/Voices",
                 Made::unreadable,
                 {{"voices", 1, "kelvo voices: HOME/Documents/Voices cannot be read: " + kMine + "\n"}}},
        HomeFile{"VoicesAnotherUsers",
                 "Documents/Voices",
                 Made::anotherUsers,
                 {{"voices", 1, "kelvo voices: HOME/Documents/Voices cannot be read: " + kNotMine + "\n"}}}),
    [](const ::testing::TestParamInfo<HomeFile>& info) { return std::string(info.param.name); });

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
