// The command line as a whole: wrong arguments across every command said one way, help on standard output,
// one wording for a run that is not stored, what the global options say of values they do not know, and a
// README that names every option the usage offers.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "support/Fixtures.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home_ + " --now 2011-05-01T08:00:00Z " + args, err);
  }
  ScratchDir scratch_{"kelvo-command-line"};
  const std::string dir_ = scratch_.path();
  const std::string home_ = dir_ + "/home";
};

// A command's refusal ("kelvo ride: ...") ends with the command's own usage line, whatever was wrong.
void expectUsageLine(const std::string& err) {
  std::smatch named;
  if (!std::regex_search(err, named, std::regex("^kelvo ([a-z]+): "))) return;
  EXPECT_TRUE(std::regex_search(err, std::regex("\nusage: kelvo " + named[1].str() + "[ \n]"))) << err;
}

// A refused argument: status 2 before anything is done, saying what is wrong and what the argument takes,
// then the command's usage line, never the whole usage that names nothing.
void expectRefusals(const std::string& globals, const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args);
    const Result r = runKelvo(globals + " " + args, Stderr::Only);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, says)) << r.out;
    EXPECT_FALSE(has(r.out, "usage: kelvo [global options]")) << r.out;
    expectUsageLine(r.out);
  }
}

// Numbers are read one way in every command (whole numbers plainly written), and an argument a command does
// not take, or one too many, is said the same way everywhere.
TEST_F(CommandLineTest, NumbersAndExtraArgumentsAreReadOneWay) {
  expectRefusals("--home " + home_,
                 {
                     {"version extra", "kelvo version: unexpected argument \"extra\"\nusage: kelvo version\n"},
                     {"routes extra", "kelvo routes: unexpected argument \"extra\"\n"},
                     {"uploads send now", "kelvo uploads: unexpected argument \"now\"\n"},
                     {"log -n ''", "kelvo log: -n takes a number of lines (a whole number from 0), not \"\"\n"},
                     {"log -n abc", "kelvo log: -n takes a number of lines (a whole number from 0), not \"abc\"\n"},
                     {"run abc", "kelvo run: \"abc\" is not a run ID (a whole number from 1)\nusage: kelvo run ID\n"},
                     {"run ' 1'", "kelvo run: \" 1\" is not a run ID"},
                     {"run 1e3", "kelvo run: \"1e3\" is not a run ID"},
                     {"run", "kelvo run: needs a run ID"},
                     {"leaderboard 0", "kelvo leaderboard: \"0\" is not a route ID (a whole number from 1)"},
                     {"calendar 2016-13", "kelvo calendar: \"2016-13\" is not a month YYYY-MM"},
                     {"runs --route 1e3", "kelvo runs: --route takes a route ID"},
                     {"runs --route 1 --paths", "kelvo runs: takes one of --route, --competitor and --paths"},
                     {"export x --format gpx", "kelvo export: \"x\" is not a run ID"},
                     {"db bogus", "kelvo db: \"bogus\" is not info, upgrade FILE or vacuum"},
                     {"bogus", "kelvo: unknown command \"bogus\"; kelvo help lists the commands\n"},
                     {"--json runs", "kelvo: --json is an option of ride, replay and demo"},
                     {"help bogus", "kelvo help: there is no command \"bogus\""},
                 });
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Documents/Kelvo.db")) << "nothing was launched";
}

// An option's value it cannot take names the option and what it takes; options that exclude one another
// are refused together.
TEST_F(CommandLineTest, OptionValuesSayWhatTheyTake) {
  const std::string ride = "ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx ";
  expectRefusals(
      "--home " + home_,
      {
          {ride + "--every -5s",
           "kelvo ride: --every takes 0 (no live lines) or at least 1 s (60, 60s, 1.5m, 1h), not \"-5s\""},
          {ride + "--every abc", "kelvo ride: --every takes 0 (no live lines) or at least 1 s"},
          {ride + "--weight abc", "kelvo ride: --weight takes kilograms, not \"abc\""},
          {ride + "--snapshot end:run", "kelvo ride: --snapshot takes T:KIND:FILE.png"},
          {ride + "--done --discard", "kelvo ride: --done and --discard answer the Done prompt two ways"},
          {ride + "--lap", "kelvo ride: unknown option \"--lap\""},
          {"ride", "kelvo ride: needs --gpx FILE"},
          {"demo --run abc", "kelvo demo: --run takes a run ID (a whole number from 1), not \"abc\""},
          {"render run --scale 3 --out x.png", "kelvo render: --scale takes 1 or 2, not \"3\""},
          {"render weather --out x.png", "kelvo render: \"weather\" is not a screen to draw: one of run, map, "},
          {"export 1 --format pdf", "kelvo export: --format takes gpx, kml or csv, not \"pdf\""},
          {"export 1", "kelvo export: needs --format gpx, kml or csv"},
          {"messages --run 1 --transport pigeon --type done", "kelvo messages: --transport takes twitter, facebook"},
          {"announce --what later", "kelvo announce: --what takes start, stop, interval or on-demand, not \"later\""},
          {"import x.gpx --confirm --cancel", "kelvo import: --confirm and --cancel answer the import two ways"},
          {"import x.gpx --route 1e3", "kelvo import: --route takes a route ID"},
          {"voices --voices-dir", "kelvo voices: --voices-dir needs a folder of voices"},
          {"speak ma --out x.aiff", "kelvo speak: needs --voice NAME"},
          {"speak --voice Kit --out x.aiff --rate fast ma", "kelvo speak: --rate takes a number of words a minute"},
          {"speak --voice Kit --out x.aiff ''", "kelvo speak: the text is empty"},
          {"speak --voice Kit --out x.aiff \"$(printf '\\377')\"", "kelvo speak: the text is not UTF-8"},
          {ride + "--weight 0", "kelvo ride: --weight takes kilograms from "},
          {ride + "--weight 1000", "kelvo ride: --weight takes kilograms from "},
          {"demo --run 1 --ratio 11", "kelvo demo: --ratio takes"},
          {"calendar 2016-02 --span decades", "kelvo calendar: --span takes"},
          {"log -n -1", "kelvo log: -n takes"},
          {"launch --open-url", "kelvo launch: --open-url needs"},
          {"uploads later", "kelvo uploads: "},
          {"help bogus", "kelvo help: there is no command \"bogus\""},
      });
  EXPECT_FALSE(std::filesystem::exists(home_ + "/Documents/Kelvo.db")) << "nothing was launched";
}

// Help that is asked for goes to standard output with status 0; the usage it gives is the one a mistake shows.
TEST_F(CommandLineTest, HelpIsOnStandardOutput) {
  struct Case {
    std::string args, starts;
  } cases[] = {
      {"help", "usage: kelvo [global options] COMMAND [args]\n"},
      {"--help", "usage: kelvo [global options] COMMAND [args]\n"},
      {"help ride", "usage: kelvo ride --gpx FILE "},
      {"ride --help", "usage: kelvo ride --gpx FILE "},
      {"render --help", "usage: kelvo render run|map|graphs|routes|competitors "},
      {"script --help", "usage: kelvo script FILE|-\n"},
      {"export 1 -h", "usage: kelvo export ID --format gpx|kml|csv "},
      {"version --help", "usage: kelvo version\n"},
      {"help --help", "usage: kelvo help [COMMAND]\n"},
      {"help -h", "usage: kelvo help [COMMAND]\n"},
  };
  const std::string errPath = dir_ + "/stderr.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result out = runShell("LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " + std::string(KELVO_EXE) +
                                " --home " + home_ + " " + c.args + " 2>" + errPath);
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.out.rfind(c.starts, 0), 0u) << out.out;
    EXPECT_EQ(readAll(errPath), "");
  }
  // After "--" it is the text to speak, not a call for help.
  EXPECT_FALSE(has(kelvo("speak --voice Kit --out x.aiff -- --help", Stderr::Only).out, "usage:"));
}

// Every option and command the usage offers is in the README.
TEST_F(CommandLineTest, TheReadmeNamesEveryOptionOfTheUsage) {
  const Result usage = kelvo("help", Stderr::Drop);
  ASSERT_EQ(usage.status, 0);
  const std::string readme = readAll(kelvo::test::sourcePath("README.md"));
  ASSERT_FALSE(readme.empty());
  std::set<std::string> options;
  const std::regex option("(^|[^a-z-])(--?[a-z][a-z-]*)");
  for (auto it = std::sregex_iterator(usage.out.begin(), usage.out.end(), option); it != std::sregex_iterator(); ++it)
    options.insert((*it)[2]);
  EXPECT_GT(options.size(), 40u);
  for (const std::string& o : options)
    EXPECT_TRUE(std::regex_search(readme, std::regex("(^|[^a-z-])" + o + "([^a-z-]|$)"))) << o;
  // The commands: each line of the list that starts a synopsis.
  std::size_t commands = 0;
  for (const std::string& line : lines(usage.out.substr(usage.out.find("commands:\n")))) {
    if (line.size() < 3 || line[2] == ' ' || line[0] != ' ') continue;
    ++commands;
    const std::string name = line.substr(2, line.find(' ', 2) - 2);
    EXPECT_TRUE(has(readme, "kelvo " + name)) << name;
  }
  EXPECT_GT(commands, 20u);
}

// A run that is not stored is said one way, with one status, by every command that names one.
TEST_F(CommandLineTest, ARunThatIsNotStoredIsSaidOneWay) {
  for (const std::string& args : std::vector<std::string>{
           "run 99", "splits 99", "render run --run 99 --out " + dir_ + "/x.png", "demo --run 99", "announce --run 99",
           "messages --run 99 --transport email --type done", "export 99 --format gpx", "replay --run 99"}) {
    SCOPED_TRACE(args);
    const Result r = kelvo(args, Stderr::Only);
    EXPECT_EQ(r.status, 1);
    const std::string command = args.substr(0, args.find(' '));
    EXPECT_TRUE(has(r.out, "kelvo " + command + ": there is no run 99\n")) << r.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/x.png"));
}

// A locale, time zone or language that is not recognised is said once, with what is used instead; known
// ones are taken without a word.
TEST_F(CommandLineTest, UnknownLocaleZoneAndLanguageAreSaid) {
  Result r = kelvo("--tz Bogus/Zone --locale xx_YY --lang zz version", Stderr::Only);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "kelvo: --locale \"xx_YY\" is not a locale kelvo knows; en_US is used\n"
            "kelvo: --tz \"Bogus/Zone\" is not a time zone kelvo knows; UTC is used\n"
            "kelvo: --lang \"zz\" is not a language of the texts (they are in en); en is used\n");
  r = kelvo("--tz Europe/Berlin --locale de_DE --lang en version", Stderr::Only);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

// A folder or file that cannot be used fails with status 1 and says why.
TEST_F(CommandLineTest, FoldersAndFilesThatCannotBeUsed) {
  std::ofstream(dir_ + "/plain.txt") << "not a folder";
  struct Case {
    std::string args, says;
  } cases[] = {
      {"voices --voices-dir " + dir_ + "/nonexist", "kelvo voices: there is no folder " + dir_ + "/nonexist\n"},
      {"voices --voices-dir " + dir_ + "/plain.txt", "kelvo voices: " + dir_ + "/plain.txt is not a folder\n"},
      {"script " + dir_ + "/missing.txt", "kelvo script: cannot read " + dir_ + "/missing.txt"},
      {"script " + dir_, "kelvo script: cannot read " + dir_ + ": it is a folder\n"},
      {"voices install " + dir_, "kelvo voices: cannot read " + dir_ + ": it is a folder\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args, Stderr::Only);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
  }
  // A file it may not read is said with the system's reason, not taken for a damaged archive (root reads all).
  if (::geteuid() != 0) {
    std::ofstream(dir_ + "/locked.zip") << "PK";
    std::filesystem::permissions(dir_ + "/locked.zip", std::filesystem::perms::none);
    const Result r = kelvo("voices install " + dir_ + "/locked.zip", Stderr::Only);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, "Permission denied")) << r.out;
  }
}

// --every 0 means no live lines, not even the start's and the end's.
TEST_F(CommandLineTest, EveryZeroPrintsNoLiveLines) {
  const Result r = kelvo("ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --every 0", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(count(r.out, " stopped "), 0u) << r.out;
  EXPECT_TRUE(has(r.out, "run 1: done")) << r.out;
}

// Everything under `folder` as it stands: each entry's kind, modification time and bytes, by its path.
std::map<std::string, std::string> treeOf(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    const auto time = fs::last_write_time(it->path(), ec).time_since_epoch().count();
    std::string& entry = tree[it->path().string()];
    entry = std::to_string(static_cast<int>(status.type())) + " " + std::to_string(time);
    if (fs::is_regular_file(status)) entry += " " + readAll(it->path().string());
  }
  return tree;
}

// Holds the home as a running kelvo does, for as long as it lives.
class HomeInUse {
 public:
  explicit HomeInUse(const std::string& home)
      : fd_(::open((home + "/Documents").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~HomeInUse() {
    if (fd_ >= 0) ::close(fd_);
  }
  HomeInUse(const HomeInUse&) = delete;
  HomeInUse& operator=(const HomeInUse&) = delete;
  bool held() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

 private:
  int fd_;
};

// Every argument and value is read before the home is made, locked or launched: a refused one is status 2
// whatever the home (not there, in use by another process, a file), and leaves no file anywhere: no home
// made, no lock, no log, nothing of a home there changed, its launch count too. A range that depends on the
// home's settings (the weight in a home that weighs in pounds) is read from them without launching.
// One process a kind of home: each runs every refused argument.
class CommandLineRefusalTest : public CommandLineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandLineRefusalTest, ARefusedArgumentLeavesEveryHomeAsItWas) {
  const std::string track = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string database = home_ + "/Documents/Kelvo.db";
  sqlExec(database, "UPDATE settings SET appWeightMeasure=0 WHERE key=1");
  const int launches = sqlInt(database, "SELECT appLaunchCount FROM kelvo WHERE key=1");
  ASSERT_GT(launches, 0);
  const std::string hosts = "NAME one of product, sharing, device-request, ";
  const std::string pounds =
      "kelvo ride: --weight takes kilograms from 0.4536 to 453.1, the weights the settings "
      "offer (1 to 999 lb), not ";
  struct Case {
    std::string args, says;
  };
  const Case cases[] = {
      {"runs --route abc", "kelvo runs: --route takes a route ID"},
      {"ride --gpx " + track + " --weight 1000", pounds + "\"1000\"\nusage: kelvo ride "},
      {"ride --gpx " + track + " --weight 453.2", pounds + "\"453.2\"\nusage: kelvo ride "},
      {"ride --gpx " + track + " --weight 0", pounds + "\"0\"\nusage: kelvo ride "},
      {"ride --gpx " + track + " --weight -5", pounds + "\"-5\"\nusage: kelvo ride "},
      {"--now bogus runs", "kelvo: --now takes a time like 2011-05-01T08:00:00Z\n"},
      {"--now '' runs", "kelvo: --now needs a time like 2011-05-01T08:00:00Z, not an empty text\n"},
      {"--network bogus runs", "kelvo: --network takes loopback, all or none\n"},
      {"--network '' runs", "kelvo: --network needs loopback, all or none, not an empty text\n"},
      {"--network= runs", "kelvo: --network needs loopback, all or none, not an empty text\n"},
      {"--calendar Work:9:rw runs", "kelvo: --calendar takes TITLE:TYPE:rw|ro with TYPE 0-4"},
      {"--locale '' runs", "kelvo: --locale needs a locale (en_US), not an empty text\n"},
      {"--tz '' runs", "kelvo: --tz needs a time zone (America/Denver), not an empty text\n"},
      {"--lang '' runs", "kelvo: --lang needs a language (en), not an empty text\n"},
      {"--resources '' runs", "kelvo: --resources needs a folder of resources, not an empty text\n"},
      {"--audio-out '' runs", "kelvo: --audio-out needs a WAV file to write, not an empty text\n"},
      {"--host-override =http://127.0.0.1:9 runs", "kelvo: --host-override takes NAME=HOST, " + hosts},
      {"--host-override twitter= runs", "kelvo: --host-override takes NAME=HOST, " + hosts},
      {"--host-override weather=127.0.0.1:9 runs", "not \"weather=127.0.0.1:9\"\n"},
      {"fit", "kelvo fit: needs a FIT file\nusage: kelvo fit FILE\n"},
      {"fit ''", "kelvo fit: needs a FIT file\n"},
      {"fit -x", "kelvo fit: unknown option \"-x\"\n"},
      {"fit a b", "kelvo fit: unexpected argument \"b\"\n"},
      {"db upgrade ''", "kelvo db: upgrade needs the database FILE"},
  };
  const std::string missing = dir_ + "/typo/a/b";
  const std::string fileHome = dir_ + "/file-home";
  std::ofstream(fileHome) << "not a folder";
  const std::map<std::string, std::string> before = treeOf(dir_);
  HomeInUse inUse(home_);
  ASSERT_TRUE(inUse.held());
  // The default home, when no --home is given.
  const std::string defaults = "KELVO_HOME= XDG_DATA_HOME=" + dir_ + "/data ";
  const std::string kind = GetParam();
  const std::string home = kind == "missingHome"  ? "--home " + missing
                           : kind == "homeInUse"  ? "--home " + home_
                           : kind == "fileAsHome" ? "--home " + fileHome
                                                  : std::string();
  for (const Case& c : cases) {
    SCOPED_TRACE(home + " " + c.args);
    const Result r =
        runShell((home.empty() ? defaults : std::string()) + "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " +
                 std::string(KELVO_EXE) + " --locale en_US " + home + " " + c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    EXPECT_FALSE(has(r.out, "in use")) << r.out;
    expectUsageLine(r.out);
  }
  EXPECT_EQ(treeOf(dir_), before) << "a refused command left a file behind or changed one";
  EXPECT_EQ(sqlInt(database, "SELECT appLaunchCount FROM kelvo WHERE key=1"), launches);
}

INSTANTIATE_TEST_SUITE_P(Homes, CommandLineRefusalTest,
                         ::testing::Values("missingHome", "homeInUse", "fileAsHome", "defaultHome"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A folder of resources that is not there, or is a file, fails as a voices folder does (status 1), an
// --audio-out file that cannot be written fails as announce --out does, and so does a file to read that is not
// there; none of them makes the home.
TEST_F(CommandLineTest, ResourcesAndRecordingThatCannotBeUsedFailBeforeTheHome) {
  std::ofstream(dir_ + "/plain.txt") << "not a folder";
  std::filesystem::create_directories(dir_ + "/folder");
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--resources " + dir_ + "/nonexist version",
       "kelvo: --resources: there is no folder \"" + dir_ + "/nonexist\"\n"},
      {"--resources " + dir_ + "/plain.txt version",
       "kelvo: --resources: \"" + dir_ + "/plain.txt\" is not a folder\n"},
      {"--audio-out " + dir_ + "/folder version", "kelvo: --audio-out: cannot write " + dir_ + "/folder: "},
      {"--audio-out " + dir_ + "/missing/a.wav version",
       "kelvo: --audio-out: cannot write " + dir_ + "/missing/a.wav: "},
      // A file to read whose path is a typo (before the announcement, which makes the home).
      {"ride --gpx " + dir_ + "/typo.gpx", "kelvo ride: cannot read " + dir_ + "/typo.gpx: No such file"},
      {"import " + dir_ + "/typo.gpx", "kelvo import: cannot read " + dir_ + "/typo.gpx: No such file"},
      {"fit " + dir_ + "/typo.fit", "kelvo fit: cannot read " + dir_ + "/typo.fit: No such file"},
      {"hex " + dir_ + "/typo.hex", "kelvo hex: cannot read " + dir_ + "/typo.hex: No such file"},
      {"voices install " + dir_ + "/typo.zip", "kelvo voices: cannot read " + dir_ + "/typo.zip: No such"},
      {"db upgrade " + dir_ + "/typo.db", "kelvo db: cannot read " + dir_ + "/typo.db: No such file"},
      {"script " + dir_ + "/missing/typo.txt", "kelvo script: cannot read " + dir_ + "/missing/typo.txt: No such"},
      {"announce --out " + dir_ + "/folder", "kelvo announce: cannot write " + dir_ + "/folder: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = runKelvo("--home " + home_ + " " + c.args, Stderr::Only);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    if (c.args.rfind("announce", 0) != 0) {
      EXPECT_FALSE(std::filesystem::exists(home_)) << "the home was made";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/missing"));
}

// The commands that write a file the user names: OUT stands for it, or it ends the line.
struct OutputWriter {
  const char* name;
  std::string args;
};

std::vector<OutputWriter> outputWriters() {
  const std::string track = std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx";
  return {
      {"exportGpx", "export 1 --format gpx --out "},
      {"exportCsv", "export 1 --format csv --out "},
      {"renderRun", "render run --run 1 --out "},
      {"rideSnapshot", "ride --gpx " + track + " --snapshot end:run:"},
      {"announceOut", "announce --run 1 --out "},
      {"speakOut", "speak --voice Kit --out OUT mama"},
      {"audioOut", "--audio-out OUT announce --run 1"},
  };
}

std::string withOut(const std::string& writer, const std::string& out) {
  const std::size_t at = writer.find("OUT");
  return at == std::string::npos ? writer + out : writer.substr(0, at) + out + writer.substr(at + 3);
}

// No output a user names replaces a file the home keeps, however the path names it: relative, absolute,
// through a symbolic link or by a second name (a hard link); one not there yet among the home's own files (the
// database's journal) is refused the same way. Refused before anything is done, naming the home's file.
// One process a writer.
class CommandLineHomeFileTest : public CommandLineTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CommandLineHomeFileTest, NoOutputReplacesAFileTheHomeKeeps) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string documents = home_ + "/Documents";
  const std::string writer = outputWriters()[GetParam()].args;
  std::filesystem::create_symlink(documents + "/Kelvo.db", dir_ + "/db-link");
  std::filesystem::create_hard_link(documents + "/Kelvo.db", dir_ + "/db-second-name");
  std::filesystem::create_symlink(home_, dir_ + "/home-link");
  struct Case {
    std::string out, names;
  };
  const std::string db = documents + "/Kelvo.db";
  const std::vector<Case> databases = {
      {"home/Documents/Kelvo.db", db},  // relative to the working folder
      {db, db},
      {dir_ + "/db-link", db},
      {dir_ + "/db-second-name", db},
      {dir_ + "/home-link/Documents/../Documents/Kelvo.db", db},
  };
  const std::map<std::string, std::string> before = treeOf(dir_);
  for (const Case& c : databases) {
    SCOPED_TRACE(withOut(writer, c.out));
    const Result r = runShell("cd " + dir_ + " && LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " +
                              std::string(KELVO_EXE) + " --home home " + withOut(writer, c.out) + " 2>&1");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, "\"" + c.out + "\" is " + c.names + ", a file the home keeps")) << r.out;
    EXPECT_TRUE(has(r.out, "nothing was done\nusage: kelvo ")) << r.out;
  }
  EXPECT_EQ(treeOf(dir_), before) << "a refused output changed a file";
}

INSTANTIATE_TEST_SUITE_P(Writers, CommandLineHomeFileTest, ::testing::Range<std::size_t>(0, outputWriters().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(outputWriters()[info.param].name);
                         });

// The home's other files, there or to come, are refused the same way; a file beside them, in the home's folder
// itself, is the user's to write.
TEST_F(CommandLineTest, NoOutputReplacesAFileTheHomeKeepsThereOrToCome) {
  ASSERT_EQ(kelvo("launch", Stderr::Drop).status, 0);
  const std::string documents = home_ + "/Documents";
  const std::vector<OutputWriter> writers = outputWriters();
  const std::string db = documents + "/Kelvo.db";
  const std::map<std::string, std::string> before = treeOf(dir_);
  struct Case {
    std::string out, names;
  };
  const std::string plist =
      home_ + "/Library/Preferences/" +
      std::filesystem::directory_iterator(home_ + "/Library/Preferences")->path().filename().string();
  const Case others[] = {
      {documents + "/kelvo.lock", "is " + documents + "/kelvo.lock, a file the home keeps"},
      {documents + "/applog.01", "is " + documents + "/applog.01, a file the home keeps"},
      {documents + "/1.upload2", "is " + documents + "/1.upload2, a file the home keeps"},
      {plist, "is " + plist + ", a file the home keeps"},
      {documents + "/Kelvo.db-journal",
       "would write " + documents + "/Kelvo.db-journal among the files the home keeps"},
      {documents + "/applog.04", "would write " + documents + "/applog.04 among the files the home keeps"},
      {documents + "/Voices/kit/kit.ini", "would write " + documents + "/Voices/kit/kit.ini among the files"},
  };
  for (const Case& c : others) {
    for (const std::string& writer : {writers[0].args, writers.back().args}) {
      SCOPED_TRACE(withOut(writer, c.out));
      const Result r = kelvo(withOut(writer, c.out), Stderr::Only);
      EXPECT_EQ(r.status, 2) << r.out;
      EXPECT_TRUE(has(r.out, c.names)) << r.out;
    }
  }
  EXPECT_EQ(treeOf(dir_), before) << "a refused output changed a file";
  // A file beside the home's own, in the home's folder itself, is the user's to write.
  const Result written = kelvo("render run --out " + home_ + "/run.png", Stderr::Only);
  EXPECT_EQ(written.status, 0) << written.out;
  // A script's png step read from standard input is checked at its step.
  const Result step =
      runShell("printf 'png " + db + "\\n' | " + std::string(KELVO_EXE) + " --home " + home_ + " script - 2>&1");
  EXPECT_EQ(step.status, 1) << step.out;
  EXPECT_TRUE(has(step.out, "kelvo script: line 1: failed: png \"" + db + "\" is " + db + ", a file the home keeps"))
      << step.out;
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM kelvo"), 1) << "the database is still one";
}

// One file is never given to two writers of one command, nor is an output the file the command reads: refused
// before anything is done, whatever names it, the files there left as they were and no home made.
TEST_F(CommandLineTest, OneFileIsNotGivenToTwoWritersOrReadAndWritten) {
  const std::string track = dir_ + "/t.gpx";
  std::filesystem::copy_file(std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx", track);
  std::ofstream(dir_ + "/same.wav") << "earlier";
  std::ofstream(dir_ + "/s.txt") << "png " << dir_ << "/s.txt\n";
  std::ofstream(dir_ + "/shots.txt") << "png " << dir_ << "/a.png\npng " << dir_ << "/a.png\n";
  std::ofstream(dir_ + "/t.fit") << "not a FIT file";
  std::filesystem::create_hard_link(dir_ + "/same.wav", dir_ + "/second.wav");
  std::filesystem::create_symlink(track, dir_ + "/t-link.gpx");
  const std::string d = dir_ + "/";
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--audio-out " + d + "same.wav announce --out " + d + "same.wav",
       "kelvo announce: --audio-out \"" + d + "same.wav\" and --out \"" + d + "same.wav\" are the same file"},
      {"--audio-out " + d + "same.wav announce --out " + d + "second.wav", "are the same file"},
      {"--audio-out " + d + "new.wav announce --out " + d + "sub/../new.wav", "are the same file"},
      {"--audio-out " + d + "both.png ride --gpx " + track + " --snapshot end:run:" + d + "both.png",
       "kelvo ride: --audio-out \"" + d + "both.png\" and --snapshot \"" + d + "both.png\" are the same file"},
      {"ride --gpx " + track + " --snapshot 10:run:" + d + "a.png --snapshot end:map:" + d + "./a.png",
       "are the same file"},
      {"--audio-out " + track + " ride --gpx " + track,
       "kelvo ride: --audio-out \"" + track + "\" is --gpx \"" + track + "\", which the command reads"},
      {"ride --gpx " + d + "t-link.gpx --snapshot end:run:" + track, "which the command reads"},
      {"--audio-out " + track + " import " + track, "is the file to import \"" + track + "\", which the command reads"},
      {"--audio-out " + d + "s.txt script " + d + "s.txt", "is the script \"" + d + "s.txt\", which the command reads"},
      {"script " + d + "s.txt", "kelvo script: line 1: png \"" + d + "s.txt\" is the script"},
      {"--audio-out " + d + "a.png script " + d + "shots.txt", "and line 1: png \"" + d + "a.png\" are the same file"},
      {"--audio-out " + d + "t.fit fit " + d + "t.fit", "is the FIT file \"" + d + "t.fit\""},
      {"--audio-out " + d + "t.fit hex " + d + "t.fit", "is the firmware image \"" + d + "t.fit\""},
      {"--audio-out " + d + "t.fit db upgrade " + d + "t.fit", "is the database FILE \"" + d + "t.fit\""},
      {"--audio-out " + d + "t.fit voices install " + d + "t.fit", "is the voice archive \"" + d + "t.fit\""},
  };
  const std::map<std::string, std::string> before = treeOf(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args, Stderr::Only);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    EXPECT_TRUE(has(r.out, "; nothing was done\n")) << r.out;
  }
  EXPECT_EQ(treeOf(dir_), before) << "a refused command changed a file or made the home";
  // A script may write one file again at a later step, and a device takes any number of writers.
  Result r = kelvo("script " + d + "shots.txt", Stderr::Only);
  EXPECT_EQ(r.status, 0) << r.out;
  r = kelvo("--audio-out /dev/null announce --out /dev/null", Stderr::Only);
  EXPECT_EQ(r.status, 0) << r.out;
}

// Runs each command with its standard output where it cannot be written (a full device, a descriptor the
// caller closed): the command fails, saying so once on standard error under its name, and nothing it printed
// lands in the log it opened in the closed descriptor's place.
void expectOutputFailures(const std::string& home, const std::vector<std::string>& commands) {
  struct Sink {
    std::string redirect, says;
  };
  const Sink sinks[] = {
      {">/dev/full", "the disk is full: standard output could not be written (No space left on device)\n"},
      {">&-", "standard output could not be written: Bad file descriptor\n"},
  };
  const std::string log = home + "/Documents/applog.01";
  for (const std::string& command : commands) {
    const std::string name = command.substr(0, command.find(' '));
    for (const Sink& sink : sinks) {
      SCOPED_TRACE(command + " " + sink.redirect);
      const std::size_t logBefore = readAll(log).size();
      const Result r =
          runShell("LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0\" " + std::string(KELVO_EXE) + " --home " + home +
                   " --now 2011-05-01T08:00:00Z " + command + " 2>&1 " + sink.redirect);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_EQ(count(r.out, "kelvo " + name + ": " + sink.says), 1u) << r.out;
      // The log's own lines begin with their time: anything else was printed into it.
      for (const std::string& line : lines(readAll(log).substr(logBefore)))
        EXPECT_TRUE(std::regex_search(line, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} "))) << line;
    }
  }
}

// Output that cannot be written fails the command, however the command prints: line by line, flushed at each
// line, through a script's echo, the log's text, the usage.
TEST_F(CommandLineTest, OutputThatCannotBeWrittenFailsTheCommand) {
  std::ofstream(dir_ + "/dump.txt") << "dump\n";
  expectOutputFailures(
      home_, {"version", "help", "runs", "log -n 5", "calendar 2011-05", "launch", "script " + dir_ + "/dump.txt"});
}

// The same for what a stored ride is shown as: its screens, its demo's JSON, its exported bytes. One process a
// command.
class CommandLineStoredRideOutputTest : public CommandLineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandLineStoredRideOutputTest, OutputOfAStoredRideThatCannotBeWrittenFailsTheCommand) {
  ASSERT_EQ(kelvo("ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --every 0", Stderr::Drop).status,
            0);
  expectOutputFailures(home_, {GetParam()});
  EXPECT_EQ(sqlInt(home_ + "/Documents/Kelvo.db", "SELECT COUNT(*) FROM run"), 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLineStoredRideOutputTest,
                         ::testing::Values("run 1", "splits 1", "demo --run 1 --json", "export 1 --format gpx"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           const std::string command = info.param;
                           return command.substr(0, command.find(' '));
                         });

// The edition is told from the name the program is started by, and from --edition, without regard to case;
// the edition then has its own name and home.
TEST_F(CommandLineTest, TheEditionsNameIsTakenInAnyCase) {
  struct Case {
    std::string invoked, edition, says;
  } cases[] = {
      {"stridelo", "", "Stridelo 1.0.0 (app kind 0)\n"},
      {"STRIDELO", "", "Stridelo 1.0.0 (app kind 0)\n"},
      {"amblewise", "", "Amblewise 1.0.0 (app kind 1)\n"},
      {"AmbleWise", "", "Amblewise 1.0.0 (app kind 1)\n"},
      {"pedaltrace", "", "Pedaltrace 1.0.0 (app kind 3)\n"},
      {"Stridelo", "", "Stridelo 1.0.0 (app kind 0)\n"},
      {"stridelo2", "", "Pedaltrace 1.0.0 (app kind 3)\n"},  // another name: the program's own edition
      {"kelvo", "stridelo", "Stridelo 1.0.0 (app kind 0)\n"},
      {"kelvo", "AMBLEWISE", "Amblewise 1.0.0 (app kind 1)\n"},
      {"kelvo", "pedalTrace", "Pedaltrace 1.0.0 (app kind 3)\n"},
      {"STRIDELO", "amblewise", "Amblewise 1.0.0 (app kind 1)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.invoked + " --edition " + c.edition);
    const std::string link = dir_ + "/bin/" + c.invoked;
    std::error_code ec;
    std::filesystem::create_directories(dir_ + "/bin", ec);
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(KELVO_EXE, link);
    const std::string data = dir_ + "/data-" + c.invoked + c.edition;
    const Result r = runShell("KELVO_HOME= XDG_DATA_HOME=" + data + " " + link +
                              (c.edition.empty() ? "" : " --edition " + c.edition) + " version 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, c.says);
    // The default home is the edition's, by its own name.
    const std::string edition = c.says.substr(0, c.says.find(' '));
    EXPECT_TRUE(std::filesystem::is_directory(data + "/kelvo/" + edition + "/Documents")) << data;
  }
  const Result refused = runKelvo("--home " + home_ + " --edition Stride version", Stderr::Only);
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(has(refused.out, "kelvo: unknown edition \"Stride\"")) << refused.out;
}

// A failure the database gives (a trigger that refuses the launch's write, its message holding an escape, a
// bell and a direction override) ends every command that launches with status 1 and the reason shown safely;
// a script says it at its step, after the echo, and ends there. One process a group of commands.
class CommandLineRefusedLaunchTest : public CommandLineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CommandLineRefusedLaunchTest, ALaunchTheDatabaseRefusesIsSaidSafelyByEveryCommand) {
  ASSERT_EQ(kelvo("ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --every 0", Stderr::Drop).status,
            0);
  const std::string db = home_ + "/Documents/Kelvo.db";
  sqlExec(db,
          "CREATE TRIGGER held BEFORE UPDATE ON kelvo BEGIN SELECT RAISE(ABORT, 'held\x1b[31m\x07\xE2\x80\xAE"
          "x'); END");
  std::ofstream(dir_ + "/s.txt") << "launch\ndump\n";
  const std::string shown = "held\\e[31m\\x07\\u202Ex";
  struct Case {
    std::string group, args, says;
  } cases[] = {
      {"reads", "launch", "kelvo launch: "},
      {"reads", "runs", "kelvo runs: "},
      {"reads", "run 1", "kelvo run: "},
      {"reads", "splits 1", "kelvo splits: "},
      {"reads", "routes", "kelvo routes: "},
      {"reads", "leaderboard 1", "kelvo leaderboard: "},
      {"calendarAndFiles", "calendar 2011-05", "kelvo calendar: "},
      {"calendarAndFiles", "export 1 --format gpx", "kelvo export: "},
      {"calendarAndFiles", "ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx", "kelvo ride: "},
      {"calendarAndFiles", "import " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --confirm",
       "kelvo import: "},
      {"scripts", "script " + dir_ + "/s.txt", "> launch\nkelvo script: line 1: failed: "},
      {"scripts", "script - < " + dir_ + "/s.txt", "> launch\nkelvo script: line 1: failed: "},
  };
  std::size_t ran = 0;
  for (const Case& c : cases) {
    if (c.group != GetParam()) continue;
    ++ran;
    SCOPED_TRACE(c.args);
    const Result r = kelvo(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    EXPECT_TRUE(has(r.out, shown)) << r.out;
    for (const std::string raw : {"\x1b", "\x07", "\xE2\x80\xAE"}) EXPECT_FALSE(has(r.out, raw)) << r.out;
    EXPECT_FALSE(has(r.out, "> dump")) << "the script went on\n" << r.out;
  }
  EXPECT_GT(ran, 0u) << "no command of " << GetParam();
  EXPECT_EQ(sqlInt(db, "SELECT COUNT(*) FROM run"), 1);
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLineRefusedLaunchTest,
                         ::testing::Values("reads", "calendarAndFiles", "scripts"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A home that cannot be made: what the platform notes of it is the log's, on standard error only with
// --verbose, and every path said of it is shown safely.
TEST_F(CommandLineTest, AHomeThatCannotBeMadeIsSaidSafely) {
  const std::string home = "\"$(printf '/proc/kelvo-\\033[31mx\\342\\200\\256')\"";
  const std::string shownHome = "/proc/kelvo-\\e[31mx\\u202E";
  // The log keeps its control character escaped; the terminal shows the rest safely.
  const std::string loggedHome = "/proc/kelvo-\\x1b[31mx\\u202E";
  struct Case {
    std::string args;
    int status;
    bool logged;
    std::string says;
  } cases[] = {
      {"version", 0, false, ""},
      {"runs", 1, false, "kelvo: cannot make " + shownHome + "/Documents: "},
      {"--verbose version", 0, true, ""},
      {"--verbose runs", 1, true, "kelvo: cannot make " + shownHome + "/Documents: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = runKelvo("--home " + home + " " + c.args, Stderr::Only);
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
    EXPECT_EQ(has(r.out, "FileManager: cannot create " + loggedHome + "/Documents: "), c.logged) << r.out;
    for (const std::string raw : {"\x1b", "\xE2\x80\xAE"}) EXPECT_FALSE(has(r.out, raw)) << r.out;
  }
  // A home made, whose log cannot be written: the log's one word of its failure shows the path safely too.
  const Result full = runShell("KELVO_DISK_FAULT=full:0:applog " + std::string(KELVO_EXE) + " --home \"" + dir_ +
                               "/$(printf 'h\\033[31m')\" runs 2>&1 >/dev/null");
  EXPECT_EQ(full.status, 0) << full.out;
  EXPECT_TRUE(has(full.out, "applog: cannot write " + dir_ + "/h\\e[31m/Documents/applog.01: ")) << full.out;
  EXPECT_FALSE(has(full.out, "\x1b")) << full.out;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
