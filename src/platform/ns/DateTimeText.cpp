#include "ns/DateTimeText.h"

#include <cstdint>
#include <string>

#include "ns/DateFormatter.h"
#include "ns/Format.h"
#include "ns/Locale.h"
#include "ns/TimeZone.h"

namespace ns {
namespace {

DateFormatter makeFormatter(const char* pattern, bool local) {
  DateFormatter f;
  f.setLocale(Locale::localeWithLocaleIdentifier("en_US"));
  f.setTimeZone(local ? TimeZone::defaultTimeZone() : TimeZone::UTC());
  f.setDateFormat(pattern);
  return f;
}

constexpr const char* kISO = "yyyy-MM-dd'T'HH:mm:ss'Z'";
constexpr const char* kISOMillis = "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'";

// The fields of an XML Schema dateTime text: "yyyy-MM-ddTHH:mm:ss", a fraction
// of any length after a ".", and a zone ("Z", "+hh:mm" or "-hh:mm") or none.
// Four digits of year, two of each other field, every field in its range;
// 24:00:00 (with no fraction but zeros) is the next day's midnight.
// Where allowed, a leap second (:60 in the last minute of a UTC day) is read
// as the next second's start: a clock without it has no place for its
// fraction, and a fix stamped within it must not come after the next second's.
struct DateTimeFields {
  int year, month, day, hour, minute, second;
  int milli = 0;        // the fraction's first three digits
  int nanoInMilli = 0;  // its next six
  std::size_t fractionDigits = 0;
  enum class Zone { None, Z, Offset } zone = Zone::None;
  int offsetMinutes = 0;    // east of UTC
  bool leapSecond = false;  // kept as second 59 without a fraction; the date is one second on
};

// Days in the month as the formatters' calendar has them: Julian before 15
// October 1582 and Gregorian from then on.
bool isJulian(int year, int month, int day) {
  return year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day < 15)));
}
int daysInMonth(int year, int month, bool julian) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = julian ? year % 4 == 0 : (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
  return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<DateTimeFields> dateTimeFields(std::string_view text, bool leapSecondAllowed) {
  // Fixed places up to the seconds: "yyyy-MM-ddTHH:mm:ss" (19).
  if (text.size() < 19) return std::nullopt;
  const char* c = text.data();
  auto digits = [c](std::size_t at, std::size_t n, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (c[i] < '0' || c[i] > '9') return false;
      out = out * 10 + (c[i] - '0');
    }
    return true;
  };
  DateTimeFields f{};
  if (!digits(0, 4, f.year) || c[4] != '-' || !digits(5, 2, f.month) || c[7] != '-' || !digits(8, 2, f.day) ||
      c[10] != 'T' || !digits(11, 2, f.hour) || c[13] != ':' || !digits(14, 2, f.minute) || c[16] != ':' ||
      !digits(17, 2, f.second)) {
    return std::nullopt;
  }
  std::size_t at = 19;
  bool fractionZero = true;
  if (at < text.size() && c[at] == '.') {
    for (++at; at < text.size() && c[at] >= '0' && c[at] <= '9'; ++at, ++f.fractionDigits) {
      const int digit = c[at] - '0';
      fractionZero = fractionZero && digit == 0;
      // Past nanoseconds a digit changes nothing a double holds of a date.
      if (f.fractionDigits < 3)
        f.milli = f.milli * 10 + digit;
      else if (f.fractionDigits < 9)
        f.nanoInMilli = f.nanoInMilli * 10 + digit;
    }
    if (f.fractionDigits == 0) return std::nullopt;
    for (std::size_t d = f.fractionDigits; d < 3; ++d) f.milli *= 10;
    for (std::size_t d = f.fractionDigits < 3 ? 3 : f.fractionDigits; d < 9; ++d) f.nanoInMilli *= 10;
  }
  if (at < text.size()) {
    int hours = 0, minutes = 0;
    if (c[at] == 'Z' && at + 1 == text.size()) {
      f.zone = DateTimeFields::Zone::Z;
    } else if ((c[at] == '+' || c[at] == '-') && at + 6 == text.size() && digits(at + 1, 2, hours) &&
               c[at + 3] == ':' && digits(at + 4, 2, minutes) && minutes <= 59 &&
               (hours < 14 || (hours == 14 && minutes == 0))) {
      f.zone = DateTimeFields::Zone::Offset;
      f.offsetMinutes = (hours * 60 + minutes) * (c[at] == '-' ? -1 : 1);
    } else {
      return std::nullopt;
    }
  }
  const bool endOfDay = f.hour == 24 && f.minute == 0 && f.second == 0 && fractionZero;
  const int utcMinuteOfDay = ((f.hour * 60 + f.minute - f.offsetMinutes) % 1440 + 1440) % 1440;
  const bool leapSecond = leapSecondAllowed && f.second == 60 && f.hour < 24 && f.minute < 60 && utcMinuteOfDay == 1439;
  if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
      f.day > daysInMonth(f.year, f.month, isJulian(f.year, f.month, f.day)) || (f.hour > 23 && !endOfDay) ||
      f.minute > 59 || (f.second > 59 && !leapSecond)) {
    return std::nullopt;
  }
  if (leapSecond) {
    f.leapSecond = true;
    f.second = 59;
    f.milli = 0;
    f.nanoInMilli = 0;
  }
  return f;
}

// Milliseconds since 1970 of the fields read as UTC, their offset and sub-millisecond digits left out.
std::int64_t utcMillis(const DateTimeFields& f) {
  // Julian day number (Fliegel and Van Flandern), then days since 1970-01-01.
  const std::int64_t a = (14 - f.month) / 12;
  const std::int64_t y = f.year + 4800 - a;
  const std::int64_t m = f.month + 12 * a - 3;
  std::int64_t jdn = f.day + (153 * m + 2) / 5 + 365 * y + y / 4;
  jdn += isJulian(f.year, f.month, f.day) ? -32083 : -y / 100 + y / 400 - 32045;
  return (jdn - 2440588) * 86400000 + f.hour * 3600000LL + f.minute * 60000LL + f.second * 1000LL + f.milli +
         (f.leapSecond ? 1000 : 0);
}

// The fields' date: whole milliseconds (as the formatters give it), then what is finer.
Date dateOfMillis(std::int64_t ms, const DateTimeFields& f) {
  const Date date = Date::dateWithMillisecondsSince1970(static_cast<double>(ms));
  return f.nanoInMilli ? date.dateByAddingTimeInterval(f.nanoInMilli / 1e9) : date;
}

// The fields as a time of the device's zone, as the local formatters read the two forms.
std::optional<Date> localDate(DateTimeFields f) {
  // The device's zone needs its daylight-saving rules. The local formatters
  // follow the zone at first use, as the fixed formatters always did.
  static const DateFormatter loc = makeFormatter(kISO, true);
  static const DateFormatter locMillis = makeFormatter(kISOMillis, true);
  if (f.hour == 24) {
    f.hour = 0;
    const bool julian = isJulian(f.year, f.month, f.day);
    if (julian && f.year == 1582 && f.month == 10 && f.day == 4) {
      f.day = 15;
    } else if (++f.day > daysInMonth(f.year, f.month, julian)) {
      f.day = 1;
      if (++f.month > 12) f.month = 1, ++f.year;
    }
    if (f.year > 9999) return std::nullopt;
  }
  const std::string text = format("%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
  const std::optional<Date> d =
      f.fractionDigits ? locMillis.dateFromString(text + format(".%03dZ", f.milli)) : loc.dateFromString(text + "Z");
  if (!d || (!f.nanoInMilli && !f.leapSecond)) return d;
  return d->dateByAddingTimeInterval(f.nanoInMilli / 1e9 + (f.leapSecond ? 1.0 : 0.0));
}

}  // namespace

std::optional<Date> dateFromISO8601Text(std::string_view text, bool local) {
  // Only "yyyy-MM-ddTHH:mm:ssZ" and the same with three digits of milliseconds.
  const std::optional<DateTimeFields> f = dateTimeFields(text, false);
  if (!f || f->zone != DateTimeFields::Zone::Z || (f->fractionDigits != 0 && f->fractionDigits != 3) || f->hour == 24)
    return std::nullopt;
  return local ? localDate(*f) : dateOfMillis(utcMillis(*f), *f);
}

std::optional<Date> dateFromXMLSchemaText(std::string_view text, bool local) {
  const std::optional<DateTimeFields> f = dateTimeFields(text, true);
  if (!f) return std::nullopt;
  if (local && f->zone != DateTimeFields::Zone::Offset) return localDate(*f);
  return dateOfMillis(utcMillis(*f) - f->offsetMinutes * 60000LL, *f);
}

}  // namespace ns
