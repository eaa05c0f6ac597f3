#pragma once
// Announcement: one run announcement, built and played once. It holds what
// every announcement shares: the items in the user's order with their framing,
// the values rounded down to the announced interval, the comparison with the
// route's best, median and worst rides, and a fixed set of test values. The
// families below turn each piece into sound: AnnouncementAudioFiles strings
// recorded clips together (with German, French and Japanese number reading),
// AnnouncementText writes one text for the speech engine.
//
// The item logic lives here once; a family supplies the pieces: a word of the
// clip table in its role (title, unit, race word, ...), numbers, and the gaps
// between them. The announcement is its list's delegate and must outlive the
// playing (the scheduler keeps the last one). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "announcements/AudioList.h"

namespace kelvo {

class Activity;
class Competitor;

class Announcement : public AudioListDelegate {
 public:
  enum class Language { Base, DE, FR, JA };
  // How a word of the clip table stands in the announcement (the text family writes each differently).
  enum class Piece { Title, Unit, Middle, Race, Alone };
  // The localised keys that give a unit word's gender, singular and plural.
  struct UnitGenderKeys {
    const char* sng;
    const char* plu;
  };

  // A builder for the interface language: clips, or text when the speech engine is loaded.
  static std::shared_ptr<Announcement> announcement();
  // A run announcement is being heard.
  static bool playing();

  ~Announcement() override;

  // Builds the list of `itemList` ("17,21,5") and plays it.
  void play(const std::string& itemList);
  void stop();
  void audioListDidFinishPlaying(AudioList* audioList) override;

  // The run's time and distance, rounded down to the announced interval when there is one.
  bool getRunTime(double* p) const;
  double getRunDistance() const;
  // The nearest of the route's best, median and worst rides: item 11, 13 or 15 (12, 14, 16 for
  // distance), -1 when there is none; the difference into *p when given.
  std::int32_t getBMWDiffTime(double* p) const;
  std::int32_t getBMWDiffDistance(double* p) const;

  // ---- builder operations ----
  virtual void appendBegin() {}
  virtual void appendSeparator() {}
  virtual void appendEnd() {}
  void appendItem(std::int32_t item);
  void appendRunTime();
  void appendStoppedTime();
  void appendClockTime();
  void appendClockTime_hour_minute(std::int32_t hour, std::int32_t minute);
  void appendDistance();
  void appendRemainingDistance();
  void appendSpeedPace();
  void appendAverageSpeedPace();
  void appendFastestSpeedPace();
  void appendSplitSpeedPace();
  void appendElevation();
  void appendCalories();
  void appendAscent();
  void appendDescent();
  void appendClimbSpeed();
  void appendRemainingTime();
  void appendGradePercent();
  void appendFromBMW(std::int32_t item);
  void appendFromAnyBMW(std::int32_t item);
  void appendFromCompetitorsTime();
  void appendFromCompetitorsDistance();

  virtual void appendInteger_gender(std::int64_t n, std::int32_t gender) = 0;
  void appendDouble_precision_gender(double v, std::int32_t places, std::int32_t gender);
  virtual void appendFraction_gender(const std::string& digits, std::int32_t gender) = 0;
  void appendTimeInterval_zeroMinutes(double seconds, bool zeroMinutes);
  void appendDistanceMajor_distanceMeasure(double v, std::int32_t measure);
  void appendDistanceMinor_distanceMeasure(double v, std::int32_t measure);
  void appendSpeedMajor_distanceMeasure(double v, std::int32_t measure);
  void appendSpeedMinor_distanceMeasure(double v, std::int32_t measure);
  void appendPaceMajor_distanceMeasure(double seconds, std::int32_t measure);

  void appendAudioListFileID(std::int32_t fileID);
  void appendAudioListText(const std::string& text);
  void appendAudioListFilePath(const std::string& path);
  static bool allZeroes(const std::string& digits);

  // ---- pieces a family supplies ----
  virtual void appendWord(std::int32_t clip, Piece piece) = 0;
  virtual void appendDecimalSeparator() = 0;
  // The sign of a negative value, before its size.
  virtual void appendMinus() = 0;
  // Between the parts of a time interval and before a clock minute of 10 to 59.
  virtual void appendGap() {}
  // Before every competitor but the first.
  virtual void appendCompetitorSeparator() = 0;
  // A competitor among several, after the ahead or behind word.
  virtual void appendCompetitorName(const Competitor& competitor) = 0;

  std::shared_ptr<AudioList> audioList() const { return audioList_; }
  bool shorten() const { return shorten_; }
  void setShorten(bool v) { shorten_ = v; }
  bool test() const { return test_; }
  void setTest(bool v) { test_ = v; }
  double announcementTimeInterval() const { return announcementTimeInterval_; }
  void setAnnouncementTimeInterval(double v) { announcementTimeInterval_ = v; }
  double announcementDistanceInterval() const { return announcementDistanceInterval_; }
  void setAnnouncementDistanceInterval(double v) { announcementDistanceInterval_ = v; }
  Language language() const { return language_; }

 protected:
  explicit Announcement(Language language);
  // The gender code of a unit word: 1 when its localised gender is "f".
  static std::int32_t genderForKey(const std::string& key);

 private:
  std::shared_ptr<Activity> activity() const;
  bool feminineActivity() const;
  void appendRaceWord(std::int32_t kind, bool ahead);
  void appendSpeedPaceItem(std::int32_t which);
  void appendUnit(double v, std::int32_t places, std::int32_t clipPlu, std::int32_t clipSng,
                  const UnitGenderKeys& keys);
  void appendCompetitors(bool time);

  std::shared_ptr<AudioList> audioList_ = std::make_shared<AudioList>();
  bool shorten_ = false;
  bool test_ = false;
  double announcementTimeInterval_ = 0;
  double announcementDistanceInterval_ = 0;
  Language language_;
};

}  // namespace kelvo
