#pragma once
// Text comparison and code-page conversion (ICU inside StringEncoding.cpp).

#include <optional>
#include <string>

namespace ns {

// Collator order of the current locale: negative, 0 or positive.
int localizedCompare(const std::string& a, const std::string& b);
// Unicode case folding, then code point order: negative, 0 or positive.
int caseInsensitiveCompare(const std::string& a, const std::string& b);

enum class StringEncoding {
  UTF8,
  ASCII,
  WindowsCP1250,
  WindowsCP1251,
  WindowsCP1252,
  WindowsCP1253,
  WindowsCP1254,
  WindowsCP1255,
  WindowsCP1256
};

// Characters the code page lacks become "?". nullopt when the input is not valid UTF-8.
std::optional<std::string> convertFromUTF8(const std::string& utf8, StringEncoding to);
// nullopt when the bytes are not valid in the code page (invalid UTF-8, bytes >= 0x80 as ASCII).
// The Windows tables are ICU's, which give the few unassigned bytes C1 control characters.
std::optional<std::string> convertToUTF8(const std::string& bytes, StringEncoding from);
// Whether the text is well-formed UTF-8.
bool isValidUTF8(const std::string& text);

}  // namespace ns
