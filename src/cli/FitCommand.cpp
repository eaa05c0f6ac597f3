/*
 * Turns the messages of a FIT file into one line of text each on standard output. parseFitCommand
 * hands readFit to the shared one-file parser, and readFit loads the file whole before the chained
 * decoder runs over it. For each message the decoder calls back into messageText, which walks the
 * message's definition and has fieldText render the value at each offset. Lines are printed before
 * the file's end is known to be good, so only the exit status tells whether the output is
 * complete.
 */
#include "cli/FitCommand.h"

#include <cstdio>
#include <optional>

#include "cli/Arguments.h"
#include "ns/RegularFile.h"
#include "sensors/fit/Fit.h"
#include "sensors/fit/FitFileReader.h"

namespace {

// The largest file decoded; activity files of a long day stay far below it.
constexpr std::int64_t kFitMaxFileBytes = 64 << 20;

template <class... Args>
std::string fmt(const char* format, Args... args) {
  // Holds 63 characters and the terminator, and snprintf cuts anything longer: enough for numbers
  // and short labels, not for text from the file.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

std::string fieldText(const sl::FitFieldDef& field, const std::uint8_t* p) {
  const std::uint8_t index = field.baseType & sl::kFitBaseTypeNumMask;
  // A type number past the table falls back to entry 0, so the lookup stays in bounds.
  const sl::FitBaseType& type = sl::kFitBaseTypes[index < sl::kFitBaseTypeCount ? index : 0];
  if (field.baseType == sl::FIT_BASE_TYPE_STRING) {
    if (p[0] == 0) return "invalid";
    std::string text = "\"";
    // Ends at the first zero byte or at the field's size, since a text that fills its field has no
    // terminator.
    for (std::size_t i = 0; i < field.size && p[i]; ++i) {
      const unsigned char c = p[i];
      if (c == '"' || c == '\\') {
        text += '\\';
        text += static_cast<char>(c);
      } else if (c >= 0x20 && c < 0x7F) {
        text += static_cast<char>(c);
      } else {
        text += fmt("\\x%02x", static_cast<unsigned>(c));
      }
    }
    return text + "\"";
  }
  if (field.size != type.size) {
    // An array of single bytes: shown as hex, invalid when every byte is.
    bool invalid = true;
    std::string hex;
    for (std::size_t i = 0; i < field.size; ++i) {
      invalid = invalid && p[i] == static_cast<std::uint8_t>(type.invalid);
      hex += fmt("%02x", static_cast<unsigned>(p[i]));
    }
    return invalid ? "invalid" : hex;
  }
  const std::uint64_t v = sl::Fit_ReadLe(p, field.size);
  // Compared as raw unsigned bits, before any sign is applied: a 16-bit 0xFFFE that is not the
  // invalid value then prints as -2 for SINT16 and as 65534 by the default case.
  if (v == type.invalid) return "invalid";
  switch (field.baseType) {
    case sl::FIT_BASE_TYPE_SINT8: return fmt("%d", static_cast<int>(static_cast<std::int8_t>(v)));
    case sl::FIT_BASE_TYPE_SINT16: return fmt("%d", static_cast<int>(static_cast<std::int16_t>(v)));
    case sl::FIT_BASE_TYPE_SINT32: return fmt("%d", static_cast<int>(static_cast<std::int32_t>(v)));
    default: return fmt("%llu", static_cast<unsigned long long>(v));
  }
}

std::string messageText(std::uint16_t number, const std::uint8_t* mesg) {
  const sl::FitMesgDef* def = sl::Fit_GetMesgDef(number);
  if (!def) return fmt("message %d", static_cast<int>(number));
  std::string line = def->name;
  const std::uint8_t* at = mesg;
  for (std::uint8_t i = 0; i < def->numFields; ++i) {
    const sl::FitFieldDef& field = def->fields[i];
    const std::string name = field.name ? field.name : fmt("field_%d", static_cast<int>(field.num));
    line += " " + name + "=" + fieldText(field, at);
    // Advances for invalid values too, as fields lie back to back in definition order: sizes 4, 2
    // and 1 put them at offsets 0, 4 and 6.
    at += field.size;
  }
  return line;
}

int readFit(const std::string& path);

}  // namespace

cli::ParsedCommand parseFitCommand(const std::vector<std::string>& args) {
  return cli::parseOneFileToRead("fit", args, "a FIT file", "the FIT file", kFitMaxFileBytes, readFit);
}

namespace {

int readFit(const std::string& path) {
  std::string problem;
  const std::optional<ns::Data> bytes = ns::contentsOfRegularFile(path, kFitMaxFileBytes, &problem);
  if (!bytes) {
    std::fprintf(stderr, "kelvo fit: %s\n", cli::terminalSafe(problem).c_str());
    return 1;
  }
  const std::vector<std::uint8_t>& file = *bytes;

  // FIT files may follow one another in one file, each with its own header and CRC.
  const sl::FitChainedRead read = sl::Fit_ReadChainedFiles(
      file.data(), file.size(),
      [](std::uint16_t number, const std::uint8_t* mesg) {
        std::printf("%s\n", cli::terminalSafe(messageText(number, mesg)).c_str());
      },
      [](int messages) {
        std::printf("end of file, CRC correct: %d message%s\n", messages, messages == 1 ? "" : "s");
      });
  if (read.whole) return 0;
  std::fflush(stdout);  // the error, on standard error, comes after the messages
  std::fprintf(stderr, "kelvo fit: %s\n", cli::terminalSafe(read.problem).c_str());
  return 1;
}

}  // namespace
