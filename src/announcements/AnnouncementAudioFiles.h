#pragma once
// AnnouncementAudioFiles: a run announcement strung together from recorded
// clips, with English number reading; its subclasses read numbers, fractions
// and the clock the German, French and Japanese way.

#include "announcements/Announcement.h"

namespace kelvo {

class AnnouncementAudioFiles : public Announcement {
 public:
  AnnouncementAudioFiles() : Announcement(Language::Base) {}

  void appendSeparator() override;
  void appendInteger_gender(std::int64_t n, std::int32_t gender) override;
  void appendFraction_gender(const std::string& digits, std::int32_t gender) override;
  void appendWord(std::int32_t clip, Piece piece) override;
  void appendDecimalSeparator() override;
  void appendMinus() override;
  void appendCompetitorSeparator() override;
  void appendCompetitorName(const Competitor& competitor) override;

 protected:
  explicit AnnouncementAudioFiles(Language language) : Announcement(language) {}
  // The clip of a digit in a fraction; the last one read may take the feminine one.
  virtual std::int32_t fractionDigitClip(char digit, bool last, std::int32_t gender) const;
};

class AnnouncementAudioFilesDE : public AnnouncementAudioFiles {
 public:
  AnnouncementAudioFilesDE() : AnnouncementAudioFiles(Language::DE) {}
  void appendInteger_gender(std::int64_t n, std::int32_t gender) override;
};

class AnnouncementAudioFilesFR : public AnnouncementAudioFiles {
 public:
  AnnouncementAudioFilesFR() : AnnouncementAudioFiles(Language::FR) {}
  void appendInteger_gender(std::int64_t n, std::int32_t gender) override;

 protected:
  std::int32_t fractionDigitClip(char digit, bool last, std::int32_t gender) const override;

 private:
  void appendBelowHundred(std::int64_t r, std::int32_t gender);
};

class AnnouncementAudioFilesJA : public AnnouncementAudioFiles {
 public:
  AnnouncementAudioFilesJA() : AnnouncementAudioFiles(Language::JA) {}
  void appendInteger_gender(std::int64_t n, std::int32_t gender) override;
  // place 0 units, 1 ten-thousands, 2 hundred-millions.
  void appendInteger(std::int64_t n);
  void appendInteger_lastPlace(std::int64_t n, std::int32_t place);
};

}  // namespace kelvo
