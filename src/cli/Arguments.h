#pragma once
// What every command shares in reading its arguments: the usage texts, one reading of numbers and times,
// and one way of saying which argument is wrong and what it takes.

#include <optional>
#include <string>
#include <vector>

namespace cli {

// The whole usage: global options and every command.
std::string globalUsage();
// A command's own usage ("usage: kelvo ride ..." and what it does); "" for a command kelvo does not have.
std::string commandUsage(const std::string& command);

// Whether the arguments ask for the command's help: "--help" or "-h" among its options (before a "--").
bool asksForHelp(const std::vector<std::string>& args);

// The argument at `at`, or nothing past the end.
std::optional<std::string> argumentAt(const std::vector<std::string>& args, std::size_t at);

// Says on stderr, under the command's name, what is wrong, then the command's usage line; returns 2.
int refuse(const std::string& command, const std::string& problem);
// "OPTION takes TAKES, not "GIVEN"" (or "OPTION needs TAKES" when no value was given), refused.
int wrongValue(const std::string& command, const std::string& option, const std::string& takes,
               const std::optional<std::string>& given);
// A positional argument that is not what the command takes there: ""GIVEN" is not WHAT", or "needs WHAT"
// when it was not given.
int wrongArgument(const std::string& command, const std::string& what, const std::optional<std::string>& given);
// An argument the command does not take: an unknown option, or one argument too many.
int unexpected(const std::string& command, const std::string& argument);

// The text as one line safe to print on a terminal: credentials hidden (ns::redactSecrets), control
// characters (a line end too), the C1 controls, the characters that reorder text (direction overrides and
// isolates, line separators) and bytes that begin no UTF-8 character, shown escaped ("\e", "\n", "\xC2\x9B",
// "\u202E"). What is printed through it comes from files, the database, servers or arguments; what is stored or
// exported keeps the text as it was.
std::string terminalSafe(const std::string& text);
// The same with credentials left in: only for what the user must have whole (a sign-in page to open).
std::string terminalEscaped(const std::string& text);
// The same in double quotes.
std::string quoted(const std::string& text);
// The same line by line: the line ends are kept, each line shown safely (a log).
std::string terminalSafeLines(const std::string& text);
// Prints the text shown safely as one line on standard output, and flushes it: an uncaught exception ends
// the process, and what was printed must already be out.
void printSafeLine(const std::string& text);

// A whole number written plainly: an optional minus and decimal digits, nothing else (no blanks, no sign
// "+", no exponent, no fraction), from `lowest` to `highest`.
std::optional<long long> parseWhole(const std::string& text, long long lowest, long long highest);
// A decimal number written plainly: an optional minus, digits, and an optional fraction.
std::optional<double> parseDecimal(const std::string& text);
// A time: a plain decimal number of seconds, or one with a unit: "90", "90s", "1.5m", "1.5min", "2h".
std::optional<double> parseDuration(const std::string& text);

}  // namespace cli
