/*
 * Chooses one recorded unit for each target of a chunk by dynamic programming. preSelection gives
 * every target a short list of candidates ordered by how well they suit it; unit_selection then
 * works from the last target to the first, adding to each candidate the cheapest way to continue;
 * retrieve_best_path follows the stored links forward and writes the units into the targets. Costs
 * are integers in which 1024 stands for a full mismatch before weighting. The lists are members
 * reused between calls, so one engine can run only one selection at a time, and the coefficients
 * must be in place first.
 */
#include "core/unitsel/SelectorEngine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace speech {

namespace {

// Marks a unit that cannot be used. clamp32 stops one below it, so a real cost, however large, is
// not mistaken for it.
constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();
// Longer chunks are cut to this many targets, and the memory limit in candidatesPerTarget assumes
// a chunk of this length.
constexpr std::int32_t kMaxTargets = 200;
// Keeps the low 22 bits of a weight, so that a weight times 1024 still fits in 32 bits.
constexpr std::int64_t kWeightMask = 0x3FFFFF;

std::uint32_t clamp32(std::uint64_t v) { return v > kNever - 1 ? kNever - 1 : static_cast<std::uint32_t>(v); }

bool unitOf(const UnitRef& u, UnitAcoustic* a) { return u.db && u.db->unit(u.n, a); }

}  // namespace

// Estimates the working memory from the candidate count in the low flag bits, with 50 standing in
// for 0. For 200 targets and 50 candidates that is 200 * (12 * 50 + 4) = 120800 bytes; units left
// in the file add 200 * 50 * 96 = 960000.
std::int64_t SelectorEngine::get_runtime_memory(std::int32_t targets, std::uint32_t flags) {
  std::int64_t n = flags & SEL_CANDIDATES_MASK;
  if (n == 0) n = 50;
  std::int64_t bytes = static_cast<std::int64_t>(targets) * (12 * n + 4);
  if (flags & SEL_UNITS_FILE) bytes += static_cast<std::int64_t>(targets) * n * 96;
  return bytes;
}

// Cost is 0 up to low, the full weight from high on, and linear between in steps of 1/1024. With
// low 100, high 300 and weight 2000, x = 150 gives 50 * 1024 / 200 = 256 and so a cost of 500. If
// high is not above low, the ramp becomes a step just after low; negative weights give 0.
std::uint32_t SelectorEngine::ramp(std::int64_t x, std::int32_t low, std::int32_t high, std::int64_t weight) {
  if (x <= low) return 0;
  if (x >= high || high <= low) return clamp32(static_cast<std::uint64_t>(std::max<std::int64_t>(weight, 0)));
  return clamp32(
      static_cast<std::uint64_t>(std::max<std::int64_t>(weight * (((x - low) * 1024) / (high - low)) / 1024, 0)));
}

// Steps through the recording order and refuses unit 0, the end of the table and unusable units,
// so a discarded unit breaks the context. out may be null but a may not, and a can be overwritten
// even when the result is false.
bool SelectorEngine::neighbour(const UnitRef& u, int step, UnitRef* out, UnitAcoustic* a) {
  const std::int64_t n = static_cast<std::int64_t>(u.n) + step;
  if (!u.db || n <= 0 || n > u.db->unitCount()) return false;
  UnitRef r{u.db, static_cast<std::uint32_t>(n), u.second};
  if (!u.db->unit(n, a) || !a->usable()) return false;
  if (out) *out = r;
  return true;
}

std::uint8_t SelectorEngine::unitSyllTone(const UnitRef& u, int direction) {
  UnitRef at = u;
  UnitAcoustic a;
  // Looks at 64 units at most, starting beside u and not at u itself. A gap in the recording also
  // ends the search, and 255 reports that no nucleus was found.
  for (int guard = 0; guard < 64; ++guard) {
    UnitRef next;
    if (!neighbour(at, direction, &next, &a)) return 255;
    if (a.marks() == SEL_NUCLEUS_MARK) return a.tone();
    at = next;
  }
  return 255;
}

// The counterpart of unitSyllTone for targets: it returns the tone of the nearest nucleus before
// or after target i, or 255 when the chunk ends first.
std::uint8_t SelectorEngine::targetSyllTone(const UnitPhonological* t, std::int32_t i, std::int32_t count,
                                            int direction) {
  for (std::int32_t k = i + direction; k >= 0 && k < count; k += direction)
    if ((t[k].prosody >> 14) == SEL_NUCLEUS_MARK) return static_cast<std::uint8_t>((t[k].prosody >> 9) & 0x1F);
  return 255;
}

// Uses the configured number, or 50 when it is not positive, and at most 200. A memory limit can
// lower this to 0, which unit_selection reports as an error; a memory_ of 0 or less means no
// limit.
std::int32_t SelectorEngine::candidatesPerTarget() const {
  std::int32_t n = coefficients_.words[kSelCandidates];
  if (n <= 0) n = 50;
  n = std::min(n, 200);
  if (memory_ > 0) {
    // The inverse of the estimate in get_runtime_memory: 120800 bytes less 800, divided by 200
    // targets of 12 bytes per candidate, allows 50 candidates.
    const std::int64_t fits = (memory_ - 4 * kMaxTargets) / (static_cast<std::int64_t>(kMaxTargets) * perCandidate_);
    n = static_cast<std::int32_t>(std::min<std::int64_t>(n, std::max<std::int64_t>(fits, 0)));
  }
  return n;
}

// Compares the phonemes around the target with those recorded around the unit, up to depth steps
// on each side. Only the first difference on a side costs anything; reaching the end of the chunk
// or of the usable recording costs nothing.
std::uint32_t SelectorEngine::distanceSelectPhonetic(const UnitPhonological* t, std::int32_t i, std::int32_t count,
                                                     const UnitRef& u) const {
  const std::int32_t depth = coefficients_.words[kSelDepth];
  const PhoneticAlphabet& alphabet = u.db->phonetic();
  std::uint32_t total = 0;
  for (int dir : {-1, +1}) {
    UnitRef at = u;
    for (std::int32_t d = 1; d <= depth; ++d) {
      const std::int32_t k = i + dir * d;
      UnitRef next;
      UnitAcoustic a;
      if (k < 0 || k >= count || !neighbour(at, dir, &next, &a)) break;
      if (t[k].code() != a.code()) {
        // A difference next to the unit costs a whole mismatch; one found after k equal steps, 1/(k + 2).
        std::uint32_t cost = 1024 / static_cast<std::uint32_t>(d == 1 ? 1 : d + 1);
        const PhonemeCosts* pt = alphabet.phoneme(t[k].code());
        const PhonemeCosts* pu = alphabet.phoneme(a.code());
        // Similar phonemes cost less: a difference at the first step falls from 1024 to 768 when
        // classA agrees, and then to 692 when classB agrees as well.
        if (pt && pu && pt->classA == pu->classA) cost -= cost / 4;
        if (pt && pu && pt->classB == pu->classB) cost -= cost / 10;
        total += cost;
        break;
      }
      // Context beyond a boundary is ignored, but the boundary target itself has already been
      // compared.
      if (t[k].boundary()) break;
      at = next;
    }
  }
  return total;
}

// With a matrix, an unknown tone (255) on either side is a full mismatch. Without one only
// equality counts, so two unknown tones cost nothing. The matrix comes from the primary database
// whichever database holds the unit.
std::uint32_t SelectorEngine::toneCost(std::uint8_t unitTone, std::uint8_t targetTone) const {
  const ToneMatrix* m = primary_ ? primary_->toneMatrix() : nullptr;
  if (m) return (unitTone == 255 || targetTone == 255) ? 1024 : m->at(unitTone, targetTone);
  return unitTone == targetTone ? 0 : 1024;
}

// Compares the unit's own tone with the target's, and the next recorded unit's tone with the next
// target's. Each pair counts only if the recorded phoneme is tone-bearing.
std::uint32_t SelectorEngine::distanceSelectTone(const UnitPhonological* t, std::int32_t i, std::int32_t count,
                                                 const UnitRef& u) const {
  UnitAcoustic a;
  if (!unitOf(u, &a)) return 0;
  const PhoneticAlphabet& alphabet = u.db->phonetic();
  std::uint32_t c = 0;
  const PhonemeCosts* p = alphabet.phoneme(a.code());
  if (p && p->classB == 1) c += toneCost(a.tone(), static_cast<std::uint8_t>((t[i].prosody >> 9) & 0x1F));
  UnitAcoustic s;
  if (i + 1 < count && neighbour(u, 1, nullptr, &s)) {
    const PhonemeCosts* ps = alphabet.phoneme(s.code());
    if (ps && ps->classB == 1) c += toneCost(s.tone(), static_cast<std::uint8_t>((t[i + 1].prosody >> 9) & 0x1F));
  }
  return c;
}

// Compares the tones of the syllables around the unit with those around the target: the preceding
// one if the unit is tone-bearing, the following one if its successor is.
std::uint32_t SelectorEngine::distanceSelectDeltaTone(const UnitPhonological* t, std::int32_t i, std::int32_t count,
                                                      const UnitRef& u) const {
  UnitAcoustic a;
  if (!unitOf(u, &a)) return 0;
  const PhoneticAlphabet& alphabet = u.db->phonetic();
  std::uint32_t s = 0;
  const PhonemeCosts* p = alphabet.phoneme(a.code());
  if (p && p->classB == 1) s += toneCost(get_prev_sylltone(u), targetSyllTone(t, i, count, -1));
  UnitAcoustic next;
  if (neighbour(u, 1, nullptr, &next)) {
    const PhonemeCosts* pn = alphabet.phoneme(next.code());
    if (pn && pn->classB == 1) s += toneCost(get_next_sylltone(u), targetSyllTone(t, i, count, 1));
  }
  // Takes four fifths of the sum in integers: 2048 becomes 2048 - 409 = 1639.
  return s - s / 5;
}

// Rates how well unit u suits target i. The result is kNever for an unusable unit, bound as soon
// as the partial sum exceeds it, and otherwise the full cost. Negative weights count as 0.
std::uint32_t SelectorEngine::selectionCost(const UnitPhonological* t, std::int32_t i, std::int32_t count,
                                            const UnitRef& u, std::uint32_t bound) const {
  UnitAcoustic a;
  if (!unitOf(u, &a) || !a.usable()) return kNever;
  const auto& w = coefficients_.words;
  std::uint64_t c = static_cast<std::uint64_t>(std::max(w[kSelPhonetic], 0)) * distanceSelectPhonetic(t, i, count, u) +
                    static_cast<std::uint64_t>(std::max(w[kSelTone], 0)) * distanceSelectTone(t, i, count, u);
  int marks = 0, f1 = 0, f2 = 0;
  // Counts differences in three bit fields: the top two bits of prosody, the top three of phoneme
  // and the six below those. Each counter reaches at most 2, once for the unit and once for its
  // successor.
  auto compare = [&](std::uint16_t uph, std::uint16_t upr, std::uint16_t tph, std::uint16_t tpr) {
    marks += (upr >> 14) != (tpr >> 14);
    f1 += (uph >> 13) != (tph >> 13);
    f2 += ((uph >> 7) & 0x3F) != ((tph >> 7) & 0x3F);
  };
  compare(a.phoneme, a.prosody, t[i].phoneme, t[i].prosody);
  UnitAcoustic s;
  if (i + 1 < count && neighbour(u, 1, nullptr, &s)) compare(s.phoneme, s.prosody, t[i + 1].phoneme, t[i + 1].prosody);
  c += static_cast<std::uint64_t>(std::max(w[kSelMarks], 0)) * 1024 * marks +
       static_cast<std::uint64_t>(std::max(w[kSelFeature1], 0)) * 1024 * f1 +
       static_cast<std::uint64_t>(std::max(w[kSelFeature2], 0)) * 1024 * f2;
  // The delta tone term can walk many units in both directions, so it is left out when the unit
  // has already lost. preSelection drops a cost equal to its bound, so the exact value is not
  // needed.
  if (c > bound) return bound;
  c += static_cast<std::uint64_t>(std::max(w[kSelDeltaTone], 0)) * distanceSelectDeltaTone(t, i, count, u);
  return clamp32(c);
}

std::uint32_t SelectorEngine::distanceConcDuration(const UnitRef& a, const UnitRef& b, const PhonemeCosts* rec) const {
  // Units that follow each other in the same recording join without a duration cost.
  if (a.db == b.db && b.n == a.n + 1) return 0;
  UnitAcoustic ua, ub;
  if (!rec || !unitOf(a, &ua) || !unitOf(b, &ub) || ua.right == 0) return 0;
  // The difference is taken relative to ua.right, in 1/1024: 200 against 150 gives 50 * 1024 / 200
  // = 256. A right of 0 was excluded above because it is the divisor.
  const std::int64_t x = (static_cast<std::int64_t>(std::abs(ua.right - ub.left)) * 1024) / ua.right;
  return ramp(x, rec->duration.low, rec->duration.high, rec->duration.weight & kWeightMask);
}

std::uint32_t SelectorEngine::distanceConcF0(const UnitAcoustic& aNext, const UnitAcoustic& b,
                                             const PhonemeCosts* rec) const {
  // An unvoiced unit may store pitch 0: such a pair has no pitch term rather than a division by zero.
  if (aNext.pitch() == 0) return 0;
  // Also a relative difference: pitch 100 against 110 gives 10 * 1024 / 100 = 102, which the ramp
  // then compares with the phoneme's thresholds.
  const std::int64_t x = (static_cast<std::int64_t>(std::abs(aNext.pitch() - b.pitch())) * 1024) / aNext.pitch();
  return ramp(x, rec->pitch.low, rec->pitch.high, rec->pitch.weight & kWeightMask);
}

// Measures how far b is from the unit that was recorded after a. If b is that very unit, every
// difference is 0, and so is the cost as long as the low thresholds are not negative. Without a
// usable successor of a, the jump, energy and spectrum terms drop out.
std::uint32_t SelectorEngine::concatenationCost(const UnitRef& a, const UnitRef& b, const PhonemeCosts* rec) const {
  UnitAcoustic ua, ub;
  if (!rec || !unitOf(a, &ua) || !unitOf(b, &ub)) return 0;
  UnitRef aNext;
  UnitAcoustic sa;
  const bool hasNext = neighbour(a, 1, &aNext, &sa);
  const std::uint32_t jump = hasNext ? distanceConcF0(sa, ub, rec) : 0;
  std::uint64_t slope = 0;
  UnitAcoustic pb;
  // The slope compares the pitch around the join: a against the unit recorded before b, and below
  // that the second unit after a against the one after b. A pitch of 0 would be a divisor, so such
  // a pair is left out.
  if (neighbour(b, -1, nullptr, &pb) && ua.pitch() != 0) {
    const std::int64_t x = (static_cast<std::int64_t>(std::abs(ua.pitch() - pb.pitch())) * 1024) / ua.pitch();
    slope += ramp(x, rec->pitch.low, rec->pitch.high, 1024);
  }
  UnitAcoustic sa2, sb;
  if (hasNext && neighbour(aNext, 1, nullptr, &sa2) && neighbour(b, 1, nullptr, &sb) && sa2.pitch() != 0) {
    const std::int64_t x = (static_cast<std::int64_t>(std::abs(sa2.pitch() - sb.pitch())) * 1024) / sa2.pitch();
    slope += ramp(x, rec->pitch.low, rec->pitch.high, 1024);
  }
  // The two slope parts reach 2048 together, of which four fifths count, scaled by the pitch
  // weight: 1639 with a weight of 1000 gives 1600.
  const std::uint64_t slopeTerm = ((rec->pitch.weight & kWeightMask) * (slope - slope / 5)) / 1024;
  const std::uint32_t duration = distanceConcDuration(a, b, rec);
  std::uint32_t energy = 0, spectrum = 0;
  if (hasNext) {
    const std::int64_t x = std::abs(sa.energy - ub.energy);
    // The masked weight times 1024 is at most 4294966272, just within what clamp32 lets through,
    // so nothing is cut off before the division takes the factor out again.
    energy = ramp(x, rec->energy.low, rec->energy.high, (rec->energy.weight & kWeightMask) * 1024) / 1024;
    spectrum = ramp(a.db->cepstral().unit_distance(sa, ub), rec->spectrum.low, rec->spectrum.high,
                    rec->spectrum.weight & kWeightMask);
  }
  const auto& w = coefficients_.words;
  auto wt = [&](int k) { return static_cast<std::uint64_t>(std::max(w[k], 0)); };
  return clamp32(wt(kSelPitchJump) * jump + wt(kSelPitchSlope) * slopeTerm + wt(kSelDuration) * duration +
                 wt(kSelEnergy) * energy + wt(kSelSpectrum) * spectrum);
}

// Fills out with at most candidatesPerTarget() units in ascending order of cost. The list may end
// up empty with a result of 0, for example when the filter refuses all units; unit_selection then
// reports the error.
int SelectorEngine::preSelection(std::vector<UnitAndCost>* out, const UnitPhonological* t, std::int32_t i,
                                 std::int32_t count) {
  out->clear();
  const UnitPhonological& target = t[i];
  // A target that already names a unit gets only that candidate, at no cost. The sign selects the
  // database: 7 is unit 7 of the primary one, -7 is unit 7 of the secondary one.
  if (target.unit != 0) {
    UnitAndCost c;
    const bool second = target.unit < 0;
    c.unit = {second ? secondary_ : primary_, static_cast<std::uint32_t>(std::abs(target.unit)), second};
    if (!unitOf(c.unit, &c.acoustic)) {
      errors_->set(-10);
      return -10;
    }
    c.cost = 0;
    out->push_back(c);
    return 0;
  }
  const PhoneticAlphabet& alphabet = primary_->phonetic();
  // The last target of a chunk looks at the pause that ends every phrase.
  const std::uint8_t next = i + 1 < count ? t[i + 1].code() : alphabet.get_phonemeCode("_");
  std::uint32_t offset = 0, length = 0;
  std::vector<std::uint32_t>& units = units_;
  units.clear();
  // If the next phoneme is unknown, the target's own code takes its place as the second half of
  // the lookup pair.
  if (!alphabet.preselection(target.code(), next == SEL_NO_PHONEME ? target.code() : next, &offset, &length) ||
      !primary_->candidates(offset, length, &units)) {
    errors_->set(-10);
    return -10;
  }
  const std::size_t n = static_cast<std::size_t>(candidatesPerTarget());
  // One place more than the limit, because a new candidate is inserted before the worst one is
  // removed.
  if (out->capacity() < n + 1) out->reserve(n + 1);
  for (std::uint32_t u : units) {
    if (filter_ && !filter_(u, length, target.code(), next)) continue;
    UnitRef ref{primary_, u, false};
    // Once the list is full, a unit must beat its last entry to get in, so that cost serves as the
    // bound for stopping early.
    const std::uint32_t bound = out->size() >= n ? out->back().cost : kNever - 1;
    const std::uint32_t cost = selectionCost(t, i, count, ref, bound);
    if (cost == kNever) continue;
    if (out->size() >= n && cost >= out->back().cost) continue;
    UnitAndCost c;
    c.unit = ref;
    primary_->unit(u, &c.acoustic);
    c.cost = cost;
    // Equal costs go behind those already present, and a full list refuses ties, so of equal units
    // the one earlier in the candidate list is preferred.
    auto at = std::upper_bound(out->begin(), out->end(), cost,
                               [](std::uint32_t v, const UnitAndCost& e) { return v < e.cost; });
    out->insert(at, c);
    if (out->size() > n) out->pop_back();
  }
  return 0;
}

int SelectorEngine::unit_selection(UnitPhonological* t, std::int32_t count, const char* /*trace*/) {
  if (!t || count <= 0 || !primary_) return -10;
  // Targets past the limit are left as they came.
  count = std::min(count, kMaxTargets);
  if (candidatesPerTarget() < 1) {
    errors_->set(-1);
    return -1;
  }
  // The lists only grow, so their buffers are kept for later chunks; lists from count on may hold
  // old candidates and are not read.
  if (lists_.size() < static_cast<std::size_t>(count)) lists_.resize(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    const int r = preSelection(&lists_[static_cast<std::size_t>(i)], t, i, count);
    if (r < 0) return r;
  }
  // Going backwards, each candidate's cost changes from its own cost to that of the best path from
  // it to the end. The list after must therefore be finished before here is touched.
  for (std::int32_t i = count - 2; i >= 0; --i) {
    auto& here = lists_[static_cast<std::size_t>(i)];
    const auto& after = lists_[static_cast<std::size_t>(i + 1)];
    if (after.empty()) {
      errors_->set(-10);
      return -10;
    }
    for (auto& q : here) {
      std::uint64_t best = kNever;
      std::int32_t bestIndex = -1;
      for (std::size_t k = 0; k < after.size(); ++k) {
        const auto& p = after[k];
        // The thresholds come from the phoneme on the right side of the join, looked up in that
        // unit's own database.
        const PhonemeCosts* rec = p.unit.db->phonetic().phoneme(p.acoustic.code());
        const std::uint64_t c = static_cast<std::uint64_t>(p.cost) + concatenationCost(q.unit, p.unit, rec);
        if (c < best) {
          best = c;
          bestIndex = static_cast<std::int32_t>(k);
        }
      }
      q.next = bestIndex;
      // A candidate at 300 with continuations of 500 and 450 becomes 750 and links to the second
      // one.
      q.cost = clamp32(q.cost + best);
    }
  }
  const auto& first = lists_[0];
  if (first.empty()) {
    errors_->set(-10);
    return -10;
  }
  std::int32_t best = 0;
  // The first costs now cover whole paths, so the smallest one starts the best path; on a tie the
  // lower index is kept.
  for (std::size_t k = 1; k < first.size(); ++k)
    if (first[k].cost < first[static_cast<std::size_t>(best)].cost) best = static_cast<std::int32_t>(k);
  retrieve_best_path(best, t, count);
  return 0;
}

// Follows the next links from the chosen first candidate and overwrites each target with its
// unit's data. The links are indices into the lists, so this must run before the lists are filled
// again.
void SelectorEngine::retrieve_best_path(std::int32_t first, UnitPhonological* t, std::int32_t count) {
  std::int32_t k = first;
  for (std::int32_t i = 0; i < count && k >= 0; ++i) {
    const UnitAndCost& c = lists_[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)];
    t[i].left = c.acoustic.left;
    t[i].right = c.acoustic.right;
    // Uses the same sign rule that preSelection reads, so a finished target passed in again keeps
    // its unit.
    t[i].unit = c.unit.second ? -static_cast<std::int32_t>(c.unit.n) : static_cast<std::int32_t>(c.unit.n);
    // Only the low nine bits take the recorded pitch; the target's tone and marks above them stay.
    t[i].prosody = static_cast<std::uint16_t>((t[i].prosody & ~0x1FF) | c.acoustic.pitch());
    const std::int64_t start = c.unit.db->get_start(c.unit.n);
    // get_start returns -1 for an unreadable position, which is stored as 0.
    t[i].start = static_cast<std::int32_t>(std::max<std::int64_t>(start, 0));
    k = c.next;
  }
}

}  // namespace speech
