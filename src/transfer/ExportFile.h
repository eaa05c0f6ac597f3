#pragma once
// ExportStream: the append helpers every export writer shares, straight onto
// a standard-I/O stream it does not own, and the two ways user text enters an
// XML document: escaped character data, or CDATA sections.
//
// ExportFile: the shared writer pattern. A writer opens a fresh numbered file
// in the temporary folder, writes the whole document while the device's idle
// timer is held off, closes it and keeps its path; data() reads the bytes once.
// A writer that could not write everything removes what it wrote and reports
// failure, so no caller ever ships a cut-off file.
//
// Main thread only.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "ns/Format.h"
#include "ns/Value.h"

namespace kelvo {

// Text as every export carries it: bytes that are not UTF-8 become U+FFFD, and
// the characters XML 1.0 cannot carry (controls other than tab, line feed and
// carriage return) are left out.
std::string ExportableText(std::string_view text);
// Text as the CSV files carry it: every character as it is, NUL and the
// controls too (a quoted field holds them); only bytes that are not UTF-8
// become U+FFFD, so that a strict UTF-8 reader takes the file.
std::string UTF8Text(std::string_view text);
// Text as XML 1.0 character data: "&", "<" and ">" escaped, and with
// `attribute` also both quotes. Characters XML 1.0 cannot carry (controls
// other than tab, line feed and carriage return) are left out; bytes that are
// not UTF-8 become U+FFFD.
std::string XMLEscapedString(std::string_view text, bool attribute);
// Text as one or more CDATA sections. A "]]>" in the text ends one section
// after its "]]" and opens the next before its ">", so a reader joining the
// sections gets the text back; characters XML cannot carry go as above.
std::string XMLCDATAString(std::string_view text);

class ExportStream {
 public:
  explicit ExportStream(std::FILE* outFile = nullptr) : outFile_(outFile) {}
  virtual ~ExportStream() = default;
  ExportStream(const ExportStream&) = delete;
  ExportStream& operator=(const ExportStream&) = delete;

  std::FILE* outFile() const { return outFile_; }

  void appendCString(const char* text);
  void appendNSString(const std::string& text);
  template <class... Args>
  void appendCStringWithFormat(const char* fmt, const Args&... args) {
    appendNSString(ns::format(fmt, args...));
  }
  template <class... Args>
  void appendNSStringWithFormat(const std::string& fmt, const Args&... args) {
    appendNSString(ns::format(fmt.c_str(), args...));
  }

 protected:
  std::FILE* outFile_ = nullptr;
};

class ExportFile : public ExportStream {
 public:
  ~ExportFile() override;

  const std::string& filePath() const { return filePath_; }
  // The file's bytes, read on the first call and kept; nothing when the file
  // cannot be read.
  std::optional<ns::Data> data();

  // The next writer writes its file at `path` instead of a numbered file in the temporary folder: a caller
  // that wants the document in a place of its own (and a home with no room) gets it there without a copy.
  static void writeNextFileAt(const std::string& path);
  // The errno of the last writer that could not make or write its file; 0 when the last one could.
  static int lastFileError();

 protected:
  // `removeOnRelease`: the destructor deletes the file (the writers whose
  // callers take the bytes first).
  explicit ExportFile(bool removeOnRelease) : removeOnRelease_(removeOnRelease) {}

  // Opens a fresh file named by the "%d" pattern and holds the idle timer off;
  // false (logged) when it cannot be made.
  bool openWithFormat(const char* pattern);
  // Closes the file and lets the idle timer go. False (logged, the file
  // removed) when anything could not be written.
  bool closeFile();

 private:
  void removeFile();

  bool removeOnRelease_;
  bool holdingIdleTimer_ = false;
  std::string filePath_;
  std::optional<ns::Data> data_;
  bool dataRead_ = false;
};

}  // namespace kelvo
