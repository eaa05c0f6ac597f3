/*
 * Formats and parses dates through an ICU formatter that is built on first use and then kept. The
 * setters only record a setting and drop the built formatter; impl() makes the next one from
 * whatever is recorded by then, so setters may be called in any order, except that the latest
 * choice between pattern and styles wins. Reading methods are const yet may build the formatter,
 * so they too write to the object.
 */
#include "ns/DateFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include "ns/IcuSupport.h"
#include "ns/Log.h"

namespace ns {

using icu_support::fromUDate;
using icu_support::makeIcuZone;
using icu_support::toIcuLocale;
using icu_support::toUDate;
using icu_support::toUnicode;
using icu_support::toUTF8;

struct DateFormatter::Impl {
  std::unique_ptr<icu::DateFormat> format;  // null: both styles None, or a broken pattern
};

namespace {
icu::DateFormat::EStyle icuStyle(DateFormatterStyle s) {
  switch (s) {
    case DateFormatterStyle::None: return icu::DateFormat::kNone;
    case DateFormatterStyle::Short: return icu::DateFormat::kShort;
    case DateFormatterStyle::Medium: return icu::DateFormat::kMedium;
    case DateFormatterStyle::Long: return icu::DateFormat::kLong;
    case DateFormatterStyle::Full: return icu::DateFormat::kFull;
  }
  return icu::DateFormat::kNone;
}
}  // namespace

DateFormatter::DateFormatter() : locale_(Locale::currentLocale()), timeZone_(TimeZone::defaultTimeZone()) {}

// Copies the settings only. impl_ stays null and the copy builds its own formatter when first
// used.
DateFormatter::DateFormatter(const DateFormatter& o)
    : pattern_(o.pattern_),
      usePattern_(o.usePattern_),
      dateStyle_(o.dateStyle_),
      timeStyle_(o.timeStyle_),
      locale_(o.locale_),
      timeZone_(o.timeZone_) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& o) {
  if (this != &o) {
    pattern_ = o.pattern_;
    usePattern_ = o.usePattern_;
    dateStyle_ = o.dateStyle_;
    timeStyle_ = o.timeStyle_;
    locale_ = o.locale_;
    timeZone_ = o.timeZone_;
    impl_.reset();
  }
  return *this;
}

// These are defaulted here, not in the header, because destroying the unique_ptr needs Impl to be
// a complete type.
DateFormatter::DateFormatter(DateFormatter&&) noexcept = default;
DateFormatter& DateFormatter::operator=(DateFormatter&&) noexcept = default;
DateFormatter::~DateFormatter() = default;

// A broken pattern is not noticed here. It shows at the first use, as a log line and empty
// results, while dateFormat() still returns it.
void DateFormatter::setDateFormat(const std::string& icuPattern) {
  pattern_ = icuPattern;
  usePattern_ = true;
  impl_.reset();
}

void DateFormatter::setLocale(const Locale& locale) {
  locale_ = locale;
  impl_.reset();
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
  // The same zone again keeps the built formatter: building one is costly.
  if (impl_ && zone == timeZone_) return;
  timeZone_ = zone;
  impl_.reset();
}

void DateFormatter::setDateStyle(DateFormatterStyle style) {
  dateStyle_ = style;
  usePattern_ = false;
  impl_.reset();
}

void DateFormatter::setTimeStyle(DateFormatterStyle style) {
  timeStyle_ = style;
  usePattern_ = false;
  impl_.reset();
}

// The Impl is stored before its format is built, so a failure is remembered too: a bad pattern is
// logged once and not tried again until a setter resets impl_. The result is never null, but its
// format may be.
DateFormatter::Impl* DateFormatter::impl() const {
  if (impl_) return impl_.get();
  impl_ = std::make_unique<Impl>();
  const icu::Locale locale = toIcuLocale(locale_.localeIdentifier());
  if (usePattern_) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern_), locale, status);
    if (U_FAILURE(status)) {
      Log("DateFormatter: bad date format \"%@\" (%s)", pattern_, u_errorName(status));
      return impl_.get();
    }
    impl_->format = std::move(format);
  } else if (dateStyle_ != DateFormatterStyle::None || timeStyle_ != DateFormatterStyle::None) {
    impl_->format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle_), icuStyle(timeStyle_), locale));
    // Newer locale data puts a narrow no-break space before "AM"/"PM"; the
    // texts this system shows and stores use a plain space.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(impl_->format.get())) {
      icu::UnicodeString pattern;
      simple->toPattern(pattern);
      pattern.findAndReplace(icu::UnicodeString(static_cast<UChar32>(0x202F)), icu::UnicodeString(u' '));
      simple->applyPattern(pattern);
    }
  }
  if (impl_->format) {
    // Done after both branches, so patterns and styles alike get the zone; the ICU formatter takes
    // ownership of it.
    impl_->format->adoptTimeZone(makeIcuZone(timeZone_.name()).release());
    // Strict parsing: 30 February is refused instead of being read as a day in March.
    impl_->format->setLenient(false);
  }
  return impl_.get();
}

std::string DateFormatter::dateFormat() const {
  if (usePattern_) return pattern_;
  // With styles, the pattern is read back from the built formatter, after the space replacement;
  // with both styles None there is none and the result is empty.
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(impl()->format.get());
  if (!simple) return "";
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return toUTF8(pattern);
}

std::string DateFormatter::stringFromDate(ns::Date date) const {
  auto* format = impl()->format.get();
  if (!format) return "";
  icu::UnicodeString text;
  format->format(toUDate(date), text);
  return toUTF8(text);
}

std::optional<ns::Date> DateFormatter::dateFromString(const std::string& text) const {
  auto* format = impl()->format.get();
  if (!format) return std::nullopt;
  icu::UnicodeString u = toUnicode(text);
  icu::ParsePosition position(0);
  UDate when = format->parse(u, position);
  // This parse overload reports failure only through the position. ICU also stops happily before
  // the end of the text, so the index must reach the full length: with "yyyy-MM-dd", "2011-05-01x"
  // stops at 10 of 11 and is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != u.length()) return std::nullopt;
  return fromUDate(when);
}

}  // namespace ns
