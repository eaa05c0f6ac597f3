#pragma once
// Shared helpers of the ICU-backed sources. Include only from .cpp files.

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>

#include "ns/Date.h"

namespace ns::icu_support {

inline icu::UnicodeString toUnicode(const std::string& s) { return icu::UnicodeString::fromUTF8(s); }

inline std::string toUTF8(const icu::UnicodeString& u) {
  std::string s;
  u.toUTF8String(s);
  return s;
}

inline icu::Locale toIcuLocale(const std::string& identifier) {
  return icu::Locale::createFromName(identifier.c_str());
}

// ICU counts milliseconds since 1970.
inline UDate toUDate(ns::Date d) { return d.millisecondsSince1970(); }
inline ns::Date fromUDate(UDate u) { return ns::Date::dateWithMillisecondsSince1970(u); }

// The zone for a name this layer accepted; UTC when ICU does not know it.
std::unique_ptr<icu::TimeZone> makeIcuZone(const std::string& name);

}  // namespace ns::icu_support
