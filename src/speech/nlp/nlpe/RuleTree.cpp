/*
 * Loads decision trees from a voice resource and runs them over a word, one walk per letter, to
 * turn spelling into result bytes and then code words. RRomTreeEx reads the headers once and
 * leaves in the RRomTree the stream positions, window sizes and code tables that the walks depend
 * on, so it has to come first. InitPhonetVectorEx then sizes the work strings from that tree.
 * TranscribeWordEx lays out one buffer of letters, history and stresses and calls RunTree for each
 * letter; TranscribeEx and TranscribeAlign decode the bytes it leaves. The walks share the stream
 * and move its position, so they seek before reading.
 */
#include "nlp/nlpe/RuleTree.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nlp/ResourceRead.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

using resource::readU32;
using resource::tell;

constexpr std::int32_t kMaxNames = 256;
constexpr std::uint32_t kMaxStrings = 65536;
constexpr std::int32_t kMaxSteps = 1 << 20;  // bytes and nodes one walk may visit
constexpr std::int32_t kMaxCodes = 512;

enum class Group { None, External, Left, Centre, Right, HistoryLtr, HistoryRtl, Stress };

// The kind byte of a feature decides which input array it reads and, in the loader, which window
// it enlarges. Kinds not listed give None, and the loader drops them.
Group groupOf(char k) {
  switch (k) {
    case '0':
    case 'A':
    case 'C':
    case 'I':
    case 'S':
    case 'c':
    case 'd':
    case 'n':
    case 'p':
    case 'q':
    case 's': return Group::External;
    case 'L':
    case 'g': return Group::Left;
    case 'T': return Group::Centre;
    case 'R':
    case 'e':
    case 'm': return Group::Right;
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case 'Q':
    case 'l':
    case 'r':
    case 't': return Group::HistoryLtr;
    case 'P':
    case 'f': return Group::HistoryRtl;
    case 'a': return Group::Stress;
    default: return Group::None;
  }
}

// The stream seeks with a signed position, so anything above 0x7FFFFFFF is refused before the cast
// could turn it negative.
bool seekTo(BB_DbHndlTag* s, std::uint32_t pos) {
  return pos <= 0x7FFFFFFF && BB_dbSeekSet(s, static_cast<std::int32_t>(pos)) == 0;
}

// Reads within the resource; false past its end.
struct Reader {
  BB_DbHndlTag* s;
  std::uint32_t size;
  bool byte(std::uint32_t at, std::uint8_t* v) const {
    return at < size && seekTo(s, at) && BB_dbReadMultiU8(s, v, 1) == 0;
  }
  bool u16(std::uint32_t at, std::uint16_t* v) const {
    std::uint8_t b[2];
    // The room left is tested as size - at, after at < size is known. Testing at + 2 > size
    // instead would wrap for positions near the top of 32 bits and let them through.
    if (at >= size || size - at < 2 || !seekTo(s, at) || BB_dbReadMultiU8(s, b, 2) != 0) return false;
    std::memcpy(v, b, 2);
    if (s->swap) BB_swab2(v);
    return true;
  }
  bool u32(std::uint32_t at, std::uint32_t* v) const {
    return at < size && size - at >= 4 && seekTo(s, at) && readU32(s, v);
  }
};

// Rounds the distance from base up to a multiple of 4, not the position itself: with base 10,
// position 15 is 5 bytes in, becomes 8 and gives 18. Tables are aligned relative to the tree's
// body, which need not start on a multiple of 4.
std::uint32_t alignFrom(std::uint32_t pos, std::uint32_t base) { return base + ((pos - base + 3) & ~3u); }

// Folds 253, 254 and 255 to 25, 26 and 27. In the inline form 0xFE in the value place ends a node,
// so a letter of 254 could never be matched as itself.
std::uint8_t letterValue(std::uint8_t v) { return v >= 253 ? static_cast<std::uint8_t>(v - 228) : v; }

// Feature numbers start at 1; 0, a number past the table, or an input array the caller left out
// all yield 0. In an indexed tree the value 0 can only take a branch that accepts anything. Of the
// kinds reading the letter window, just L, R and T are folded by letterValue; the others get the
// raw byte.
int featureValue(const RRomTree* t, std::uint8_t f, const std::uint8_t* external, const std::uint8_t* history,
                 const std::uint8_t* letters, const std::uint8_t* stresses) {
  if (f == 0 || f > t->featureCount) return 0;
  const char kind = static_cast<char>(t->features[f][0]);
  const std::uint8_t i = t->features[f][1];
  switch (groupOf(kind)) {
    case Group::External: return external ? external[i] : 0;
    case Group::Left:
    case Group::Centre:
    case Group::Right:
      if (!letters) return 0;
      return kind == 'L' || kind == 'R' || kind == 'T' ? letterValue(letters[i]) : letters[i];
    case Group::HistoryLtr:
    case Group::HistoryRtl: return history ? history[i] : 0;
    case Group::Stress: return stresses ? letterValue(stresses[i]) : 0;
    default: return 0;
  }
}

// Uses the stream's own limit when it has one, else measures by seeking to the end and returning.
// If measuring fails the size is all ones, and the bounds tests then leave it to the stream to
// report a read past the end.
std::uint32_t streamSize(BB_DbHndlTag* s) {
  std::uint32_t here = 0, end = 0;
  if (s->limit != 0xFFFFFFFF) return s->limit;
  if (!tell(s, &here) || BB_dbSeekEnd(s, 0) != 0 || !tell(s, &end)) return 0xFFFFFFFF;
  seekTo(s, here);
  return end;
}

}  // namespace

// Walks skip + count strings, each ended by a 0, and notes where the wanted ones start. From
// position 100, the bytes "ab", 0, "c", 0 with count 2 and skip 0 give out = 100, 103, 0 and a
// return of 5. out needs count + 1 entries, and after a -1 it may be only partly filled.
std::int32_t RRomListeEx(BB_DbHndlTag* stream, std::uint32_t position, std::uint32_t count, std::uint32_t skip,
                         std::uint32_t* out) {
  if (!stream || !seekTo(stream, position)) return -1;
  std::uint32_t at = position;
  for (std::uint32_t k = 0; k < skip + count; ++k) {
    if (k >= skip && out) out[k - skip] = at;
    for (;;) {
      const std::int32_t c = BB_dbReadTCHAR(stream);
      if (c < 0) return -1;
      ++at;
      if (c == 0) break;
    }
  }
  if (out) out[count] = 0;
  return static_cast<std::int32_t>(at - position);
}

// Reads the resource strictly in order: optional page header, optional block, format word, names,
// string lists, feature list, rule data. The position runs along in `at`, so each section must be
// consumed exactly for the next one to be found.
RRomTree* RRomTreeEx(X_FIFO* mainArena, X_FIFO* workArena, const char* const* voiceNames, BB_DbHndlTag* s) {
  (void)workArena;
  if (!mainArena || !s) return nullptr;
  const Reader r{s, streamSize(s)};
  std::uint32_t magic = 0, body = 0, pageBase = 0;
  std::uint32_t page[6] = {};
  if (!r.u32(0, &magic)) return nullptr;
  const bool paged = magic == RTREE_PAGE;
  if (paged) {
    for (int i = 1; i < 6; ++i) {
      if (!r.u32(4u * i, &page[i])) return nullptr;
    }
    // A base other than "the start of the resource" has no layout we know.
    if (page[1] != 0xFFFFFFFF) return nullptr;
    pageBase = 0;
    // page[2] places the body; page[3] to page[5] are kept for the end of the load, where they
    // replace the table positions that are computed for an unpaged tree.
    body = pageBase + page[2];
  }
  std::uint32_t at = body, word = 0;
  std::uint8_t* block = nullptr;
  if (!r.u32(at, &word)) return nullptr;
  if (word == RTREE_RALP) {
    std::uint32_t n = 0;
    // Having read the length word shows that at + 8 is not past the end, so the subtraction cannot
    // wrap.
    if (!r.u32(at + 4, &n) || n > r.size || r.size - (at + 8) < n) return nullptr;
    block = static_cast<std::uint8_t*>(X_FIFO_malloc(mainArena, n ? n : 1));
    if (!block || (n && (!seekTo(s, at + 8) || BB_dbReadMultiU8(s, block, static_cast<std::int32_t>(n)) != 0)))
      return nullptr;
    at += 8 + n;
    if (!r.u32(at, &word)) return nullptr;
  }
  // The mask removes two fields packed into the format word: the filler in bits 16 to 23 and the
  // kind in the low four bits. For example 0x312D5255 masks to 0x31005250, the indexed form, with
  // filler 0x2D ('-') and kind 5 - 4 = 1.
  const std::uint32_t form = word & 0xFF00FFF0;
  if (form != RTREE_INDEXED && form != RTREE_INLINE) return nullptr;
  auto* t = static_cast<RRomTree*>(X_FIFO_malloc(mainArena, sizeof(RRomTree)));
  if (!t) return nullptr;
  std::memset(t, 0, sizeof *t);
  t->size = r.size;
  t->block = block;
  t->kind = static_cast<std::uint8_t>((word & 0x0F) - 4);
  t->filler = static_cast<std::uint8_t>(word >> 16);
  if (t->filler == 'E') t->filler = '-';
  at += 4;

  // The tree's names and their codes.
  std::uint32_t m = 0;
  // Results are single bytes, so a tree can name at most 256 of them.
  if (!r.u32(at, &m) || m < 1 || m > kMaxNames) return nullptr;
  at += 4;
  std::vector<std::string> names;
  if (!seekTo(s, at)) return nullptr;
  for (std::uint32_t i = 0; i < m; ++i) {
    std::string name;
    for (;;) {
      const std::int32_t c = BB_dbReadTCHAR(s);
      if (c < 0 || name.size() > 64) return nullptr;
      ++at;
      if (c == 0) break;
      name += static_cast<char>(c);
    }
    names.push_back(std::move(name));
  }
  std::vector<const char*> pointers;
  // The pointers are taken only once the list of names is complete; adding another name could move
  // the strings and leave earlier pointers dangling.
  for (const auto& n : names) pointers.push_back(n.c_str());
  pointers.push_back(nullptr);
  std::vector<std::uint16_t> codes, sequences{0};
  if (voiceNames) {
    std::uint16_t* codeTable = nullptr;
    std::uint16_t* seqTable = nullptr;
    // Translates the tree's names into the voice's codes. Both tables come back allocated and are
    // released with std::free below, after their contents have been copied.
    if (createTransCodesEx(voiceNames, pointers.data(), static_cast<std::int32_t>(m), &t->firstCode, &codeTable,
                           &seqTable, "-") < 0)
      return nullptr;
    for (const std::uint16_t* p = codeTable; *p; ++p) codes.push_back(*p);
    // Sequences: a count then its codes; a count of 0 ends the table.
    sequences.clear();
    // Steps from count to count: for 2, a, b, 1, c, 0 the index goes 0, 3, 5 and stops at the
    // closing 0.
    for (std::size_t n = 0; seqTable[n]; n += seqTable[n] + 1u) {
      sequences.insert(sequences.end(), seqTable + n, seqTable + n + seqTable[n] + 1);
    }
    sequences.push_back(0);
    std::free(codeTable);
    std::free(seqTable);
  } else {
    // Without the voice's names the results are the tree's own bytes; only "-" needs its code.
    t->firstCode = 1;
    for (std::uint32_t i = 1; i < m; ++i) codes.push_back(names[i] == "-" ? 0xFF2D : static_cast<std::uint16_t>(i));
  }
  // Looks for the code of "-", which fills the history before any result exists. A tree without it
  // is refused, because the first letters of a word would have no history to compare. With
  // firstCode 1 and "-" as the third code, the filler byte is 1 + 2 = 3.
  std::int32_t dash = -1;
  for (std::size_t i = 0; i < codes.size() && dash < 0; ++i) {
    if (codes[i] == 0xFF2D) dash = static_cast<std::int32_t>(i);
  }
  if (dash < 0) return nullptr;
  t->historyFiller = static_cast<std::uint8_t>(t->firstCode + dash);
  // Counted before the closing 0 is added, so the decoder's limit covers real codes only.
  t->codeCount = static_cast<std::int32_t>(codes.size());
  codes.push_back(0);
  t->codeTable = static_cast<std::uint16_t*>(X_FIFO_malloc(mainArena, static_cast<std::uint32_t>(codes.size() * 2)));
  t->sequenceTable =
      static_cast<std::uint16_t*>(X_FIFO_malloc(mainArena, static_cast<std::uint32_t>(sequences.size() * 2)));
  if (!t->codeTable || !t->sequenceTable) return nullptr;
  std::memcpy(t->codeTable, codes.data(), codes.size() * 2);
  std::memcpy(t->sequenceTable, sequences.data(), sequences.size() * 2);

  // The string lists.
  auto list = [&](std::uint32_t** out) {
    // A list is an aligned count followed by that many strings. `at` moves past the whole list,
    // ready for the next section.
    at = alignFrom(at, body);
    std::uint32_t h = 0;
    // The cap on the count also keeps (h + 1) * 4 far from overflowing.
    if (!r.u32(at, &h) || h > kMaxStrings) return false;
    *out = static_cast<std::uint32_t*>(X_FIFO_malloc(mainArena, (h + 1) * 4));
    if (!*out) return false;
    const std::int32_t n = RRomListeEx(s, at + 4, h, 0, *out);
    if (n < 0) return false;
    at += 4 + static_cast<std::uint32_t>(n);
    return true;
  };
  if (!list(&t->firstList)) return nullptr;
  if (t->kind == 2 && !list(&t->secondList)) return nullptr;

  // The feature list.
  at = alignFrom(at, body);
  std::uint8_t c = 0;
  // The stored count is one more than the number of kinds, so 1 means no features and 0 is refused
  // because c - 1 would wrap.
  if (!r.byte(at, &c) || c == 0) return nullptr;
  std::vector<std::uint8_t> kinds(c - 1u);
  for (std::uint32_t i = 0; i + 1 < c; ++i) {
    if (!r.byte(at + 1 + i, &kinds[i])) return nullptr;
  }
  // Passes the count byte, the c - 1 kinds and one further byte: with c = 4 that is 1 + 3 + 1 = 5.
  at += c + 1u;
  // Room for entry 0, at most c - 1 features and the closing pair.
  t->features = static_cast<std::uint8_t(*)[2]>(X_FIFO_malloc(mainArena, (c + 1u) * 2));
  if (!t->features) return nullptr;
  t->features[0][0] = 0;
  t->features[0][1] = c;
  // Slots: 0 centre, 1 external, 2 left, 3 centre and right together, 4 right alone, 5 and 6 the
  // two history directions, 7 stress.
  int counts[8] = {};
  std::uint8_t placed = 0;
  for (std::uint8_t k : kinds) {
    const Group g = groupOf(static_cast<char>(k));
    if (g == Group::None) continue;
    std::uint8_t index = 0;
    switch (g) {
      case Group::External: index = static_cast<std::uint8_t>(counts[1]++); break;
      case Group::Left: index = static_cast<std::uint8_t>(counts[2]++); break;
      case Group::Centre:
        // Centre and right features continue the numbering after the left ones, so a single window
        // pointer serves all three. The kinds L, L, T, R get indexes 0, 1, 2, 3: two letters
        // before, the current one, one after.
        index = static_cast<std::uint8_t>(counts[2] + counts[3]++);
        ++counts[0];
        break;
      case Group::Right:
        index = static_cast<std::uint8_t>(counts[2] + counts[3]++);
        ++counts[4];
        break;
      case Group::HistoryLtr: index = static_cast<std::uint8_t>(counts[5]++); break;
      case Group::HistoryRtl: index = static_cast<std::uint8_t>(counts[6]++); break;
      case Group::Stress: index = static_cast<std::uint8_t>(counts[7]++); break;
      default: break;
    }
    ++placed;
    t->features[placed][0] = k;
    t->features[placed][1] = index;
  }
  t->features[placed + 1][0] = '0';
  t->features[placed + 1][1] = 0;
  // A tree is run in one direction, so it cannot ask for history from both. This also makes the
  // sum for historySize below simply the one count in use.
  if (counts[5] && counts[6]) return nullptr;
  // A second current letter would look past the letter window.
  if (counts[0] > 1) return nullptr;
  t->featureCount = placed;
  t->externalSize = static_cast<std::uint8_t>(counts[1]);
  t->leftSize = static_cast<std::uint8_t>(counts[2]);
  t->rightSize = static_cast<std::uint8_t>(counts[4]);
  t->historySize = static_cast<std::uint8_t>(counts[5] + counts[6]);
  t->stressSize = static_cast<std::uint8_t>(counts[7]);
  // Only left-to-right history features select that direction; a tree without any history runs
  // right to left.
  t->direction = counts[5] ? 1 : 0;

  // The rule data.
  at = alignFrom(at, body);
  // In the indexed form this word is the number of nodes. In the inline form RunTree uses it as an
  // offset: the root stands one byte past it.
  if (!r.u32(at, &t->nodes)) return nullptr;
  if (form == RTREE_INLINE) {
    t->isInline = true;
    t->inlineBase = pageBase;
    return t;
  }
  std::uint32_t units = 0;
  // Child links are 16 bits wide, so nodes past 0x10000 could not be reached.
  if (!r.u32(at + 4, &units) || t->nodes == 0 || t->nodes > 0x10000) return nullptr;
  if (paged) {
    t->nodeFeatures = pageBase + page[3];
    t->pageTable = pageBase + page[4];
    t->nodeOffsets = pageBase + page[5];
    t->branchArea = pageBase;
    return t;
  }
  // Without a page header the tables follow one another: a feature byte per node, a 4-byte base
  // per 256 nodes, a 2-byte offset per node, then the branches in 2-byte units. 300 nodes need 300
  // / 256 + 1 = 2 bases and 600 bytes of offsets.
  t->nodeFeatures = at + 8;
  t->pageTable = alignFrom(t->nodeFeatures + t->nodes, body);
  t->nodeOffsets = t->pageTable + 4 * (t->nodes / 256 + 1);
  t->branchArea = alignFrom(t->nodeOffsets + 2 * t->nodes, body);
  // Keeps 2 * units from overflowing in the next line.
  if (units > r.size / 2) return nullptr;
  const std::uint32_t zedlAt = alignFrom(t->branchArea + 2 * units, body);
  std::uint32_t zedl = 0;
  // The mark has to stand exactly behind the computed branch area, so finding it confirms that the
  // sizes above agree with the resource.
  if (!r.u32(zedlAt, &zedl) || zedl != RTREE_ZEDL) return nullptr;
  return t;
}

// Makes one string per input window, each as long as the tree's window plus a closing 0. The
// external features start at 0 and the others at the tree's fillers, so the sizes fit this tree
// and no other.
PhonetVector* InitPhonetVectorEx(X_FIFO* arena, RRomTree* t, std::int32_t pauseIndex) {
  if (!arena || !t) return nullptr;
  auto* v = static_cast<PhonetVector*>(X_FIFO_malloc(arena, sizeof(PhonetVector)));
  if (!v) return nullptr;
  auto fill = [&](std::uint8_t n, std::uint8_t value) {
    auto* p = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, n + 1u));
    if (p) {
      std::memset(p, value, n);
      p[n] = 0;
    }
    return p;
  };
  v->external = fill(t->externalSize, 0);
  v->leftFill = fill(t->leftSize, t->filler);
  v->rightFill = fill(t->rightSize, t->filler);
  v->historyFill = fill(t->historySize, t->historyFiller);
  v->stressFill = fill(t->stressSize, t->filler);
  if (!v->external || !v->leftFill || !v->rightFill || !v->historyFill || !v->stressFill) {
    X_FIFO_free(arena, v);
    return nullptr;
  }
  v->length = 0;
  // Only the low byte is kept, since results are bytes: -1 becomes 255, and both match once
  // TranscribeWordEx compares them as signed bytes.
  v->pauseIndex = static_cast<std::int16_t>(pauseIndex & 0xFF);
  return v;
}

void DestroyPhonetVector(X_FIFO* arena, PhonetVector* v) {
  if (v) X_FIFO_free(arena, v);
}

// Starts at the root and, at each node, fetches the value of the node's feature and looks for the
// branch that carries it, until a branch holds a result. The two storage forms have a loop each.
// Nothing is kept between calls, so one tree can serve any number of words.
int RunTree(BB_DbHndlTag* s, const RRomTree* t, const std::uint8_t* external, const std::uint8_t* history,
            const std::uint8_t* letters, const std::uint8_t* stresses) {
  if (!s || !t) return -1;
  const Reader r{s, t->size};
  std::int32_t steps = 0;
  // A walk through a tree reads no byte twice, so one that takes more steps than the resource has bytes
  // goes round in circles in a broken tree; ending it there keeps a hostile voice from stalling speech.
  const auto maxSteps = static_cast<std::int32_t>(std::min<std::uint64_t>(kMaxSteps, 2ull * t->size + 64));
  if (!t->isInline) {
    std::uint32_t node = 0;
    while (steps++ < maxSteps) {
      std::uint8_t f = 0;
      std::uint32_t base = 0;
      std::uint16_t offset = 0;
      // The node number comes from the tree's own data, so it is checked before it indexes the
      // tables. Node 300 takes its base from page entry 1 and adds its own 16-bit offset, both in
      // 2-byte units.
      if (node >= t->nodes || !r.byte(t->nodeFeatures + node, &f) || !r.u32(t->pageTable + 4 * (node / 256), &base) ||
          !r.u16(t->nodeOffsets + 2 * node, &offset))
        return -1;
      const int v = featureValue(t, f, external, history, letters, stresses);
      std::uint32_t at = t->branchArea + 2 * (base + offset);
      for (;;) {
        if (++steps > maxSteps) return -1;
        std::uint8_t result = 0, x = 0;
        if (!r.byte(at, &result) || !r.byte(at + 1, &x)) return -1;
        // A branch is a result byte and the value it applies to, and a value of 0 accepts
        // everything, so such a branch acts as the default and must come last to leave the others
        // a chance. A result of 0 means that a 16-bit child number follows, which is why those
        // branches are 4 bytes long and leaves are 2.
        if (x == 0 || x == v) {
          if (result) return result;
          std::uint16_t child = 0;
          if (!r.u16(at + 2, &child)) return -1;
          node = child;
          break;
        }
        at += result ? 2 : 4;
      }
    }
    return -1;
  }
  std::uint32_t p = t->inlineBase + t->nodes + 1;
  while (steps++ < maxSteps) {
    // An inline node is its feature, a fallback result, then pairs of value and action, closed by
    // 0xFE in the value place. The action 0xFF puts the child right behind the pair, 0xFD gives a
    // 4-byte offset to it, and anything else is the result.
    std::uint8_t f = 0, fallback = 0;
    if (!r.byte(p, &f) || !r.byte(p + 1, &fallback)) return -1;
    const int v = featureValue(t, f, external, history, letters, stresses);
    std::uint32_t at = p + 2;
    bool moved = false;
    while (!moved) {
      if (++steps > maxSteps) return -1;
      std::uint8_t x = 0, c = 0;
      if (!r.byte(at, &x)) return -1;
      // Tested before the comparison with v, because the end mark has no action byte behind it.
      if (x == 0xFE) return fallback;
      if (!r.byte(at + 1, &c)) return -1;
      if (x == v) {
        if (c == 0xFF) {
          p = at + 2;
        } else if (c == 0xFD) {
          std::uint32_t far = 0;
          if (!r.u32(at + 2, &far)) return -1;
          p = t->inlineBase + far;
        } else {
          return c;
        }
        moved = true;
      } else if (c == 0xFF) {
        // Pass over the inline child: every 0xFF or 0xFD opens, every 0xFE closes.
        std::uint32_t q = at + 2;
        int depth = 1;
        while (depth > 0) {
          if (++steps > maxSteps) return -1;
          std::uint8_t b = 0;
          if (!r.byte(q++, &b)) return -1;
          if (b == 0xFF || b == 0xFD) ++depth;
          if (b == 0xFE) --depth;
        }
        at = q;
      } else {
        // A far branch takes 11 bytes: the pair, the 4-byte offset and five more that the walk
        // does not use. A plain result takes just the pair.
        at += c == 0xFD ? 11 : 2;
      }
    }
  }
  return -1;
}

// Runs the tree over each letter with everything it looks at in one buffer: padded letters,
// history and stresses. Results are written over letters the windows have already left, so no
// second buffer is needed. perLetter keeps each letter's result including pauses, while the output
// leaves the pauses out.
std::uint8_t* TranscribeWordEx(X_FIFO* arena, BB_DbHndlTag* s, PhonetVector* v, const RRomTree* t, const char* word,
                               std::uint8_t** output, std::uint8_t* perLetter) {
  if (!arena || !s || !v || !t || !word) return nullptr;
  const std::size_t L = std::strlen(word);
  // The length is stored in a signed 16-bit field.
  if (L > 0x7FFF) return nullptr;
  v->length = static_cast<std::int16_t>(L);
  const std::size_t Nl = t->leftSize, Nr = t->rightSize, Nh = t->historySize, Ns = t->stressSize;
  auto* buf = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(L + Nl + Nr + Nh + Ns + 1)));
  if (!buf) return nullptr;
  auto mapped = [&](std::size_t i) {
    std::uint8_t c = static_cast<std::uint8_t>(word[i]);
    if (t->firstLetters) c = t->firstLetters[c];
    if (t->secondLetters) c = t->secondLetters[c];
    return c;
  };
  auto pushStress = [&](std::uint8_t* stress, std::uint8_t result) {
    // With no stress window Ns - 1 would wrap to a huge size. Results whose stress is 0 leave the
    // window as it is, so it holds the stresses of recent vowels, newest first.
    if (!t->stressVector || !t->stressVector[result] || Ns == 0) return;
    std::memmove(stress + 1, stress, Ns - 1);
    stress[0] = t->stressVector[result];
  };
  const auto pause = static_cast<std::int8_t>(v->pauseIndex);
  std::uint8_t* out = nullptr;
  std::size_t count = 0;
  if (t->direction == 0) {
    std::memset(buf, t->filler, Nl);
    for (std::size_t i = 0; i < L; ++i) buf[Nl + i] = mapped(i);
    std::memset(buf + Nl + L, t->filler, Nr);
    std::memset(buf + Nl + L + Nr, t->historyFiller, Nh);
    std::uint8_t* stress = buf + Nl + L + Nr + Nh;
    std::memset(stress, t->filler, Ns);
    stress[Ns] = 0;
    // Results fill the buffer from the end of the right padding towards the front. With 3 letters
    // and 2 bytes of padding on each side the first slot is 6, the last byte of the window at j =
    // 2. The window ends one byte lower at each step, so a write never touches letters still to be
    // read, and the history at slot + 1 starts with the newest result and runs on into the filler.
    std::ptrdiff_t slot = static_cast<std::ptrdiff_t>(Nl + L + Nr) - 1;
    for (std::size_t j = L; j-- > 0;) {
      const int r = RunTree(s, t, v->external, buf + slot + 1, buf + j, stress);
      if (r < 0) {
        X_FIFO_free(arena, buf);
        return nullptr;
      }
      buf[slot] = static_cast<std::uint8_t>(r);
      if (perLetter) perLetter[j] = static_cast<std::uint8_t>(r);
      // A pause does not advance the slot: the next result overwrites it and later letters do not
      // see it as history.
      if (static_cast<std::int8_t>(r) != pause) {
        pushStress(stress, static_cast<std::uint8_t>(r));
        --slot;
      }
    }
    out = buf + slot + 1;
    count = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(Nl + L + Nr) - 1 - slot);
  } else {
    std::memset(buf, t->historyFiller, Nh);
    std::memset(buf + Nh, t->filler, Nl);
    for (std::size_t i = 0; i < L; ++i) buf[Nh + Nl + i] = mapped(i);
    std::memset(buf + Nh + Nl + L, t->filler, Nr);
    std::uint8_t* stress = buf + Nh + Nl + L + Nr;
    std::memset(stress, t->filler, Ns);
    stress[Ns] = 0;
    // Here the history is the Nh bytes before slot, newest last. The slot never passes the start
    // of the current letter window, whose first byte has been read by the time it is overwritten.
    std::size_t slot = Nh;
    for (std::size_t i = 0; i < L; ++i) {
      const int r = RunTree(s, t, v->external, buf + slot - Nh, buf + Nh + i, stress);
      if (r < 0) {
        X_FIFO_free(arena, buf);
        return nullptr;
      }
      buf[slot] = static_cast<std::uint8_t>(r);
      if (perLetter) perLetter[i] = static_cast<std::uint8_t>(r);
      if (static_cast<std::int8_t>(r) != pause) {
        pushStress(stress, static_cast<std::uint8_t>(r));
        ++slot;
      }
    }
    out = buf + Nh;
    count = slot - Nh;
  }
  if (perLetter) perLetter[L] = 0;
  // The closing 0 may fall on padding, history or stress bytes, none of which is needed after the
  // last walk.
  out[count] = 0;
  // From here on the length counts the results kept, not the letters of the word.
  v->length = static_cast<std::int16_t>(count);
  if (output) *output = out;
  return buf;
}

// Transcribes the word and decodes the bytes into codes. A null codes still runs the tree but
// drops the result, and a max of 0 or less stands for 512.
int TranscribeEx(X_FIFO* arena, BB_DbHndlTag* s, const char* word, std::uint16_t* codes, const RRomTree* t,
                 PhonetVector* v, std::uint8_t pause, std::int32_t max) {
  std::uint8_t* out = nullptr;
  std::uint8_t* buf = TranscribeWordEx(arena, s, v, t, word, &out, nullptr);
  if (!buf) return 1;
  if (codes) {
    DecodPhoStr(out, t->firstCode, pause, t->codeTable, t->codeCount, t->sequenceTable, codes,
                max > 0 ? max : kMaxCodes);
  }
  X_FIFO_free(arena, buf);
  return 1;
}

// Uses the results per letter instead of the compact output, because only they tell which letter a
// result belongs to. Missing stream or vector arguments are caught by TranscribeWordEx before v is
// read here.
std::int32_t TranscribeAlign(X_FIFO* arena, BB_DbHndlTag* s, const char* word, std::uint16_t* codes, const RRomTree* t,
                             PhonetVector* v, std::uint8_t pause, std::int32_t* letterIndex, std::int32_t max) {
  if (!arena || !word || !t) return 0;
  const std::size_t L = std::strlen(word);
  auto* perLetter = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(L + 1)));
  if (!perLetter) return 0;
  std::uint8_t* out = nullptr;
  std::uint8_t* buf = TranscribeWordEx(arena, s, v, t, word, &out, perLetter);
  if (!buf) {
    X_FIFO_free(arena, perLetter);
    return 0;
  }
  // Silent letters carry the pause index; they make no code word.
  std::vector<std::uint8_t> spoken;
  std::vector<std::int32_t> from;
  // Drops the silent letters and remembers where the others stood. If the second of four letters
  // is silent, from is 0, 2, 3.
  for (std::size_t i = 0; i < L; ++i) {
    if (static_cast<std::int8_t>(perLetter[i]) == static_cast<std::int8_t>(v->pauseIndex)) continue;
    spoken.push_back(perLetter[i]);
    from.push_back(static_cast<std::int32_t>(i));
  }
  spoken.push_back(0);
  std::vector<std::int32_t> index(static_cast<std::size_t>(max > 0 ? max : kMaxCodes) + 1);
  const std::int32_t n = DecodAlignedPhoStr(spoken.data(), t->firstCode, pause, t->codeTable, t->codeCount,
                                            t->sequenceTable, codes, index.data(), max > 0 ? max : kMaxCodes);
  if (letterIndex) {
    // The decoder reports places in the shortened list; from turns them back into letters of the
    // word, so in the example above place 1 becomes letter 2.
    for (std::int32_t k = 0; k < n; ++k)
      letterIndex[k] = from[static_cast<std::size_t>(index[static_cast<std::size_t>(k)])];
  }
  X_FIFO_free(arena, perLetter);
  return n;
}

}  // namespace speech
