#include "announcements/AnnouncementText.h"

#include <cctype>

#include "announcements/AudioListFiles.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "storage/Competitor.h"

namespace kelvo {

std::string AnnouncementText::wordKey(std::int32_t clip) {
  // Two keys of the string tables are spelled their own way.
  if (clip == 44) return "AnnouncementWordOClock";
  if (clip == 9) return "AnnouncementWordilojoules";
  if (clip < 0 || clip >= kAudioListFileCount) return "AnnouncementWord";
  std::string name = kAudioListFileNames[clip];
  name = name.substr(0, name.rfind('.'));
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return "AnnouncementWord" + name;
}

void AnnouncementText::appendSeparator() { appendText(", "); }

void AnnouncementText::appendEnd() { appendAudioListText(text_); }

void AnnouncementText::appendInteger_gender(std::int64_t n, std::int32_t) { appendText(ns::format("%lld", n)); }

void AnnouncementText::appendFraction_gender(const std::string& digits, std::int32_t) {
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (allZeroes(digits.substr(i))) break;
    appendText(std::string(1, digits[i]));
  }
}

void AnnouncementText::appendWord(std::int32_t clip, Piece piece) {
  const std::string word = LocStr(wordKey(clip));
  switch (piece) {
    case Piece::Title: appendText(word + ", "); break;
    case Piece::Unit: appendText(" " + word); break;
    case Piece::Middle: appendText(" " + word + " "); break;
    case Piece::Race: appendText(word + " "); break;
    case Piece::Alone: appendText(word); break;
  }
}

void AnnouncementText::appendDecimalSeparator() { appendText(gDecimalSeparator); }
void AnnouncementText::appendGap() { appendText(" "); }
void AnnouncementText::appendCompetitorSeparator() { appendText(", "); }
void AnnouncementText::appendCompetitorName(const Competitor& competitor) { appendText(competitor.name() + " "); }

}  // namespace kelvo
