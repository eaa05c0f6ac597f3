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

// The kinds of character that text conversions treat apart: blanks of every width (the space separators),
// combining marks, and the invisible format characters (joiners, the soft hyphen, direction marks).
enum class CharacterKind { Other, Space, Mark, Format };
CharacterKind characterKind(char32_t c);
// The canonical composition of a character and a mark that follows it (é of e and U+0301); 0 for none.
char32_t composedPair(char32_t first, char32_t second);
// The first character of the canonical decomposition (e of é); the character itself when it has none.
char32_t baseCharacter(char32_t c);

}  // namespace ns
