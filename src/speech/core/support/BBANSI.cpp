/*
 * String and memory helpers that work on bytes, independent of locale, with 32-bit lengths. Null
 * strings are tolerated: comparisons return 0, searches return null and copies return the
 * destination untouched. Ordering treats bytes as unsigned, so 0xE9 sorts after 'z', and the
 * built-in case folding covers A to Z alone. The string copies aren't told the size of the
 * destination, so the caller must provide the room.
 */
#include "core/support/BBANSI.h"

namespace speech {

namespace {

inline unsigned char ub(char c) { return static_cast<unsigned char>(c); }
// NUL is left out so that the skipping loop in BBANSI_atoi stops at the end of the string.
inline bool isWhite(unsigned char c) { return c >= 1 && c <= 32; }
inline unsigned char foldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

std::int32_t BBANSI_strlen(const char* s) {
  if (!s) return 0;
  std::int32_t n = 0;
  while (s[n]) ++n;
  return n;
}

char* BBANSI_strcpy(char* d, const char* s) {
  if (!d || !s) return d;
  char* p = d;
  while ((*p++ = *s++)) {
  }
  return d;
}

char* BBANSI_strncpy(char* d, const char* s, std::int32_t n) {
  if (!d || !s) return d;
  std::int32_t i = 0;
  for (; i < n && s[i]; ++i) d[i] = s[i];
  // The terminator comes on top of n, so d needs n + 1 bytes: n = 3 with "abcdef" writes "abc" and
  // a NUL. Unlike C strncpy, a short source isn't padded.
  d[i] = 0;
  return d;
}

char* BBANSI_strcat(char* d, const char* s) {
  if (!d || !s) return d;
  BBANSI_strcpy(d + BBANSI_strlen(d), s);
  return d;
}

// Here d is the place to write, not the start of a string to extend. The result points at the new
// NUL, so calls can be chained without scanning the text again.
char* BB_strappend(char* d, const char* s) {
  if (!d || !s) return d;
  while (*s) *d++ = *s++;
  *d = 0;
  return d;
}

void BB_convertZstring(const std::uint8_t* table, char* s) {
  if (!table || !s) return;
  for (; *s; ++s) *s = static_cast<char>(table[ub(*s)]);
}

int BBANSI_strcmp(const char* a, const char* b) {
  if (!a || !b) return 0;
  while (*a && *a == *b) ++a, ++b;
  return ub(*a) - ub(*b);
}

int BBANSI_strncmp(const char* a, const char* b, std::int32_t n) {
  if (!a || !b) return 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i] || !a[i]) return ub(a[i]) - ub(b[i]);
  }
  return 0;
}

int customStricmp(const char* a, const char* b, const std::uint8_t* table) {
  if (!a || !b) return 0;
  for (;; ++a, ++b) {
    const int x = table ? table[ub(*a)] : ub(*a);
    const int y = table ? table[ub(*b)] : ub(*b);
    // The end is tested on the raw bytes, so the loop stops at a NUL even if the table maps it to
    // another value.
    if (x != y || !*a || !*b) return x - y;
  }
}

int BBANSI_strnicmp(const char* a, const char* b, std::int32_t n) {
  if (!a || !b) return 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const int x = foldAscii(ub(a[i]));
    const int y = foldAscii(ub(b[i]));
    if (x != y || !x) return x - y;
  }
  return 0;
}

int BBANSI_stricmp(const char* a, const char* b) { return BBANSI_strnicmp(a, b, INT32_MAX); }

char* BBANSI_strchr(const char* s, int c) {
  // Unlike C strchr, a search for NUL finds nothing. The cast leaves just the low byte of c.
  if (!s || ub(static_cast<char>(c)) == 0) return nullptr;
  for (; *s; ++s) {
    if (ub(*s) == ub(static_cast<char>(c))) return const_cast<char*>(s);
  }
  return nullptr;
}

char* BBANSI_strrchr(const char* s, int c) {
  if (!s || ub(static_cast<char>(c)) == 0) return nullptr;
  const char* found = nullptr;
  for (; *s; ++s) {
    if (ub(*s) == ub(static_cast<char>(c))) found = s;
  }
  return const_cast<char*>(found);
}

void* BBANSI_memchr(const void* p, int c, std::int32_t n) {
  if (!p) return nullptr;
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::int32_t i = 0; i < n; ++i) {
    if (b[i] == static_cast<unsigned char>(c)) return const_cast<unsigned char*>(b + i);
  }
  return nullptr;
}

int BBANSI_memcmp(const void* p, const void* q, std::int32_t n) {
  if (!p || !q) return 0;
  const auto* a = static_cast<const unsigned char*>(p);
  const auto* b = static_cast<const unsigned char*>(q);
  for (std::int32_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
  }
  return 0;
}

void* BBANSI_memset(void* p, int c, std::int32_t n) {
  if (!p) return p;
  auto* b = static_cast<unsigned char*>(p);
  for (std::int32_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(c);
  return p;
}

namespace {

char* findSub(const char* h, const char* n, bool fold) {
  if (!h || !n) return nullptr;
  if (!*n) return const_cast<char*>(h);
  const std::int32_t hl = BBANSI_strlen(h);
  const std::int32_t nl = BBANSI_strlen(n);
  // The bound keeps h[i + k] inside the string; a needle longer than h gets no pass.
  for (std::int32_t i = 0; i + nl <= hl; ++i) {
    std::int32_t k = 0;
    while (k < nl && (fold ? foldAscii(ub(h[i + k])) == foldAscii(ub(n[k])) : h[i + k] == n[k])) ++k;
    if (k == nl) return const_cast<char*>(h + i);
  }
  return nullptr;
}

}  // namespace

char* BBANSI_strstr(const char* h, const char* n) { return findSub(h, n, false); }
char* BB_stristr(const char* h, const char* n) { return findSub(h, n, true); }

std::int32_t BBANSI_atoi(const char* s) {
  if (!s) return 0;
  while (isWhite(ub(*s))) ++s;
  bool negative = false;
  if (*s == '-') {
    negative = true;
    ++s;
  }
  // Unsigned arithmetic makes an overflow wrap: 2147483648 comes out as -2147483648.
  std::uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) v = v * 10u + static_cast<std::uint32_t>(*s - '0');
  if (negative) v = 0u - v;
  return static_cast<std::int32_t>(v);
}

char* BBANSI_itoa(std::int32_t v, char* buf, std::int32_t size, int radix) {
  if (!buf || size <= 0) return nullptr;
  if (radix < 2 || radix > 36) {
    buf[0] = 0;
    return nullptr;
  }
  // A sign appears in radix 10 alone; -1 in radix 16 gives FFFFFFFF. Negating as unsigned also
  // covers the lowest value, whose magnitude doesn't fit a signed integer.
  const bool negative = v < 0 && radix == 10;
  std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  char digits[33];
  int count = 0;
  do {
    const std::uint32_t d = magnitude % static_cast<std::uint32_t>(radix);
    digits[count++] = static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10));
    magnitude /= static_cast<std::uint32_t>(radix);
  } while (magnitude);
  // Counts the sign and the NUL, so -5 needs 3 bytes. A smaller buffer gets an empty string, not
  // cut digits.
  const std::int32_t needed = count + (negative ? 1 : 0) + 1;
  if (needed > size) {
    buf[0] = 0;
    return nullptr;
  }
  char* p = buf;
  if (negative) *p++ = '-';
  while (count) *p++ = digits[--count];
  *p = 0;
  return buf;
}

int BB_isAttribute(std::uint8_t mask, const std::uint8_t* table, std::uint8_t c) {
  return table ? (table[c] & mask) : 0;
}

// Leaves s unmodified, so the caller goes on from the result plus *len. With separators " ,", the
// text " ab, c" gives "ab" with 2, then "c" with 1. When no token is left, *len isn't written.
char* BB_strtoklen(const char* s, const char* seps, std::int32_t* len) {
  if (!s) return nullptr;
  auto isSep = [seps](char c) { return seps && c && BBANSI_strchr(seps, ub(c)) != nullptr; };
  while (*s && isSep(*s)) ++s;
  if (!*s) return nullptr;
  std::int32_t n = 0;
  while (s[n] && !isSep(s[n])) ++n;
  if (len) *len = n;
  return const_cast<char*>(s);
}

}  // namespace speech
