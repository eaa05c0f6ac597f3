/*
 * Gives the commands their usage texts, the reading of their argument values and the escaping of
 * what they print. The value parsers answer bad input with an empty optional; the caller then
 * picks the fitting refusal, and each of these ends in refuse(), which prints the problem and the
 * synopsis to stderr and returns 2. Text on its way to a terminal has secrets hidden first and
 * control characters escaped after. Apart from the constant table of commands there is no shared
 * state, so the functions can be called in any order.
 */
#include "cli/Arguments.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ns/Redact.h"

namespace cli {

namespace {

// Each command's synopsis and what it does: the one text that `kelvo help`, `kelvo COMMAND --help` and a
// refused argument show. Lines after a synopsis's first are its continuation.
struct CommandText {
  const char* name;
  const char* synopsis;
  const char* what;
};

// The order here is the order of the global usage. `name` must equal what the command passes to
// refuse(), or its refusals come without a synopsis. A newline inside a text starts a continuation
// line, whose indent indented() adds, so the texts carry none themselves.
constexpr CommandText kCommands[] = {
    {"help", "help [COMMAND]", "this text, or a command's own (as kelvo COMMAND --help gives it)"},
    {"version", "version", "edition, app kind and version"},
    {"log", "log [-n N]", "the application log's last N lines (default 100)"},
    {"db", "db info | db upgrade FILE | db vacuum",
     "the database: version, size and integrity; FILE upgraded into the home; compaction"},
    {"launch", "launch [--upside-down] [--open-url URL]", "the staged launch, headless"},
    {"script", "script FILE|-",
     "drive the screens from a line-based script (steps: launch, tab N, tap \"T\" [N], row S R,\n"
     "move S R S2 R2, alert N, type \"t\", back, wait 30s, battery X, resign, activate, background,\n"
     "foreground, memory-warning, terminate, start, stop, show SCREEN, fix LAT LON ELE,\n"
     "swipe X1 Y1 X2 Y2, drag X Y X Y..., pinch X Y SCALE, double-tap X Y, delete S R, switch S R,\n"
     "spin C R, spin-date S, return, mail can-send 0|1, mail result 0-3, import FILE|URL, dump,\n"
     "png FILE, click-headset, slide VALUE, open-url URL, opened-url, wait-network, link \"T\",\n"
     "background-support on|off); a step that cannot be done is said as \"kelvo script: line N: ...\""},
    {"render", "render run|map|graphs|routes|competitors [--run ID] --out FILE.png [--scale 1|2] [--dump]",
     "a screen drawn to PNG, optionally on a stored run; --dump prints its view tree"},
    {"messages",
     "messages --run ID --transport twitter|facebook|dailymile|email|calendar\n"
     "--type start|stop|continue|done|interval|distance",
     "a stored run's automatic message texts"},
    {"routes", "routes", "the Routes tab's list: route ID, name, run count, official distance and time"},
    {"leaderboard", "leaderboard ROUTE", "a route's leaderboard in ranking order: run ID, icon, competitor, row texts"},
    {"runs", "runs [--route ID | --competitor ID | --paths]",
     "a run list: its header, then run ID, icon, row texts (--route -1: all own runs, --route 0: runs of\n"
     "no named route, --competitor -2: all competitors' runs)"},
    {"run", "run ID", "a stored run's record (title, value) and action rows as its screen shows them"},
    {"splits", "splits ID", "a stored run's splits: the line names, then each split's values"},
    {"ride",
     "ride --gpx FILE [--every 60s] [--route ID] [--activity ID] [--stop-at T --resume-at T]\n"
     "[--done|--discard|--no-done] [--weight KG] [--h-accuracy M] [--v-accuracy M]\n"
     "[--snapshot T|end:run|map|graphs|routes|competitors:FILE.png]... [--json]",
     "record a ride from a GPX track; T: seconds since the start (90, 90s, 1.5m, 1h); --every 0: no live\n"
     "lines; --weight: the rider's weight for a home without one; --h-accuracy, --v-accuracy: the fixes'\n"
     "accuracy in metres where the track gives none; --json: the live values and totals as one JSON document"},
    {"replay",
     "replay --run ID [--every 60s] [--route ID] [--activity ID] [--stop-at T --resume-at T]\n"
     "[--done|--discard|--no-done] [--snapshot T|end:run|map|graphs|routes|competitors:FILE.png]... [--json]",
     "replay a stored run's raw location records as a new ride, with the options of ride"},
    {"demo", "demo --run ID [--ratio R] [--every 60s] [--json]",
     "play a stored run in demo mode, writing nothing; R: seconds of the clock per second of the run,\n"
     "from 0.001 to 10 (0.5 plays it twice as fast)"},
    {"export", "export ID --format gpx|kml|csv [--csv run|splits|locations] [--tavix] [--out FILE]",
     "a stored run as a file (its path printed), or its bytes on stdout; --csv run: the run's row of its\n"
     "route's table, --csv splits: its splits, --csv locations (the default): its location records;\n"
     "--tavix: the recorder's own block in GPX or KML"},
    {"import", "import FILE|URL [--route ID] [--confirm|--cancel]",
     "a GPX or KML file or link through the import: the type and ride found; --route files it under that\n"
     "route (0: no named route); --confirm answers Import (new run ID printed), --cancel Cancel"},
    {"calendar", "calendar YYYY-MM [--span days|weeks|months|years|all]", "the calendar tab's month or sums"},
    {"uploads", "uploads [send]",
     "the queued uploads; send: a pass against the device-request server\n"
     "(--host-override device-request=http://HOST:PORT), saying what became of each request"},
    {"fit", "fit FILE", "the FIT decoder: each profile message with its fields, then how the file ends"},
    {"hex", "hex FILE", "a dongle firmware image: version, base address, program lines, checksum"},
    {"announce", "announce [--run ID] [--what start|stop|interval|on-demand] [--out FILE.wav]",
     "an announcement played into a WAV file (the test announcement without --run): what was said, the\n"
     "file and its length"},
    {"speak", "speak [options] [--] TEXT",
     "options: --voice NAME --out FILE.aiff [--voices-dir DIR] [--rate 180] [--events]; they come before\n"
     "\"--\", after which every argument is the text, joined by one space; the text written to an AIFF\n"
     "file by the speech engine; --events: word and tag events; TEXT at most 1000 characters and 100 tags,\n"
     "--rate held to 50-700 words a minute"},
    {"voices", "voices [--voices-dir DIR] | voices install ZIP",
     "the installed voices, one a line with their attributes; install: unpack a voice archive into the\n"
     "voices directory, then list the voices"},
};

// An exact, case-sensitive match. The pointer leads into the static table and stays valid; an
// unknown name gives null, which callers must check.
const CommandText* findCommand(const std::string& name) {
  for (const CommandText& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// The text's lines, each after `first` (the first line) or `rest` (the others).
std::string indented(const std::string& text, const std::string& first, const std::string& rest) {
  std::string out;
  std::size_t at = 0;
  // Ends at the last line, the one with no newline after it, so an empty text still gives one
  // line. "a\nb" with two and six spaces becomes "  a" and "      b", each ended by a newline. A
  // text that itself ended in a newline would gain an extra line holding only the indent.
  for (bool firstLine = true;; firstLine = false) {
    const std::size_t end = text.find('\n', at);
    out += (firstLine ? first : rest) + text.substr(at, end == std::string::npos ? end : end - at) + "\n";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Unlike std::isdigit, this does not depend on the locale and takes negative char values, which
// bytes above 0x7F may be.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 character `text` holds at `at`, or 0 where no whole character begins.
std::size_t utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  // The high bits of the first byte tell the length: 0xE2 masked with 0xF0 is 0xE0, so three
  // bytes. A continuation byte (0x80 to 0xBF) matches no pattern and gives 0.
  std::size_t length = lead < 0x80             ? 1
                       : (lead & 0xE0) == 0xC0 ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
  // Must come before the loop, which would otherwise read past the end of a text cut off inside a
  // character.
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
  // Overlong forms and the C1 controls (U+0080-U+009F, which terminals act on) are no text to show.
  if (length == 2 && (lead < 0xC2 || (lead == 0xC2 && byte(at + 1) < 0xA0))) return 0;
  // After 0xE0, a second byte below 0xA0 would spell a code point under U+0800, which fits in two
  // bytes.
  if (length == 3 && lead == 0xE0 && byte(at + 1) < 0xA0) return 0;
  if (length == 3 && lead == 0xED && byte(at + 1) >= 0xA0) return 0;  // surrogates
  // The four-byte limits: after 0xF0 a second byte below 0x90 is an overlong form of something
  // under U+10000, and 0xF4 followed by 0x90 or more lies beyond U+10FFFF, the last code point.
  if (length == 4 && (lead > 0xF4 || (lead == 0xF0 && byte(at + 1) < 0x90) || (lead == 0xF4 && byte(at + 1) >= 0x90)))
    return 0;
  return length;
}

// The code point of the three-byte UTF-8 character at `at`.
unsigned codePoint3(const std::string& text, std::size_t at) {
  // The step through unsigned char matters where char is signed: 0xE2 widened directly would
  // become 0xFFFFFFE2.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(text[i])); };
  // Four bits come from the first byte and six from each of the others. E2 80 AE gives 0x2000, 0
  // and 0x2E, together U+202E. The caller must already know that three whole bytes are there.
  return ((byte(at) & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
}

// Characters that move or reorder the text after them on a terminal rather than show: the direction
// embeddings, overrides and isolates (a name could show its end first and hide what follows), and the line
// and paragraph separators (a row would go on to another line). The direction marks are left: they act as a
// right-to-left letter does, and names and formatted dates of right-to-left languages hold them.
bool movesText(const std::string& text, std::size_t at) {
  // U+2028 and U+2029 are the separators and U+202A to U+202E the embeddings and overrides, so one
  // range covers both; the isolates are U+2066 to U+2069. All take three bytes in UTF-8, which is
  // why only characters of that length are tested.
  const unsigned c = codePoint3(text, at);
  return (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string globalUsage() {
  std::string text =
      "usage: kelvo [global options] COMMAND [args]\n"
      "       kelvo help [COMMAND], kelvo COMMAND --help: the usage, on standard output\n"
      "global options (each lasts the one command):\n"
      "  --home DIR  --edition Pedaltrace|Stridelo|Amblewise  --resources DIR\n"
      "  --locale en_US  --tz America/Denver  --lang en\n"
      "  --now 2011-05-01T08:00:00Z | --real-time  --offline  --host-override NAME=HOST\n"
      "  --network loopback|all|none  (default loopback: only this machine is reachable)\n"
      "  --calendar TITLE:TYPE:rw|ro  a device calendar besides the local one (TYPE 0 local, 1 CalDAV,\n"
      "                   2 Exchange, 3 subscribed, 4 birthdays); repeatable\n"
      "  --verbose  (the log copied to stderr)  --audio-out FILE.wav  (what is played, recorded)\n"
      "commands:\n";
  for (const CommandText& c : kCommands)
    text += indented(c.synopsis, "  ", "      ") + indented(c.what, "        ", "        ");
  return text;
}

std::string commandUsage(const std::string& command) {
  // An unknown command gives an empty string, by which a caller can tell it from a known one.
  const CommandText* c = findCommand(command);
  if (!c) return "";
  return indented(c->synopsis, "usage: kelvo ", "         ") + indented(c->what, "  ", "  ");
}

bool asksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // What follows "--" is plain text, so `speak -- --help` is no request for help. Before it,
    // --help counts anywhere, even where an option's value would stand.
    if (a == "--") return false;
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// Lets a parser step past the last argument without reading outside the vector; the result is a
// copy.
std::optional<std::string> argumentAt(const std::vector<std::string>& args, std::size_t at) {
  if (at >= args.size()) return std::nullopt;
  return args[at];
}

int refuse(const std::string& command, const std::string& problem) {
  const CommandText* c = findCommand(command);
  // `problem` often holds text that quoted() has escaped already. Escaping it again does no harm,
  // because terminalEscaped copies backslashes as they are.
  std::fprintf(stderr, "kelvo %s: %s\n", command.c_str(), terminalSafe(problem).c_str());
  if (c) std::fputs(indented(c->synopsis, "usage: kelvo ", "         ").c_str(), stderr);
  return 2;
}

int wrongValue(const std::string& command, const std::string& option, const std::string& takes,
               const std::optional<std::string>& given) {
  // A value that was given is quoted back, as in: --run takes a run ID (a whole number from 1),
  // not "0". Without one the message says only what the option needs.
  return refuse(command, given ? option + " takes " + takes + ", not " + quoted(*given) : option + " needs " + takes);
}

int wrongArgument(const std::string& command, const std::string& what, const std::optional<std::string>& given) {
  return refuse(command, given ? quoted(*given) + " is not " + what : "needs " + what);
}

int unexpected(const std::string& command, const std::string& argument) {
  // A lone "-" counts as an argument, since script takes it in place of a file name. The length
  // test also keeps an empty argument from being indexed.
  const bool option = argument.size() > 1 && argument[0] == '-';
  return refuse(command, (option ? "unknown option " : "unexpected argument ") + quoted(argument));
}

std::string terminalSafe(const std::string& raw) {
  // A credential is hidden before anything is escaped: its encodings are read in the text as it came.
  return terminalEscaped(ns::redactSecrets(raw));
}

// Walks the text one whole character at a time, or one byte where none begins, so a damaged byte
// is escaped by itself and reading picks up again right after it. Backslashes already in the text
// are not doubled, so the result is for reading and cannot be turned back with certainty.
std::string terminalEscaped(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8Length(text, at);
    // Has to come before the general copy below, which passes every valid character of more than
    // one byte.
    if (length == 3 && movesText(text, at)) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", codePoint3(text, at));
      out += escaped;
      at += length;
      continue;
    }
    // A length of 0 fails both halves, so what reaches the switch is a control character, DEL or a
    // byte that begins no acceptable character.
    if (length > 1 || (length == 1 && c >= 0x20 && c != 0x7F)) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    // The byte ESC before "[31m" comes out as the visible text \e[31m, which sets no colour. The
    // C1 control stored as C2 9B takes two rounds and becomes \xC2\x9B.
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case 0x1B: out += "\\e"; break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
      }
    }
    ++at;
  }
  return out;
}

void printSafeLine(const std::string& text) {
  // Written with fputs, so a percent sign in the text is not read as a format.
  std::fputs(terminalSafe(text).c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string quoted(const std::string& text) { return "\"" + terminalSafe(text) + "\""; }

// For text whose line breaks should survive: terminalSafe on the whole would turn each newline
// into a visible \n. A newline at the end is kept if there was one and none is added, and empty
// text stays empty.
std::string terminalSafeLines(const std::string& text) {
  std::string out;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's size; `start` then moves past it and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    out += terminalSafe(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// Both bounds are inclusive. The whole text must be an optional minus sign and digits, so "+5", "
// 5" and "5x" are refused, though strtoll alone would take each of them at least in part.
std::optional<long long> parseWhole(const std::string& text, long long lowest, long long highest) {
  // The index of the first digit, which is also the number of sign characters; a lone "-" is as
  // long as its sign and so is refused. Leading zeros count towards the 18 digits.
  const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
  // 18 digits cannot overflow; more are out of any range asked for.
  if (text.size() == digits || text.size() - digits > 18) return std::nullopt;
  for (std::size_t i = digits; i < text.size(); ++i)
    if (!isDigit(text[i])) return std::nullopt;
  const long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (n < lowest || n > highest) return std::nullopt;
  return n;
}

// The form is checked by hand because strtod also accepts "1e5", "0x10", "inf" and leading spaces,
// none of which are wanted here. "5", "5.", ".5" and "-0.5" pass.
std::optional<double> parseDecimal(const std::string& text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t intStart = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  bool digits = i > intStart;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fracStart = ++i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // Digits on either side of the point are enough, but "." or "-." alone has none and is
    // refused.
    digits = digits || i > fracStart;
  }
  if (!digits || i != text.size() || text.size() > 40) return std::nullopt;
  const double n = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(n)) return std::nullopt;
  return n;
}

// Splits the text at the first character that is neither digit nor point, then reads the front as
// a number and the rest as a unit. "1.5m" gives 1.5 and "m", so 90 seconds. A minus sign stops the
// scan at once and leaves an empty number, so negative durations are refused.
std::optional<double> parseDuration(const std::string& text) {
  std::size_t number = 0;
  while (number < text.size() && (isDigit(text[number]) || text[number] == '.')) ++number;
  const std::optional<double> n = parseDecimal(text.substr(0, number));
  if (!n) return std::nullopt;
  // The rest must be one unit exactly: "1h30m" leaves "h30m" and is refused. No unit at all means
  // seconds.
  const std::string unit = text.substr(number);
  if (unit.empty() || unit == "s") return *n;
  if (unit == "m" || unit == "min") return *n * 60;
  if (unit == "h") return *n * 3600;
  return std::nullopt;
}

}  // namespace cli
