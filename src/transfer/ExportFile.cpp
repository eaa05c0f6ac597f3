/*
 * Filters user text for XML and CSV documents and runs the life of an export file on disk. The
 * text functions share forEachPiece, which splits input into pieces that may be written and puts a
 * replacement where a byte is malformed. A writer calls openWithFormat, appends through the
 * inherited stream helpers, then calls closeFile, whose result says whether the document is whole.
 * The one-shot path for the next writer and the last error number are process-wide, while the
 * stream and the idle-timer hold belong to one writer.
 */
#include "transfer/ExportFile.h"

#include <cerrno>
#include <cstring>

#include "foundation/AppShell.h"
#include "foundation/Applog.h"
#include "foundation/Helpers.h"
#include "ns/FileManager.h"
#include "ns/HomeFiles.h"
#include "ns/Text.h"

namespace kelvo {

namespace {

// Calls f(piece) for each run of well-formed UTF-8 in `text`, with U+FFFD in place of each byte that is
// not, and, unless `everyCharacter`, without the characters XML 1.0 forbids.
template <class F>
void forEachPiece(std::string_view text, bool everyCharacter, F&& f) {
  // The bytes from start to i are accepted but not yet passed on. With a, a stray 0xFF byte and b,
  // the stray byte first flushes "a", then sends U+FFFD, and "b" goes out after the loop. A
  // well-formed but forbidden character has a length above 0, so it is skipped without a
  // replacement.
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t len = ns::decodeUTF8(text, i, &cp);
    bool allowed = len > 0 && (everyCharacter ||
                               ((cp >= 0x20 || cp == 0x9 || cp == 0xA || cp == 0xD) && cp != 0xFFFE && cp != 0xFFFF));
    if (allowed) {
      i += len;
      continue;
    }
    if (i > start) f(text.substr(start, i - start));
    if (len == 0) {
      f(std::string_view("\xEF\xBF\xBD"));
      len = 1;
    }
    i += len;
    start = i;
  }
  if (i > start) f(text.substr(start, i - start));
}

std::string& nextFilePath() {
  static std::string path;
  return path;
}

int gLastFileError = 0;

}  // namespace

std::string XMLEscapedString(std::string_view text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  forEachPiece(text, false, [&](std::string_view piece) {
    for (char c : piece) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\'': out += attribute ? "&apos;" : "'"; break;
        // Attribute values are normalised on reading; keep line breaks and tabs as they are.
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        default: out += c;
      }
    }
  });
  return out;
}

std::string ExportableText(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  forEachPiece(text, false, [&](std::string_view piece) { clean.append(piece); });
  return clean;
}

std::string UTF8Text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachPiece(text, true, [&](std::string_view piece) { out.append(piece); });
  return out;
}

std::string XMLCDATAString(std::string_view text) {
  const std::string clean = ExportableText(text);
  std::string out = "<![CDATA[";
  std::size_t from = 0;
  for (std::size_t at = clean.find("]]>"); at != std::string::npos; at = clean.find("]]>", from)) {
    // For "a]]>b", at is 1, so "a]]" goes out and from becomes 3; the next section starts with
    // ">b".
    out.append(clean, from, at + 2 - from);
    out += "]]><![CDATA[";
    from = at + 2;
  }
  out.append(clean, from, std::string::npos);
  out += "]]>";
  return out;
}

void ExportStream::appendCString(const char* text) {
  if (outFile_ && text) std::fputs(text, outFile_);
}

void ExportStream::appendNSString(const std::string& text) {
  if (outFile_ && !text.empty()) std::fwrite(text.data(), 1, text.size(), outFile_);
}

ExportFile::~ExportFile() {
  if (outFile_) {
    std::fclose(outFile_);
    outFile_ = nullptr;
  }
  // closeFile clears both the stream and the hold, so this part acts for a writer that ended
  // without it.
  if (holdingIdleTimer_) AppShell::idleTimerEnable();
  if (removeOnRelease_) removeFile();
}

void ExportFile::writeNextFileAt(const std::string& path) { nextFilePath() = path; }

int ExportFile::lastFileError() { return gLastFileError; }

bool ExportFile::openWithFormat(const char* pattern) {
  filePath_ = nextFilePath().empty() ? FilePathForNumberTmpFileWithFormat(pattern) : nextFilePath();
  // Cleared before the open is tried, so the chosen path serves one writer even when that open
  // fails.
  nextFilePath().clear();
  gLastFileError = 0;
  outFile_ = ns::openFileForWriting(filePath_, "w");
  if (!outFile_) {
    // Stored before the logging call, which could change errno.
    gLastFileError = errno;
    applog("ExportFile", "cannot open %@: %s", filePath_, std::strerror(errno));
    filePath_.clear();
    return false;
  }
  AppShell::idleTimerDisable();
  holdingIdleTimer_ = true;
  return true;
}

bool ExportFile::closeFile() {
  bool ok = true;
  if (outFile_) {
    ok = !std::ferror(outFile_);
    // The stream keeps no errno of a failed buffered write; the one its flush meets is the reason.
    errno = 0;
    if (std::fflush(outFile_) != 0) ok = false;
    if (!ok) gLastFileError = errno != 0 ? errno : EIO;
    // The close error counts when nothing failed earlier; otherwise the first reason stays.
    if (std::fclose(outFile_) != 0) {
      if (ok) gLastFileError = errno;
      ok = false;
    }
    outFile_ = nullptr;
    ns::FileManager::touchWithClock(filePath_);
  }
  if (holdingIdleTimer_) {
    AppShell::idleTimerEnable();
    holdingIdleTimer_ = false;
  }
  if (!ok) {
    applog("ExportFile", "could not write %@", filePath_);
    removeFile();
  }
  return ok;
}

std::optional<ns::Data> ExportFile::data() {
  if (!dataRead_ && !filePath_.empty()) {
    // Set before the read, so a failed read is not tried again and later calls return the same
    // empty result.
    dataRead_ = true;
    data_ = ns::FileManager::defaultManager().contentsAtPath(filePath_);
  }
  return data_;
}

void ExportFile::removeFile() {
  if (filePath_.empty()) return;
  ns::FileManager::defaultManager().removeItemAtPath(filePath_);
}

}  // namespace kelvo
