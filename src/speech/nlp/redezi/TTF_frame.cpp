// Control-value start-up and frame smoothing: a finished clause becomes one frame of track values per call.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "nlp/redezi/TTF.h"

namespace speech {

namespace {

const char* const BUILTIN_NAMES[24] = {"DR", "ST", "FS", "CS", "FD", "F1", "B1", "F2", "B2", "F3", "B3", "F4",
                                       "B4", "FH", "K1", "C1", "K2", "C2", "FN", "BN", "AK", "AC", "AH", "AN"};

struct Tables {
  std::int16_t cosine[129];
  std::int16_t pitch[260];
  Tables() {
    const double pi = std::acos(-1.0);
    for (int k = 0; k <= 128; ++k) {
      // Runs from 0 through 16384 at k = 64 to 32768 at k = 128, which is cut to 32767 to fit 16
      // bits.
      const double v = 16384.0 * (1.0 - std::cos(pi * k / 128.0));
      cosine[k] = static_cast<std::int16_t>(v > 32767 ? 32767 : std::floor(v + 1e-6));
    }
    // These three entries differ by one from the formula, which gives 4798, 27969 and 32763.
    cosine[32] = 4799;
    cosine[96] = 27968;
    cosine[127] = 32762;
    // A rising curve from 55 to 245 (one octave a little over every 120 steps).
    const double r = std::log(245.0 / 55.0) / 259.0;
    for (int v = 0; v < 260; ++v) pitch[v] = static_cast<std::int16_t>(std::floor(55.0 * std::exp(r * v) + 1e-9));
    pitch[258] = 244;
    pitch[259] = 245;
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Roughly 128 divided by the speed. Entries from 43 on are zero, and ttf_slopeTable answers 2 in
// their place.
const std::int16_t SLOPE[65] = {256, 128, 64, 42, 32, 25, 21, 18, 16, 14, 12, 11, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6,
                                5,   5,   5,  5,  4,  4,  4,  4,  4,  4,  3,  3,  3,  3, 3, 3, 3, 3, 3, 3, 3};

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Length in frames, from the low byte of variable 0, or 10 when neither the element nor its record
// has it.
int duration(const TTF_Engine* e, const TTF_Element* el) {
  std::uint16_t v[1];
  const int n = ttf_findVar(e, el, 0, v, 1);
  return n >= 1 ? (v[0] & 0xFF) : 10;
}

// A track's variable in an element's own list: read for its targets' times (gett) or their values (getq).
int gett_evar(const TTF_Engine* e, const TTF_Element* el, int track, std::uint16_t* v, int cap) {
  return ttf_findVar(e, el, track, v, cap);
}

int getq_evar(const TTF_Engine* e, const TTF_Element* el, int track, std::uint16_t* v, int cap) {
  return ttf_findVar(e, el, track, v, cap);
}

// Moves a track's reader to its next target, walking on to the next element that holds the variable.
void look_nxt(TTF_Engine* e, int track) {
  TTF_TrackState& t = e->tracks[track];
  std::uint16_t v[64];
  while (t.el && t.el != &e->outList) {
    const int n = gett_evar(e, t.el, track, v, 64);
    if (t.pos < n) {
      // A target word holds its time within the element in the high byte and its value in the low
      // byte: 0x0596 in an element starting at frame 20 means value 150 at frame 25.
      t.targetFrame = t.elStart + (v[t.pos] >> 8);
      return;
    }
    t.elStart += duration(e, t.el);
    t.el = t.el->next;
    t.pos = 0;
  }
  // No targets are left; tts_frame then keeps the track at its current value.
  t.el = nullptr;
  t.targetFrame = -1;
}

int targetValue(TTF_Engine* e, int track) {
  TTF_TrackState& t = e->tracks[track];
  std::uint16_t v[64];
  const int n = getq_evar(e, t.el, track, v, 64);
  // Falling back to the last target makes the caller's difference zero.
  return t.pos < n ? (v[t.pos] & 0xFF) : t.lastTarget;
}

// A changed high byte of sync1 is reported as kind 1 and takes precedence; otherwise a change in
// the rest gives kind 0, for example 0x030010 for low byte 3 and sync2 0x0010. Clearing the
// element's words keeps it from being reported twice.
void chk_idx(TTF_Engine* e, TTF_Element* el, int* kind, long* value) {
  if (el->sync1 == 0 && el->sync2 == 0) return;
  const int high = (el->sync1 >> 8) & 0xFF, low = el->sync1 & 0xFF;
  if (high != e->lastIdxHigh) {
    *kind = 1;
    *value = high;
  } else if (low != e->lastIdxLow || el->sync2 != e->lastIdxSync2) {
    *kind = 0;
    *value = static_cast<long>(static_cast<std::uint16_t>(el->sync2)) | (static_cast<long>(low) << 16);
  }
  e->lastIdxHigh = high;
  e->lastIdxLow = low;
  e->lastIdxSync2 = el->sync2;
  el->sync1 = el->sync2 = 0;
}

// Track numbers out of range are ignored, so the fixed groups in runFilter may name tracks this
// voice does not have.
void setSpeed(TTF_Engine* e, int track, int value) {
  if (track < 1 || track >= e->trackCount) return;
  e->speed[track] = static_cast<std::int16_t>(value);
}

}  // namespace

int ttf_cosTable(int k) { return tables().cosine[clampi(k, 0, 128)]; }
int ttf_pitchTable(int v) { return tables().pitch[clampi(v, 0, 259)]; }
int ttf_slopeTable(int speed) {
  speed = clampi(speed, 0, 64);
  return speed == 0 ? 256 : (speed < 43 ? SLOPE[speed] : 2);
}

void op_init(TTF_Engine* e) {
  free_list(e, e->outList.next, &e->outList);
  e->clauseState = 0;
  e->framesLeft = 0;
  e->frameCounter = 0;
  e->outEl = nullptr;
  e->outElLeft = 0;
  std::memset(e->kind, 0, sizeof e->kind);
  std::memset(e->speed, 0, sizeof e->speed);
  std::memset(e->base, 0, sizeof e->base);
  std::memset(e->tracks, 0, sizeof e->tracks);
  e->lastIdxHigh = e->lastIdxLow = e->lastIdxSync2 = 0;
  std::uint32_t len = 0;
  const std::uint8_t* cols = ttf_section(e, TTF_SEC_TRACKS, &len);
  const int n = e->trackCount;
  for (int j = 0; cols && j < n; ++j) {
    // Rows of three words are stored with the last track first: of 24 tracks, track 23 is at byte
    // 0 and track 0 at byte 138.
    const std::uint32_t at = static_cast<std::uint32_t>(n - 1 - j) * 6;
    if (at + 6 > len) continue;
    e->kind[j] = ttf_word(cols + at);
    // Kinds up to 71 keep their speed in sixteenths; COSCOS_filt and SMOUT_filt divide by 16
    // again.
    e->speed[j] = static_cast<std::int16_t>(ttf_word(cols + at + 2) * (e->kind[j] <= 71 ? 16 : 1));
    e->base[j] = ttf_word(cols + at + 4);
  }
  const std::uint8_t* names = ttf_section(e, TTF_SEC_TRACK_NAMES, &len);
  const bool own = names && len >= 2 * static_cast<std::uint32_t>(n) && names[0] >= 33 && names[0] < 127;
  // The count is stored inverted, so 24 tracks give -25, and the names start at index 2.
  e->nameVec[0] = static_cast<std::int16_t>(~n);
  e->nameVec[1] = 0x2020;
  for (int j = 0; j < n; ++j) {
    const char* nm = own ? reinterpret_cast<const char*>(names + 2 * j) : (j < 24 ? BUILTIN_NAMES[j] : "  ");
    e->nameVec[2 + j] =
        static_cast<std::int16_t>((static_cast<std::uint8_t>(nm[0]) << 8) | static_cast<std::uint8_t>(nm[1]));
  }
}

// Takes over the word list as the next clause. Returns 32 when there is nothing to speak. While
// frames remain or batch is set, it returns 0 with the word list untouched, and clauseState tells
// the two cases apart.
int op_start(TTF_Engine* e, int) {
  if (ttf_listEmpty(&e->wordList)) return 32;
  if (e->framesLeft > 0 || e->batch) {
    e->clauseState = e->framesLeft > 0 ? 255 : 1;
    return 0;
  }
  free_list(e, e->outList.next, &e->outList);
  TTF_Element* first = e->wordList.next;
  TTF_Element* last = e->wordList.prev;
  e->outList.next = first;
  first->prev = &e->outList;
  e->outList.prev = last;
  last->next = &e->outList;
  ttf_listInit(&e->wordList);
  int total = 0;
  for (TTF_Element* el = first; el != &e->outList; el = el->next) {
    total += duration(e, el);
    el->cls = el->feat = -1;
  }
  if (total <= 0) {
    free_list(e, e->outList.next, &e->outList);
    return 32;
  }
  // framesLeft has 16 bits, so a longer clause is cut at 32767 frames.
  e->framesLeft = static_cast<std::int16_t>(clampi(total, 0, 32767));
  e->frameCounter = 0;
  e->outEl = first;
  e->outElLeft = 0;
  e->clauseStart = true;
  for (int j = e->trackCount - 1; j >= 1; --j) {
    TTF_TrackState& t = e->tracks[j];
    // The value and last target outlive the reset, because the new clause's targets are applied as
    // differences from them.
    const int current = t.current;
    const int lastTarget = t.lastTarget;
    t = TTF_TrackState{};
    t.current = current;
    t.lastTarget = lastTarget;
    t.start = current;
    t.el = first;
    t.elStart = 0;
    look_nxt(e, j);
  }
  e->clauseState = 1;
  return 0;
}

namespace {

// Eases towards a new target along a cosine. From 100 to 140 in 4 frames the phase step is 4096,
// the table entries used are 32, 64 and 96, and the values are 105, 120, 134 and 140.
void COSCOS_filt(TTF_Engine* e, TTF_TrackState& t, int track) {
  if (t.changed) {
    t.start = t.offset;  // offset holds the filtered value for this filter
    t.delta = t.current - t.start;
    const int len = e->kind[track] <= 71 ? e->speed[track] / 16 : e->speed[track];
    t.transLen = len < 1 ? 1 : len;
    t.transLeft = t.transLen;
    t.phaseStep = 16384 / t.transLen;
    t.phase = 0;
  }
  if (t.transLeft > 0) {
    --t.transLeft;
    if (t.transLeft > 0) {
      t.phase += t.phaseStep;
      t.offset = t.start + static_cast<int>(static_cast<long>(ttf_cosTable(t.phase / 128)) * t.delta / 32512);
    } else {
      // The last frame takes the target itself, so rounding on the way leaves no remainder.
      t.offset = t.current;
    }
  }
  const int value = t.offset;
  int v;
  if (e->kind[track] == 128)
    v = (value > 258 ? 245 : ttf_pitchTable(value)) - 100;
  else
    v = value - 100;
  // 100 is the neutral value and 64 the neutral modifier: value 120 with modifier 64 and base 100
  // gives (20 + 100 + 100) / 2 = 110.
  const int out = ((v * e->modifier[track]) / 64 + e->base[track] + 100) / 2;
  e->outVec[track] = static_cast<std::int16_t>(clampi(out, 15, 255));
}

// Linear approach: offset is the distance still to go and delta the whole distance. With delta 40
// and speed 4 the slope is 32, so each step is 40 * 32 / 128 = 10 and the target is reached in
// four frames.
int FORLIN_filt(TTF_Engine* e, TTF_TrackState& t, int track) {
  if (t.changed) {
    t.offset = t.current - t.start;
    t.delta = t.offset;
  }
  if (t.delta == 0) {
    t.offset = 0;
  } else if (t.offset != 0) {
    int step = t.delta * ttf_slopeTable(e->speed[track]) / 128;
    // Without a least step of one, a small delta at a high speed number would never arrive.
    if (step == 0) step = t.delta > 0 ? 1 : -1;
    // The last step is cut to the remaining distance, so the value does not overshoot.
    if ((t.offset > 0 && step > t.offset) || (t.offset < 0 && step < t.offset)) step = t.offset;
    t.offset -= step;
  }
  t.start = t.current - t.offset;
  return t.start;
}

// Far beyond any control value, and small enough that sums of a few of them stay within an int.
int bounded(long v) {
  constexpr long kLimit = 1L << 24;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The rate carries the last step over, so movement starts gently and gathers pace. With offset 40,
// rate 0 and speed 128, r is 16, m is 5120 + 2048 = 7168, the rate becomes 56 and the offset 37;
// the next frame takes off 9.
int SMOUT_filt(TTF_Engine* e, TTF_TrackState& t, int track) {
  if (t.changed) t.offset = t.current - t.start;
  int r = t.rate, o = t.offset;
  if (r < 0) {
    // The new target lies the other way, so the old momentum is all but dropped and the movement
    // starts afresh.
    if (o >= 0) r /= 256;
    r = -r;
  } else if (r > 0 && o < 0) {
    r /= 256;
  }
  if (r > 127) r = 127;
  if (r == 0) r = 16;
  const long k = static_cast<long>(r) * e->speed[track] / 16;
  long m = k * o;
  // Adding 2048 before the division lets even a small offset move by one.
  m += m >= 0 ? 2048 : -2048;
  // A negative speed (bad control data) makes the offset grow each frame instead of settling: it is held
  // within a range the other sums of the filter cannot overflow from.
  t.rate = bounded(m / 128);
  o = bounded(o - m / 2048);
  // A step across the target is stopped on it.
  if ((t.offset > 0 && o < 0) || (t.offset < 0 && o > 0)) o = 0;
  if (o == 0) t.rate = 0;
  t.offset = o;
  int value = t.current - o;
  if (value < 0) value = 0;
  // Keeps the value after the cut at zero, so the next change is measured from what was really put
  // out.
  t.start = value;
  return value;
}

void mapSmooth(TTF_Engine* e, int track, int v) {
  const int kind = e->kind[track], mod = e->modifier[track], base = e->base[track];
  int out;
  switch (kind) {
    case 16:
    case 20:
    case 72:
    case 76: out = clampi(v / 4 + base + mod, 0, 127); break;
    case 24:
      out = (v + mod) / 16;
      out = out < 0 ? 0 : out;
      break;
    case 28:
    case 112: out = clampi((v + mod) / 8, 0, 31); break;
    case 40:
    case 80: out = clampi(v / 8 + mod, 0, 31); break;
    case 64:
    case 84: {
      // Half the base counts back from the track count: base 10 with 24 tracks means track 19.
      // Such a track writes no output of its own but sets the other's base, with 100 as neutral.
      // Tracks run in rising order, so a higher target sees it in this frame and a lower one in
      // the next.
      const int target = e->trackCount - base / 2;
      if (target >= 1 && target < e->trackCount) e->base[target] = static_cast<std::int16_t>(v + mod - 100);
      return;
    }
    default: out = v;
  }
  e->outVec[track] = static_cast<std::int16_t>(out);
}

void runFilter(TTF_Engine* e, int track) {
  TTF_TrackState& t = e->tracks[track];
  const int kind = e->kind[track];
  switch (kind) {
    case 16:
    case 20:
    case 24:
    case 28:
    case 40:
    case 64: mapSmooth(e, track, SMOUT_filt(e, t, track)); break;
    case 44:
    case 128: COSCOS_filt(e, t, track); break;
    case 72:
    case 76:
    case 80:
    case 84:
    case 112: mapSmooth(e, track, FORLIN_filt(e, t, track)); break;
    case 100:
    case 104: {
      if (!t.changed) break;
      const int target = e->trackCount - e->base[track] / 2;
      // Kind 104 sets four tracks, counting downwards from the target.
      for (int k = 0; k < (kind == 104 ? 4 : 1); ++k) {
        const int tr = target - k;
        if (tr < 1 || tr >= e->trackCount) continue;
        setSpeed(e, tr, t.current);
        // FORLIN_filt takes its step from delta, so the new speed applies to the distance still
        // left.
        e->tracks[tr].delta = e->tracks[tr].offset;
      }
      break;
    }
    case 4:
    case 8:
    case 12: {
      if (!t.changed) break;
      // The zeros are padding, which setSpeed rejects as track 0.
      static const int groups[3][4] = {{21, 22, 23, 24}, {7, 9, 11, 13}, {5, 0, 0, 0}};
      for (int tr : groups[kind / 4 - 1]) setSpeed(e, tr, t.current + e->modifier[track]);
      break;
    }
    case 52:
    case 56:
    case 60: {
      if (!t.changed) break;
      // The modifier is a factor in 64ths here, not an addend as for kinds 4 to 12: 80 with
      // modifier 32 gives 40.
      int v = t.current * e->modifier[track] / 64;
      if (kind == 52)
        v = v <= 0 ? 0 : (v > 240 ? 240 : v);
      else
        v = v <= 0 ? 4 : (v > 255 ? 255 : v);
      static const int groups[3][4] = {{21, 22, 23, 24}, {7, 9, 11, 13}, {5, 0, 0, 0}};
      for (int tr : groups[(kind - 52) / 4]) setSpeed(e, tr, v);
      break;
    }
    default: e->outVec[track] = static_cast<std::int16_t>(clampi(t.current, -32768, 32767)); break;
  }
  // Cleared after the filter has run, since a set flag restarts its transition.
  t.changed = false;
}

}  // namespace

// Returns a pointer into the engine's own vector, which the next call overwrites, or null once the
// clause has no frames left. Targets are applied before the filters run, and the header words are
// written last.
const std::int16_t* tts_frame(TTF_Engine* e, int* markKind, long* markValue) {
  int kindDummy = 0;
  long valueDummy = 0;
  if (!markKind) markKind = &kindDummy;
  if (!markValue) markValue = &valueDummy;
  *markKind = -1;
  *markValue = -1;
  if (!e || e->framesLeft <= 0) return nullptr;
  --e->framesLeft;
  const bool first = e->clauseStart;
  if (first) {
    // Voice values are taken over once per clause, so a change in mid-clause waits for the next
    // one.
    for (int j = 0; j < TTF_MAX_TRACKS; ++j) e->modifier[j] = e->voiceValues[j];
    e->clauseStart = false;
  }
  // Restore what the last frame's header words covered.
  e->outVec[3] = e->savedOut[0];
  e->outVec[4] = e->savedOut[1];
  e->label[0] = e->label[1] = ' ';
  e->elementStart = false;
  // Moves on once the current element's frames are used up, passing over elements of zero length.
  while (e->outEl && e->outEl != &e->outList && e->outElLeft == 0) {
    const int d = duration(e, e->outEl);
    if (d > 0) {
      e->outElLeft = d;
      e->elementStart = true;
      if (e->idxChar) chk_idx(e, e->outEl, markKind, markValue);
      if (e->outputFlags & 2) disp_els(e, e->outEl, e->outEl->next, nullptr, 0);
      const std::uint8_t* r = ttf_elemRecord(e, e->outEl->code, nullptr);
      const int c = r ? static_cast<std::uint16_t>(ttf_word(r + 2)) : 0x2020;
      e->label[0] = (c >> 8) ? static_cast<char>(c >> 8) : static_cast<char>(c & 0xFF);
      e->label[1] = (c >> 8) ? static_cast<char>(c & 0xFF) : ' ';
      break;
    }
    e->outEl = e->outEl->next;
  }
  if (e->outElLeft > 0 && --e->outElLeft == 0 && e->outEl) e->outEl = e->outEl->next;
  const int frame = e->frameCounter;
  for (int j = 1; j < e->trackCount; ++j) {
    TTF_TrackState& t = e->tracks[j];
    // Several targets may fall due in one frame; each is added as a difference, and the last one
    // decides.
    while (t.el && t.targetFrame >= 0 && t.targetFrame <= frame) {
      const int target = targetValue(e, j);
      t.current += target - t.lastTarget;
      t.lastTarget = target;
      t.changed = true;
      ++t.pos;
      look_nxt(e, j);
    }
  }
  // A separate loop, so a control track meets the new targets of all tracks, and a speed it sets
  // for a higher track counts in this same frame.
  for (int j = 1; j < e->trackCount; ++j) runFilter(e, j);
  // Must follow the filters and precede the header, which reuses these places. Tracks that write
  // nothing next time then still find their value.
  e->savedOut[0] = e->outVec[3];
  e->savedOut[1] = e->outVec[4];
  ++e->frameCounter;
  ++e->frameCount;
  if (e->framesLeft == 0) e->clauseState = 0;
  auto swapped = [](int v) { return static_cast<std::int16_t>(((v & 0xFF) << 8) | ((v >> 8) & 0xFF)); };
  if (e->outVecSel) {
    // Two header words precede the tracks here, the frame number and the label, both byte-swapped:
    // frame 258, 0x0102, becomes 0x0201.
    e->outVec[3] = swapped(e->frameCounter);
    e->outVec[4] = swapped((static_cast<std::uint8_t>(e->label[0]) << 8) | static_cast<std::uint8_t>(e->label[1]));
    return &e->outVec[3];
  }
  // The short form has one header word, 3 on a clause's first frame and 2 on the others.
  e->outVec[4] = static_cast<std::int16_t>(first ? 3 : 2);
  return &e->outVec[4];
}

}  // namespace speech
