#pragma once
// Moments a rider's years of rides may start at, as the database stores them
// (UTC "yyyy-MM-dd HH:mm:ss.SSS"): 1940 to 2060, before 1970 too, with the
// milliseconds a double rounds away from (.999, .004, .251) and a spread of
// others drawn from a fixed seed, so every run sees the same table.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvo::test {

inline std::vector<std::string> storedMoments(std::size_t spread = 200) {
  std::vector<std::string> moments = {
      "1940-01-01 00:00:00.000", "1940-02-29 12:00:00.999", "1959-07-04 06:15:30.004", "1965-06-15 08:30:00.004",
      "1969-12-31 23:59:59.999", "1969-12-31 23:59:59.001", "1970-01-01 00:00:00.000", "1970-01-01 00:00:00.001",
      "1978-05-15 20:27:40.004", "1999-12-31 23:59:59.999", "2000-02-29 00:00:00.004", "2001-01-01 00:00:00.000",
      "2004-08-12 11:30:24.251", "2011-05-01 08:00:00.250", "2038-01-19 03:14:07.999", "2038-01-19 03:14:08.004",
      "2059-12-31 23:59:59.999", "2060-12-31 23:59:59.999",
  };
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  for (std::size_t i = 0; i < spread; ++i) {
    const int year = 1940 + static_cast<int>(next(121));
    const int month = 1 + static_cast<int>(next(12));
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int day = 1 + static_cast<int>(next(static_cast<std::uint64_t>(kDays[month - 1] + (month == 2 && leap))));
    // Every fourth one ends in a millisecond a double cannot hold exactly near a second's edge.
    const int milli = i % 4 == 0 ? (i % 8 == 0 ? 999 : 4) : static_cast<int>(next(1000));
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day, static_cast<int>(next(24)),
                  static_cast<int>(next(60)), static_cast<int>(next(60)), milli);
    moments.emplace_back(text);
  }
  return moments;
}

// Milliseconds since 1970 of a stored text, counted in whole numbers (proleptic Gregorian calendar).
inline std::int64_t momentMilliseconds(const std::string& stored) {
  int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, ms = 0;
  std::sscanf(stored.c_str(), "%d-%d-%d %d:%d:%d.%d", &y, &m, &d, &hh, &mm, &ss, &ms);
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return ((days * 24 + hh) * 60 + mm) * 60000 + ss * 1000 + ms;
}

// The stored text of milliseconds since 1970.
inline std::string momentText(std::int64_t milliseconds) {
  const std::int64_t ms = (milliseconds % 1000 + 1000) % 1000;
  const std::int64_t seconds = (milliseconds - ms) / 1000;
  std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t rest = seconds - days * 86400;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60),
                static_cast<int>(ms));
  return text;
}

// The stored text in the ISO 8601 form GPX times take ("yyyy-MM-ddTHH:mm:ss.SSSZ").
inline std::string isoMoment(const std::string& stored) {
  std::string iso = stored;
  iso[10] = 'T';
  return iso + "Z";
}

}  // namespace kelvo::test
