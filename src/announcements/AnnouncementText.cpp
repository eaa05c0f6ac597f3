/*
 * Writes a run announcement as one text for the speech engine, where the clip family would queue
 * many recordings. Words are looked up by clip number in a table of localisation keys, while
 * numbers are written as digits and left to the engine to pronounce. The pieces gather in text_ in
 * call order, and appendEnd puts the result on the audio list as a single entry. Spacing is shared
 * out between the pieces: each one brings its own blanks and commas, so a change to one must be
 * checked against those that can stand next to it.
 */
#include "announcements/AnnouncementText.h"

#include "announcements/AudioListFiles.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "storage/Competitor.h"

namespace kelvo {

namespace {

// The localised-string key of every clip's word: "AnnouncementWord" and the clip's name,
// but for two keys the string tables spell their own way (clips 9 and 44).
constexpr const char* kAnnouncementWordKeys[kAudioListFileCount] = {
    "AnnouncementWordAnd",                            // 0
    "AnnouncementWordBillion",                        // 1
    "AnnouncementWordBillions",                       // 2
    "AnnouncementWordDecimalSeparator",               // 3
    "AnnouncementWordHundredMillion",                 // 4
    "AnnouncementWordIntro",                          // 5
    "AnnouncementWordIntroStart",                     // 6
    "AnnouncementWordIntroStop",                      // 7
    "AnnouncementWordKeep-alive-silence",             // 8
    "AnnouncementWordilojoules",                      // 9
    "AnnouncementWordMajorDistanceKilometersPlu",     // 10
    "AnnouncementWordMajorDistanceKilometersSng",     // 11
    "AnnouncementWordMajorDistanceMilesPlu",          // 12
    "AnnouncementWordMajorDistanceMilesSng",          // 13
    "AnnouncementWordMajorDistanceNauticalMilesPlu",  // 14
    "AnnouncementWordMajorDistanceNauticalMilesSng",  // 15
    "AnnouncementWordMajorPaceKilometers",            // 16
    "AnnouncementWordMajorPaceMiles",                 // 17
    "AnnouncementWordMajorPaceNauticalMiles",         // 18
    "AnnouncementWordMajorSpeedKilometersPlu",        // 19
    "AnnouncementWordMajorSpeedKilometersSng",        // 20
    "AnnouncementWordMajorSpeedMilesPlu",             // 21
    "AnnouncementWordMajorSpeedMilesSng",             // 22
    "AnnouncementWordMajorSpeedNauticalMilesPlu",     // 23
    "AnnouncementWordMajorSpeedNauticalMilesSng",     // 24
    "AnnouncementWordMillion",                        // 25
    "AnnouncementWordMillions",                       // 26
    "AnnouncementWordMinorDistanceKilometersPlu",     // 27
    "AnnouncementWordMinorDistanceKilometersSng",     // 28
    "AnnouncementWordMinorDistanceMilesPlu",          // 29
    "AnnouncementWordMinorDistanceMilesSng",          // 30
    "AnnouncementWordMinorDistanceNauticalMilesPlu",  // 31
    "AnnouncementWordMinorDistanceNauticalMilesSng",  // 32
    "AnnouncementWordMinorPaceKilometers",            // 33
    "AnnouncementWordMinorPaceMiles",                 // 34
    "AnnouncementWordMinorPaceNauticalMiles",         // 35
    "AnnouncementWordMinorSpeedKilometersPlu",        // 36
    "AnnouncementWordMinorSpeedKilometersSng",        // 37
    "AnnouncementWordMinorSpeedMilesPlu",             // 38
    "AnnouncementWordMinorSpeedMilesSng",             // 39
    "AnnouncementWordMinorSpeedNauticalMilesPlu",     // 40
    "AnnouncementWordMinorSpeedNauticalMilesSng",     // 41
    "AnnouncementWordMinus",                          // 42
    "AnnouncementWordNotYetAvailable",                // 43
    "AnnouncementWordOClock",                         // 44
    "AnnouncementWordOh",                             // 45
    "AnnouncementWordPercent",                        // 46
    "AnnouncementWordRaceAhead",                      // 47
    "AnnouncementWordRaceAheadBestF",                 // 48
    "AnnouncementWordRaceAheadBestM",                 // 49
    "AnnouncementWordRaceAheadCompetitor",            // 50
    "AnnouncementWordRaceAheadMedianF",               // 51
    "AnnouncementWordRaceAheadMedianM",               // 52
    "AnnouncementWordRaceAheadWorstF",                // 53
    "AnnouncementWordRaceAheadWorstM",                // 54
    "AnnouncementWordRaceBehind",                     // 55
    "AnnouncementWordRaceBehindBestF",                // 56
    "AnnouncementWordRaceBehindBestM",                // 57
    "AnnouncementWordRaceBehindCompetitor",           // 58
    "AnnouncementWordRaceBehindMedianF",              // 59
    "AnnouncementWordRaceBehindMedianM",              // 60
    "AnnouncementWordRaceBehindWorstF",               // 61
    "AnnouncementWordRaceBehindWorstM",               // 62
    "AnnouncementWordRaceCompetitor",                 // 63
    "AnnouncementWordSpace",                          // 64
    "AnnouncementWordSpeedHour",                      // 65
    "AnnouncementWordSpeedMinute",                    // 66
    "AnnouncementWordSpeedSecond",                    // 67
    "AnnouncementWordStart",                          // 68
    "AnnouncementWordStop",                           // 69
    "AnnouncementWordStopped",                        // 70
    "AnnouncementWordTenThousand",                    // 71
    "AnnouncementWordThousand",                       // 72
    "AnnouncementWordTimeDay",                        // 73
    "AnnouncementWordTimeDays",                       // 74
    "AnnouncementWordTimeHour",                       // 75
    "AnnouncementWordTimeHours",                      // 76
    "AnnouncementWordTimeMinute",                     // 77
    "AnnouncementWordTimeMinutes",                    // 78
    "AnnouncementWordTimeSecond",                     // 79
    "AnnouncementWordTimeSeconds",                    // 80
    "AnnouncementWordTitleAscent",                    // 81
    "AnnouncementWordTitleAverage",                   // 82
    "AnnouncementWordTitleCalories",                  // 83
    "AnnouncementWordTitleClimbSpeed",                // 84
    "AnnouncementWordTitleClockTime",                 // 85
    "AnnouncementWordTitleDescent",                   // 86
    "AnnouncementWordTitleDistance",                  // 87
    "AnnouncementWordTitleElevation",                 // 88
    "AnnouncementWordTitleEnergyBurn",                // 89
    "AnnouncementWordTitleFastestPace",               // 90
    "AnnouncementWordTitleFastestSpeed",              // 91
    "AnnouncementWordTitleGrade",                     // 92
    "AnnouncementWordTitlePace",                      // 93
    "AnnouncementWordTitleRemainingDistance",         // 94
    "AnnouncementWordTitleRemainingTime",             // 95
    "AnnouncementWordTitleRunTime",                   // 96
    "AnnouncementWordTitleSpeed",                     // 97
    "AnnouncementWordTitleSplitPace",                 // 98
    "AnnouncementWordTitleSplitSpeed",                // 99
    "AnnouncementWordTitleStoppedTime",               // 100
    "AnnouncementWord0",                              // 101
    "AnnouncementWord1",                              // 102
    "AnnouncementWord1F",                             // 103
    "AnnouncementWord1M",                             // 104
    "AnnouncementWord1N",                             // 105
    "AnnouncementWord2",                              // 106
    "AnnouncementWord3",                              // 107
    "AnnouncementWord4",                              // 108
    "AnnouncementWord5",                              // 109
    "AnnouncementWord6",                              // 110
    "AnnouncementWord7",                              // 111
    "AnnouncementWord8",                              // 112
    "AnnouncementWord9",                              // 113
    "AnnouncementWord10",                             // 114
    "AnnouncementWord11",                             // 115
    "AnnouncementWord12",                             // 116
    "AnnouncementWord13",                             // 117
    "AnnouncementWord14",                             // 118
    "AnnouncementWord15",                             // 119
    "AnnouncementWord16",                             // 120
    "AnnouncementWord17",                             // 121
    "AnnouncementWord18",                             // 122
    "AnnouncementWord19",                             // 123
    "AnnouncementWord20",                             // 124
    "AnnouncementWord30",                             // 125
    "AnnouncementWord40",                             // 126
    "AnnouncementWord50",                             // 127
    "AnnouncementWord60",                             // 128
    "AnnouncementWord70",                             // 129
    "AnnouncementWord80",                             // 130
    "AnnouncementWord90",                             // 131
    "AnnouncementWord100",                            // 132
    "AnnouncementWord200",                            // 133
    "AnnouncementWord300",                            // 134
    "AnnouncementWord400",                            // 135
    "AnnouncementWord500",                            // 136
    "AnnouncementWord600",                            // 137
    "AnnouncementWord700",                            // 138
    "AnnouncementWord800",                            // 139
    "AnnouncementWord900",                            // 140
    "AnnouncementWord1000",                           // 141
    "AnnouncementWord2000",                           // 142
    "AnnouncementWord3000",                           // 143
    "AnnouncementWord4000",                           // 144
    "AnnouncementWord5000",                           // 145
    "AnnouncementWord6000",                           // 146
    "AnnouncementWord7000",                           // 147
    "AnnouncementWord8000",                           // 148
    "AnnouncementWord9000",                           // 149
    "AnnouncementWord10000",                          // 150
    "AnnouncementWord20000",                          // 151
    "AnnouncementWord30000",                          // 152
    "AnnouncementWord40000",                          // 153
    "AnnouncementWord50000",                          // 154
    "AnnouncementWord60000",                          // 155
    "AnnouncementWord70000",                          // 156
    "AnnouncementWord80000",                          // 157
    "AnnouncementWord90000",                          // 158
    "AnnouncementWord100000000",                      // 159
    "AnnouncementWord200000000",                      // 160
    "AnnouncementWord300000000",                      // 161
    "AnnouncementWord400000000",                      // 162
    "AnnouncementWord500000000",                      // 163
    "AnnouncementWord600000000",                      // 164
    "AnnouncementWord700000000",                      // 165
    "AnnouncementWord800000000",                      // 166
    "AnnouncementWord900000000",                      // 167
};

}  // namespace

// The clip number is the index into the key table, so the table's order is part of the contract:
// an entry put in the middle shifts the words of all clips after it. The array takes its size from
// kAudioListFileCount. Raising that count without adding a key leaves a null pointer at the end,
// from which no string can be built, while a key too many does not compile.
std::string AnnouncementText::wordKey(std::int32_t clip) {
  // A number outside the table gives the bare prefix instead of reading past the array. The upper
  // bound is exclusive: with a count of 168, clip 167 is the last one looked up.
  if (clip < 0 || clip >= kAudioListFileCount) return "AnnouncementWord";
  return kAnnouncementWordKeys[clip];
}

// A unit word ends without a blank, so the comma sits directly against it: "5", " km" and this
// give "5 km, ".
void AnnouncementText::appendSeparator() { appendText(", "); }

// Has to be the last builder call, since this is the one place here that passes the text to the
// list; until then the list holds none of it. text_ is not cleared, which suits a builder that is
// built and played once.
void AnnouncementText::appendEnd() { appendAudioListText(text_); }

// Digits show no gender, so that argument is unused; agreement with the unit is left to the
// engine. Unlike the clip readers this has no size limit and needs no scale words, and the format
// writes zero and a leading minus itself: -5 becomes "-5".
void AnnouncementText::appendInteger_gender(std::int64_t n, std::int32_t) { appendText(ns::format("%lld", n)); }

// Writes only the digits after the decimal separator, which is a piece of its own. Gender is
// unused for the same reason as with integers.
void AnnouncementText::appendFraction_gender(const std::string& digits, std::int32_t) {
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Stops where only zeroes remain, so "250" is written as "25" and "00" adds nothing. Zeroes in
    // front of another digit stay, as they carry place value: "05" is written in full.
    if (allZeroes(digits.substr(i))) break;
    // One character is added at a time with no blank, so that the digits join the separator and
    // the whole part into one number.
    appendText(std::string(1, digits[i]));
  }
}

// The piece decides only the punctuation and blanks around the word, never the word itself. A
// title W, the number 5 and a unit U come out as "W, 5 U". There is no default case, so a new
// Piece value would write nothing until it is given a line here.
void AnnouncementText::appendWord(std::int32_t clip, Piece piece) {
  // The table holds keys, not words; the text to be spoken comes from the localised strings.
  const std::string word = LocStr(wordKey(clip));
  switch (piece) {
    // The comma sets the title apart from the value that follows it, and its blank means the value
    // needs none in front.
    case Piece::Title: appendTextWithFormat("%@, ", word); break;
    // Blank in front only: the number before it ends without one, and what follows, a separator or
    // a gap, brings its own.
    case Piece::Unit: appendTextWithFormat(" %@", word); break;
    // Blanks on both sides, for a word between two values that have none themselves, such as two
    // bare numbers.
    case Piece::Middle: appendTextWithFormat(" %@ ", word); break;
    // Blank behind only, so that a competitor's name or a value can follow directly.
    case Piece::Race: appendTextWithFormat("%@ ", word); break;
    // Added as it stands; any blank needed has to come from the neighbouring pieces.
    case Piece::Alone: appendText(word); break;
  }
}

// Takes the global separator rather than the word under clip 3, so 3 and 5 are joined as a written
// decimal, "3.5" when the separator is a point, and not as a spoken word between two numbers.
void AnnouncementText::appendDecimalSeparator() { appendText(gDecimalSeparator); }
// Joined to the digits without a blank. The caller must pass the size alone afterwards: a negative
// integer would bring a second minus from its own formatting.
void AnnouncementText::appendMinus() { appendText("-"); }
// The base class leaves the gap empty, which suits clips played one after another. In text a blank
// is needed, because a unit word ends without one and the next number would run into it.
void AnnouncementText::appendGap() { appendText(" "); }
// Same characters as the item separator, but called between competitors within one item, before
// each but the first.
void AnnouncementText::appendCompetitorSeparator() { appendText(", "); }
// The name is written directly, with no check for the speech engine as in the clip family, because
// this text is meant for that engine. The blank in front comes from the race word and the one
// behind is added here, so the next piece does not touch the name.
void AnnouncementText::appendCompetitorName(const Competitor& competitor) { appendText(competitor.name() + " "); }

}  // namespace kelvo
