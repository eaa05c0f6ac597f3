/*
 * Speaks a time of day or a range of two, in two forms that share one order: start hour, its own
 * minutes if the ends are read apart, hyphen and end hour, then the remaining minutes and seconds.
 * sayClock works from the pieces that clockPieces collects from a token, with the module's rules
 * for the wording. sayClockFrame takes ready keys and steps instead, for modules that gather their
 * pieces differently. Both return true as soon as noon or midnight has replaced the hour, so a
 * caller must test the result before adding more.
 */
#include "lang/common/ClockReader.h"

#include "lang/common/Frames.h"
#include "lang/common/SayKey.h"

namespace speech::lang {

ClockPieces clockPieces(NLPE_Context* c, const NLPE_WordIn* wi) {
  ClockPieces t;
  t.hours = piece(c, wi, 0);
  t.minutes = piece(c, wi, 1);
  t.seconds = piece(c, wi, 2);
  for (int i = 0; i < 3; ++i) t.qualifiers[i] = piece(c, wi, 3 + i);
  t.hours2 = rangeEnd(c, wi, -1, 0);
  t.minutes2 = rangeEnd(c, wi, -1, 1);
  t.ends = timeEnds(c, wi, t.hours2, t.minutes, t.minutes2, t.seconds, 2);
  return t;
}

bool sayClock(NLPE_Context* c, DLSTTS* s, const ClockPieces& t, const ClockRules& rules) {
  const std::string hh = t.hours.present ? rules.two(t.hours.text) : "";
  const std::string mm = t.minutes.present ? rules.two(t.minutes.text) : "";
  const long h = t.hours.present ? value(hh) : 0, m = t.minutes.present ? value(mm) : 0;
  // Seconds take precedence because their rule receives the minutes too; saying both would repeat
  // the minutes.
  const auto sayOwn = [&](long hourValue, const Piece& minutes, const Piece& seconds) {
    if (seconds.present) {
      rules.seconds(hourValue, minutes, seconds);
    } else if (minutes.present) {
      rules.ownMinutes(rules.two(minutes.text));
    }
  };
  const std::string secondHour = t.hours2.present ? rules.two(t.hours2.text) : "";
  if (t.hours.present) {
    // Noon and midnight stand only for a lone time: "12:00-14:00" keeps its range.
    if ((!t.minutes.present || m == 0) && secondHour.empty()) {
      // Any qualifier rules out noon but not midnight, and written seconds rule out both, even
      // "12:00:00". If the key cannot be said, the hour is read normally.
      if (h == 12 && !t.seconds.present && !t.qualified() && say(c, s, "P#HR#NOON")) return true;
      if (h == 0 && !t.seconds.present && say(c, s, "P#HR#MIDNIGHT")) return true;
    }
    rules.hour(hh, h);
    if (t.ends.apart) sayOwn(h, t.ends.minutes, t.ends.seconds);
    if (!secondHour.empty()) {
      say(c, s, "P#HR#HYPHEN");
      say(c, s, "P#TI#HOUR" + secondHour);
    }
  }
  if (t.ends.apart) {
    sayOwn(value(secondHour), t.ends.minutes2, t.ends.seconds2);
  } else if (t.seconds.present) {
    rules.seconds(h, t.minutes, t.seconds);
  } else if (t.minutes.present) {
    // One reading serves the whole range here, so the rule gets the start's minutes together with
    // the end's.
    rules.minutes(m, mm, t.minutes2);
  }
  return false;
}

bool sayClockFrame(NLPE_Context* c, DLSTTS* s, const ClockFrame& clock) {
  if (!clock.leadKey.empty()) make(c, s, clock.leadKey);
  if (clock.hour) {
    // Only a positive result from make counts as spoken; otherwise the hour key below still says
    // the time. An early return also leaves out the day mark.
    if (clock.lone && clock.hourValue == 12 && clock.noon && make(c, s, "P#HR#NOON") > 0) return true;
    if (clock.lone && clock.hourValue == 0 && make(c, s, "P#HR#MIDNIGHT") > 0) return true;
    make(c, s, clock.hourKey);
  }
  // The start's own minutes must come before the hyphen, or they would be heard as part of the
  // end's time.
  if (clock.apart && clock.own) clock.own(false);
  if (!clock.endHourKey.empty()) {
    make(c, s, "P#HR#HYPHEN");
    make(c, s, clock.endHourKey);
  }
  if (clock.apart) {
    if (clock.own) clock.own(true);
  } else if (clock.rest) {
    clock.rest();
  }
  if (!clock.markKey.empty()) make(c, s, clock.markKey);
  return false;
}

std::string dayMarkKey(bool am, bool pm) {
  if (!am && !pm) return {};
  return std::string("P#HR#") + (am ? "am" : "") + (pm ? "pm" : "");
}

void sayClockMinutes(NLPE_Context* c, DLSTTS* s, std::int64_t linkValue, const std::string& minutes,
                     std::uint8_t nature) {
  make(c, s, linkValue != 0 ? "P#HR#HM" : "P#HR#HM0");
  make(c, s, "P#TI#MIN" + minutes, nature);
  make(c, s, "P#HR#MINUTES");
}

}  // namespace speech::lang
