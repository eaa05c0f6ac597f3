/*
 * Prints what the firmware parser makes of an image file, then the checksum computed from that
 * same parse. Everything on standard output comes after the parse has succeeded, so a refused file
 * yields only the reason on standard error and status 1.
 */
#include "cli/HexCommand.h"

#include <cstdio>

#include "cli/Arguments.h"

#include "sensors/firmware/SLFirmwareUpdater.h"
#include "sensors/firmware/SLHexParser.h"

namespace {
int readHex(const std::string& path);
}  // namespace

cli::ParsedCommand parseHexCommand(const std::vector<std::string>& args) {
  return cli::parseOneFileToRead("hex", args, "a firmware image file", "the firmware image",
                                 sl::SLHexParser::kMaxFileBytes, readHex);
}

namespace {

int readHex(const std::string& path) {
  sl::SLHexParser parser;
  if (!parser.parseHexFile(path)) {
    std::fprintf(stderr, "kelvo hex: %s is not a firmware image: %s\n", cli::terminalSafe(path).c_str(),
                 cli::terminalSafe(parser.error()).c_str());
    return 1;
  }
  std::printf("version: %d.%d.%d\n", parser.versionMajor(), parser.versionMinor(), parser.versionRevision());
  std::printf("base address: 0x%04X\n", parser.baseAddress());
  // Tests for one exact address: an image based anywhere else, even higher, prints "no".
  std::printf("running high memory: %s\n",
              parser.baseAddress() == sl::SLFirmwareUpdater::kHighMemBaseAddress ? "yes" : "no");
  std::size_t bytes = 0;
  for (const auto& line : parser.programLines()) {
    std::printf("line 0x%04X %3d bytes %s\n", line.addressAsNumber(), line.length(),
                cli::terminalSafe(line.data()).c_str());
    // Sums the parsed lines' lengths, not the file's size: lines of 16 and 8 bytes give "2 lines,
    // 24 bytes".
    bytes += static_cast<std::size_t>(line.length());
  }
  std::printf("program: %zu lines, %zu bytes\n", parser.programLines().size(), bytes);
  std::printf("completion checksum: 0x%04X\n", sl::SLFirmwareUpdater::checksumForImage(parser));
  return 0;
}

}  // namespace
