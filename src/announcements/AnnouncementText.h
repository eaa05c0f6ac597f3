#pragma once
// AnnouncementText: a run announcement written as one text for the speech
// engine, in the interface language: the same items, values and order as the
// clip builders, each word the localised string of the clip that says it
// ("AnnouncementWord" and the clip's name), numbers as digits. The subclasses
// differ in the clock's wording, the Japanese speed and competitors.

#include <string>

#include "announcements/Announcement.h"
#include "ns/Format.h"

namespace kelvo {

class AnnouncementText : public Announcement {
 public:
  AnnouncementText() : Announcement(Language::Base) {}

  const std::string& text() const { return text_; }
  void appendText(const std::string& s) { text_ += s; }
  template <class... Args>
  void appendTextWithFormat(const char* format, const Args&... args) {
    appendText(ns::format(format, args...));
  }

  void appendSeparator() override;
  void appendEnd() override;
  void appendInteger_gender(std::int64_t n, std::int32_t gender) override;
  void appendFraction_gender(const std::string& digits, std::int32_t gender) override;
  void appendWord(std::int32_t clip, Piece piece) override;
  void appendDecimalSeparator() override;
  void appendMinus() override;
  void appendGap() override;
  void appendCompetitorSeparator() override;
  void appendCompetitorName(const Competitor& competitor) override;

  // The localised-string key of a clip's word.
  static std::string wordKey(std::int32_t clip);

 protected:
  explicit AnnouncementText(Language language) : Announcement(language) {}

 private:
  std::string text_;
};

class AnnouncementTextDE : public AnnouncementText {
 public:
  AnnouncementTextDE() : AnnouncementText(Language::DE) {}
};

class AnnouncementTextFR : public AnnouncementText {
 public:
  AnnouncementTextFR() : AnnouncementText(Language::FR) {}
};

class AnnouncementTextJA : public AnnouncementText {
 public:
  AnnouncementTextJA() : AnnouncementText(Language::JA) {}
};

}  // namespace kelvo
