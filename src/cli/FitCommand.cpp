#include "cli/FitCommand.h"

#include <cstdio>
#include <optional>

#include "ns/RegularFile.h"
#include "sensors/fit/Fit.h"
#include "sensors/fit/FitConvert.h"

namespace {

// The largest file decoded; activity files of a long day stay far below it.
constexpr std::int64_t kFitMaxFileBytes = 64 << 20;

template <class... Args>
std::string fmt(const char* format, Args... args) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

std::uint64_t readLe(const std::uint8_t* p, std::size_t size) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size && i < 8; ++i) v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return v;
}

std::string fieldText(const sl::FitFieldDef& field, const std::uint8_t* p) {
  const std::uint8_t index = field.baseType & sl::kFitBaseTypeNumMask;
  const sl::FitBaseType& type = sl::kFitBaseTypes[index < sl::kFitBaseTypeCount ? index : 0];
  if (field.baseType == sl::FIT_BASE_TYPE_STRING) {
    if (p[0] == 0) return "invalid";
    std::string text = "\"";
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
  const std::uint64_t v = readLe(p, field.size);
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
    at += field.size;
  }
  return line;
}

std::string countText(int count) { return fmt("%d message%s", count, count == 1 ? "" : "s"); }

// Decodes the FIT file starting at `start`, printing its messages. Returns the result that
// ended it; `messages` counts what it printed.
int decodeFile(const std::vector<std::uint8_t>& file, std::size_t start, int& messages) {
  sl::FitConvert_Init(true);
  messages = 0;
  int result;
  while ((result = sl::FitConvert_Read(file.data() + start, file.size() - start)) == sl::kFitConvertMessage) {
    std::printf("%s\n", messageText(sl::FitConvert_GetMessageNumber(), sl::FitConvert_GetMessageData()).c_str());
    ++messages;
  }
  return result;
}

}  // namespace

int runFitCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "usage: kelvo fit FILE\n");
    return 2;
  }
  std::string problem;
  const std::optional<ns::Data> bytes = ns::contentsOfRegularFile(args[0], kFitMaxFileBytes, &problem);
  if (!bytes) {
    std::fprintf(stderr, "kelvo fit: %s\n", problem.c_str());
    return 1;
  }
  const std::vector<std::uint8_t>& file = *bytes;

  // FIT files may follow one another in one file, each with its own header and CRC.
  for (std::size_t start = 0;;) {
    int messages = 0;
    const int result = decodeFile(file, start, messages);
    std::fflush(stdout);  // the error, on standard error, comes after the messages
    // Which of the chained files went wrong.
    const std::string where = start == 0 ? "" : fmt("in the FIT file chained at byte offset %zu: ", start);
    switch (result) {
      case sl::kFitConvertEndOfFile: {
        std::printf("end of file, CRC correct: %s\n", countText(messages).c_str());
        start += static_cast<std::size_t>(sl::FitConvert_GetBytesRead());
        if (start == file.size()) return 0;
        if (!sl::Fit_IsFileHeader(file.data() + start, file.size() - start)) {
          std::fflush(stdout);
          std::fprintf(stderr,
                       "error: the %zu bytes from byte offset %zu, after the end of the FIT file, are not a FIT file\n",
                       file.size() - start, start);
          return 1;
        }
        continue;
      }
      case sl::kFitConvertNewerProtocol:
        std::fprintf(stderr, "error: %sprotocol version %d.%d is newer than this decoder reads\n", where.c_str(),
                     file[start + 1] >> 4, file[start + 1] & 0x0F);
        return 1;
      case sl::kFitConvertError:
        switch (sl::FitConvert_GetFault()) {
          case sl::FitConvertFault::HeaderTooShort:
            std::fprintf(stderr, "error: %sa file header of %d bytes is too short to hold the data size\n",
                         where.c_str(), file[start]);
            return 1;
          case sl::FitConvertFault::UndefinedLocalMesg:
            std::fprintf(
                stderr,
                "error: %slocal message type %d is used before its definition, at byte offset %llu (after %s)\n",
                where.c_str(), sl::FitConvert_GetLocalMesgType(),
                static_cast<unsigned long long>(start + sl::FitConvert_GetBytesRead() - 1),
                countText(messages).c_str());
            return 1;
          default:
            std::fprintf(stderr, "error: %swrong CRC, or the data ended inside a record (after %s)\n", where.c_str(),
                         countText(messages).c_str());
            return 1;
        }
      default:
        std::fprintf(stderr, "error: %sthe file ends before its data and CRC (after %s)\n", where.c_str(),
                     countText(messages).c_str());
        return 1;
    }
  }
}
