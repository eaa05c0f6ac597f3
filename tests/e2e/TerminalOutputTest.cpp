// What kelvo prints to a terminal of what a file, the database or an argument holds: names, paths and values
// that hold control characters, C1 controls, direction overrides or bytes that are not UTF-8 are shown
// escaped, a list's row stays one line, and what is stored and exported keeps the text as it was.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "E2ESupport.h"
#include "TestPaths.h"
#include "cli/Arguments.h"

namespace kelvo::e2e {
namespace KELVO_FILE_NS {

// Where the text holds something a terminal acts on rather than shows, as "offset: what"; "" when it holds
// none. Line ends and tabs are the output's own (rows, columns). Read here byte by byte, apart from the
// program's own escaping.
std::string firstUnsafe(const std::string& text) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned c = byte(i);
    const std::string at = std::to_string(i) + ": ";
    if (c < 0x80) {
      if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return at + "control " + std::to_string(c);
      ++i;
      continue;
    }
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > text.size() || c > 0xF4) return at + "not UTF-8";
    for (std::size_t k = 1; k < n; ++k)
      if ((byte(i + k) & 0xC0) != 0x80) return at + "not UTF-8";
    unsigned cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
      return at + "not UTF-8";
    if (cp >= 0x80 && cp <= 0x9F) return at + "C1 control";
    if ((cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return at + "reorders text";
    i += n;
  }
  return "";
}

// Whether a whole line of the text starts with `start`.
bool hasLineStarting(const std::string& text, const std::string& start) {
  for (const std::string& l : lines(text))
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

// Ten minutes due north, a point every 5 s: the body of a track segment.
void writeTrackPoints(std::ostream& out) {
  for (int i = 0; i < 120; ++i) {
    char point[160];
    std::snprintf(point, sizeof point,
                  "<trkpt lat=\"%.6f\" lon=\"7.0\"><ele>400</ele><time>2011-04-30T08:%02d:%02dZ</time></trkpt>\n",
                  45.0 + i * 1e-4, i * 5 / 60, i * 5 % 60);
    out << point;
  }
}

std::string hex(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02X", c);
    text += two;
  }
  return text;
}

TEST(TerminalSafe, ShowsWhatATerminalWouldActOnEscaped) {
  struct Case {
    std::string text, shown;
  } cases[] = {
      {"", ""},
      {"Lakeside loop, 12 km", "Lakeside loop, 12 km"},
      // Letters of every script, and the direction marks right-to-left names hold, are shown as they are.
      {"Rund um den Sée \xE6\x9D\xB1\xE4\xBA\xAC \xD8\xB4\xD8\xA7\xD8\xB1\xD8\xB9\xE2\x80\x8F 5 \xF0\x9F\x9A\xB2",
       "Rund um den Sée \xE6\x9D\xB1\xE4\xBA\xAC \xD8\xB4\xD8\xA7\xD8\xB1\xD8\xB9\xE2\x80\x8F 5 \xF0\x9F\x9A\xB2"},
      {"a\tb\nc\rd\x1B[2Je", "a\\tb\\nc\\rd\\e[2Je"},
      {std::string("nul\0del\x7F", 8), "nul\\x00del\\x7F"},
      {"bell\x07 back\x08", "bell\\x07 back\\x08"},
      // C1 controls: CSI, NEL, OSC.
      {"\xC2\x9B"
       "2J \xC2\x85 \xC2\x9D",
       "\\xC2\\x9B2J \\xC2\\x85 \\xC2\\x9D"},
      // Embeddings and overrides, isolates, line and paragraph separators.
      {"x\xE2\x80\xAAy\xE2\x80\xABz\xE2\x80\xAC", "x\\u202Ay\\u202Bz\\u202C"},
      {"gpx.\xE2\x80\xAD\xE2\x80\xAE"
       "exe",
       "gpx.\\u202D\\u202Eexe"},
      {"\xE2\x81\xA6i\xE2\x81\xA7j\xE2\x81\xA8k\xE2\x81\xA9", "\\u2066i\\u2067j\\u2068k\\u2069"},
      {"one\xE2\x80\xA8two\xE2\x80\xA9three", "one\\u2028two\\u2029three"},
      // Bytes that begin no character: a stray byte, a cut sequence, an overlong form, a surrogate.
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"cut \xE6\x9D", "cut \\xE6\\x9D"},
      {"\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string shown = cli::terminalSafe(c.text);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(firstUnsafe(shown), "");
    // Shown twice, it is shown the same: a message made of shown parts may be shown whole again.
    EXPECT_EQ(cli::terminalSafe(shown), shown);
    EXPECT_EQ(cli::quoted(c.text), "\"" + c.shown + "\"");
  }
}

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()); }
  Result kelvo(const std::string& args, Stderr err = Stderr::Merge) {
    return runKelvo("--home " + home_ + " --now 2011-05-01T08:00:00Z " + args, err);
  }
  ScratchDir scratch_{"kelvo-terminal"};
  const std::string dir_ = scratch_.path();
  const std::string home_ = dir_ + "/home";
};

// A track whose name holds what a GPX file can hold of it (a tab, a line end, a carriage return, an override,
// a C1 CSI, an isolate); the database then adds what no XML holds (an escape, a byte that is not UTF-8), as a
// database written by anything may. Every command that shows the name shows it safely, a row on one line.
TEST_F(TerminalOutputTest, AHostileRouteNameIsShownSafelyAndKeptAsItIs) {
  const std::string gpx = dir_ + "/hostile.gpx";
  {
    std::ofstream out(gpx);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk>"
           "<name>Ride\tA&#10;B&#13;C\xE2\x80\xAE"
           "D&#x9B;2J\xE2\x81\xA6"
           "E</name><trkseg>\n";
    writeTrackPoints(out);
    out << "</trkseg></trk></gpx>\n";
  }
  const std::string fromFile = "Ride\\tA\\nB\\rC\\u202ED\\xC2\\x9B2J\\u2066E";
  Result r = kelvo("import " + gpx + " --confirm");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(firstUnsafe(r.out), "") << r.out;
  EXPECT_TRUE(hasLineStarting(r.out, "route: " + fromFile + " (to create)")) << r.out;

  const std::string db = home_ + "/Documents/Kelvo.db";
  sqlExec(db, "UPDATE route SET name = name || CAST(X'1B5B324AFF' AS TEXT) WHERE routeID = 1");
  const std::string stored =
      "Ride\tA\nB\rC\xE2\x80\xAE"
      "D\xC2\x9B"
      "2J\xE2\x81\xA6"
      "E\x1B[2J\xFF";
  const std::string shown = fromFile + "\\e[2J\\xFF";
  // A label shows its lines and tabs as blanks, as before.
  const std::string label = "Ride A B\\rC\\u202ED\\xC2\\x9B2J\\u2066E\\e[2J\\xFF";

  struct Case {
    std::string args, line;  // how a line of the output starts; "" for none in particular
  } cases[] = {
      {"routes", "1\t" + shown + "\t1\t"},
      {"runs --route 1", label},
      {"run 1", "route\t" + label},
      {"leaderboard 1", ""},
      {"messages --run 1 --transport twitter --type done", ""},
      {"export 1 --format gpx --out " + dir_ + "/ride.gpx", dir_ + "/ride.gpx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    r = kelvo(c.args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(firstUnsafe(r.out), "") << r.out;
    EXPECT_TRUE(c.line.empty() || hasLineStarting(r.out, c.line)) << r.out;
  }
  // The data keeps the name as it is: in the database, in the file written and in the bytes on stdout.
  const std::string sameName = "SELECT COUNT(*) FROM route WHERE name = CAST(X'" + hex(stored) + "' AS TEXT)";
  EXPECT_EQ(sqlInt(db, sameName.c_str()), 1);
  EXPECT_TRUE(has(readAll(dir_ + "/ride.gpx"),
                  "C\xE2\x80\xAE"
                  "D\xC2\x9B"
                  "2J"))
      << readAll(dir_ + "/ride.gpx");
  r = kelvo("export 1 --format gpx", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(has(r.out,
                  "C\xE2\x80\xAE"
                  "D\xC2\x9B"
                  "2J"))
      << r.out;
}

// A name holding quotes and a backslash is shown whole in the rows that show it, not up to its first quote.
TEST_F(TerminalOutputTest, ANameWithQuotesIsShownWhole) {
  const std::string gpx = dir_ + "/quoted.gpx";
  {
    std::ofstream out(gpx);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"test\"><trk>"
           "<name>The &quot;Loop&quot; a\\b</name><trkseg>\n";
    writeTrackPoints(out);
    out << "</trkseg></trk></gpx>\n";
  }
  ASSERT_EQ(kelvo("import " + gpx + " --confirm").status, 0);
  Result r = kelvo("ride --gpx " + gpx + " --route 1 --every 0 --weight 70");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string name = "The \"Loop\" a\\b";
  for (const char* args : {"runs", "routes"}) {
    SCOPED_TRACE(args);
    r = kelvo(args);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "\t" + name + "\n") || has(r.out, "\t" + name + "\t")) << r.out;
  }
}

// A path that holds what a terminal acts on, in every message that names a file, and the global options'
// refusals of values.
TEST_F(TerminalOutputTest, AHostilePathOrValueIsShownSafely) {
  const std::string hostile = "h\x1B[2J\t\n\r\xC2\x9B\xE2\x80\xAE\xFF";
  const std::string shown = "h\\e[2J\\t\\n\\r\\xC2\\x9B\\u202E\\xFF";
  // The shell line names it through the environment: no quoting of it can go wrong.
  ASSERT_EQ(::setenv("HOSTILE", (dir_ + "/" + hostile).c_str(), 1), 0);
  ASSERT_TRUE(std::filesystem::create_directories(dir_ + "/" + hostile + "dir"));
  Result r = kelvo("ride --gpx " + std::string(KELVO_TEST_FIXTURES) + "/ride-small.gpx --every 0", Stderr::Drop);
  ASSERT_EQ(r.status, 0) << r.out;

  struct Case {
    std::string args;
    int status;        // -1: refused, whatever the status
    std::string says;  // what the output holds, the path shown as `shown`
  } cases[] = {
      {"ride --gpx \"$HOSTILE\"", 1, "kelvo ride: cannot read " + dir_ + "/" + shown},
      {"fit \"$HOSTILE\"", 1, "kelvo fit: cannot read " + dir_ + "/" + shown},
      {"hex \"$HOSTILE\"", 1, "kelvo hex: cannot read " + dir_ + "/" + shown},
      {"script \"$HOSTILE\"", 1, "kelvo script: cannot read " + dir_ + "/" + shown},
      {"import \"$HOSTILE\"", 1, "kelvo import: cannot read " + dir_ + "/" + shown},
      {"voices --voices-dir \"$HOSTILE\"", 1, "kelvo voices: there is no folder " + dir_ + "/" + shown},
      {"voices install \"$HOSTILE\"", 1, "kelvo voices: cannot read " + dir_ + "/" + shown},
      {"export 1 --format gpx --out \"$HOSTILE/x.gpx\"", 1, dir_ + "/" + shown + "/x.gpx"},
      {"render run --out \"$HOSTILE/x.png\"", 1, "kelvo render: cannot write " + dir_ + "/" + shown + "/x.png"},
      {"announce --out \"$HOSTILE/x.wav\"", 1, "kelvo announce: cannot write " + dir_ + "/" + shown + "/x.wav"},
      {"--audio-out \"$HOSTILE/x.wav\" version", -1, "kelvo: --audio-out: cannot write " + dir_ + "/" + shown},
      // Files written where the path names them: the path printed.
      {"export 1 --format gpx --out \"${HOSTILE}dir/x.gpx\"", 0, dir_ + "/" + shown + "dir/x.gpx"},
      {"render run --out \"${HOSTILE}dir/x.png\"", 0, dir_ + "/" + shown + "dir/x.png"},
      {"--edition \"$(printf '\\033[31mRED')\" version", 2,
       "kelvo: unknown edition \"\\e[31mRED\"; --edition takes Pedaltrace, Stridelo or Amblewise"},
      {"--edition pedaltracer version", 2,
       "kelvo: unknown edition \"pedaltracer\"; --edition takes Pedaltrace, Stridelo or Amblewise"},
      {"--calendar \"$(printf '\\033[2J:9:rw')\" version", 2,
       "kelvo: --calendar takes TITLE:TYPE:rw|ro with TYPE 0-4, not \"\\e[2J:9:rw\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    r = kelvo(c.args);
    EXPECT_TRUE(c.status >= 0 ? r.status == c.status : r.status != 0) << r.status << "\n" << r.out;
    EXPECT_EQ(firstUnsafe(r.out), "") << r.out;
    EXPECT_TRUE(has(r.out, c.says)) << r.out;
  }
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + hostile + "dir/x.gpx"));
  ::unsetenv("HOSTILE");
}

// The log holds what it was given (a path the user named) on one line, its line break and controls escaped;
// shown by `kelvo log` and copied to stderr by --verbose, each of its lines is shown safely and its lines stay
// lines.
TEST_F(TerminalOutputTest, TheLogIsShownSafelyLineByLine) {
  const std::string hostile = dir_ +
                              "/no\x1B]0;owned\x07\n\xC2\x9B"
                              "dir/x.png";
  ASSERT_EQ(::setenv("HOSTILE", hostile.c_str(), 1), 0);
  Result r = kelvo("--verbose render run --out \"$HOSTILE\"");
  ::unsetenv("HOSTILE");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(firstUnsafe(r.out), "") << r.out;
  EXPECT_TRUE(has(r.out, "no\\e]0;owned\\x07")) << r.out;

  const std::string log = readAll(home_ + "/Documents/applog.01");
  ASSERT_TRUE(has(log, "no\\x1b]0;owned\\x07\\n\\u009bdir/x.png")) << "the log keeps what it was given, escaped";
  EXPECT_FALSE(has(log, "\x1B")) << log;
  r = kelvo("log -n 100000", Stderr::Drop);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(firstUnsafe(r.out), "") << r.out;
  EXPECT_EQ(count(r.out, "\n"), count(log, "\n"));
  EXPECT_TRUE(has(r.out, "no\\x1b]0;owned\\x07\\n\\u009bdir/x.png")) << r.out;
}

}  // namespace KELVO_FILE_NS
}  // namespace kelvo::e2e
