/*
 * Turns C++ values into text and expands printf-style formats over them. format() converts each
 * argument with toFormatArg into a FormatArg, which records its kind and value, and passes the
 * array to the untemplated vformat. Types that are not numbers, strings or plain pointers become
 * text through a describe overload before the format is read, so a new type is made printable by
 * giving it one.
 */
#pragma once
// printf-style formatting with %@, formatted by each argument's C++ type.
// Locale-independent ("." is always the decimal separator). A format that does
// not match its arguments never crashes: the rest of the text is written and
// the mismatch is logged once.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "ns/Date.h"
#include "ns/Decimal.h"
#include "ns/Object.h"
#include "ns/Value.h"

namespace ns {

struct Error;
class URL;

std::string describe(const std::string& s);
std::string describe(std::string_view s);
std::string describe(const char* s);
std::string describe(const Value& v);
std::string describe(const Object& o);
std::string describe(const Date& d);
std::string describe(const Decimal& d);
std::string describe(const Error& e);
std::string describe(const URL& u);
std::string describe(double d);
std::string describe(long long i);
std::string describe(unsigned long long i);
// These give each integer type an exact match; without them an int would convert equally well to
// long long, unsigned long long or double, and the call would be ambiguous.
inline std::string describe(int i) { return describe(static_cast<long long>(i)); }
inline std::string describe(long i) { return describe(static_cast<long long>(i)); }
inline std::string describe(unsigned i) { return describe(static_cast<unsigned long long>(i)); }
inline std::string describe(unsigned long i) { return describe(static_cast<unsigned long long>(i)); }
inline std::string describe(float f) { return describe(static_cast<double>(f)); }
inline std::string describe(bool b) { return b ? "1" : "0"; }
template <class T>
std::string describe(const std::shared_ptr<T>& p) {
  if (!p) return "(null)";
  return describe(*p);
}
// Unwraps one level and describes what is inside, so an optional holding a null shared_ptr also
// gives "(null)".
template <class T>
std::string describe(const std::optional<T>& o) {
  if (!o) return "(null)";
  return describe(*o);
}

// The kind tells which one field holds the value; the rest keep their defaults. vformat relies on
// that when a '*' meets an argument that is no integer: i is 0.
struct FormatArg {
  enum class Kind { Int, UInt, Double, CString, String, Pointer, Missing };
  Kind kind = Kind::Missing;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0;
  // Borrowed, not copied: the characters must outlive the vformat call.
  const char* cs = nullptr;
  std::string s;  // String: the text, also the %@ text of any object
  const void* p = nullptr;
};

// The order of the branches matters: bool is an unsigned integral type and would otherwise become
// UInt, and char pointers must be caught before the general pointer branch, which keeps only an
// address.
template <class T>
FormatArg toFormatArg(const T& v) {
  using U = std::remove_cvref_t<T>;
  FormatArg a;
  if constexpr (std::is_same_v<U, bool>) {
    a.kind = FormatArg::Kind::Int;
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_enum_v<U>) {
    a.kind = FormatArg::Kind::Int;
    a.i = static_cast<std::int64_t>(v);
  } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
    // A char is a number here, so 'A' under %@ gives "65"; %c writes the letter.
    a.kind = FormatArg::Kind::Int;
    a.i = v;
  } else if constexpr (std::is_integral_v<U>) {
    a.kind = FormatArg::Kind::UInt;
    a.u = v;
  } else if constexpr (std::is_floating_point_v<U>) {
    a.kind = FormatArg::Kind::Double;
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
    a.kind = FormatArg::Kind::CString;
    a.cs = v;
  } else if constexpr (std::is_array_v<U> && std::is_same_v<std::remove_extent_t<U>, char>) {
    a.kind = FormatArg::Kind::CString;
    a.cs = v;
  } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
    a.kind = FormatArg::Kind::String;
    // Copied because a string_view need not end in a NUL.
    a.s = std::string(v);
  } else if constexpr (std::is_pointer_v<U> && !std::is_base_of_v<Object, std::remove_pointer_t<U>>) {
    a.kind = FormatArg::Kind::Pointer;
    a.p = static_cast<const void*>(v);
  } else if constexpr (std::is_pointer_v<U>) {
    a.kind = FormatArg::Kind::String;
    // A pointer to an Object prints the object's description, not its address.
    a.s = v ? describe(*v) : std::string("(null)");
  } else {
    a.kind = FormatArg::Kind::String;
    a.s = describe(v);
  }
  return a;
}

std::string vformat(const char* fmt, const FormatArg* args, std::size_t count);

template <class... Args>
std::string format(const char* fmt, const Args&... args) {
  // An array of no elements is not allowed, hence the separate call. It still goes through
  // vformat, so "%%" becomes "%" here too.
  if constexpr (sizeof...(Args) == 0) {
    return vformat(fmt, nullptr, 0);
  } else {
    const FormatArg a[] = {toFormatArg(args)...};
    return vformat(fmt, a, sizeof...(Args));
  }
}

// Called once per mismatch between a format and its arguments (tests may count them).
void setFormatMismatchHook(void (*hook)(const char* fmt));

}  // namespace ns
