#pragma once
// The speech engine's own byte-string routines. Every module uses these instead of the C library so that
// the engine behaves the same everywhere: strings are NUL-terminated 8-bit bytes in the voice's code page,
// nothing knows about multi-byte characters, and "white space" is any byte from 1 to 32.
// All routines accept null pointers and then do nothing or answer 0 / null.

#include <cstdint>
#include <cstdlib>

namespace speech {

std::int32_t BBANSI_strlen(const char* s);
char* BBANSI_strcpy(char* d, const char* s);
// Copies at most n bytes and always terminates after them: d needs n + 1 bytes.
char* BBANSI_strncpy(char* d, const char* s, std::int32_t n);
char* BBANSI_strcat(char* d, const char* s);
// Copies s to d and returns the new terminator, so appends chain.
char* BB_strappend(char* d, const char* s);
// Replaces every byte b of s in place by table[b] (a 256-byte table).
void BB_convertZstring(const std::uint8_t* table, char* s);

// Byte difference (unsigned) at the first mismatch; 0 when equal or when either side is null.
int BBANSI_strcmp(const char* a, const char* b);
int BBANSI_strncmp(const char* a, const char* b, std::int32_t n);
// Compares table[a[i]] with table[b[i]], or the plain bytes without a table.
int customStricmp(const char* a, const char* b, const std::uint8_t* table);
// Only 'A'..'Z' are folded; bytes from 128 up compare as unsigned values.
int BBANSI_stricmp(const char* a, const char* b);
int BBANSI_strnicmp(const char* a, const char* b, std::int32_t n);

// The terminator is never found.
char* BBANSI_strchr(const char* s, int c);
char* BBANSI_strrchr(const char* s, int c);
void* BBANSI_memchr(const void* p, int c, std::int32_t n);
int BBANSI_memcmp(const void* p, const void* q, std::int32_t n);
void* BBANSI_memset(void* p, int c, std::int32_t n);
// An empty needle returns h; BB_stristr folds 'A'..'Z'.
char* BBANSI_strstr(const char* h, const char* n);
char* BB_stristr(const char* h, const char* n);

// Skips white space, one optional '-', then decimal digits (no '+', wraps on overflow).
std::int32_t BBANSI_atoi(const char* s);
// v in the radix (2..36, digits above 9 upper case) into buf of size bytes. A negative v gets a '-' in
// radix 10 and is taken as unsigned in the others. Null when buf is null, size <= 0, the radix is out of
// range or the text does not fit (then buf[0] is 0).
char* BBANSI_itoa(std::int32_t v, char* buf, std::int32_t size, int radix);

// Non-zero when table (one attribute byte per character code) has a bit of mask for c.
int BB_isAttribute(std::uint8_t mask, const std::uint8_t* table, std::uint8_t c);
// Skips leading separators (any byte of seps); returns the token and stores its length in *len
// (when len is given), or null when s holds no token.
char* BB_strtoklen(const char* s, const char* seps, std::int32_t* len);

// Formatted reading. Returns -1 when s or fmt is null or empty, else the number of values stored by
// conversions other than %n. Conversions: %i (signed decimal), %u, %s, %c, %[set] ('^' negates, '\'
// quotes the next byte), %n; a field width and the size letters b (8 bits), h (16), l (32, the default)
// may precede them. A width on %s or %[ counts the bytes stored before the terminator, as in C, so a
// buffer of width + 1 bytes always suffices; numbers that overflow their size are cut to it.
int BB_sscanf(const char* s, const char* fmt, ...);

// Frees *p with free() when it is not null and sets it to null.
template <class T>
void safeFree(T** p) {
  if (p && *p) {
    std::free(*p);
    *p = nullptr;
  }
}

}  // namespace speech
