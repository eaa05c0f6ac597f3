/*
 * Reads values out of a string under the control of a format. BB_sscanf walks both strings side by
 * side: white space in the format skips any run of it in the input, other bytes must match
 * exactly, and a conversion stores through the next pointer argument. The first mismatch ends the
 * scan, and the values stored until then stay and are counted.
 */
#include <cstdarg>
#include <cstring>

#include "core/support/BBANSI.h"

namespace speech {

namespace {

// Plain char may be signed; without this, bytes from 128 up would give negative table indexes.
inline unsigned char ub(char c) { return static_cast<unsigned char>(c); }
inline bool isWhite(unsigned char c) { return c >= 1 && c <= 32; }

// Stores v in the width the size letter asks for; bits above it are cut off.
void storeInt(void* dst, char size, std::uint32_t v) {
  // A null pointer drops the value, yet the caller still counts the conversion.
  if (!dst) return;
  if (size == 'b') {
    const auto x = static_cast<std::uint8_t>(v);
    std::memcpy(dst, &x, 1);
  } else if (size == 'h') {
    const auto x = static_cast<std::uint16_t>(v);
    std::memcpy(dst, &x, 2);
  } else {
    std::memcpy(dst, &v, 4);
  }
}

// A scan set "[...]" of fmt starting after '['; fills member[] and returns the byte after ']', or null
// when the set is not closed.
const char* parseScanSet(const char* f, bool member[256]) {
  bool negate = false;
  if (*f == '^') {
    negate = true;
    ++f;
  }
  bool in[256] = {};
  while (*f && *f != ']') {
    // The backslash lets ']' into the set. There are no ranges: "a-z" stands for the three bytes
    // 'a', '-' and 'z'.
    if (*f == '\\' && f[1]) ++f;
    in[ub(*f)] = true;
    ++f;
  }
  if (*f != ']') return nullptr;
  for (int i = 0; i < 256; ++i) member[i] = negate ? !in[i] : in[i];
  // The terminator is kept out even of a negated set, otherwise the scan would run past the end of
  // the input.
  member[0] = false;
  return f + 1;
}

}  // namespace

int BB_sscanf(const char* s, const char* fmt, ...) {
  if (!s || !fmt || !*s || !*fmt) return -1;
  va_list ap;
  va_start(ap, fmt);
  // %n counts from here, so leading white space is included.
  const char* const begin = s;
  int stored = 0;
  while (isWhite(ub(*s))) ++s;
  const char* f = fmt;
  while (*f) {
    if (isWhite(ub(*f))) {
      while (isWhite(ub(*f))) ++f;
      while (isWhite(ub(*s))) ++s;
      continue;
    }
    if (*f != '%') {
      if (*f != *s) break;
      ++f, ++s;
      continue;
    }
    ++f;
    if (*f == '%') {
      if (*s != '%') break;
      ++f, ++s;
      continue;
    }
    std::int32_t width = 0;
    while (*f >= '0' && *f <= '9') {
      // The cap stops the growth at 999999 at most, so a long width cannot overflow; further
      // digits are still consumed.
      if (width < 100000) width = width * 10 + (*f - '0');
      ++f;
    }
    char size = 'l';
    if (*f == 'b' || *f == 'h' || *f == 'l') size = *f++;
    const char conv = *f;
    if (!conv) break;
    ++f;
    const std::int32_t limit = width > 0 ? width : INT32_MAX;
    bool ok = true;
    switch (conv) {
      case 'i':
      case 'u': {
        while (isWhite(ub(*s))) ++s;
        std::int32_t taken = 0;
        bool negative = false;
        // The sign uses up width: "%1i" on "-5" takes only the '-', finds no digit and fails.
        if (conv == 'i' && *s == '-' && taken < limit) {
          negative = true;
          ++s, ++taken;
        }
        std::uint32_t v = 0;
        std::int32_t digits = 0;
        while (*s >= '0' && *s <= '9' && taken < limit) {
          v = v * 10u + static_cast<std::uint32_t>(*s - '0');
          ++s, ++taken, ++digits;
        }
        // The argument is not fetched on failure, so the caller's variable keeps its value.
        if (digits == 0) {
          ok = false;
          break;
        }
        // Unsigned negation wraps, so "-1" gives all one bits and is cut to 0xFF for size b.
        storeInt(va_arg(ap, void*), size, negative ? 0u - v : v);
        ++stored;
        break;
      }
      case 's': {
        while (isWhite(ub(*s))) ++s;
        if (!*s) {
          ok = false;
          break;
        }
        char* out = va_arg(ap, char*);
        std::int32_t n = 0;
        while (*s && !isWhite(ub(*s)) && n < limit) {
          if (out) out[n] = *s;
          ++s, ++n;
        }
        if (out) out[n] = 0;
        ++stored;
        break;
      }
      case 'c': {
        if (!*s) {
          ok = false;
          break;
        }
        char* out = va_arg(ap, char*);
        if (out) *out = *s;
        ++s;
        ++stored;
        break;
      }
      case '[': {
        bool member[256];
        const char* after = parseScanSet(f, member);
        if (!after) {
          ok = false;
          break;
        }
        f = after;
        if (!member[ub(*s)]) {
          ok = false;
          break;
        }
        char* out = va_arg(ap, char*);
        std::int32_t n = 0;
        while (member[ub(*s)] && n < limit) {
          if (out) out[n] = *s;
          ++s, ++n;
        }
        if (out) out[n] = 0;
        ++stored;
        break;
      }
      case 'n': storeInt(va_arg(ap, void*), size, static_cast<std::uint32_t>(s - begin)); break;
      default:  // 'd', 'x', 'f', '*' and the rest are not conversions here
        ok = false;
        break;
    }
    // The breaks inside the switch leave only the switch; this one ends the scan.
    if (!ok) break;
  }
  va_end(ap);
  return stored;
}

}  // namespace speech
