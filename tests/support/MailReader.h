#pragma once
// A mail file read back by an independent reader: Debian's /usr/bin/python3 with its email package (policy
// default). The file is read as the UTF-8 text it is (an address may hold UTF-8 letters). What it finds
// comes back as lines, one an item:
//   from=NAME|ADDRESS and to=NAME|ADDRESS, one for each mailbox of those headers;
//   headerdefects=NAMES, the class names of the defects the reader found in From, To and Subject;
//   subject=TEXT; defects=N, those of the message and its parts;
//   body=TEXT of a text part without a file name, and file=NAME TYPE CHARSET TEXT-OR-HEX of an attachment
//   (a text part that says its charset decoded by it).
// Texts are Python's repr(). nullopt when that Python is not installed.
#include <optional>
#include <string>
#include <vector>

namespace kelvo::test {

inline constexpr const char* kDebianPython = "/usr/bin/python3";

std::optional<std::string> readMailWithPython(const std::string& path);

// The texts of the mails of the kind `kind` ("runDoneEmail.txt") waiting in the home's upload queue, each
// read from the file its request sends, in the order they go; and those files' names.
std::vector<std::string> queuedMails(const std::string& kind, std::vector<std::string>* files = nullptr);

}  // namespace kelvo::test
