#pragma once
// Splitting a range token into its two ends: the piece ending a range ("14" of "12-14"), and a time
// range's minutes and seconds sorted to the end they belong to.
#include <utility>

#include "lang/common/Piece.h"

namespace speech::lang {

// A range's end: the `own` entry's piece when the grammar records one, else the `repeated` entry's piece
// matched again after the first.
Piece rangeEnd(NLPE_Context* context, const NLPE_WordIn* token, int own, int repeated);

// A time's minutes and seconds sorted to the two ends of a range: a piece first matched after the end's
// hour is the end's ("30" of "10-12:30"); an end without seconds then takes `secondsAgain()`, the seconds
// matched again. True when the start has minutes or seconds of its own that one reading after the end's
// hour would lose or hand to the end ("10:15-12:30", "10:15-12", "10:15:30-12"); false for a lone time.
// For any piece type with present and start; `value` reads a piece's number.
template <class P, class Again, class Value>
bool sortTimeEnds(const P& endHour, P& minutes, P& minutes2, P& seconds, P& seconds2, Again secondsAgain, Value value) {
  if (!endHour.present) return false;
  const auto endsIt = [&](const P& p) { return p.present && p.start > endHour.start; };
  if (endsIt(minutes) && !minutes2.present) std::swap(minutes, minutes2);
  if (!seconds2.present) {
    if (endsIt(seconds)) {
      std::swap(seconds, seconds2);
    } else {
      seconds2 = secondsAgain();
    }
  }
  return seconds.present ||
         (minutes.present && value(minutes) != 0 && !(minutes2.present && value(minutes2) == value(minutes)));
}

// The minutes and seconds of a time token, each sorted to its end.
struct TimeEnds {
  Piece minutes, seconds;    // the start's
  Piece minutes2, seconds2;  // the end's
  bool apart = false;        // each end reads its own (sortTimeEnds)
};
// From the end's hour and the pieces read so far; the end's seconds, when needed, are the seconds entry
// matched again.
TimeEnds timeEnds(NLPE_Context* context, const NLPE_WordIn* token, const Piece& endHour, const Piece& minutes,
                  const Piece& minutes2, const Piece& seconds, int secondsEntry);

}  // namespace speech::lang
