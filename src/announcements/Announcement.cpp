/*
 * Builds a spoken announcement about the current ride as a play list of clip numbers and texts,
 * and plays it. play() starts a fresh AudioList, turns the item list into item numbers and sends
 * each through appendItem to a method that fetches its figure from the ride, converts it to the
 * distance measure in use and passes it to the number and unit helpers. Those split it into
 * integers, separators and numbered words that end up in audioList_, so the list has to exist
 * before anything is appended. In test mode fixed figures replace the ride's own. Whether an
 * announcement is being heard is one flag shared by all instances.
 */
#include "announcements/Announcement.h"

#include <strings.h>
#include <cmath>
#include <cstdlib>

#include "announcements/AnnouncementAudioFiles.h"
#include "announcements/AnnouncementText.h"
#include "announcements/Announcements.h"
#include "foundation/Globals.h"
#include "foundation/Helpers.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "ns/Calendar.h"
#include "ns/Format.h"
#include "recording/Model.h"
#include "recording/RunStateMachine.h"
#include "storage/Activity.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"

namespace kelvo {

namespace {

// Set by play(), and cleared by stop(), by the end of the list, and by the destructor when it
// silences its own list.
bool gAnnouncementPlaying = false;

// Largest size appendDouble_precision_gender accepts. At two places it scales to about 1e14, well
// within a 64-bit integer and still exact in a double.
constexpr double kMaxDouble = 999999999999.0;

// Test values: minutes are given as minutes and spoken in seconds.
constexpr double kTestRunTime = 17.33 * 60, kTestStoppedTime = 2.44 * 60, kTestRemainingTime = 19.66 * 60;
// Already in the major unit, since the test paths skip the conversion: 3.4 is said as 3.4 miles or
// 3.4 kilometres, whichever is set.
constexpr double kTestDistance = 3.4, kTestRemainingDistance = 2.8;
constexpr double kTestSpeed[4] = {12.3, 11.7, 14.3, 12.3};  // current, average, fastest, split
// Seconds per major unit, in the order of kTestSpeed: 6.5 * 60 is 390, said as 6 minutes 30
// seconds.
constexpr double kTestPace[4] = {6.5 * 60, 7.2 * 60, 6.1 * 60, 6.5 * 60};
constexpr double kTestElevation = 132, kTestCalories = 436, kTestAscent = 280, kTestDescent = 140;
constexpr double kTestGrade = 3.0, kTestClimbSpeed = 12;
// Indexed by kind: best, median, worst. The sign chooses ahead or behind: -0.56 * 60 is -33.6,
// said as behind by 34 seconds.
constexpr double kTestBMWTime[3] = {-0.56 * 60, 2.2 * 60, 7.3 * 60};
// In major units. -0.01 is the smallest step that two places can say.
constexpr double kTestBMWDistance[3] = {-0.01, 0.02, 0.03};
constexpr double kTestCompetitorTime = 3.25 * 60, kTestCompetitorDistance = 0.5;

bool equalsIgnoringCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Index into the tables by distance measure: miles, kilometres, nautical miles.
std::size_t measureIndex(std::int32_t measure) { return measure == 1 ? 0 : measure == 2 ? 1 : 2; }

// The localised keys of a unit word's gender, singular and plural, by distance measure.
using UnitGenderKeys = Announcement::UnitGenderKeys;
// Rows are in measureIndex order, as in the three tables below; a row moved alone would pair a
// unit's clip with another unit's gender.
constexpr UnitGenderKeys kMajorDistanceGenderKeys[3] = {
    {"AudioFileGenderMajorDistanceMilesSng", "AudioFileGenderMajorDistanceMilesPlu"},
    {"AudioFileGenderMajorDistanceKilometersSng", "AudioFileGenderMajorDistanceKilometersPlu"},
    {"AudioFileGenderMajorDistanceNauticalMilesSng", "AudioFileGenderMajorDistanceNauticalMilesPlu"}};
constexpr UnitGenderKeys kMinorDistanceGenderKeys[3] = {
    {"AudioFileGenderMinorDistanceMilesSng", "AudioFileGenderMinorDistanceMilesPlu"},
    {"AudioFileGenderMinorDistanceKilometersSng", "AudioFileGenderMinorDistanceKilometersPlu"},
    {"AudioFileGenderMinorDistanceNauticalMilesSng", "AudioFileGenderMinorDistanceNauticalMilesPlu"}};
// The plural miles key carries an extra letter in the string tables.
constexpr UnitGenderKeys kMajorSpeedGenderKeys[3] = {
    {"AudioFileGenderMajorSpeedMilesSng", "AudioFileGenderDMajorSpeedMilesPlu"},
    {"AudioFileGenderMajorSpeedKilometersSng", "AudioFileGenderMajorSpeedKilometersPlu"},
    {"AudioFileGenderMajorSpeedNauticalMilesSng", "AudioFileGenderMajorSpeedNauticalMilesPlu"}};
constexpr UnitGenderKeys kMinorSpeedGenderKeys[3] = {
    {"AudioFileGenderMinorSpeedMilesSng", "AudioFileGenderMinorSpeedMilesPlu"},
    {"AudioFileGenderMinorSpeedKilometersSng", "AudioFileGenderMinorSpeedKilometersPlu"},
    {"AudioFileGenderMinorSpeedNauticalMilesSng", "AudioFileGenderMinorSpeedNauticalMilesPlu"}};

// Clip numbers by distance measure: miles, kilometres, nautical miles.
std::int32_t byMeasure(std::int32_t measure, std::int32_t miles, std::int32_t kilometers, std::int32_t nautical) {
  // Everything but 1 and 2 counts as nautical, the same fallback as measureIndex, so clip and
  // gender key agree for an unexpected measure too.
  return measure == 1 ? miles : measure == 2 ? kilometers : nautical;
}

}  // namespace

// Chooses the class by language and by whether speech is loaded: the text classes when it is, the
// audio file classes otherwise. A language other than French, German or Japanese gets the base
// pair.
std::shared_ptr<Announcement> Announcement::announcement() {
  const std::string lang = GetSupportedLanguage();
  const bool text = Speak::loaded();
  // The first branch names shared_ptr<Announcement> because the two make_shared results have
  // different types, and the conditional operator needs one to convert to.
  if (equalsIgnoringCase(lang, "fr"))
    return text ? std::shared_ptr<Announcement>(std::make_shared<AnnouncementTextFR>())
                : std::make_shared<AnnouncementAudioFilesFR>();
  if (equalsIgnoringCase(lang, "de"))
    return text ? std::shared_ptr<Announcement>(std::make_shared<AnnouncementTextDE>())
                : std::make_shared<AnnouncementAudioFilesDE>();
  if (equalsIgnoringCase(lang, "ja"))
    return text ? std::shared_ptr<Announcement>(std::make_shared<AnnouncementTextJA>())
                : std::make_shared<AnnouncementAudioFilesJA>();
  return text ? std::shared_ptr<Announcement>(std::make_shared<AnnouncementText>())
              : std::make_shared<AnnouncementAudioFiles>();
}

bool Announcement::playing() { return gAnnouncementPlaying; }

Announcement::Announcement(Language language) : language_(language) {}

// The list is shared and may outlive this object, so its delegate is cleared first; otherwise it
// could call back into a destroyed announcement.
Announcement::~Announcement() {
  if (!audioList_) return;
  audioList_->setDelegate(nullptr);
  // Dropped while it is heard (its scheduler released): it is silenced, and no longer counts as playing.
  AudioListPlayer* player = AudioListPlayer::shared();
  // Only when the player is on this very list. If it is on another one, that announcement goes on
  // and the shared flag stays as it is.
  if (player && player->audioList() == audioList_) {
    audioList_->stop_inst();
    gAnnouncementPlaying = false;
  }
}

void Announcement::play(const std::string& itemList) {
  // Unhooks the previous list, so that its finishing late cannot clear the flag while the new one
  // is heard.
  if (audioList_) audioList_->setDelegate(nullptr);
  audioList_ = std::make_shared<AudioList>();
  audioList_->setDelegate(this);
  // The music is either paused or only lowered under the announcement, never both.
  if (Announcements::interruptMusic())
    audioList_->setMusicPlayerPause(true);
  else
    audioList_->setMusicPlayerLowerVolume(true);
  appendAudioListFileID(5);
  // A stopped ride is announced as such before any item: as localised text when speech is loaded,
  // as clip 70 otherwise.
  if (Model::getRunState() == RunStateStopped) {
    appendAudioListFileID(64);
    if (Speak::loaded())
      appendAudioListText(LocStr("AnnouncementWordStopped"));
    else
      appendAudioListFileID(70);
  }
  appendAudioListFileID(64);
  appendBegin();
  const std::vector<std::int32_t> items = ItemNumberArrayFromItemList(itemList);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Goes before each item but the first, so three items get two separators.
    if (i > 0) appendSeparator();
    appendItem(items[i]);
  }
  appendEnd();
  // The volume is set for AudioList as a whole, not for this list, and just before the start so
  // that the current setting applies.
  AudioList::setVolume(Announcements::volume());
  audioList_->play();
  gAnnouncementPlaying = true;
}

// With no list made yet this only clears the flag. The list itself is kept until the next play()
// or the destructor.
void Announcement::stop() {
  if (audioList_) audioList_->stop_inst();
  gAnnouncementPlaying = false;
}

// Called by the list through the delegate that play() sets; without that the flag would stay set
// after the last clip.
void Announcement::audioListDidFinishPlaying(AudioList*) { gAnnouncementPlaying = false; }

// Item lists hold these numbers, so changing one changes what existing lists say. An unknown
// number appends nothing.
void Announcement::appendItem(std::int32_t item) {
  switch (item) {
    case 0: appendRunTime(); break;
    case 1: appendStoppedTime(); break;
    case 2: appendClockTime(); break;
    case 3: appendDistance(); break;
    case 4: appendRemainingDistance(); break;
    case 5: appendSpeedPace(); break;
    case 6: appendAverageSpeedPace(); break;
    case 7: appendElevation(); break;
    case 8: appendCalories(); break;
    case 9: appendAscent(); break;
    case 10: appendClimbSpeed(); break;
    // Items 11 to 16 encode 11 + 2 * kind, plus 1 for distance: 14 is the median's distance, 15
    // the worst's time.
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: appendFromBMW(item); break;
    // Here the kind is not fixed by the item: Route picks which of the three rides to compare
    // with. 17 compares time, 18 distance.
    case 17:
    case 18: appendFromAnyBMW(item); break;
    case 19: appendRemainingTime(); break;
    case 20: appendFastestSpeedPace(); break;
    case 21: appendFromCompetitorsTime(); break;
    case 22: appendFromCompetitorsDistance(); break;
    case 23: appendDescent(); break;
    case 24: appendSplitSpeedPace(); break;
    case 25: appendGradePercent(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- values

bool Announcement::getRunTime(double* p) const {
  // On failure the method returns false and leaves *p untouched.
  double t = 0;
  if (test_) {
    t = kTestRunTime;
  } else {
    if (!Model::getRunTime(&t)) return false;
    // Rounds down to the announcement's interval, so one made slightly late still says the round
    // figure: with 300 seconds, 904.2 becomes 900. An interval of 0 leaves the time exact.
    if (announcementTimeInterval_ > 0) t = std::floor(t / announcementTimeInterval_) * announcementTimeInterval_;
  }
  if (p) *p = t;
  return true;
}

double Announcement::getRunDistance() const {
  // There is no test figure here; callers pick theirs before asking. The rounding works as for
  // time: with an interval of 1000, 5012 becomes 5000.
  double d = Model::getRunDistance();
  if (announcementDistanceInterval_ > 0)
    d = std::floor(d / announcementDistanceInterval_) * announcementDistanceInterval_;
  return d;
}

// Returns the item number of the comparison Route chose (11, 13 or 15) and puts the difference in
// *p, or returns -1 with *p untouched when there is none.
std::int32_t Announcement::getBMWDiffTime(double* p) const {
  if (test_) {
    if (p) *p = kTestBMWTime[0];
    return 11;
  }
  // Races compare at the ride's own moment: the rounding to the interval is
  // for the figures said, and would put the ride ahead or behind by the remainder.
  double runTime = -1;
  // Without a run time the lookup still runs, with -1 as the time.
  if (!Model::getRunTime(&runTime)) runTime = -1;
  double diff = 0;
  const std::int32_t kind = Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(runTime, Model::getCurrentRunID(), &diff);
  if (kind < 0 || kind > 2) return -1;
  if (p) *p = diff;
  // Kind 2 gives 15; appendFromAnyBMW gets the kind back as (15 - 11) / 2.
  return 11 + 2 * kind;
}

// The counterpart for distance, returning 12, 14, 16 or -1. The ride's difference is in metres but
// the test figure is already in the major unit, so the caller converts only outside test mode.
std::int32_t Announcement::getBMWDiffDistance(double* p) const {
  if (test_) {
    if (p) *p = kTestBMWDistance[0];
    return 12;
  }
  double diff = 0;
  const std::int32_t kind =
      Route::bmwDiffDistanceForDistance_run_pBMWDiffDistance(Model::getRunDistance(), Model::getCurrentRunID(), &diff);
  if (kind < 0 || kind > 2) return -1;
  if (p) *p = diff;
  return 12 + 2 * kind;
}

// A test needs no ride, so it takes the activity selected at the moment.
std::shared_ptr<Activity> Announcement::activity() const {
  return test_ ? Activity::selectedActivity() : Model::getRunActivity();
}

// The gender comes from the string tables, through a key made from the activity. Without an
// activity the answer is false, which leads to the masculine clips.
bool Announcement::feminineActivity() const {
  const std::shared_ptr<Activity> a = activity();
  return a && equalsIgnoringCase(a->activityLocStrWithFormat("Gender%@"), "f");
}

// Gives 1 when the localised text is "f" in either case and 0 for anything else, so a language
// without genders needs no special path.
std::int32_t Announcement::genderForKey(const std::string& key) { return equalsIgnoringCase(LocStr(key), "f") ? 1 : 0; }

// ---------------------------------------------------------------- items

void Announcement::appendRunTime() {
  appendWord(96, Piece::Title);
  double t = 0;
  // A missing run time is still announced, as 0 seconds, because the title is already in the list.
  if (!getRunTime(&t)) t = 0;
  appendTimeInterval_zeroMinutes(t, false);
}

void Announcement::appendStoppedTime() {
  appendWord(100, Piece::Title);
  appendTimeInterval_zeroMinutes(test_ ? kTestStoppedTime : Model::getStoppedTime(), false);
}

void Announcement::appendClockTime() {
  const ns::DateComponents c = ns::Calendar::currentCalendar().components(ns::Date::date());
  appendClockTime_hour_minute(c.hour, c.minute);
}

void Announcement::appendClockTime_hour_minute(std::int32_t hour, std::int32_t minute) {
  // On the 12-hour clock 0 and 12 both read 12, and 13 reads 1.
  if (!gUse24HourTime) {
    hour %= 12;
    if (hour == 0) hour = 12;
  }
  appendWord(85, Piece::Title);
  switch (language_) {
    // Three forms: 7:00 is 7 and clip 44; 7:05 is 7, clip 45 and 5; 7:30 is 7, a gap and 30.
    case Language::Base:
      appendInteger_gender(hour, 0);
      if (minute == 0) {
        appendWord(44, Piece::Unit);
      } else if (minute < 10) {
        appendWord(45, Piece::Middle);
        appendInteger_gender(minute, 0);
      } else {
        appendGap();
        appendInteger_gender(minute, 0);
      }
      break;
    // The minute is said even when it is 0. French passes 103 and 104 where the other languages
    // pass a gender of 0 or 1, so appendInteger_gender has to tell them apart.
    case Language::DE:
    case Language::FR:
      appendInteger_gender(hour, language_ == Language::DE ? 1 : 103);
      appendWord(44, Piece::Middle);
      appendInteger_gender(minute, language_ == Language::DE ? 0 : 104);
      break;
    // Both numbers are followed by a word: clip 44 after the hour, and after the minute clip 77,
    // which time intervals also use for a single minute.
    case Language::JA:
      appendInteger_gender(hour, 0);
      appendWord(44, Piece::Middle);
      appendInteger_gender(minute, 0);
      appendWord(77, Piece::Unit);
      break;
  }
}

void Announcement::appendDistance() {
  appendWord(87, Piece::Title);
  // The rounding to the interval is done in metres, before the conversion; the other way round,
  // converted figures would no longer fall on the interval.
  appendDistanceMajor_distanceMeasure(test_ ? kTestDistance : DistanceMajor(gAppDistanceMeasure, getRunDistance()),
                                      gAppDistanceMeasure);
}

void Announcement::appendRemainingDistance() {
  double d = kTestRemainingDistance;
  if (!test_) {
    double meters = 0;
    // Leaves before the title is appended, so a ride with no remaining distance says nothing here
    // rather than a title without a figure.
    if (!Model::getRunRemainingDistance(&meters)) return;
    d = DistanceMajor(gAppDistanceMeasure, meters);
  }
  appendWord(94, Piece::Title);
  appendDistanceMajor_distanceMeasure(d, gAppDistanceMeasure);
}

// which: 0 current, 1 average, 2 fastest, 3 split.
void Announcement::appendSpeedPaceItem(std::int32_t which) {
  const std::shared_ptr<Activity> a = activity();
  // Without an activity, speed is said rather than pace.
  const bool speedBased = !a || a->speedBased();
  static constexpr std::int32_t kSpeedTitles[4] = {97, 82, 91, 99};
  static constexpr std::int32_t kPaceTitles[4] = {93, 82, 90, 98};
  // The title goes in before the figure is known, so a missing figure is heard as the title
  // followed by clip 43.
  appendWord(speedBased ? kSpeedTitles[which] : kPaceTitles[which], Piece::Title);
  double v = 0;
  bool ok = true;
  if (test_) {
    v = speedBased ? kTestSpeed[which] : kTestPace[which];
  } else if (speedBased) {
    // The order has to match kSpeedTitles and kTestSpeed, since `which` indexes all of them;
    // kPaces goes with kPaceTitles and kTestPace in the same way.
    static constexpr bool (*kSpeeds[4])(double*) = {Model::getRunSpeed, Model::getRunAverageSpeed,
                                                    Model::getRunMaxSpeed, Model::getRunSplitSpeed};
    ok = kSpeeds[which](&v);
    // Also runs when the fetch failed, on the initial 0; the result is then dropped by the check
    // of ok below.
    v = SpeedMajor(gAppDistanceMeasure, v);
  } else {
    static constexpr bool (*kPaces[4])(double*) = {Model::getRunPace, Model::getRunAveragePace, Model::getRunMinPace,
                                                   Model::getRunSplitPace};
    ok = kPaces[which](&v);
    v = PaceMajor(gAppDistanceMeasure, v);
  }
  if (!ok) {
    appendWord(43, Piece::Alone);
    return;
  }
  if (speedBased)
    appendSpeedMajor_distanceMeasure(v, gAppDistanceMeasure);
  else
    appendPaceMajor_distanceMeasure(v, gAppDistanceMeasure);
}

void Announcement::appendSpeedPace() { appendSpeedPaceItem(0); }
void Announcement::appendAverageSpeedPace() { appendSpeedPaceItem(1); }
void Announcement::appendFastestSpeedPace() { appendSpeedPaceItem(2); }
void Announcement::appendSplitSpeedPace() { appendSpeedPaceItem(3); }

void Announcement::appendElevation() {
  double v = kTestElevation;
  if (!test_) {
    double meters = 0;
    // As with the remaining distance, no elevation means no title either.
    if (!Model::getRunElevation(&meters)) return;
    v = DistanceMinor(gAppDistanceMeasure, meters);
  }
  appendWord(88, Piece::Title);
  appendDistanceMinor_distanceMeasure(v, gAppDistanceMeasure);
}

void Announcement::appendCalories() {
  const double calories = test_ ? kTestCalories : Model::getRunCalories();
  // Calories are said under their title alone. Kilojoules have a title of their own and also a
  // unit word, unless shortened. The test figure is in calories, so it is converted as well.
  if (gAppUseCalories) {
    appendWord(83, Piece::Title);
    appendDouble_precision_gender(calories, 0, 0);
  } else {
    appendWord(89, Piece::Title);
    appendDouble_precision_gender(calories * gKilojoulesPerCalorie, 0, 0);
    if (!shorten_) appendWord(9, Piece::Unit);
  }
}

void Announcement::appendAscent() {
  appendWord(81, Piece::Title);
  appendDistanceMinor_distanceMeasure(test_ ? kTestAscent : DistanceMinor(gAppDistanceMeasure, Model::getRunAscent()),
                                      gAppDistanceMeasure);
}

void Announcement::appendDescent() {
  appendWord(86, Piece::Title);
  appendDistanceMinor_distanceMeasure(test_ ? kTestDescent : DistanceMinor(gAppDistanceMeasure, Model::getRunDescent()),
                                      gAppDistanceMeasure);
}

void Announcement::appendClimbSpeed() {
  double v = kTestClimbSpeed;
  if (!test_) {
    double metersPerSecond = 0;
    // Appends nothing when the ride has no climb speed.
    if (!Model::getRunClimbSpeed(&metersPerSecond)) return;
    // Climb speed is a minor speed (metres or feet per minute), as its clips say.
    v = SpeedMinor(gAppDistanceMeasure, metersPerSecond);
  }
  appendWord(84, Piece::Title);
  appendSpeedMinor_distanceMeasure(v, gAppDistanceMeasure);
}

void Announcement::appendRemainingTime() {
  double t = kTestRemainingTime;
  if (!test_) {
    double runTime = 0;
    // Starts from the rounded run time, so that the remaining time fits the run time said in the
    // same announcement.
    if (!getRunTime(&runTime) || !Model::getRunRemainingTime_runTime(&t, runTime)) return;
  }
  appendWord(95, Piece::Title);
  appendTimeInterval_zeroMinutes(t, false);
}

void Announcement::appendGradePercent() {
  appendWord(92, Piece::Title);
  double v = kTestGrade;
  // Unlike elevation, a missing grade is announced: the title, then clip 43.
  if (!test_ && !Model::getRunGradePercent(&v)) {
    appendWord(43, Piece::Alone);
    return;
  }
  // One decimal place, dropped when it is zero: 3.0 is said as 3, and 3.5 in full.
  appendDouble_precision_gender(v, 1, 0);
  if (!shorten_) appendWord(46, Piece::Unit);
}

// kind: 0 best, 1 median, 2 worst.
void Announcement::appendRaceWord(std::int32_t kind, bool ahead) {
  static constexpr std::int32_t kAhead[3] = {49, 52, 54}, kBehind[3] = {57, 60, 62};
  const std::int32_t clip = ahead ? kAhead[kind] : kBehind[kind];
  // The feminine clip is the one just before the masculine: best ahead is 49, or 48 for a feminine
  // activity. New clips have to keep these pairs.
  appendWord(feminineActivity() ? clip - 1 : clip, Piece::Race);
}

void Announcement::appendFromBMW(std::int32_t item) {
  // Undoes the numbering of appendItem: 14 gives kind 1 and a remainder of 1, the median's
  // distance.
  const std::int32_t kind = (item - 11) / 2;
  const bool time = (item - 11) % 2 == 0;
  double diff = 0;
  if (test_) {
    diff = time ? kTestBMWTime[kind] : kTestBMWDistance[kind];
  } else {
    double runTime = 0;
    // Takes the exact time from Model, not the rounded one of getRunTime, for the reason given in
    // getBMWDiffTime. Distance items also end here when there is no run time.
    if (!Model::getRunTime(&runTime)) return;
    const std::int32_t runID = Model::getCurrentRunID();
    double special = 0;
    if (time) {
      if (!Model::getSpecialRunTime_run_kind(&special, runID, kind)) return;
      // Positive means ahead: 600 seconds for the other ride against 580 now gives 20.
      diff = special - runTime;
    } else {
      if (!Model::getSpecialRunDistance_run_kind(&special, runID, kind)) return;
      // Subtracted the other way round from time, because here the larger figure is the better
      // one.
      diff = DistanceMajor(gAppDistanceMeasure, Model::getRunDistance() - special);
    }
  }
  // The word carries the sign, so only the size follows. A difference of 0 counts as ahead.
  appendRaceWord(kind, diff >= 0);
  if (time)
    appendTimeInterval_zeroMinutes(std::fabs(diff), false);
  else
    appendDistanceMajor_distanceMeasure(std::fabs(diff), gAppDistanceMeasure);
}

void Announcement::appendFromAnyBMW(std::int32_t item) {
  double diff = 0;
  if (item == 17) {
    const std::int32_t found = getBMWDiffTime(&diff);
    if (found < 0) return;
    appendRaceWord((found - 11) / 2, diff >= 0);
    appendTimeInterval_zeroMinutes(std::fabs(diff), false);
  } else {
    const std::int32_t found = getBMWDiffDistance(&diff);
    if (found < 0) return;
    // The test figure is already in the major unit and must not be converted twice.
    if (!test_) diff = DistanceMajor(gAppDistanceMeasure, diff);
    appendRaceWord((found - 12) / 2, diff >= 0);
    appendDistanceMajor_distanceMeasure(std::fabs(diff), gAppDistanceMeasure);
  }
}

void Announcement::appendFromCompetitorsTime() { appendCompetitors(true); }
void Announcement::appendFromCompetitorsDistance() { appendCompetitors(false); }

void Announcement::appendCompetitors(bool time) {
  if (test_) {
    const double diff = time ? kTestCompetitorTime : kTestCompetitorDistance;
    // The test says one competitor, with the same clips as a route that has only one.
    appendWord(diff >= 0 ? 50 : 58, Piece::Title);
    if (time)
      appendTimeInterval_zeroMinutes(std::fabs(diff), false);
    else
      appendDistanceMajor_distanceMeasure(std::fabs(diff), gAppDistanceMeasure);
    return;
  }
  const std::int32_t runID = Model::getCurrentRunID();
  const std::int32_t routeID = Run::getRouteForRun(runID);
  // Route numbers start at 1; a ride on no route has no competitors and says nothing.
  if (routeID < 1) return;
  double runTime = 0;
  // The run time is needed only to compare times, so distances are still said without it.
  if (time && !Model::getRunTime(&runTime)) return;
  const std::optional<std::vector<std::int32_t>> ids = Route::competitorRunIDsForRouteID(routeID);
  if (!ids || ids->empty()) return;
  for (std::size_t i = 0; i < ids->size(); ++i) {
    const std::int32_t competitorRunID = (*ids)[i];
    if (i > 0) appendCompetitorSeparator();
    double diff = time
                      ? Route::competitorDiffTimeForRunTime_run_competitorRunID(runTime, runID, competitorRunID)
                      : DistanceMajor(gAppDistanceMeasure, Route::competitorDiffDistanceForDistance_run_competitorRunID(
                                                               Model::getRunDistance(), runID, competitorRunID));
    const bool ahead = diff >= 0;
    // May be null. The name is then left out, and Japanese says number 0.
    const std::shared_ptr<Competitor> competitor =
        Competitor::competitorWithCompetitorID(Run::getCompetitorIDForRun(competitorRunID));
    // With a single competitor there is nobody to tell apart, so neither name nor number is said.
    if (ids->size() == 1) {
      appendWord(ahead ? 50 : 58, Piece::Title);
    } else if (language_ != Language::JA) {
      appendWord(ahead ? 47 : 55, Piece::Title);
      if (competitor) appendCompetitorName(*competitor);
    } else {
      // Japanese identifies the competitor by number, between clip 63 and the word for ahead or
      // behind; the other languages say that word first and then the name.
      appendWord(63, Piece::Race);
      appendInteger_gender(competitor ? competitor->number() : 0, 0);
      appendWord(ahead ? 47 : 55, Piece::Unit);
    }
    if (time)
      appendTimeInterval_zeroMinutes(std::fabs(diff), false);
    else
      appendDistanceMajor_distanceMeasure(std::fabs(diff), gAppDistanceMeasure);
  }
}

// ---------------------------------------------------------------- numbers and units

void Announcement::appendDouble_precision_gender(double v, std::int32_t places, std::int32_t gender) {
  // Written as negated comparisons so that NaN, which fails every comparison, is caught too. It
  // and sizes beyond the limit are said as 0.
  if (!(v <= kMaxDouble) || !(v >= -kMaxDouble)) v = 0;
  const std::int64_t scale = static_cast<std::int64_t>(std::llround(std::pow(10.0, places)));
  // Rounds once, on the scaled whole number, so that a carry reaches the integer part: 2.999 at
  // two places becomes 300 and is said as 3, not as 2 and a fraction of 100.
  std::int64_t m = std::llround(v * static_cast<double>(scale));
  // A negative value is its sign, then its size as a positive one reads (-0.4 is not 0, -12.7 not -12).
  if (m < 0) {
    appendMinus();
    m = -m;
  }
  const std::int64_t i = m / scale, f = m % scale;
  // With no fraction the integer stands next to the unit and takes its gender; otherwise the
  // fraction does, and the integer gets 0.
  if (f < 1) {
    appendInteger_gender(i, gender);
    return;
  }
  appendInteger_gender(i, 0);
  appendDecimalSeparator();
  // The inner format builds the outer one, "%02d" for two places. The padding matters: 3.05 leaves
  // f = 5, which has to be passed on as "05" or it would read as 3.5.
  appendFraction_gender(ns::format(ns::format("%%0%dd", places).c_str(), f), gender);
}

void Announcement::appendTimeInterval_zeroMinutes(double seconds, bool zeroMinutes) {
  double rounded = std::round(seconds);
  // Negative, NaN and over-long intervals all become 0, which also keeps the cast below in range.
  if (!(rounded <= gMaxTimeInterval) || !(rounded >= 0)) rounded = 0;
  std::int64_t t = static_cast<std::int64_t>(rounded);
  // The loop below skips empty parts and would say nothing for 0. zeroMinutes matters only here:
  // it chooses clip 78, minutes, over clip 80, seconds.
  if (t == 0) {
    appendInteger_gender(0, 0);
    appendWord(zeroMinutes ? 78 : 80, Piece::Unit);
    return;
  }
  // One unit of time. Its plural clip has to be the one right after clipSng, as the loop adds 1.
  struct Part {
    std::int64_t size;
    std::int32_t clipSng;
    const char* sng;
    const char* plu;
  };
  // Largest first, because each step passes its remainder on: 1040 seconds gives no day, no hour,
  // 17 minutes and 20 seconds.
  static constexpr Part kParts[4] = {{86400, 73, "AudioFileGenderTimeDay", "AudioFileGenderTimeDays"},
                                     {3600, 75, "AudioFileGenderTimeHour", "AudioFileGenderTimeHours"},
                                     {60, 77, "AudioFileGenderTimeMinute", "AudioFileGenderTimeMinutes"},
                                     {1, 79, "AudioFileGenderTimeSecond", "AudioFileGenderTimeSeconds"}};
  bool first = true;
  for (const Part& part : kParts) {
    const std::int64_t n = t / part.size;
    t %= part.size;
    // Parts of zero are left out, in the middle as well: 3605 seconds is 1 hour 5 seconds.
    if (n == 0) continue;
    if (!first) appendGap();
    first = false;
    appendInteger_gender(n, genderForKey(n == 1 ? part.sng : part.plu));
    appendWord(n == 1 ? part.clipSng : part.clipSng + 1, Piece::Unit);
  }
}

// Mind the order: the plural clip comes before the singular one.
void Announcement::appendUnit(double v, std::int32_t places, std::int32_t clipPlu, std::int32_t clipSng,
                              const UnitGenderKeys& keys) {
  // Without the unit word there is nothing for the number to agree with, so the gender is 0.
  if (shorten_) {
    appendDouble_precision_gender(v, places, 0);
    return;
  }
  const bool singular = v == 1.0;
  appendDouble_precision_gender(v, places, genderForKey(singular ? keys.sng : keys.plu));
  appendWord(singular ? clipSng : clipPlu, Piece::Unit);
}

void Announcement::appendDistanceMajor_distanceMeasure(double v, std::int32_t measure) {
  // A distance over the limit is said as the limit itself, whereas speeds and paces over theirs
  // are said as 0.
  if (v > gMaxDistanceMajor) v = gMaxDistanceMajor;
  appendUnit(v, 2, byMeasure(measure, 12, 10, 14), byMeasure(measure, 13, 11, 15),
             kMajorDistanceGenderKeys[measureIndex(measure)]);
}

void Announcement::appendDistanceMinor_distanceMeasure(double v, std::int32_t measure) {
  if (v > gMaxDistanceMinor) v = gMaxDistanceMinor;
  appendUnit(v, 0, byMeasure(measure, 29, 27, 31), byMeasure(measure, 30, 28, 32),
             kMinorDistanceGenderKeys[measureIndex(measure)]);
}

void Announcement::appendSpeedMajor_distanceMeasure(double v, std::int32_t measure) {
  // The negated comparison turns NaN into 0 along with speeds over the limit.
  if (!(v <= gMaxSpeedMajor)) v = 0;
  if (language_ == Language::JA) {
    if (shorten_) {
      appendDouble_precision_gender(v, 2, 0);
      return;
    }
    // Japanese puts clip 65 first and then uses the singular distance clips (13, 11, 15) in place
    // of speed units.
    appendWord(65, Piece::Title);
    appendDouble_precision_gender(v, 2, 0);
    appendWord(byMeasure(measure, 13, 11, 15), Piece::Unit);
    return;
  }
  appendUnit(v, 2, byMeasure(measure, 21, 19, 23), byMeasure(measure, 22, 20, 24),
             kMajorSpeedGenderKeys[measureIndex(measure)]);
}

void Announcement::appendSpeedMinor_distanceMeasure(double v, std::int32_t measure) {
  if (language_ == Language::JA) {
    if (shorten_) {
      appendDouble_precision_gender(v, 0, 0);
      return;
    }
    // The same pattern as for major speeds, with clip 66 and the singular minor distance clips.
    appendWord(66, Piece::Title);
    appendDouble_precision_gender(v, 0, 0);
    appendWord(byMeasure(measure, 30, 28, 32), Piece::Unit);
    return;
  }
  appendUnit(v, 0, byMeasure(measure, 38, 36, 40), byMeasure(measure, 39, 37, 41),
             kMinorSpeedGenderKeys[measureIndex(measure)]);
}

void Announcement::appendPaceMajor_distanceMeasure(double seconds, std::int32_t measure) {
  if (!(seconds <= gMaxTimeInterval)) seconds = 0;
  // Passes true so that a pace of 0 is said in minutes, not seconds.
  appendTimeInterval_zeroMinutes(seconds, true);
  if (!shorten_) appendWord(byMeasure(measure, 17, 16, 18), Piece::Unit);
}

// ---------------------------------------------------------------- list

void Announcement::appendAudioListFileID(std::int32_t fileID) { audioList_->appendAudioListFileID(fileID); }
// Like its two neighbours, it uses audioList_ unchecked; the pointer is null until play() has made
// the list.
void Announcement::appendAudioListText(const std::string& text) { audioList_->appendAudioListText(text); }
void Announcement::appendAudioListFilePath(const std::string& path) { audioList_->appendAudioListFilePath(path); }

// An empty string does not count as all zeroes.
bool Announcement::allZeroes(const std::string& digits) {
  return !digits.empty() && digits.find_first_not_of('0') == std::string::npos;
}

}  // namespace kelvo
