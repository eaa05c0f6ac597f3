/*
 * Converts text between UTF-8 and single-byte code pages, classifies, composes and decomposes
 * characters, and compares strings, all through ICU. Both conversions go by way of UTF-16: they
 * open a converter for the call, choose what happens to unmappable input, and log and return
 * nullopt on failure. The two directions differ on purpose: writing to a code page substitutes,
 * reading from one rejects. Only the collators are kept between calls, one per locale, behind a
 * mutex.
 */
#include "ns/StringEncoding.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Environment.h"
#include "ns/IcuSupport.h"
#include "ns/Log.h"
#include "ns/Text.h"

namespace ns {

using icu_support::toIcuLocale;
using icu_support::toUnicode;

namespace {

// The switch has no default case, so a compiler can warn when a new encoding lacks a name here.
// The final return serves only values outside the enum.
const char* converterName(StringEncoding e) {
  switch (e) {
    case StringEncoding::UTF8: return "UTF-8";
    case StringEncoding::ASCII: return "US-ASCII";
    case StringEncoding::WindowsCP1250: return "windows-1250";
    case StringEncoding::WindowsCP1251: return "windows-1251";
    case StringEncoding::WindowsCP1252: return "windows-1252";
    case StringEncoding::WindowsCP1253: return "windows-1253";
    case StringEncoding::WindowsCP1254: return "windows-1254";
    case StringEncoding::WindowsCP1255: return "windows-1255";
    case StringEncoding::WindowsCP1256: return "windows-1256";
  }
  return "UTF-8";
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Gives each call its own converter, since a converter carries state and the callbacks set on it.
// The result is null on failure and must be checked.
ConverterPtr openConverter(StringEncoding e) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(converterName(e), &status));
  // An ambiguous-alias warning is harmless; only failures count.
  if (U_FAILURE(status)) {
    Log("StringEncoding: no converter for %s (%s)", converterName(e), u_errorName(status));
    return nullptr;
  }
  return conv;
}

}  // namespace

bool isValidUTF8(const std::string& text) {
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    // Eight ASCII bytes at a time: the text read at launch is nearly all ASCII.
    std::uint64_t word;
    // The mask tests the top bit of all eight bytes at once, so byte order does not matter, and
    // memcpy allows any alignment. A word with a non-ASCII byte falls through to the single steps
    // below, and the fast path is tried again after each.
    if (i + 8 <= n && (std::memcpy(&word, text.data() + i, 8), (word & 0x8080808080808080ULL) == 0)) {
      i += 8;
      continue;
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t cp;
    std::size_t len = decodeUTF8(text, i, &cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> convertFromUTF8(const std::string& utf8, StringEncoding to) {
  if (!isValidUTF8(utf8)) {
    Log("StringEncoding: input is not UTF-8");
    return std::nullopt;
  }
  if (to == StringEncoding::UTF8) return utf8;
  auto conv = openConverter(to);
  if (!conv) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The platform's lossy conversion writes "?", where ICU would write 0x1A.
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
  // ICU calls do nothing when status already holds a failure, so one check covers both calls
  // above.
  if (U_FAILURE(status)) return std::nullopt;
  icu::UnicodeString u = toUnicode(utf8);
  // Ample room for single-byte code pages and a terminator: 5 UTF-16 units give 24 bytes. The
  // resize below cuts it to the length written.
  std::string out(static_cast<std::size_t>(u.length()) * 4 + 4, '\0');
  int32_t length =
      ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()), u.getBuffer(), u.length(), &status);
  if (U_FAILURE(status)) {
    Log("StringEncoding: conversion to %s failed (%s)", converterName(to), u_errorName(status));
    return std::nullopt;
  }
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Goes by the Unicode general category, so the no-break space is Space, while tab and newline,
// being control characters, are Other.
CharacterKind characterKind(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_SPACE_SEPARATOR: return CharacterKind::Space;
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK: return CharacterKind::Mark;
    case U_FORMAT_CHAR: return CharacterKind::Format;
    default: return CharacterKind::Other;
  }
}

char32_t composedPair(char32_t first, char32_t second) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return 0;
  const UChar32 c = nfc->composePair(static_cast<UChar32>(first), static_cast<UChar32>(second));
  // ICU reports a pair without a composite as a negative value, which would turn into a huge
  // char32_t if passed on.
  return c < 0 ? 0 : static_cast<char32_t>(c);
}

char32_t baseCharacter(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return c;
  icu::UnicodeString d;
  if (!nfd->getDecomposition(static_cast<UChar32>(c), d) || d.isEmpty()) return c;
  // The decomposition is complete, so ế (U+1EBF) gives e and not ê. char32At joins a surrogate
  // pair into one character.
  return static_cast<char32_t>(d.char32At(0));
}

std::optional<std::string> convertToUTF8(const std::string& bytes, StringEncoding from) {
  if (from == StringEncoding::UTF8) {
    if (isValidUTF8(bytes)) return bytes;
    Log("StringEncoding: bytes are not UTF-8");
    return std::nullopt;
  }
  auto conv = openConverter(from);
  if (!conv) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // Bytes the code page does not define make the whole conversion fail, as the platform's does.
  ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Counted in UTF-16 units: 3 bytes get 8, more than the one unit per byte these code pages need.
  std::vector<UChar> buffer(bytes.size() * 2 + 2);
  int32_t length = ucnv_toUChars(conv.get(), buffer.data(), static_cast<int32_t>(buffer.size()), bytes.data(),
                                 static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) {
    Log("StringEncoding: bytes are not valid %s", converterName(from));
    return std::nullopt;
  }
  return icu_support::toUTF8(icu::UnicodeString(buffer.data(), length));
}

int localizedCompare(const std::string& a, const std::string& b) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<icu::Collator>> collators;
  // Read on every call, so a changed locale takes effect at the next comparison.
  const std::string id = platform::Environment::current().localeIdentifier;
  icu::Collator* collator = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = collators[id];
    // A failed creation leaves the slot empty, so the next call for this locale tries again.
    if (!slot) {
      UErrorCode status = U_ZERO_ERROR;
      slot.reset(icu::Collator::createInstance(toIcuLocale(id), status));
      if (U_FAILURE(status)) slot.reset();
    }
    // The pointer stays valid after unlocking because entries are never removed or replaced once
    // filled.
    collator = slot.get();
  }
  // Without a collator the order is by bytes, which for UTF-8 is code point order.
  if (!collator) return a < b ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  // Collators are safe to share between threads for comparing.
  UCollationResult r = collator->compareUTF8(a, b, status);
  if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
  // Equal means equal for the collator, not identical bytes: é as one character and as e with
  // U+0301 compare as 0.
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

// Independent of the locale. Full case folding can change lengths, so "Straße" and "STRASSE"
// compare as 0.
int caseInsensitiveCompare(const std::string& a, const std::string& b) {
  int8_t r = toUnicode(a).caseCompare(toUnicode(b), U_FOLD_CASE_DEFAULT);
  return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

}  // namespace ns
