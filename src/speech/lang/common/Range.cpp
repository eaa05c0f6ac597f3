/*
 * Finds the end of a range token and shares a time's minutes and seconds between its two ends,
 * using an entry's second match where the end has no entry of its own.
 */
#include "lang/common/Range.h"

#include "nlp/nlpe/DLSTTS.h"

namespace speech::lang {

Piece rangeEnd(NLPE_Context* c, const NLPE_WordIn* wi, int own, int repeated) {
  Piece p = pieceAt(c, wi, own, false, Unmatched::WholeChunk);
  if (p.present) return p;
  return pieceAt(c, wi, repeated, true);
}

TimeEnds timeEnds(NLPE_Context* c, const NLPE_WordIn* wi, const Piece& endHour, const Piece& minutes,
                  const Piece& minutes2, const Piece& seconds, int secondsEntry) {
  TimeEnds t{minutes, seconds, minutes2, {}, false};
  t.apart = sortTimeEnds(
      endHour, t.minutes, t.minutes2, t.seconds, t.seconds2,
      [&] { return t.seconds.present ? rangeEnd(c, wi, -1, secondsEntry) : Piece{}; },
      [&](const Piece& p) { return valueOf(digitsOnly(c, p.text)); });
  return t;
}

}  // namespace speech::lang
