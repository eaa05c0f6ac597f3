// The command line as a whole: wrong arguments across every command said one way, help on standard output,
// one wording for a run that is not stored, what the global options say of values they do not know, and a
// README that names every option the usage offers.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "support/Fixtures.h"

namespace kelvo::e2e {
namespace {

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

// A refused argument: status 2 before anything is done, saying what is wrong and what the argument takes,
// never the whole usage that names nothing.
void expectRefusals(const std::string& globals, const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args);
    const Result r = runKelvo(globals + " " + args, Stderr::Only);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(has(r.out, says)) << r.out;
    EXPECT_FALSE(has(r.out, "usage: kelvo [global options]")) << r.out;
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
      {"script " + dir_, "kelvo script: " + dir_ + " is not a regular file\n"},
      {"voices install " + dir_, "kelvo voices install: " + dir_ + " is not a regular file\n"},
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

}  // namespace
}  // namespace kelvo::e2e
