// The display setters of the run view: each kind's caption, value and unit in
// every slot that shows it, and the number formats they use.
#include <cmath>
#include <cstdint>

#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "ns/Text.h"
#include "runscreen/KeptText.h"
#include "runscreen/RunView.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"

namespace kelvo {
namespace {

// sign() looks for one of these digits to tell a value from a plain zero. A text made of zeros and
// separators contains none of them.
const char* nonZeroDigits = "123456789";

const std::string& loc(const char* key) { return keptLocStr(key); }
// Setters that need more than one text read keptTextStamp() once and hand the stamp to each
// lookup, so caption and unit are looked up under the same stamp.
const std::string& loc(const char* key, std::uint64_t stamp) { return keptLocStr(key, stamp); }

// The unit's key for the distance measure: 1 miles, 2 kilometres, else nautical miles.
const char* byMeasure(std::int32_t measure, const char* miles, const char* kilometers, const char* nautical) {
  return measure == 1 ? miles : measure == 2 ? kilometers : nautical;
}
const std::string& majorSpeedUnit(std::int32_t measure, std::uint64_t stamp) {
  return loc(
      byMeasure(measure, "majorSpeedMeasureMiles", "majorSpeedMeasureKilometers", "majorSpeedMeasureNauticalMiles"),
      stamp);
}
const std::string& majorPaceUnit(std::int32_t measure, std::uint64_t stamp) {
  return loc(byMeasure(measure, "majorPaceMeasureMiles", "majorPaceMeasureKilometers", "majorPaceMeasureNauticalMiles"),
             stamp);
}
const std::string& majorDistanceUnit(std::int32_t measure, std::uint64_t stamp) {
  return loc(byMeasure(measure, "majorDistanceMeasureMilesShort", "majorDistanceMeasureKilometersShort",
                       "majorDistanceMeasureNauticalMilesShort"),
             stamp);
}
const std::string& minorDistanceUnit(std::int32_t measure, std::uint64_t stamp) {
  return loc(byMeasure(measure, "minorDistanceMeasureMiles", "minorDistanceMeasureKilometers",
                       "minorDistanceMeasureNauticalMiles"),
             stamp);
}
const std::string& minorSpeedUnit(std::int32_t measure, std::uint64_t stamp) {
  return loc(
      byMeasure(measure, "minorSpeedMeasureMiles", "minorSpeedMeasureKilometers", "minorSpeedMeasureNauticalMiles"),
      stamp);
}

// The run time's caption names the activity's type ("RIDE TIME"); kept while
// the type and the localization tables stay.
const std::string& timeCaption(const ActivityType& type) {
  // A single entry shared by all run views. A different type code or a new stamp overwrites it,
  // which also changes the text behind a reference returned earlier, so use the result at once
  // instead of holding on to it.
  static struct {
    std::uint64_t stamp = 0;
    std::string code;
    std::string text;
  } kept;
  const std::uint64_t stamp = keptTextStamp();
  if (stamp != kept.stamp || type.code() != kept.code) {
    // The text is replaced before the code and stamp that vouch for it. If building it throws, the
    // old key stays and the next call tries again.
    kept.text = type.activityTypeLocStrWithFormat("%@TimeUpper");
    kept.code = type.code();
    kept.stamp = stamp;
  }
  return kept.text;
}

// The caption of a speed or pace kind: fastest, current, average or split.
const char* speedCaptionKey(std::int32_t displayID) {
  // IDs 3, 10 and 15 appear both here and in paceCaptionKey, so for them the caption depends on
  // which setter is called, not on the ID alone. 5, 11 and 16 are listed only here, 6, 12 and 17
  // only there. An unlisted ID reads as split.
  switch (displayID) {
    case 3:
    case 5: return "fastestSpeedRunViewLabel";
    case 10:
    case 11: return "speedRunViewLabel";
    case 15:
    case 16: return "averageRunViewLabel";
    default: return "splitSpeedRunViewLabel";
  }
}
const char* paceCaptionKey(std::int32_t displayID) {
  switch (displayID) {
    case 3:
    case 6: return "fastestPaceRunViewLabel";
    case 10:
    case 12: return "paceRunViewLabel";
    case 15:
    case 17: return "averageRunViewLabel";
    default: return "splitPaceRunViewLabel";
  }
}
// Kind 0 best, 1 median, 2 worst; anything else reads as best.
const char* comparisonCaptionKey(std::int32_t kind) {
  return kind == 1 ? "fromMedianRunViewLabel" : kind == 2 ? "fromWorstRunViewLabel" : "fromBestRunViewLabel";
}

}  // namespace

// Shared path of nearly all setters: the caption goes above, the unit or name below, and the
// callable writes the value between them. The callable runs once per matching slot and before this
// returns, so lambdas may capture the setter's locals by reference. The template is defined in
// this source file, so a caller elsewhere would have no definition to instantiate.
template <class Format>
void RunView::fillSlots(std::int32_t displayID, const std::string& top, Format format, const std::string& bottom) {
  // Until the subviews are created a setter does nothing. The value is not stored here either, so
  // it has to be set again afterwards to appear.
  if (!createdSubviews_) return;
  // Starting from -1 lets slot 0 be found, and a negative result ends the walk. The same kind may
  // sit in several slots. If no slot shows it, the value is not even formatted.
  for (std::int32_t slot = nextSlot_runViewDisplayID(-1, displayID); slot >= 0;
       slot = nextSlot_runViewDisplayID(slot, displayID)) {
    const auto i = static_cast<std::size_t>(slot);
    topCaptionLabels_[i]->setText(top);
    format(dataLabels_[i].get());
    botCaptionLabels_[i]->setText(bottom);
  }
}

// Six or more UTF-16 units take the small font: "12:34" has five and stays big, "1:23:45" has
// seven and shrinks. Without adjustFontSize the label keeps the font it has, which suits cleared
// values and captions.
void RunView::setDataText(ui::Label* label, const std::string& text, bool adjustFontSize) {
  label->setText(text);
  // Fewer than six bytes are fewer than six UTF-16 units: no need to count them.
  if (adjustFontSize)
    label->setFont(text.size() >= 6 && ns::utf16Length(text) >= 6 ? dataLabelSmallFont_ : dataLabelBigFont_);
}

// Puts a sign before a text that was formatted from the magnitude; a text that already carries a
// minus would get a second one. Negative takes precedence over showPlus.
void RunView::sign(std::string& text, bool negative, bool showPlus) const {
  if (!negative && !showPlus) return;
  // A small difference may be formatted as nothing but zeros. It stays unsigned, so no "-0" or
  // "+0" appears.
  if (text.find_first_of(nonZeroDigits) == std::string::npos) return;
  text.insert(text.begin(), negative ? '-' : '+');
}

// ---- formats ----

std::string RunView::timeIntervalText(double seconds, bool allowNegative, bool showPlus) const {
  // Where negatives are not allowed they become zero rather than losing their sign: -75 is shown
  // as 0, not as 75.
  if (!allowNegative && seconds < 0) seconds = 0;
  // NaN fails both range comparisons and the test above, so it needs its own check. Infinities are
  // caught by the limits. Each of these shows as zero instead of reaching the formatter.
  if (seconds > gMaxTimeInterval || seconds < -gMaxTimeInterval || std::isnan(seconds)) seconds = 0;
  // The formatter gets the magnitude and sign() adds the sign afterwards. For -75 the text is that
  // of 75 with a minus in front.
  std::string text = TimeIntervalFormatter::stringFromTimeInterval_unlimited(std::fabs(seconds), false);
  sign(text, seconds < 0, showPlus && seconds > 0);
  return text;
}

void RunView::formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(double seconds, ui::Label* label,
                                                                                 bool allowNegative, bool showPlus,
                                                                                 bool adjustFontSize) {
  setDataText(label, timeIntervalText(seconds, allowNegative, showPlus), adjustFontSize);
}

void RunView::formatDistanceMajor_distanceMeasure_intoLabel_allowNegative_showPlus_adjustFontSize(
    double meters, std::int32_t measure, ui::Label* label, bool allowNegative, bool showPlus, bool adjustFontSize) {
  std::string text;
  // Signed differences are formatted from the magnitude, so that sign() can drop the sign when the
  // text comes out as all zeros.
  if (allowNegative) {
    text = DistanceMajorString(measure, std::fabs(meters), false, false, false);
    sign(text, meters < 0, showPlus && meters > 0);
  } else {
    // Plain distances stop at zero, so a remaining distance that has been overshot shows as zero.
    if (meters < 0) meters = 0;
    text = DistanceMajorString(measure, meters, false, false, false);
    if (showPlus && meters > 0) text = "+" + text;
  }
  setDataText(label, text, adjustFontSize);
}

void RunView::formatDistanceMinor_distanceMeasure_intoLabel_allowNegative_adjustFontSize(
    double meters, std::int32_t measure, ui::Label* label, bool allowNegative, bool adjustFontSize) {
  // Unlike the major distance, an allowed negative goes to DistanceMinorString as it is, and
  // sign() is not applied.
  if (!allowNegative && meters < 0) meters = 0;
  setDataText(label, DistanceMinorString(measure, meters, false, false), adjustFontSize);
}

void RunView::formatSpeedMajor_distanceMeasure_intoLabel_adjustFontSize(double metersPerSecond, std::int32_t measure,
                                                                        ui::Label* label, bool adjustFontSize) {
  setDataText(label, SpeedMajorString(measure, metersPerSecond, false), adjustFontSize);
}

void RunView::formatSpeedMinor_distanceMeasure_intoLabel_adjustFontSize(double metersPerSecond, std::int32_t measure,
                                                                        ui::Label* label, bool adjustFontSize) {
  setDataText(label, SpeedMinorString(measure, metersPerSecond, false), adjustFontSize);
}

void RunView::formatZeroDecimalsNumber_intoLabel_adjustFontSize(double value, ui::Label* label, bool adjustFontSize) {
  setDataText(label, ZeroDecimalsNumberString(value), adjustFontSize);
}

void RunView::formatOneDecimalNumber_intoLabel_adjustFontSize(double value, ui::Label* label, bool adjustFontSize) {
  setDataText(label, OneDecimalNumberString(value), adjustFontSize);
}

// ---- setters ----

void RunView::setCalories(double kilocalories) {
  const std::uint64_t stamp = keptTextStamp();
  // Read once, so that caption, number and unit of this call agree on the same choice.
  const bool calories = gAppUseCalories;
  // In calories mode the number is used as passed and the unit is blank; otherwise it is
  // multiplied by gKilojoulesPerCalorie and labelled. The unit argument is a temporary string,
  // which lives until fillSlots returns.
  fillSlots(
      0, loc(calories ? "caloriesRunViewLabel" : "energyBurnRunViewLabel", stamp),
      [&](ui::Label* l) {
        formatZeroDecimalsNumber_intoLabel_adjustFontSize(
            calories ? kilocalories : kilocalories * gKilojoulesPerCalorie, l, true);
      },
      calories ? "" : loc("SettingsKilojoulesAbbrev", stamp));
}

// Only the value is blanked. Caption and unit follow the same choice as in setCalories, so the
// slot keeps its labels when the number goes away.
void RunView::setNoCalories() {
  const std::uint64_t stamp = keptTextStamp();
  const bool calories = gAppUseCalories;
  fillSlots(
      0, loc(calories ? "caloriesRunViewLabel" : "energyBurnRunViewLabel", stamp),
      [&](ui::Label* l) { setDataText(l, "", false); }, calories ? "" : loc("SettingsKilojoulesAbbrev", stamp));
}

// An elevation may lie below zero, so negatives are let through here, while the climb setter
// clamps them.
void RunView::setElevation_distanceMeasure(double meters, std::int32_t measure) {
  const std::uint64_t stamp = keptTextStamp();
  fillSlots(
      1, loc("elevationRunViewLabel", stamp),
      [&](ui::Label* l) {
        formatDistanceMinor_distanceMeasure_intoLabel_allowNegative_adjustFontSize(meters, measure, l, true, true);
      },
      minorDistanceUnit(measure, stamp));
}

// Clears the unit along with the value and therefore needs no distance measure.
void RunView::setNoElevation() {
  fillSlots(
      1, loc("elevationRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

void RunView::setClimb_distanceMeasure_displayID(double meters, std::int32_t measure, std::int32_t displayID) {
  const std::uint64_t stamp = keptTextStamp();
  // ID 2 is captioned as ascent, any other ID as descent. Both take a positive amount; a negative
  // one shows as zero.
  fillSlots(
      displayID, loc(displayID == 2 ? "ascentRunViewLabel" : "descentRunViewLabel", stamp),
      [&](ui::Label* l) {
        formatDistanceMinor_distanceMeasure_intoLabel_allowNegative_adjustFontSize(meters, measure, l, false, true);
      },
      minorDistanceUnit(measure, stamp));
}

void RunView::setSpeed_distanceMeasure_displayID(double metersPerSecond, std::int32_t measure, std::int32_t displayID) {
  const std::uint64_t stamp = keptTextStamp();
  fillSlots(
      displayID, loc(speedCaptionKey(displayID), stamp),
      [&](ui::Label* l) {
        formatSpeedMajor_distanceMeasure_intoLabel_adjustFontSize(metersPerSecond, measure, l, true);
      },
      majorSpeedUnit(measure, stamp));
}

// A missing speed is shown as a speed of zero, not as an empty slot.
void RunView::setNoSpeed_distanceMeasure_displayID(std::int32_t measure, std::int32_t displayID) {
  setSpeed_distanceMeasure_displayID(0, measure, displayID);
}

void RunView::setPace_distanceMeasure_displayID(double secondsPerMeter, std::int32_t measure, std::int32_t displayID) {
  const std::uint64_t stamp = keptTextStamp();
  // The same for each slot, so converted once. The result is formatted as a time interval, so a
  // pace beyond gMaxTimeInterval, as can occur close to standstill, shows as zero.
  const double perMajor = PaceMajor(measure, secondsPerMeter);
  fillSlots(
      displayID, loc(paceCaptionKey(displayID), stamp),
      [&](ui::Label* l) {
        formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(perMajor, l, false, false, true);
      },
      majorPaceUnit(measure, stamp));
}

// Like a missing speed, a missing pace is sent through the normal path as zero instead of being
// blanked.
void RunView::setNoPace_distanceMeasure_displayID(std::int32_t measure, std::int32_t displayID) {
  setPace_distanceMeasure_displayID(0, measure, displayID);
}

// Kind 7 shows two times at once: the run time as the value and the stopped time in the bottom
// label, where other kinds have their unit. It walks the slots itself, so it repeats the subview
// check of fillSlots.
void RunView::setRunTime_stoppedTime_activity(double runTime, double stoppedTime, const Activity* activity) {
  if (!createdSubviews_) return;
  // Gives the caption pointer a target when there is no activity or the activity has no type; the
  // caption is then empty.
  static const std::string kNone;
  const std::string* caption = &kNone;
  if (activity) {
    // The type object goes out of scope right after this line, but the caption points to the text
    // kept inside timeCaption, so it stays usable in the loop below.
    if (auto type = activity->activityType()) caption = &timeCaption(*type);
  }
  // The stopped time stands still while the run time ticks on: formatted when it moves.
  StoppedText& stopped = stoppedText_;
  // The valid flag forces the first formatting, even if the stopped time happens to equal the
  // initial seconds. After that an exact comparison is enough, since an unchanged time arrives as
  // the same number.
  if (!stopped.valid || stopped.seconds != stoppedTime) {
    stopped.text = timeIntervalText(stoppedTime, false, false);
    stopped.seconds = stoppedTime;
    stopped.valid = true;
  }
  for (std::int32_t slot = nextSlot_runViewDisplayID(-1, 7); slot >= 0; slot = nextSlot_runViewDisplayID(slot, 7)) {
    const auto i = static_cast<std::size_t>(slot);
    topCaptionLabels_[i]->setText(*caption);
    formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(runTime, dataLabels_[i].get(), false, false,
                                                                       true);
    // No font adjustment here: the data fonts are meant for the value, and this is a caption
    // label.
    setDataText(botCaptionLabels_[i].get(), stopped.text, false);
  }
}

void RunView::setTime_displayID(double seconds, std::int32_t displayID) {
  // 8 is the stopped time and 14 the remaining time; any other ID gets the bad GPS caption. A
  // negative remaining time shows as zero.
  const char* key = displayID == 8    ? "stoppedTimeRunViewLabel"
                    : displayID == 14 ? "remainingRunViewLabel"
                                      : "badGPSTimeRunViewLabel";
  fillSlots(
      displayID, loc(key),
      [&](ui::Label* l) {
        formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(seconds, l, false, false, true);
      },
      "");
}

void RunView::setDistance_distanceMeasure_displayID(double meters, std::int32_t measure, std::int32_t displayID) {
  const std::uint64_t stamp = keptTextStamp();
  // ID 9 is the distance covered. Any other ID is captioned as remaining, with the same key that
  // setTime_displayID uses for 14.
  fillSlots(
      displayID, loc(displayID == 9 ? "distanceRunViewLabel" : "remainingRunViewLabel", stamp),
      [&](ui::Label* l) {
        formatDistanceMajor_distanceMeasure_intoLabel_allowNegative_showPlus_adjustFontSize(meters, measure, l, false,
                                                                                            false, true);
      },
      majorDistanceUnit(measure, stamp));
}

// Takes a percentage as it stands, so 4.5 means 4.5 %, whereas setBatteryUsage takes a fraction.
void RunView::setGradePercent(double percent) {
  fillSlots(
      19, loc("gradeRunViewLabel"),
      [&](ui::Label* l) { formatOneDecimalNumber_intoLabel_adjustFontSize(percent, l, true); }, "%");
}

void RunView::setNoGradePercent() {
  fillSlots(
      19, loc("gradeRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "%");
}

// The ID selects the slots and the kind selects the caption; nothing here checks that the two
// match. Positive differences get a plus, negative ones a minus.
void RunView::setDiffTime_displayID_kind(double seconds, std::int32_t displayID, std::int32_t kind) {
  fillSlots(
      displayID, loc(comparisonCaptionKey(kind)),
      [&](ui::Label* l) {
        formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(seconds, l, true, true, true);
      },
      "");
}

void RunView::setNoDiffTime_displayID(std::int32_t displayID) {
  // With no kind passed in, it is derived from the ID: 25 median, 27 worst, otherwise best.
  // Callers of setDiffTime_displayID_kind have to use the same pairs, or the caption would change
  // when the value disappears.
  const std::int32_t kind = displayID == 25 ? 1 : displayID == 27 ? 2 : 0;
  fillSlots(
      displayID, loc(comparisonCaptionKey(kind)), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

void RunView::setDiffDistance_distanceMeasure_displayID_kind(double meters, std::int32_t measure,
                                                             std::int32_t displayID, std::int32_t kind) {
  const std::uint64_t stamp = keptTextStamp();
  fillSlots(
      displayID, loc(comparisonCaptionKey(kind), stamp),
      [&](ui::Label* l) {
        formatDistanceMajor_distanceMeasure_intoLabel_allowNegative_showPlus_adjustFontSize(meters, measure, l, true,
                                                                                            true, true);
      },
      majorDistanceUnit(measure, stamp));
}

void RunView::setNoDiffDistance_distanceMeasure_displayID(std::int32_t measure, std::int32_t displayID) {
  const std::uint64_t stamp = keptTextStamp();
  // The distance counterpart of the mapping in setNoDiffTime_displayID, with IDs one higher: 26
  // median, 28 worst.
  const std::int32_t kind = displayID == 26 ? 1 : displayID == 28 ? 2 : 0;
  fillSlots(
      displayID, loc(comparisonCaptionKey(kind), stamp), [&](ui::Label* l) { setDataText(l, "", false); },
      majorDistanceUnit(measure, stamp));
}

// The bottom label carries the competitor's name in place of a unit.
void RunView::setCompetitorDiffTime_name(double seconds, const std::string& name) {
  fillSlots(
      31, loc("fromCompetitorsRunViewLabel"),
      [&](ui::Label* l) {
        formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(seconds, l, true, true, true);
      },
      name);
}

void RunView::setNoCompetitorDiffTime() {
  fillSlots(
      31, loc("fromCompetitorsRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

// The measure still decides the number, but the unit itself is not shown because the name takes
// its place.
void RunView::setCompetitorDiffDistance_distanceMeasure_name(double meters, std::int32_t measure,
                                                             const std::string& name) {
  fillSlots(
      32, loc("fromCompetitorsRunViewLabel"),
      [&](ui::Label* l) {
        formatDistanceMajor_distanceMeasure_intoLabel_allowNegative_showPlus_adjustFontSize(meters, measure, l, true,
                                                                                            true, true);
      },
      name);
}

// Clears the name too, so no competitor stays on screen without a difference.
void RunView::setNoCompetitorDiffDistance() {
  fillSlots(
      32, loc("fromCompetitorsRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

void RunView::setOdometer_distanceMeasure_displayID_name(double meters, std::int32_t measure, std::int32_t displayID,
                                                         const std::string& name) {
  fillSlots(
      displayID, loc("odometerRunViewLabel"),
      [&](ui::Label* l) { formatZeroDecimalsNumber_intoLabel_adjustFontSize(DistanceMajor(measure, meters), l, true); },
      name);
}

// Zero is not treated as missing: it is displayed as a number. To blank the slot, call
// setNoHeartRate.
void RunView::setHeartRate(std::int32_t beatsPerMinute) {
  fillSlots(
      37, loc("heartRateRunViewLabel"),
      [&](ui::Label* l) { formatZeroDecimalsNumber_intoLabel_adjustFontSize(beatsPerMinute, l, true); }, "");
}

void RunView::setNoHeartRate() {
  fillSlots(
      37, loc("heartRateRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

// Uses the minor speed unit, unlike the riding speeds. The value is passed on without clamping, so
// a negative speed is not turned into zero here.
void RunView::setClimbSpeed_distanceMeasure(double metersPerSecond, std::int32_t measure) {
  const std::uint64_t stamp = keptTextStamp();
  fillSlots(
      38, loc("climbSpeedRunViewLabel", stamp),
      [&](ui::Label* l) {
        formatSpeedMinor_distanceMeasure_intoLabel_adjustFontSize(metersPerSecond, measure, l, true);
      },
      minorSpeedUnit(measure, stamp));
}

void RunView::setNoClimbSpeed() {
  fillSlots(
      38, loc("climbSpeedRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

void RunView::setClimbSpeedQuantum(std::int32_t quantum) {
  fillSlots(
      39, loc("climbSpeedQuantumRunViewLabel"),
      [&](ui::Label* l) { formatZeroDecimalsNumber_intoLabel_adjustFontSize(quantum, l, true); }, "");
}

void RunView::setNoClimbSpeedQuantum() {
  fillSlots(
      39, loc("climbSpeedQuantumRunViewLabel"), [&](ui::Label* l) { setDataText(l, "", false); }, "");
}

void RunView::setBatteryUsage(double fraction) {
  fillSlots(
      40, loc("batteryUsageRunViewLabel"),
      [&](ui::Label* l) { formatZeroDecimalsNumber_intoLabel_adjustFontSize(fraction * 100, l, true); }, "%");
}

}  // namespace kelvo
