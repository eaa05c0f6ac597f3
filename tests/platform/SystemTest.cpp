// Files and their dates, user defaults, the bundle's string tables, device and process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "Environment.h"
#include "ns/AppendFile.h"
#include "ns/Bundle.h"
#include "ns/Clock.h"
#include "ns/DiskFaults.h"
#include "ns/FileLock.h"
#include "ns/FileManager.h"
#include "ns/Log.h"
#include "ns/Process.h"
#include "ns/UserDefaults.h"
#include "support/TestHost.h"
#include "ui/Device.h"

namespace KELVO_FILE_NS {

using kelvo::test::TestHost;

// Collects log lines for as long as it lives. The sink captures `this`, so the object has to stay
// where it was built, and the destructor takes the sink out before `lines` is freed. The sink is
// shared by the process, so a second capture would replace the first.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    ns::setLogSink([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { ns::setLogSink(nullptr); }
};

// Goes around the file manager, so bytes that are not valid text can be written and the fake clock
// does not date the file. The temporary stream closes at the end of the statement, which puts the
// bytes in the file before the next line runs.
void writeRaw(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST(TestHostTest, FreshHomeFakeClockAndCleanup) {
  // Declared outside the block because the path is still needed once the host is gone, to see that
  // its folder was deleted.
  std::string home;
  {
    TestHost host;
    home = host.home();
    EXPECT_EQ(platform::Environment::current().home, home);
    EXPECT_TRUE(ns::Clock::isFake());
    // The fake clock starts at a fixed time, which lets tests compare exact dates.
    EXPECT_DOUBLE_EQ(ns::Clock::now().timeIntervalSince1970(), 1304236800.0);
    auto& fm = ns::FileManager::defaultManager();
    bool isDir = false;
    EXPECT_TRUE(fm.fileExistsAtPath(ns::FileManager::documentsDirectory(), &isDir) && isDir);
    EXPECT_TRUE(fm.fileExistsAtPath(home + "/Library/Preferences", &isDir) && isDir);
    EXPECT_EQ(ns::FileManager::temporaryDirectory(), home + "/tmp/");
    EXPECT_TRUE(fm.fileExistsAtPath(ns::FileManager::temporaryDirectory()));
    // Changed just before the host ends: the next host must start from en_US again, or one test's
    // settings would leak into another.
    platform::Environment::current().localeIdentifier = "de_DE";
  }
  EXPECT_FALSE(ns::FileManager::defaultManager().fileExistsAtPath(home));
  TestHost next;
  EXPECT_NE(next.home(), home);
  EXPECT_EQ(platform::Environment::current().localeIdentifier, "en_US");
}

TEST(FileManagerTest, FileDatesFollowTheFakeClock) {
  TestHost host;
  auto& fm = ns::FileManager::defaultManager();
  const std::string a = host.documentsPath("a.bin");
  ASSERT_TRUE(fm.createFileAtPath_contents(a, ns::Data{1, 2, 3}));
  EXPECT_EQ(fm.modificationDateAtPath(a), ns::Clock::now());
  // The half second matters: file dates have to keep fractions, or the 40.5 second difference
  // checked below would come out wrong.
  ns::Clock::advanceBy(40.5);
  ASSERT_TRUE(ns::writeStringToFile(host.documentsPath("b.txt"), "text"));
  EXPECT_EQ(fm.modificationDateAtPath(host.documentsPath("b.txt")), ns::Clock::now());
  // A file written behind the manager's back takes the clock's time when touched.
  writeRaw(host.documentsPath("c"), "x");
  ns::FileManager::touchWithClock(host.documentsPath("c"));
  EXPECT_EQ(fm.modificationDateAtPath(host.documentsPath("c")), ns::Clock::now());
  // An older file keeps its own date.
  EXPECT_DOUBLE_EQ(ns::Clock::now().timeIntervalSinceDate(*fm.modificationDateAtPath(a)), 40.5);
  // A missing file has no date at all, which is different from a date of zero.
  EXPECT_FALSE(fm.modificationDateAtPath(host.documentsPath("missing")));
}

TEST(FileManagerTest, CopyMoveRemoveAndListing) {
  TestHost host;
  auto& fm = ns::FileManager::defaultManager();
  const std::string docs = ns::FileManager::documentsDirectory();
  ASSERT_TRUE(fm.createFileAtPath_contents(docs + "/one", ns::Data{'1'}));
  ns::Error error;
  EXPECT_TRUE(fm.createDirectoryAtPath(docs + "/x/y/z", true, &error));
  // With `true` a folder that already exists counts as success, so callers can repeat the call
  // without checking first.
  EXPECT_TRUE(fm.createDirectoryAtPath(docs + "/x/y/z", true));
  // The parent "p" is missing, and with `false` it is not created on the way.
  EXPECT_FALSE(fm.createDirectoryAtPath(docs + "/p/q", false, &error));
  // Here the path is taken by a regular file, which is an error even with `true`.
  EXPECT_FALSE(fm.createDirectoryAtPath(docs + "/one", true, &error));
  EXPECT_EQ(error.domain, ns::kFileErrorDomain);

  EXPECT_TRUE(fm.copyItemAtPath_toPath(docs + "/one", docs + "/two"));
  EXPECT_FALSE(fm.copyItemAtPath_toPath(docs + "/one", docs + "/two", &error));  // destination exists
  EXPECT_FALSE(fm.moveItemAtPath_toPath(docs + "/nothing", docs + "/three", &error));
  // Code 4 stands for the missing source; moveItemAtPath_toPathIfAbsent gives the same code.
  EXPECT_EQ(error.code, 4);
  EXPECT_TRUE(fm.moveItemAtPath_toPath(docs + "/two", docs + "/x/y/z/two"));
  EXPECT_EQ(fm.contentsAtPath(docs + "/x/y/z/two"), ns::Data{'1'});
  EXPECT_EQ(fm.fileSizeAtPath(docs + "/x/y/z/two"), 1);
  // The comparison depends on order, so the names have to come sorted. They are bare names of
  // direct entries: "x" is listed, but not the file below it.
  EXPECT_EQ(fm.contentsOfDirectoryAtPath(docs), (std::vector<std::string>{"one", "x"}));
  // A missing folder gives an empty list, just as an empty folder would, so the list alone cannot
  // tell a caller which it was.
  EXPECT_TRUE(fm.contentsOfDirectoryAtPath(docs + "/none", &error).empty());
  EXPECT_TRUE(fm.removeItemAtPath(docs + "/x"));
  // Removing what is already gone is a failure, not a silent success.
  EXPECT_FALSE(fm.removeItemAtPath(docs + "/x", &error));
  EXPECT_FALSE(fm.contentsAtPath(docs));  // a folder has no contents
  EXPECT_FALSE(fm.fileExistsAtPath(""));
}

TEST(FileManagerTest, MoveIfAbsentNeverReplacesWhatIsThere) {
  TestHost host;
  auto& fm = ns::FileManager::defaultManager();
  const std::string docs = ns::FileManager::documentsDirectory();
  // Starts as true so that the first move has to write false, and not merely leave the flag alone.
  bool existed = true;
  ASSERT_TRUE(fm.createFileAtPath_contents(docs + "/new", ns::Data{'n'}));
  // The result is true both when the file was moved and when the destination was already taken. In
  // either case the source is gone afterwards, and `existed` is what tells the two apart.
  EXPECT_TRUE(fm.moveItemAtPath_toPathIfAbsent(docs + "/new", docs + "/db", &existed));
  EXPECT_FALSE(existed);
  EXPECT_EQ(fm.contentsAtPath(docs + "/db"), ns::Data{'n'});

  // Something at the destination, even a dangling link, stays; the source goes.
  ASSERT_TRUE(fm.createFileAtPath_contents(docs + "/newer", ns::Data{'m'}));
  EXPECT_TRUE(fm.moveItemAtPath_toPathIfAbsent(docs + "/newer", docs + "/db", &existed));
  EXPECT_TRUE(existed);
  EXPECT_EQ(fm.contentsAtPath(docs + "/db"), ns::Data{'n'});
  EXPECT_FALSE(fm.fileExistsAtPath(docs + "/newer"));
  // The link's target is not there, so a check that follows links would take the destination for
  // free and replace the link.
  ASSERT_EQ(::symlink((docs + "/gone").c_str(), (docs + "/link").c_str()), 0);
  ASSERT_TRUE(fm.createFileAtPath_contents(docs + "/newest", ns::Data{'o'}));
  EXPECT_TRUE(fm.moveItemAtPath_toPathIfAbsent(docs + "/newest", docs + "/link", &existed));
  EXPECT_TRUE(existed);

  ns::Error error;
  // A missing source is a real failure: it gives false with an error and leaves nothing at the
  // destination.
  EXPECT_FALSE(fm.moveItemAtPath_toPathIfAbsent(docs + "/nothing", docs + "/other", &existed, &error));
  EXPECT_EQ(error.code, 4);
  EXPECT_FALSE(fm.fileExistsAtPath(docs + "/other"));
}

TEST(AppendFileTest, AppendsSyncedAndKnowsItsSizeAtOpen) {
  TestHost host;
  const std::string path = host.documentsPath("log");
  {
    ns::AppendFile file(path);
    ASSERT_TRUE(file.isOpen());
    // Opening creates the file, so a new log starts at size 0.
    EXPECT_EQ(file.sizeAtOpen(), 0);
    EXPECT_TRUE(file.append("one\n"));
    // Appending nothing succeeds and adds no bytes, which is why the file is 4 bytes long when
    // opened again.
    EXPECT_TRUE(file.append(""));
  }
  ns::AppendFile again(path);
  EXPECT_EQ(again.sizeAtOpen(), 4);
  EXPECT_TRUE(again.append("two\n"));
  // Moving hands the open file over. The source is left closed, so one object at a time writes
  // through it.
  ns::AppendFile moved = std::move(again);
  EXPECT_FALSE(again.isOpen());
  EXPECT_TRUE(moved.append("three\n"));
  moved.close();
  // After close() an append fails and does not reopen the file; the text compared below has no
  // trace of it.
  EXPECT_FALSE(moved.append("lost\n"));
  EXPECT_EQ(ns::stringWithContentsOfFile(path), "one\ntwo\nthree\n");

  // The constructor does not report the failure itself, so callers have to ask isOpen() or check
  // the result of append().
  ns::AppendFile nowhere(host.documentsPath("no/such/folder/log"));
  EXPECT_FALSE(nowhere.isOpen());
  EXPECT_FALSE(nowhere.append("x"));
}

// A full or failing disk: an append lands whole or not at all, and the disk
// recovers once the fault is cleared. Faults match by path.
TEST(AppendFileTest, AFailingDiskLeavesNoHalfRecord) {
  TestHost host;
  const std::string path = host.documentsPath("log");
  const std::string other = host.documentsPath("other");
  // Both files are opened before a fault is set, so the faults below hit the appends and not the
  // opening.
  ns::AppendFile file(path);
  ns::AppendFile elsewhere(other);
  ASSERT_TRUE(file.append("kept\n"));
  // `budget` is how many bytes may still be written before the fault strikes, and `error` is the
  // errno value the append has to hand back.
  struct Case {
    ns::DiskFaults::Kind kind;
    std::int64_t budget;
    int error;
  };
  // "lost line\n" is 10 bytes long. A budget of 0 fails at the first byte, while 3 and 5 run out
  // in the middle of the record, so the part already written has to be cut off again.
  for (const Case& c : {Case{ns::DiskFaults::Kind::full, 0, ENOSPC}, Case{ns::DiskFaults::Kind::full, 3, ENOSPC},
                        Case{ns::DiskFaults::Kind::ioError, 5, EIO}}) {
    // Nothing clears the fault between rounds, so a new one has to take the place of the last,
    // with its own kind and budget.
    ns::DiskFaults::inject(c.kind, c.budget, "/log");
    int error = 0;
    EXPECT_FALSE(file.append("lost line\n", &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(ns::stringWithContentsOfFile(path), "kept\n") << "no part of the failed line stays";
    EXPECT_TRUE(elsewhere.append("x")) << "another path writes on";
  }
  // The budget is used up across appends. "within\n" takes 7 of the 12 bytes and leaves 5. "past
  // budget\n" is itself 12 bytes long and would fit a fresh budget, but not what is left.
  ns::DiskFaults::inject(ns::DiskFaults::Kind::full, 12, "/log");
  EXPECT_TRUE(file.append("within\n"));
  EXPECT_FALSE(file.append("past budget\n"));
  ns::DiskFaults::clear();
  EXPECT_TRUE(file.append("again\n"));
  EXPECT_EQ(ns::stringWithContentsOfFile(path), "kept\nwithin\nagain\n");
  // One "x" from each of the three rounds above.
  EXPECT_EQ(ns::stringWithContentsOfFile(other), "xxx");
}

// Whether a child process that tries `path` with `tryLock` finds it held.
bool heldInAnotherProcess(ns::FileLock::Result (*tryLock)(const std::string&, std::unique_ptr<ns::FileLock>*,
                                                          std::string*),
                          const std::string& path) {
  // The child answers through its exit code: 0 for held, 1 for anything else. It leaves by _exit()
  // so that it neither runs the parent's exit handlers nor flushes copies of its buffered output,
  // and does not go on with the remaining tests.
  const pid_t child = ::fork();
  if (child == 0) {
    std::unique_ptr<ns::FileLock> mine;
    ::_exit(tryLock(path, &mine, nullptr) == ns::FileLock::Result::held ? 0 : 1);
  }
  // Starts as -1, which does not count as a normal exit. Should the wait fail and leave it
  // untouched, the answer is false.
  int status = -1;
  ::waitpid(child, &status, 0);
  // A child that was ended by a signal also gives false, so a crash is not mistaken for a held
  // lock.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileLockTest, OneHolderAtATimeUntilItLetsGo) {
  TestHost host;
  const std::string path = host.documentsPath("home.lock");
  // The lock belongs to the object: it lasts until the pointer is reset or goes out of scope.
  std::unique_ptr<ns::FileLock> first, second;
  std::string error;
  EXPECT_EQ(ns::FileLock::tryLock(path, &first, &error), ns::FileLock::Result::locked);
  // The second try comes from the same process and is still turned away. Classic fcntl() record
  // locks belong to the process and would let it through.
  EXPECT_EQ(ns::FileLock::tryLock(path, &second, &error), ns::FileLock::Result::held);
  EXPECT_FALSE(second);
  // Another process sees it held too.
  EXPECT_TRUE(heldInAnotherProcess(&ns::FileLock::tryLock, path));
  first.reset();
  EXPECT_EQ(ns::FileLock::tryLock(path, &second, &error), ns::FileLock::Result::locked);
  // A lock that cannot be tried at all is `failed`, not `held`, so a caller can tell a bad path
  // from another holder.
  EXPECT_EQ(ns::FileLock::tryLock(host.documentsPath("no/such/folder/x.lock"), &first, &error),
            ns::FileLock::Result::failed);
  EXPECT_FALSE(error.empty());
}

// A folder is held the same way, also by another process, and stays held whatever happens to the files in it.
TEST(FileLockTest, AFolderIsHeldWhileItsFilesComeAndGo) {
  TestHost host;
  const std::string folder = ns::FileManager::documentsDirectory();
  std::unique_ptr<ns::FileLock> held, again;
  std::string error;
  ASSERT_EQ(ns::FileLock::tryLockFolder(folder, &held, &error), ns::FileLock::Result::locked) << error;
  // Adds and deletes an entry while the folder is locked. The child's attempt afterwards shows
  // that the lock does not hang on the folder's contents.
  ASSERT_TRUE(ns::writeStringToFile(host.documentsPath("a.lock"), ""));
  ASSERT_EQ(std::remove(host.documentsPath("a.lock").c_str()), 0);
  EXPECT_TRUE(heldInAnotherProcess(&ns::FileLock::tryLockFolder, folder));
  held.reset();
  EXPECT_EQ(ns::FileLock::tryLockFolder(folder, &again, &error), ns::FileLock::Result::locked);
  // Locking a folder does not create it, and a regular file, tried below, is refused as well. Both
  // are `failed`, not `held`.
  EXPECT_EQ(ns::FileLock::tryLockFolder(host.documentsPath("none"), &held, &error), ns::FileLock::Result::failed);
  ASSERT_TRUE(ns::writeStringToFile(host.documentsPath("plain"), ""));
  EXPECT_EQ(ns::FileLock::tryLockFolder(host.documentsPath("plain"), &held, &error), ns::FileLock::Result::failed);
}

TEST(FileManagerTest, TextFilesAndFailedWrites) {
  TestHost host;
  LogCapture logs;
  const std::string path = host.documentsPath("t.txt");
  // C3 A9 is one character in UTF-8, and has to come back as the same two bytes.
  ASSERT_TRUE(ns::writeStringToFile(path, "h\xC3\xA9llo"));
  EXPECT_EQ(ns::stringWithContentsOfFile(path), "h\xC3\xA9llo");
  // C3 announces a second byte from 80 to BF, but "(" is 28. The text is refused as a whole
  // instead of being returned with a replacement character.
  writeRaw(path, "bad \xC3(");
  EXPECT_FALSE(ns::stringWithContentsOfFile(path));
  EXPECT_FALSE(ns::stringWithContentsOfFile(host.documentsPath("none")));
  // Writing a file does not create the folders above it.
  EXPECT_FALSE(ns::writeStringToFile(host.home() + "/no/such/folder/f", "x"));
  // The atomic write leaves no temporary files behind.
  EXPECT_EQ(ns::FileManager::defaultManager().contentsOfDirectoryAtPath(ns::FileManager::documentsDirectory()),
            std::vector<std::string>{"t.txt"});
}

TEST(FileManagerTest, WholeFilesReadExactly) {
  TestHost host;
  auto& fm = ns::FileManager::defaultManager();
  ns::Data bytes;
  // As 7 is odd, the values run through all 256 bytes, zero included, before they repeat, so a
  // reader that stops at a zero byte would be caught.
  for (int i = 0; i < 100'000; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 7) % 256));
  const std::string path = host.documentsPath("bytes");
  ASSERT_TRUE(fm.createFileAtPath_contents(path, bytes));
  EXPECT_EQ(fm.contentsAtPath(path), bytes);
  // Writes nothing over the 100,000 bytes from before; any that stayed would show in the next
  // read.
  ASSERT_TRUE(fm.createFileAtPath_contents(path, {}));
  // An empty file gives an empty value, whereas a file that cannot be read gives no value.
  EXPECT_EQ(fm.contentsAtPath(path), ns::Data{});
  EXPECT_EQ(ns::stringWithContentsOfFile(path), "");
  // A file whose size says 0 but which has text is read to its end.
  auto status = ns::stringWithContentsOfFile("/proc/self/status");
  ASSERT_TRUE(status);
  // rfind() from position 0 can match at the very start alone, so this asks whether the text
  // begins with "Name:".
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_EQ(status->back(), '\n');
  // A long text whose only bad byte is its last.
  std::string text(70'000, 'x');
  ASSERT_TRUE(ns::writeStringToFile(path, text));
  EXPECT_EQ(ns::stringWithContentsOfFile(path), text);
  // C3 waits for a second byte that does not come, so the check must also notice a character cut
  // off by the end of the file.
  writeRaw(path, text + "\xC3");
  EXPECT_FALSE(ns::stringWithContentsOfFile(path));
}

TEST(UserDefaultsTest, PersistsAcrossReloadsAndFollowsTheHome) {
  TestHost host;
  auto& d = ns::UserDefaults::standardUserDefaults();
  // Missing keys give the type's empty value, not an error. A caller who must tell missing from
  // zero has objectForKey(), which gives a null value.
  EXPECT_EQ(d.stringForKey("missing"), "");
  EXPECT_EQ(d.integerForKey("missing"), 0);
  EXPECT_FALSE(d.boolForKey("missing"));
  d.setInteger_forKey(7, "appLaunchCount");
  d.setDouble_forKey(2.5, "ratio");
  d.setBool_forKey(true, "rated");
  d.setString_forKey("1.0", "version");
  d.setObject_forKey(ns::Value(ns::Array{1, "x"}), "list");
  d.setString_forKey("gone", "temp");
  d.removeObjectForKey("temp");
  EXPECT_TRUE(d.synchronize());

  // `d` is used again below, so the reset must drop the loaded values but leave the object itself
  // in place.
  ns::UserDefaults::resetStandardUserDefaults();  // as a new process would start
  EXPECT_EQ(d.integerForKey("appLaunchCount"), 7);
  EXPECT_DOUBLE_EQ(d.doubleForKey("ratio"), 2.5);
  EXPECT_TRUE(d.boolForKey("rated"));
  EXPECT_EQ(d.stringForKey("version"), "1.0");
  // The number was stored as an integer and is turned into text when asked for as a string.
  EXPECT_EQ(d.stringForKey("appLaunchCount"), "7");
  EXPECT_EQ(d.objectForKey("list"), ns::Value(ns::Array{1, "x"}));
  EXPECT_TRUE(d.objectForKey("temp").isNull());
  EXPECT_EQ(d.filePath(), host.home() + "/Library/Preferences/com.kelvo.Pedaltrace.plist");
  EXPECT_TRUE(ns::FileManager::defaultManager().fileExistsAtPath(d.filePath()));

  // The first host is still alive here. The shared defaults follow whichever home is current, so
  // the launch count of 7 is not seen.
  TestHost other;  // another installation sees none of it
  EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("appLaunchCount"), 0);
}

TEST(UserDefaultsTest, CorruptFileStartsEmptyAndIsReplaced) {
  TestHost host;
  LogCapture logs;
  auto& d = ns::UserDefaults::standardUserDefaults();
  // The dictionary breaks off after a key, with no value and no closing tags, so the file cannot
  // be parsed.
  writeRaw(d.filePath(), "<plist><dict><key>a</key>");
  EXPECT_EQ(d.integerForKey("a"), 0);
  EXPECT_FALSE(logs.lines.empty());
  // No synchronize() follows, yet the value is there after the reset: setting it is enough to
  // replace the damaged file.
  d.setInteger_forKey(3, "a");
  ns::UserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(d.integerForKey("a"), 3);
}

// The settings file as a link to a user's file, a FIFO or a folder: never read through or waited on; the
// settings start empty, saying why, and the next save puts the home's own file in its place.
TEST(UserDefaultsTest, WhatIsNoRegularFileInItsPlaceIsNeitherReadNorWaitedOn) {
  TestHost host;
  auto& d = ns::UserDefaults::standardUserDefaults();
  d.setInteger_forKey(5, "a");
  const std::string users = host.home() + "/users.plist";
  // Needs the settings file to exist already, so it relies on setInteger_forKey() having saved it.
  // The copy holds a = 5, so reading through the link below would give 5 where 0 is expected.
  std::filesystem::copy_file(d.filePath(), users);
  const std::string before = *ns::stringWithContentsOfFile(users);
  // `put` builds the obstacle at the settings path, and `said` is the reason that the log line has
  // to contain.
  struct Case {
    const char* kind;
    std::function<void(const std::string&)> put;
    const char* said;
  };
  const Case cases[] = {
      {"link", [&](const std::string& at) { std::filesystem::create_symlink(users, at); },
       "it is a symbolic link, not a regular file"},
      {"FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "it is a FIFO"},
      {"folder", [](const std::string& at) { std::filesystem::create_directory(at); }, "it is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Removes the link itself and not the file it points to, so the user's file outlasts this
    // step.
    std::filesystem::remove_all(d.filePath());
    c.put(d.filePath());
    // Made anew in each round so that the count below covers this round's load alone.
    LogCapture logs;
    ns::UserDefaults::resetStandardUserDefaults();
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    EXPECT_EQ(d.integerForKey("a"), 0);
    ASSERT_EQ(logs.lines.size(), 1u);
    EXPECT_NE(logs.lines[0].find(c.said), std::string::npos) << logs.lines[0];
    if (std::string(c.kind) == "folder") continue;  // a folder in its place is not removed by a save
    d.setInteger_forKey(6, "a");
    // symlink_status() looks at the entry itself. status() would follow a link that was still
    // there and call it a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(d.filePath())));
    ns::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(d.integerForKey("a"), 6);
  }
  // The save in the link round must have replaced the link; written through it, the user's file
  // would now hold 6.
  EXPECT_EQ(*ns::stringWithContentsOfFile(users), before);
}

TEST(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  TestHost host;
  auto& d = ns::UserDefaults::standardUserDefaults();
  // Four threads save 25 times each, each to its own key. A save built on an outdated copy of the
  // settings would drop another thread's key.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&d, t] {
      for (int i = 0; i < 25; ++i) d.setInteger_forKey(i, "k" + std::to_string(t));
    });
  for (auto& th : threads) th.join();
  ns::UserDefaults::resetStandardUserDefaults();
  // Each thread's last value is 24, and it is read back after the reset, so the file must hold it
  // and not just memory.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(d.integerForKey("k" + std::to_string(t)), 24);
}

TEST(BundleTest, StringTablesWithCommentsEscapesAndFallback) {
  TestHost host;
  const std::string res = host.home() + "/res";
  ns::FileManager::defaultManager().createDirectoryAtPath(res + "/en.lproj", true);
  ns::FileManager::defaultManager().createDirectoryAtPath(res + "/de.lproj", true);
  // A folder without the .lproj ending, which must not turn up in localizations() below.
  ns::FileManager::defaultManager().createDirectoryAtPath(res + "/notalang", true);
  // The table starts with a UTF-8 byte order mark, which the parser has to skip. It also has both
  // comment styles, uneven spaces around "=", and escapes for quotes, newline, backslash and
  // Unicode.
  writeRaw(res + "/en.lproj/Localizable.strings",
           "\xEF\xBB\xBF/* header\n   comment */\n"
           "\"Today\" = \"Today\";\n"
           "// line comment\n"
           "\"Quote\" = \"She said \\\"hi\\\"\\nback\\\\slash\";  /* trailing */\n"
           "\"Unicode\" = \"\\U00e9t\\u00e9\";\n"
           "\"OnlyEnglish\"   =   \"English text\";\n");
  // German has a single entry, so a lookup of another key has to fall back to the English table.
  writeRaw(res + "/de.lproj/Localizable.strings", "\"Today\" = \"Heute\";\n");
  platform::Environment::current().resourcesDir = res;
  auto& bundle = ns::Bundle::main();
  EXPECT_EQ(bundle.resourcePath(), res);
  EXPECT_EQ(bundle.localizedStringForKey("Today"), "Today");
  EXPECT_EQ(bundle.localizedStringForKey("Quote"), "She said \"hi\"\nback\\slash");
  EXPECT_EQ(bundle.localizedStringForKey("Unicode"), "\xC3\xA9t\xC3\xA9");
  // A key found in no table is returned as it is, so the user still sees some text.
  EXPECT_EQ(bundle.localizedStringForKey("NoSuchKey"), "NoSuchKey");
  // There is no de_CH folder, so the language part alone has to lead to de.lproj. The bundle
  // object stays the same, so a lookup must notice the changed setting.
  platform::Environment::current().preferredLanguages = {"de_CH"};
  EXPECT_EQ(bundle.localizedStringForKey("Today"), "Heute");
  EXPECT_EQ(bundle.localizedStringForKey("OnlyEnglish"), "English text");
  EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"de", "en"}));
  writeRaw(res + "/icon.png", "png");
  EXPECT_EQ(bundle.pathForResource_ofType("icon", "png"), res + "/icon.png");
  EXPECT_FALSE(bundle.pathForResource_ofType("nothing", "png"));
  EXPECT_EQ(bundle.executableName(), "Pedaltrace");
  EXPECT_EQ(bundle.version(), KELVO_VERSION);
}

TEST(BundleTest, MalformedTablesKeepTheGoodEntries) {
  struct Case {
    const char* text;
    // How many entries are in `out` afterwards, also when parsing failed.
    std::size_t kept;
  } cases[] = {{"\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", 1},  // missing ';'
               {"\"a\" = \"1\";\n\"b\" = unquoted;", 1},
               {"\"a\" = \"1\";\n\"b\" = \"never closed", 1},
               {"/* never closed", 0},
               {"\"a\" \"1\";", 0},
               {"\"a\" = \"\\u12\";", 0},
               {"\"Key\";\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::string, std::string>> out;
    std::string error;
    bool ok = ns::parseStringsTable(c.text, &out, &error);
    // Parsing stops at the first error but keeps what came before. In the first case "b" lacks its
    // semicolon, so "a" stays, while "b" and the well-formed "c" are both lost.
    EXPECT_EQ(out.size(), c.kept);
    // The one valid text in the list: a key without "=" stands for itself and gets its own name as
    // its value.
    if (c.kept == 1 && std::string(c.text) == "\"Key\";\n") {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out[0].second, "Key");
    } else {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(BundleTest, ErrorsNameTheLineAcrossMultiLineTextsAndComments) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"\"a\" = \"one\ntwo\nthree\";\n\"b\" = \"2\"\n\"c\" = \"3\";", "line 5: expected ';' after \"b\""},
      {"/* x\ny */\n\"k\" = \"v\\\n\";\n\"m\" \"1\";", "line 5: expected '=' after \"m\""},
      {"\"a\" = \"1\";\n\n\"b\" = \"never\nclosed", "line 4: unterminated string"},
      {"\"a\" = \"1\";\n// one\n  \"\\u12\" = \"x\";", "line 3: bad \\u escape"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::pair<std::string, std::string>> out;
    std::string error;
    EXPECT_FALSE(ns::parseStringsTable(c.text, &out, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(BundleTest, TheInfoDictionaryAnswersTheVersionKeysOnly) {
  const ns::Bundle& bundle = ns::Bundle::main();
  EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleShortVersionString"), bundle.version());
  EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), bundle.buildNumber());
  // Other keys have no value at all, so callers have to handle an empty optional.
  EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleIdentifier"), std::nullopt);
}

TEST(BundleTest, ProjectEnglishTableParses) {
  TestHost host;
  // Reads the project's own table and not a made-up one. One syntax error there would cost the
  // entries after it, and the message printed on failure names the line.
  auto text = ns::stringWithContentsOfFile(ns::Bundle::main().resourcePath() + "/en.lproj/Localizable.strings");
  ASSERT_TRUE(text);
  std::vector<std::pair<std::string, std::string>> out;
  std::string error;
  EXPECT_TRUE(ns::parseStringsTable(*text, &out, &error)) << error;
}

TEST(DeviceTest, ValuesFromTheEnvironmentAndAStableIdentifier) {
  TestHost host;
  auto& env = platform::Environment::current();
  auto& device = ui::Device::currentDevice();
  EXPECT_EQ(device.model(), env.deviceModel);
  EXPECT_EQ(device.machine(), env.deviceMachine);
  EXPECT_GE(device.systemMajorVersion(), 4);
  // The device keeps no copy of its own: a change to the environment shows at the next call on the
  // same object.
  env.deviceModel = "Tablet";
  EXPECT_EQ(device.model(), "Tablet");
  env.systemVersion = "10.2.1";
  // The whole number before the first dot counts, so version 10 must not be read as 1. Text
  // without a leading number gives 0.
  EXPECT_EQ(device.systemMajorVersion(), 10);
  env.systemVersion = "beta";
  EXPECT_EQ(device.systemMajorVersion(), 0);

  // The level reads -1 until monitoring is switched on, so callers must not take it for a charge.
  EXPECT_EQ(device.batteryLevel(), -1.0f);  // not monitoring
  device.setBatteryMonitoringEnabled(true);
  env.batteryLevel = 0.35f;
  EXPECT_FLOAT_EQ(device.batteryLevel(), 0.35f);
  EXPECT_EQ(device.batteryState(), ui::kDeviceBatteryStateUnplugged);

  const std::string id = device.uniqueIdentifier();
  EXPECT_EQ(id.size(), 40u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  // Kept in the home: a new process of the same installation reads it back.
  env.uniqueIdentifier.clear();
  ui::Device::resetForTesting();
  EXPECT_EQ(ui::Device::currentDevice().uniqueIdentifier(), id);
  // A damaged file gives a new identifier instead of a broken one.
  LogCapture logs;
  // Three bytes that cannot be an identifier, which takes 40 lowercase hex digits.
  writeRaw(host.home() + "/.device-id", "\x01zz");
  env.uniqueIdentifier.clear();
  const std::string fresh = ui::Device::currentDevice().uniqueIdentifier();
  EXPECT_EQ(fresh.size(), 40u);
  EXPECT_NE(fresh, id);
}

TEST(ProcessTest, ExitHookAndBacktrace) {
  int seen = -1;
  // With a hook set, exit() calls it and returns, or the test run would end here. The hook refers
  // to a local variable, so it is taken out again below before that variable is gone.
  ns::Process::setExitHook([&seen](int status) { seen = status; });
  ns::Process::exit(3);
  EXPECT_EQ(seen, 3);
  ns::Process::setExitHook(nullptr);

  auto few = ns::Process::backtraceLines(2);
  ASSERT_TRUE(few);
  EXPECT_EQ(few->size(), 2u);
  // The whole stack reaches the C library's start, named.
  auto lines = ns::Process::backtraceLines(200);
  ASSERT_TRUE(lines);
  bool named = false;
  for (const auto& l : *lines) named = named || l.find("__libc_start_main") != std::string::npos;
  EXPECT_TRUE(named) << lines->back();
  // Asking for no lines gives no value, not an empty list.
  EXPECT_FALSE(ns::Process::backtraceLines(0));
}

}  // namespace KELVO_FILE_NS

#include "ns/MappedFile.h"

namespace KELVO_FILE_NS {

TEST(MappedFileTest, MapsWholeFilesAndRefusesOthers) {
  TestHost host;
  LogCapture logs;
  const std::string path = host.documentsPath("voice.dat");
  // The length is passed because a string built from the bare literal would end at the zero byte,
  // after 3 of the 7 characters.
  ASSERT_TRUE(ns::writeStringToFile(path, std::string("abc\0def", 7)));
  auto file = ns::MappedFile::open(path);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 7u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file->data()), 7), std::string("abc\0def", 7));
  ASSERT_TRUE(ns::writeStringToFile(host.documentsPath("empty"), ""));
  // mmap() refuses a length of zero, yet an empty file must still open, with size 0, and not be
  // treated as a failure.
  auto empty = ns::MappedFile::open(host.documentsPath("empty"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_FALSE(ns::MappedFile::open(host.documentsPath("missing")));
  EXPECT_FALSE(ns::MappedFile::open(ns::FileManager::documentsDirectory()));
  // One line for the missing file and one for the folder; the empty file logs nothing.
  EXPECT_EQ(logs.lines.size(), 2u);
}

}  // namespace KELVO_FILE_NS
