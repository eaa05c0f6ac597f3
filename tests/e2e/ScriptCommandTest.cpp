// `kelvo script`: a small tour of the generic screens, the echo of each step,
// what the sample delegates are told, a dump and a render.
#include <filesystem>
#include <fstream>
#include <string>

#include "E2ESupport.h"
#include "TestPaths.h"

namespace KELVO_FILE_NS {

using namespace kelvo::e2e;

class ScriptCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  Result script(const std::string& text, Stderr err = Stderr::Drop) {
    std::ofstream(dir_ + "/script.txt") << text;
    return runKelvo("--home " + dir_ + "/home script " + dir_ + "/script.txt", err);
  }
  ScratchDir scratch_{"kelvo-script"};
  const std::string dir_ = scratch_.path();
};

TEST_F(ScriptCommandTest, ToursTheGenericScreens) {
  Result r = script(
      "# choice, editor, alert, sheet\n"
      "show choice\n"
      "row 0 1\n"
      "show text\n"
      "type \" Anna \"\n"
      "dump\n"
      "back\n"
      "show alert\n"
      "png " +
      dir_ +
      "/alert.png\n"
      "alert 0\n"
      "show sheet\n"
      "tap \"Done\"\n"
      "wait 1s\n"
      "battery 0.05\n"
      "resign\n"
      "activate\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const char* expected[] = {
      "> show choice\n> row 0 1\nchoice: row 1 \"Kilometers\" selected\n",
      "> type \" Anna \"\n> dump\nUIWindow {0,0,320,480}\n",
      "UITextField {10,50,300,40} text=\"Kelvo Rider Anna \"",
      "> back\ntext: check \"Kelvo Rider Anna\" -> accepted\ntext: set \"Kelvo Rider Anna\"\n",
      "> alert 0\nalert: button 0\n",
      "> tap \"Done\"\nsheet: button 0\n",
      "> battery 0.05\n> resign\n> activate\n",
  };
  for (const char* e : expected) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n---\n" << r.out;
  EXPECT_GT(std::filesystem::file_size(dir_ + "/alert.png"), 1000u);
}

// What failed is said on standard error, in its place among the echo lines.
TEST_F(ScriptCommandTest, WrongStepsAreReportedAndTheScriptGoesOn) {
  const std::string text =
      "row 0 5\nshow choice\nrow 0 7\nalert 3\ntap \"Nowhere\nbogus\ntab 2\nshow choice\ntab -1\ntab 4294967297\n"
      "tab x\nwait 1e20s\nwait 1000000000s\nwait 49h\nwait -1s\nshow nothing\nback 1\n";
  const Result out = script(text, Stderr::Drop);
  const Result err = script(text, Stderr::Only);
  for (const char* e : {"failed: ", "unknown step", "unterminated quote", "unknown screen", "takes 0 arguments"}) {
    EXPECT_EQ(out.out.find(e), std::string::npos) << e << "\n---\n" << out.out;
    EXPECT_NE(err.out.find(e), std::string::npos) << e << "\n---\n" << err.out;
  }
  EXPECT_EQ(err.out.find("> "), std::string::npos) << err.out;
  Result r = script(text, Stderr::Merge);
  EXPECT_EQ(r.status, 1);
  for (const char* e :
       {"> row 0 5\nkelvo script: line 1: failed: no table on screen\n",
        "> row 0 7\nkelvo script: line 3: failed: no row 0 7\n",
        "> alert 3\nkelvo script: line 4: failed: no alert button 3\n", "kelvo script: line 5: unterminated quote\n",
        "> bogus\nkelvo script: line 6: unknown step \"bogus\"\n",
        "> tab 2\nkelvo script: line 7: failed: no tab bar: launch first\n",
        "> tab -1\nkelvo script: line 9: failed: tab takes a tab number from 0\n",
        "> tab 4294967297\nkelvo script: line 10: failed: tab takes a tab number from 0\n",
        "> tab x\nkelvo script: line 11: failed: tab takes a tab number from 0\n",
        "> wait 1e20s\nkelvo script: line 12: failed: wait takes at most 48h\n",
        "> wait 1000000000s\nkelvo script: line 13: failed: wait takes at most 48h\n",
        "> wait 49h\nkelvo script: line 14: failed: wait takes at most 48h\n",
        "> wait -1s\nkelvo script: line 15: failed: wait takes a duration such as 30s\n"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n---\n" << r.out;
  EXPECT_EQ(runKelvo("--home " + dir_ + "/home script", Stderr::Drop).status, 2);
  // A file that cannot be read fails as in every command that reads one.
  EXPECT_EQ(runKelvo("--home " + dir_ + "/home script " + dir_ + "/missing.txt", Stderr::Drop).status, 1);
}

// A step that cannot be done, for whatever reason, is said at its line on standard error, and the script goes
// on to its end and ends with status 1; from a file and from standard input alike.
struct FailingStep {
  const char* param;
  std::string step, says;
};

class ScriptFailingStepTest : public ScriptCommandTest, public ::testing::WithParamInterface<FailingStep> {};

TEST_P(ScriptFailingStepTest, EveryStepThatCannotBeDoneFailsTheScript) {
  const FailingStep& c = GetParam();
  for (const bool fromStdin : {false, true}) {
    SCOPED_TRACE(c.step + (fromStdin ? " from standard input" : ""));
    const std::string text = "show choice\n" + c.step + "\npng " + dir_ + "/after.png\n";
    std::ofstream(dir_ + "/script.txt") << text;
    const std::string script = fromStdin ? "script - < " + dir_ + "/script.txt" : "script " + dir_ + "/script.txt";
    const Result out = runKelvo("--home " + dir_ + "/home " + script, Stderr::Drop);
    const Result err = runKelvo("--home " + dir_ + "/home " + script, Stderr::Only);
    EXPECT_EQ(out.status, 1) << out.out;
    EXPECT_EQ(err.out, "kelvo script: line 2: " + c.says + "\n");
    EXPECT_TRUE(has(out.out, "> " + c.step + "\n> png ")) << "the script went on\n" << out.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ScriptFailingStepTest,
    ::testing::Values(FailingStep{"TabBeforeLaunch", "tab 2", "failed: no tab bar: launch first"},
                      FailingStep{"RowOfNoSection", "row x 1", "failed: row takes a section and a row: S R"},
                      FailingStep{"DeleteOfNoRow", "delete 0 y", "failed: delete takes a section and a row: S R"},
                      FailingStep{"SwitchOfNoSection", "switch z 0", "failed: switch takes a section and a row: S R"},
                      FailingStep{"SpinOfNoWheel", "spin a 1", "failed: spin takes a wheel and a row: C R"},
                      FailingStep{"AlertOfNoButton", "alert one", "failed: alert takes a button number"},
                      FailingStep{"RowWithOneArgument", "row 0", "row: takes 2 arguments"}),
    [](const ::testing::TestParamInfo<FailingStep>& info) { return std::string(info.param.param); });

// Standard input that cannot be read is no empty script.
TEST_F(ScriptCommandTest, EveryStepThatCannotBeDoneFailsTheScriptAndSoDoesUnreadableStandardInput) {
  const Result closed = runKelvo("--home " + dir_ + "/home script - <&-", Stderr::Only);
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.out, "kelvo script: cannot read standard input: Bad file descriptor\n");
}

// Standard input is held to the bound of a script file. Past it (a pipe, a device that never ends) the script is
// refused as a file is, and nothing past the bound runs or is echoed; standard input that is closed, a folder,
// or a file past the bound is refused before the home is made.
TEST_F(ScriptCommandTest, StandardInputIsHeldToTheBoundOfAScriptFile) {
  const std::string home = dir_ + "/home";
  const std::string kelvo = std::string(KELVO_EXE) + " --home " + home + " script - ";
  const std::string big = dir_ + "/big.txt";
  std::ofstream(big) << "show choice\n";
  std::filesystem::resize_file(big, (16u << 20) + 1);
  struct Refused {
    std::string redirect, says;
  };
  const Refused before[] = {
      {"<&-", "kelvo script: cannot read standard input: Bad file descriptor\n"},
      {"< " + dir_, "kelvo script: cannot read standard input: it is a folder\n"},
      {"< " + big, "kelvo script: standard input is 16777217 bytes; at most 16777216 bytes are read\n"},
  };
  for (const Refused& r : before) {
    SCOPED_TRACE(r.redirect);
    std::filesystem::remove_all(home);
    const Result said = runShell(kelvo + r.redirect + " 2>&1 >/dev/null; echo $?");
    EXPECT_EQ(said.out, r.says + "1\n");
    EXPECT_FALSE(std::filesystem::exists(home)) << "the home was made";
  }
  const std::string past =
      "kelvo script: standard input is more than 16777216 bytes; at most 16777216 bytes are read\n";
  const std::string line = "{ echo 'show choice'; head -c 20000000 /dev/zero | tr '\\0' a; echo; echo 'show text'; }";
  for (const std::string& feed : {line + " | timeout 60 " + kelvo, "timeout 60 " + kelvo + "< /dev/zero"}) {
    SCOPED_TRACE(feed);
    const Result said = runShell(feed + " 2>" + dir_ + "/err >" + dir_ + "/out; echo $?");
    EXPECT_EQ(said.out, "1\n");
    EXPECT_EQ(readAll(dir_ + "/err"), past);
    EXPECT_LT(std::filesystem::file_size(dir_ + "/out"), 4096u);
    EXPECT_FALSE(has(readAll(dir_ + "/out"), "show text"));
  }
}

// A line that ends within the bound is run, also when the read that brings its end crosses the bound; the
// line the bound cuts is not. The first part stops short of the bound, so that the next read crosses it.
TEST_F(ScriptCommandTest, ALineThatEndsWithinTheBoundRunsWhateverReadBringsIt) {
  const std::string kelvo = std::string(KELVO_EXE) + " --home " + dir_ + "/home script - ";
  const std::size_t bound = 16u << 20;
  // "show choice", blanks to 16 bytes short of the bound; then "show text" ends 6 bytes short of it and
  // "show about" crosses it.
  const std::string head = "{ printf 'show choice\\n'; sleep 1; head -c " + std::to_string(bound - 12 - 17) +
                           " /dev/zero | tr '\\0' ' '; printf '\\n'; sleep 1; printf 'show text\\nshow about\\n'; }";
  const Result said = runShell(head + " | timeout 60 " + kelvo + " 2>" + dir_ + "/err >" + dir_ + "/out; echo $?");
  EXPECT_EQ(said.out, "1\n");
  EXPECT_EQ(readAll(dir_ + "/err"),
            "kelvo script: standard input is more than 16777216 bytes; at most 16777216 bytes are read\n");
  EXPECT_TRUE(has(readAll(dir_ + "/out"), "> show choice\n")) << readAll(dir_ + "/out");
  EXPECT_TRUE(has(readAll(dir_ + "/out"), "> show text\n")) << readAll(dir_ + "/out");
  EXPECT_FALSE(has(readAll(dir_ + "/out"), "show about")) << readAll(dir_ + "/out");
}

// What the script echoes and says of a failed step reaches the terminal as text: escape sequences (clear the
// screen, set the window title), NUL, a C1 control and stray bytes of a binary file shown escaped.
TEST_F(ScriptCommandTest, WhatItEchoesIsSafeForATerminal) {
  std::string text = "\x1b[2J\nshow \"\x1b]0;owned\x07\"\nbo";
  text += std::string(1, '\0') + "gus \xc2\x9b\xff\xfe\n";
  for (int i = 0; i < 3000; ++i) text += static_cast<char>((i * 37 + 11) % 256 == '\n' ? 1 : (i * 37 + 11) % 256);
  text += "\n";
  const Result r = script(text, Stderr::Merge);
  EXPECT_EQ(r.status, 1);
  for (const char control : {'\x1b', '\x07', '\0', '\x01', '\x7f'})
    EXPECT_EQ(r.out.find(control), std::string::npos) << static_cast<int>(control) << "\n" << r.out.substr(0, 600);
  EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
  for (const char* e : {"> \\e[2J\nkelvo script: line 1: unknown step \"\\e[2J\"\n",
                        "kelvo script: line 2: show: unknown screen \"\\e]0;owned\\x07\"",
                        "> bo\\x00gus \\xC2\\x9B\\xFF\\xFE\nkelvo script: line 3: unknown step \"bo\\x00gus\"\n",
                        "kelvo script: line 4: "})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n---\n" << r.out.substr(0, 600);
}

// The part of the output after the n-th "> dump" and before the next step.
std::string dumpNumber(const std::string& out, int n) {
  std::size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = out.find("> dump\n", at);
    if (at == std::string::npos) return "";
    at += 7;
  }
  return out.substr(at, out.find("\n> ", at) - at);
}

// A six-week month on the calendar tab, looked at right after the tab is chosen: the whole grid and the
// day's run table below it, as a moment later.
TEST_F(ScriptCommandTest, TheCalendarIsWholeRightAfterItsTabIsChosen) {
  const std::string home = "--home " + dir_ + "/home ";
  ASSERT_EQ(
      runKelvo(home + "--now 2011-07-30T08:00:00Z ride --gpx " + KELVO_TEST_FIXTURES + "/ride-small.gpx --every 100h",
               Stderr::Drop)
          .status,
      0);
  std::ofstream(dir_ + "/calendar.txt") << "launch\ntab 2\ndump\npng " << dir_
                                        << "/calendar.png\nwait 2s\ndump\nresign\n";
  const Result r = runKelvo(home + "--now 2011-07-30T09:10:00Z script " + dir_ + "/calendar.txt", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string first = dumpNumber(r.out, 0);
  EXPECT_TRUE(has(first, "UITableView {0,321,320,45} sections=1\n")) << first;
  EXPECT_TRUE(has(first, "CalendarRunTile {0,0,46,46} text=31 date=7/31/2011 selectedMonth")) << first;
  EXPECT_EQ(first, dumpNumber(r.out, 1));
  EXPECT_GT(std::filesystem::file_size(dir_ + "/calendar.png"), 1000u);
}

}  // namespace KELVO_FILE_NS
