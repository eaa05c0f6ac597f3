#pragma once
// The XML Schema dateTime texts that GPX files and the services carry, read as dates: one reader for every
// file read, whether it is imported or ridden.

#include <optional>
#include <string_view>

#include "ns/Date.h"

namespace ns {

// "yyyy-MM-ddTHH:mm:ss", a fraction of any length, then "Z", "+hh:mm", "-hh:mm" or no zone (24:00:00 is the
// next day's midnight; a leap second, :60 in the last minute of a UTC day, is the next second's start
// whatever its fraction). A time with an offset is read as written; one with "Z" or without a zone in UTC,
// or in the device's zone when `local` is set (texts that carry a local time). Years of four digits;
// nullopt for any other text.
std::optional<Date> dateFromXMLSchemaText(std::string_view text, bool local);
// Only "yyyy-MM-ddTHH:mm:ssZ" and the same with three digits of milliseconds; in UTC, or in the device's
// zone when `local` is set. nullopt for any other text (a leap second too).
std::optional<Date> dateFromISO8601Text(std::string_view text, bool local);

}  // namespace ns
