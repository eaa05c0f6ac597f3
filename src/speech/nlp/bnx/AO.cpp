#include "nlp/bnx/AO.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/support/BBANSI.h"
#include "nlp/ResourceRead.h"

namespace speech {

namespace {

constexpr std::int32_t kNameSize = 32;
constexpr std::uint32_t kMaxGroups = 256;
constexpr std::uint32_t kMaxNames = 4096;
constexpr std::int32_t kMinWork = 2048;
constexpr int kMaxDepth = 16;

struct EngineCategory {
  const char* name;
  std::vector<const char*> subs;
};

const std::vector<EngineCategory>& engineCategories() {
  static const std::vector<const char*> numbers = {"integer", "decimal", "ord", "mon", "mgs", "unitword", "currend"};
  static const std::vector<EngineCategory> table = {
      {"fromdic", {}},
      {"word", {}},
      {"tag", {"tagname", "tagvalue"}},
      {"time", {"hour", "min", "sec", "word", "AM", "PM", "wordend", "wordbegin"}},
      {"date",
       {"day", "dayl", "month", "monthl", "year", "year4", "yearRang1", "yearRang2", "yearies", "monthlabbr",
        "precword", "follword", "daylabbr", "dateword"}},
      {"telephone", {"phone", "telnum", "ext", "extnum"}},
      {"mail", {}},
      {"math", {}},
      {"acronyme", {}},
      {"", numbers},
      {"number", numbers},
      {"symbol", {}},
      {"punct", {"", "", "", "", "punct3", "punct2", "punct1", "endpun"}},
      {"fraction", {"numerator", "denominator", "caseend"}},
  };
  return table;
}

bool seekTo(BB_DbHndlTag* s, std::uint32_t pos) {
  return pos <= 0x7FFFFFFF && BB_dbSeekSet(s, static_cast<std::int32_t>(pos)) == 0;
}

using resource::readU32;
using resource::tell;

// Where the symbol section starts, from the section table. False when the table cannot be read.
bool AO_mkSymbolsOffsets(BB_DbHndlTag* s, std::uint32_t* symbols) {
  std::uint32_t symDist = 0, ruleDist = 0;
  if (!seekTo(s, AO_SECTIONS_OFFSET) || !readU32(s, &symDist) || !readU32(s, &ruleDist)) return false;
  *symbols = AO_SECTIONS_OFFSET + 4 + symDist;
  return true;
}

// The symbol section: groups of names. False when it is malformed.
bool readSymbols(BB_DbHndlTag* s, std::vector<std::vector<std::string>>* groups, std::uint32_t* end) {
  std::uint32_t symbols = 0, magic = 0, skip = 0, count = 0;
  if (!AO_mkSymbolsOffsets(s, &symbols)) return false;
  if (!seekTo(s, symbols) || !readU32(s, &magic) || magic != AO_SYMBOLS_MAGIC || !readU32(s, &skip) ||
      !readU32(s, &count) || count > kMaxGroups)
    return false;
  for (std::uint32_t g = 0; g < count; ++g) {
    std::uint32_t pos = 0, n = 0;
    if (!tell(s, &pos) || !seekTo(s, (pos + 3) & ~3u) || !readU32(s, &n) || n > kMaxNames) return false;
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < n; ++i) {
      char name[kNameSize];
      if (BB_dbReadZstring(name, kNameSize, s) < 0 || BB_dbFeof(s) > 0) {
        // The last name of the file may end with the data.
        if (BB_dbFeof(s) <= 0) return false;
      }
      names.emplace_back(name);
    }
    groups->push_back(std::move(names));
  }
  return tell(s, end);
}

// One element of a rule.
struct Element {
  int kind = 0;
  std::uint8_t value = 0;
  std::uint8_t modifier = 0;
  std::uint16_t position = 0;
  bool marks() const { return !(modifier & (AO_NO_MARK | AO_NO_MARK_AT_END)); }
};

// Decodes the element at p (bytes up to end); the bytes used, 0 when malformed.
std::int32_t decode(const std::uint8_t* p, const std::uint8_t* end, Element* e) {
  const std::uint8_t* q = p;
  if (q >= end) return 0;
  const std::uint8_t b = *q++;
  *e = Element{};
  if (b == 0) {
    e->kind = 0;
    return 1;  // the end of a part
  }
  if (b == 0x80) {
    e->kind = 1;
  } else if (b == 0x81 || b == 0xFE) {
    if (q >= end) return 0;
    e->kind = b == 0x81 ? 1 : 5;
    e->value = *q++;
  } else if (b < 0x80) {
    e->kind = 1;
    e->value = b;
  } else if ((b & 0x8F) == 0x8C) {
    e->kind = 4;
    e->value = static_cast<std::uint8_t>(1u << ((b >> 4) & 7));
  } else if ((b & 0x83) == 0x82) {
    e->kind = 2;
    e->value = (b >> 2) & 0x1F;
  } else if ((b & 0x8F) == 0x88) {
    e->kind = 6;
    e->value = (b >> 4) & 7;
  } else if ((b & 0x9F) == 0x90) {
    e->kind = 7;
    e->value = (b >> 5) & 3;
  } else if ((b & 0x81) == 0x81) {
    e->kind = 3;
    e->value = (b >> 1) & 0x3F;
  } else {
    return 0;
  }
  if (q < end && *q == 0xFF) {
    if (q + 1 >= end) return 0;
    e->modifier = q[1];
    q += 2;
  }
  if (q + 2 > end) return 0;
  e->position = static_cast<std::uint16_t>(q[0] | q[1] << 8);
  q += 2;
  return static_cast<std::int32_t>(q - p);
}

struct Group {
  std::uint32_t number = 0;  // 1-based index in the section
  const std::uint8_t* key = nullptr;
  std::uint8_t keyLength = 0;
  std::vector<std::span<const Element>> parts;  // without the ending 0, over elements
  std::vector<Element> elements;
};

bool sameElement(const Element& a, const Element& b) {
  return a.kind == b.kind && a.value == b.value && a.modifier == b.modifier && a.position == b.position;
}

constexpr std::size_t kNoFailure = static_cast<std::size_t>(-1);

// The stretch a part covers, inclusive; empty while lo > hi.
struct Span {
  std::int32_t lo = 1, hi = 0;
  bool empty() const { return lo > hi; }
  void add(std::int32_t a, std::int32_t b) {
    if (a > b) return;
    if (empty()) {
      lo = a;
      hi = b;
    } else {
      lo = std::min(lo, a);
      hi = std::max(hi, b);
    }
  }
};

// A rule group as decoded from its body. The decoding depends on the body's bytes alone, so a group read again,
// in another run over the same rules, is decoded once.
struct DecodedGroup {
  std::uint32_t start = 0;  // the group's place in the stream
  bool swap = false;
  std::vector<std::uint8_t> bytes;  // its body, which the key points into
  Group group;

  bool same(std::uint32_t at, bool swapped, const std::uint8_t* body, std::uint32_t size) const {
    return start == at && swap == swapped && bytes.size() == size && std::memcmp(bytes.data(), body, size) == 0;
  }

  // 0, or -2 (malformed).
  int read(std::uint32_t index, std::uint32_t at, bool swapped, const std::uint8_t* body, std::uint32_t size) {
    start = at;
    swap = swapped;
    bytes.assign(body, body + size);
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* end = p + size;
    group.number = index + 1;
    auto u32 = [&](std::uint32_t* v) {
      if (end - p < 4) return false;
      std::memcpy(v, p, 4);
      if (swap) BB_swab4(v);
      p += 4;
      return true;
    };
    std::uint32_t word = 0;
    if (!u32(&word)) return AO_BAD_INPUT;
    if (word == 0xFFFFFFFF) {
      if (p >= end) return AO_BAD_INPUT;
      group.keyLength = *p++;
      if (end - p < group.keyLength) return AO_BAD_INPUT;
      group.key = group.keyLength ? p : nullptr;
      p += group.keyLength;
      if (!u32(&word)) return AO_BAD_INPUT;
    }
    if (word == 0) return AO_BAD_INPUT;
    std::uint32_t count = 0;
    if (!u32(&count)) return AO_BAD_INPUT;
    std::vector<std::size_t> partEnds;
    for (std::uint32_t k = 1; k < count; ++k) {
      for (;;) {
        Element e;
        const std::int32_t n = decode(p, end, &e);
        if (n == 0) return AO_BAD_INPUT;
        p += n;
        if (e.kind == 0 && n == 1) break;
        group.elements.push_back(e);
      }
      partEnds.push_back(group.elements.size());
    }
    std::size_t from = 0;
    group.parts.reserve(partEnds.size());
    for (const std::size_t to : partEnds) {
      group.parts.emplace_back(group.elements.data() + from, to - from);
      from = to;
    }
    return 0;
  }
};

// The groups this thread decoded, by stream and index; an entry serves only a body of the same bytes.
std::map<std::pair<const BB_DbHndlTag*, std::uint32_t>, std::shared_ptr<const DecodedGroup>>& decodedGroups() {
  thread_local std::map<std::pair<const BB_DbHndlTag*, std::uint32_t>, std::shared_ptr<const DecodedGroup>> groups;
  // Rules of many voices come and go: those of the voices in use are soon decoded again.
  if (groups.size() > 4096) groups.clear();
  return groups;
}

struct Parser {
  X_FIFO* arena;
  AO_TextLayer* layer;
  BB_DbHndlTag* stream;
  std::int32_t length;
  int runStep = 1;                // -1 right to left
  std::uint32_t ruleSection = 0;  // the first group
  std::uint32_t groupCount = 0;
  std::uint8_t* work = nullptr;
  std::uint32_t workSize = 0;
  std::uint32_t workUsed = 0;
  int markerCount = 0;

  // A run loads every group at every position, and the sub-rules again within: each group is read once per
  // run, then served from here, with the work buffer's room and the stream's place kept as reading it again
  // would leave them.
  std::vector<std::shared_ptr<const DecodedGroup>> loaded = {};  // by index, empty until read
  std::vector<std::uint32_t> starts = {};                        // where the groups read so far begin
  bool streamBehind = false;                                     // the last load was served without moving the stream
  std::uint32_t streamAt = 0;                                    // where it would stand then

  // Group `index` (0-based), its body counted in the work buffer. 0, -1 (no room) or -2 (malformed).
  int loadGroup(std::uint32_t index, const Group** g) {
    if (index < loaded.size() && loaded[index]) {
      const DecodedGroup& l = *loaded[index];
      streamBehind = true;
      const auto body = static_cast<std::uint32_t>(l.bytes.size());
      if (body > workSize - workUsed) {
        streamAt = l.start + 8;
        return AO_NO_MEMORY;
      }
      workUsed += body;
      streamAt = l.start + 8 + body;
      *g = &l.group;
      return 0;
    }
    streamBehind = false;
    // The groups before it whose places are known need not be walked again.
    std::uint32_t first = std::min<std::uint32_t>(index, static_cast<std::uint32_t>(starts.size()));
    if (first > 0) --first;
    std::uint32_t pos = first < starts.size() ? starts[first] : ruleSection, size = 0, number = 0;
    for (std::uint32_t i = first;; ++i) {
      if (!seekTo(stream, pos) || !readU32(stream, &size)) return AO_BAD_INPUT;
      if (size < 8) return AO_BAD_INPUT;
      if (i == starts.size()) starts.push_back(pos);
      if (i == index) break;
      pos += size;
    }
    if (!readU32(stream, &number)) return AO_BAD_INPUT;
    const std::uint32_t body = size - 8;
    if (body > workSize - workUsed) return AO_NO_MEMORY;
    std::uint8_t* b = work + workUsed;
    if (BB_dbRead(b, 1, static_cast<std::int32_t>(body), stream) != static_cast<std::int32_t>(body))
      return AO_BAD_INPUT;
    workUsed += body;
    std::shared_ptr<const DecodedGroup>& known = decodedGroups()[{stream, index}];
    if (!known || !known->same(pos, stream->swap, b, body)) {
      auto decoded = std::make_shared<DecodedGroup>();
      const int r = decoded->read(index, pos, stream->swap, b, body);
      if (r < 0) return r;
      known = std::move(decoded);
    }
    if (loaded.size() <= index) loaded.resize(index + 1);
    loaded[index] = known;
    *g = &known->group;
    return 0;
  }

  bool AO_checkKey(const Group& g, std::int32_t pos) const {
    if (!g.key) return true;
    const std::uint8_t c = layer->text[pos];
    const std::uint8_t* p = g.key;
    const std::uint8_t* end = g.key + g.keyLength;
    while (end - p >= 2) {
      const std::uint8_t tag = p[0], n = p[1];
      p += 2;
      for (std::uint8_t i = 0; i < n && p < end; ++i, ++p) {
        switch (tag) {
          case 0xB4:
            if (BB_isAttribute(*p, layer->attributes, c)) return true;
            break;
          case 0x94:
            if ((layer->range[pos] & 0x1F) == *p) return true;
            break;
          case 0xA4:
            if ((layer->special[pos] & 0x3F) == *p) return true;
            break;
          case 0xC4:
            if (c == *p) return true;
            break;
          default: break;
        }
      }
    }
    return false;
  }

  // The text runs from 1 to length - 1. Position 0 holds the blank in front of it, which a look back from
  // the start of a left-to-right run may see; a right-to-left run ends before it as a left-to-right one
  // ends at length, so it never covers it.
  bool outside(std::int32_t pos, int step) const { return pos < (step < 0 && runStep < 0 ? 1 : 0) || pos >= length; }

  bool test(const Element& e, std::int32_t pos, int step) const {
    if (outside(pos, step)) return false;
    const std::uint8_t c = layer->text[pos];
    switch (e.kind) {
      case 1: return c == e.value;
      case 2: return (layer->range[pos] & 0x1F) == e.value;
      case 3: return (layer->special[pos] & 0x3F) == e.value;
      case 4: return layer->attributes && BB_isAttribute(e.value, layer->attributes, c);
      case 6: return (layer->range[pos] >> 5) == e.value;
      case 7: return (layer->special[pos] >> 6) == e.value;
      default: return false;
    }
  }

  // Matches elements [first, last) from *pos, moving by step; the stretches of marking elements go
  // into span. 1 matched (*pos after the last element), 0 not (*failAt the failing element), negative
  // on failure.
  int AO_doRule(std::span<const Element> elements, std::size_t first, std::size_t last, std::int32_t* pos, int step,
                int depth, Span* span, std::size_t* failAt) {
    std::int32_t p = *pos;
    for (std::size_t i = first; i < last; ++i) {
      const Element& e = elements[i];
      const std::int32_t before = p;
      bool ok = true;
      if (e.kind == 5) {
        const bool repeats = (e.modifier & (AO_ONE_OR_MORE | AO_ZERO_OR_MORE)) != 0;
        int applied = 0;
        // A repeated group runs again from where it ended for as long as it applies and moves on.
        for (bool again = e.value >= 1 && e.value <= groupCount; again;) {
          const std::uint32_t saved = workUsed;
          const Group* sub = nullptr;
          const int r = loadGroup(e.value - 1u, &sub);
          if (r < 0) return r;
          const std::int32_t from = p;
          const int once = AO_doPart(*sub, &p, step, depth + 1);
          workUsed = saved;
          if (once < 0) return once;
          applied += once;
          again = repeats && once > 0 && p != from && !outside(p, step);
        }
        ok = applied > 0 || (e.modifier & (AO_ZERO_OR_MORE | AO_OPTIONAL));
      } else if (e.kind == 0) {
        ok = true;
      } else if (e.modifier & AO_NEGATED) {
        ok = !test(e, p, step);
      } else if (e.modifier & (AO_ONE_OR_MORE | AO_ZERO_OR_MORE)) {
        while (test(e, p, step)) p += step;
        ok = p != before || (e.modifier & AO_ZERO_OR_MORE);
      } else if (e.modifier & AO_OPTIONAL) {
        if (test(e, p, step)) p += step;
      } else if ((e.modifier & AO_NO_MARK_AT_END) && outside(p, step)) {
        ok = true;
      } else {
        ok = test(e, p, step);
        if (ok) p += step;
      }
      if (!ok && e.position) ok = true;  // an element with a position word counts as matched
      if (!ok) {
        *failAt = i;
        return 0;
      }
      // A positive position may only move on in the direction of the run, so every run ends.
      const auto target = static_cast<std::int16_t>(e.position);
      if (target > 0 && target <= length && (step > 0 ? target > p : target < p)) p = target;
      if (e.marks()) step > 0 ? span->add(before, p - 1) : span->add(p + 1, before);
    }
    *pos = p;
    return 1;
  }

  // Runs group g at *pos in the direction of step. Depth 0 marks every array; a sub-rule marks the arrays
  // from its depth on. The group's number goes to the lowest position of what it covers, in either
  // direction, so that the tokenisers read both alike. 1 when it applied (*pos past what it covered), 0
  // when not, negative on failure.
  int AO_doPart(const Group& g, std::int32_t* pos, int step, int depth) {
    if (depth > kMaxDepth) return 0;
    std::size_t failedAt = kNoFailure;
    std::span<const Element> previous;
    bool anyPrevious = false;
    for (const auto& part : g.parts) {
      // A part that repeats the start of the one before cannot get past the element where that one failed.
      std::size_t shared = 0;
      if (anyPrevious) {
        while (shared < part.size() && shared < previous.size() && sameElement(part[shared], previous[shared]))
          ++shared;
      }
      previous = part;
      anyPrevious = true;
      if (failedAt != kNoFailure && failedAt < shared) continue;
      // The sub-rules of a part that fails leave no record.
      AO_SubMatchLog* log = layer->subMatches;
      const std::int32_t logged = log ? log->count : 0;
      auto forget = [&] {
        if (log) log->count = logged;
      };
      failedAt = kNoFailure;
      // Leading elements that do not mark are the context before the position, looked at in the
      // opposite direction once the rest has matched.
      std::size_t context = 0;
      while (context < part.size() && !part[context].marks() && part[context].kind != 5) ++context;
      Span span;
      std::int32_t p = *pos;
      std::size_t failAt = kNoFailure;
      int r = AO_doRule(part, context, part.size(), &p, step, depth, &span, &failAt);
      if (r < 0) return r;
      if (r == 0) {
        if (context == 0) failedAt = failAt;
        forget();
        continue;
      }
      if (context > 0) {
        std::int32_t q = *pos - step;
        Span none;
        r = AO_doRule(part, 0, context, &q, -step, depth, &none, &failAt);
        if (r < 0) return r;
        if (r == 0) {
          forget();
          continue;
        }
      }
      if (span.empty()) {
        forget();
        continue;
      }
      if (depth > 0 && log && log->records && log->count < log->capacity) {
        log->records[log->count++] = {static_cast<std::uint8_t>(g.number), static_cast<std::int16_t>(span.lo),
                                      static_cast<std::int16_t>(span.hi)};
      }
      // Arrays a sub-rule marked keep its marks; the group takes the positions still unmarked.
      for (int a = depth; a < markerCount; ++a) {
        for (std::int32_t i = span.lo; i <= span.hi; ++i) {
          if (a == depth || layer->markers[a][i] == AO_NO_RULE) {
            layer->markers[a][i] = i == span.lo ? static_cast<std::uint8_t>(g.number) : AO_COVERED;
          }
        }
      }
      *pos = step > 0 ? span.hi + 1 : span.lo - 1;
      return 1;
    }
    return 0;
  }
};

// For each main category of the resource (group 0), the engine's main category, or -1.
std::vector<std::int16_t> AO_mkTranslationValueFromMainSymbols(const std::vector<std::string>& mainSymbols,
                                                               const std::vector<EngineCategory>& engine) {
  std::vector<std::int16_t> mains(mainSymbols.size(), -1);
  for (std::size_t i = 0; i < mainSymbols.size(); ++i) {
    for (std::size_t m = 0; m < engine.size(); ++m) {
      if (mainSymbols[i] == engine[m].name) {
        mains[i] = static_cast<std::int16_t>(m);
        break;
      }
    }
  }
  return mains;
}

// For each of the engine's sub-categories, its index in the resource's group, or -1 (unnamed ones too).
std::vector<std::int16_t> AO_mkTranslationValueFromSubSymbols(const std::vector<std::string>& subSymbols,
                                                              const std::vector<const char*>& subs) {
  std::vector<std::int16_t> t(subs.size(), -1);
  for (std::size_t s = 0; s < subs.size(); ++s) {
    if (!*subs[s]) continue;
    for (std::size_t r = 0; r < subSymbols.size(); ++r) {
      if (subSymbols[r] == subs[s]) {
        t[s] = static_cast<std::int16_t>(r);
        break;
      }
    }
  }
  return t;
}

}  // namespace

BB_DbHndlTag* AO_readBinFile(BB_DbHndlTag* stream) {
  std::uint32_t magic = 0, skip = 0;
  if (!stream || !seekTo(stream, 0) || !readU32(stream, &magic) || magic != AO_MAGIC || !readU32(stream, &skip) ||
      !readU32(stream, &skip))
    return nullptr;
  return stream;
}

void AO_closeBinFile(BB_DbHndlTag*) {}

std::uint8_t* LID_read(X_FIFO* arena, BB_DbHndlTag* stream, std::int16_t* languageId) {
  if (!stream) return nullptr;
  std::uint8_t b[20];
  if (BB_dbReadMultiU8(stream, b, 2) != 0) return nullptr;
  std::uint16_t length = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  if (stream->swap) BB_swab2(&length);
  if (length != 12) {
    BB_dbSeekCurrent(stream, length);
    return nullptr;
  }
  if (BB_dbReadMultiU8(stream, b, 18) != 0) return nullptr;
  std::uint16_t id = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  if (stream->swap) BB_swab2(&id);
  auto* lid = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, 8));
  if (!lid) return nullptr;
  for (int i = 0; i < 8; ++i) lid[i] = b[2 + 7 - i];
  if (languageId) *languageId = static_cast<std::int16_t>(id);
  return lid;
}

void LID_destroy(X_FIFO* arena, std::uint8_t* lid) {
  if (lid) X_FIFO_free(arena, lid);
}

std::uint8_t* ISL_creatIslVectors(X_FIFO* arena, BB_DbHndlTag* stream) {
  if (!stream) return nullptr;
  auto* v = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, 5 * 256));
  if (!v) return nullptr;
  if (BB_dbReadMultiU8(stream, v, 5 * 256) != 0) {
    X_FIFO_free(arena, v);
    return nullptr;
  }
  return v;
}

void ISL_destroyIslVectors(X_FIFO* arena, std::uint8_t* vectors) {
  if (vectors) X_FIFO_free(arena, vectors);
}

std::int16_t** AONLPE_mkTranslationValues(BB_DbHndlTag* stream, X_FIFO* arena, X_FIFO*, std::int32_t* slotsOut) {
  if (!stream || !arena) return nullptr;
  std::uint32_t saved = 0;
  if (!tell(stream, &saved)) return nullptr;
  std::vector<std::vector<std::string>> groups;
  std::uint32_t end = 0;
  const bool ok = readSymbols(stream, &groups, &end);
  seekTo(stream, saved);
  if (!ok || groups.empty()) return nullptr;
  const auto& engine = engineCategories();
  const std::int32_t slots =
      std::max<std::int32_t>(static_cast<std::int32_t>(groups.size()) + 1, AO_CATEGORY_COUNT + 1);
  // One block: the pointers, then the tables.
  std::vector<std::vector<std::int16_t>> tables(static_cast<std::size_t>(slots), std::vector<std::int16_t>{0});
  const std::vector<std::int16_t> mains = AO_mkTranslationValueFromMainSymbols(groups[0], engine);
  tables[0] = mains.empty() ? std::vector<std::int16_t>{0} : mains;
  for (std::size_t i = 0; i < mains.size(); ++i) {
    const std::int16_t m = mains[i];
    if (m < 0 || m >= AO_CATEGORY_COUNT || i == 0 || i >= groups.size()) continue;
    const auto& subs = engine[static_cast<std::size_t>(m)].subs;
    if (subs.empty()) continue;
    tables[static_cast<std::size_t>(m) + 1] = AO_mkTranslationValueFromSubSymbols(groups[i], subs);
  }
  std::size_t words = 0;
  for (const auto& t : tables) words += t.size();
  const std::size_t bytes = sizeof(std::int16_t*) * static_cast<std::size_t>(slots) + words * sizeof(std::int16_t);
  auto** out = static_cast<std::int16_t**>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(bytes)));
  if (!out) return nullptr;
  auto* p = reinterpret_cast<std::int16_t*>(out + slots);
  for (std::int32_t i = 0; i < slots; ++i) {
    out[i] = p;
    std::memcpy(p, tables[static_cast<std::size_t>(i)].data(), tables[static_cast<std::size_t>(i)].size() * 2);
    p += tables[static_cast<std::size_t>(i)].size();
  }
  if (slotsOut) *slotsOut = slots;
  return out;
}

void AONLPE_destroyTranslationValues(std::int16_t** tables, X_FIFO* arena) {
  if (tables) X_FIFO_free(arena, tables);
}

std::uint8_t* AONLPE_mkSubMatchLists(BB_DbHndlTag* stream, X_FIFO* arena, std::int32_t* rowsOut) {
  if (rowsOut) *rowsOut = 0;
  if (!stream || !arena) return nullptr;
  std::uint32_t saved = 0;
  if (!tell(stream, &saved)) return nullptr;
  std::vector<std::vector<std::string>> groups;
  std::uint32_t end = 0;
  const bool ok = readSymbols(stream, &groups, &end);
  seekTo(stream, saved);
  if (!ok || groups.empty()) return nullptr;
  const auto rows = static_cast<std::int32_t>(groups.size());
  std::vector<std::uint8_t> lists(static_cast<std::size_t>(rows) * AO_SUBMATCH_ENTRIES, AO_SUBMATCH_UNSET);
  bool any = false;
  for (std::size_t k = 1; k < groups.size(); ++k) {
    for (std::size_t e = 0; e < groups[k].size() && e < AO_SUBMATCH_ENTRIES; ++e) {
      const std::string& name = groups[k][e];
      if (name.empty()) continue;
      // Group numbers above 253 would read as the tokenisers' marks.
      for (std::size_t n = 1; n < groups[0].size() && n < AO_NO_RULE; ++n) {
        if (groups[0][n] == name) {
          lists[k * AO_SUBMATCH_ENTRIES + e] = static_cast<std::uint8_t>(n);
          any = true;
          break;
        }
      }
    }
  }
  if (!any) return nullptr;
  auto* out = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(lists.size())));
  if (!out) return nullptr;
  std::memcpy(out, lists.data(), lists.size());
  if (rowsOut) *rowsOut = rows;
  return out;
}

namespace {

// The rule loop: at each position the first group whose key lets it through and that applies moves the
// position past what it covered; a position no group applies to is passed. 0, or a negative code.
int AO_doFiles(Parser& P, AO_TextLayer* layer, std::int32_t length, int step) {
  int result = 0;
  std::int32_t pos = step > 0 ? 1 : length - 1;
  while (pos >= 1 && pos < length && result >= 0) {
    bool applied = false;
    for (std::uint32_t g = 0; g < P.groupCount && !applied; ++g) {
      P.workUsed = 0;
      const Group* group = nullptr;
      const int r = P.loadGroup(g, &group);
      if (r < 0) {
        result = r;
        break;
      }
      if (!P.AO_checkKey(*group, pos)) continue;
      for (int a = 0; a < P.markerCount; ++a) layer->markers[a][pos] = AO_NO_RULE;
      const int ran = P.AO_doPart(*group, &pos, step, 0);
      if (ran < 0) {
        result = ran;
        break;
      }
      applied = ran > 0;
    }
    if (result < 0) break;
    if (!applied) {
      for (int a = 0; a < P.markerCount; ++a) layer->markers[a][pos] = AO_NO_RULE;
      pos += step;
    }
  }
  return result;
}

}  // namespace

int AO_parser(X_FIFO* arena, AO_TextLayer* layer, BB_DbHndlTag* stream, std::int32_t length) {
  if (!layer || !stream || !layer->text || !layer->range || !layer->special || !layer->markers || length < 0)
    return AO_BAD_INPUT;
  std::uint32_t here = 0, symDist = 0, ruleDist = 0;
  if (!tell(stream, &here) || !readU32(stream, &symDist) || !readU32(stream, &ruleDist)) return AO_BAD_INPUT;
  // The character table: ranges, then special characters.
  std::uint8_t nRanges = 0, ranges[512], nSpecials = 0, specials[256];
  if (BB_dbReadMultiU8(stream, &nRanges, 1) != 0 || BB_dbReadMultiU8(stream, ranges, 2 * nRanges) != 0 ||
      BB_dbReadMultiU8(stream, &nSpecials, 1) != 0 || BB_dbReadMultiU8(stream, specials, nSpecials) != 0)
    return AO_BAD_INPUT;
  for (std::int32_t i = 0; i < length + 2; ++i) {
    const std::uint8_t c = layer->text[i];
    std::uint8_t cls = AO_NO_RANGE;
    for (int r = 0; r < nRanges; ++r) {
      if (ranges[2 * r] <= c && c <= ranges[2 * r + 1]) {
        cls = static_cast<std::uint8_t>(r + 1);
        break;
      }
    }
    layer->range[i] = static_cast<std::uint8_t>((layer->range[i] & 0xE0) | (cls & 0x1F));
    std::uint8_t idx = AO_NO_SPECIAL;
    for (int s = 0; s < nSpecials; ++s) {
      if (specials[s] == c) {
        idx = static_cast<std::uint8_t>(s + 1);
        break;
      }
    }
    layer->special[i] = static_cast<std::uint8_t>((layer->special[i] & 0xC0) | (idx & 0x3F));
  }
  const std::uint32_t base = here + 4;
  if (ruleDist == 0) {
    // No rules: nothing is marked, the stream goes past the symbol section.
    std::vector<std::vector<std::string>> groups;
    std::uint32_t end = 0;
    if (readSymbols(stream, &groups, &end)) seekTo(stream, end);
    return 0;
  }
  Parser P{arena, layer, stream, length};
  for (std::uint8_t** m = layer->markers; *m; ++m) ++P.markerCount;
  std::uint32_t skip = 0;
  if (!seekTo(stream, base + ruleDist) || !readU32(stream, &skip) || !readU32(stream, &P.groupCount) ||
      !tell(stream, &P.ruleSection))
    return AO_BAD_INPUT;
  const std::uint32_t free = X_LIFO_getFree(arena);
  if (free < 256 + kMinWork) return AO_NO_MEMORY;
  P.workSize = free - 256;
  P.work = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, P.workSize));
  if (!P.work) return AO_NO_MEMORY;
  for (int a = 0; a < P.markerCount; ++a) {
    for (std::int32_t i = 1; i < length; ++i) layer->markers[a][i] = AO_NO_RULE;
  }
  // Right to left runs from the last position down to the first.
  const int step = layer->direction & 0x80 ? -1 : 1;
  P.runStep = step;
  const int result = AO_doFiles(P, layer, length, step);
  if (P.streamBehind) seekTo(stream, P.streamAt);
  X_FIFO_free(arena, P.work);
  return result;
}

std::int32_t AO_POST_strTokMain(const std::uint8_t* markers, std::int32_t count, std::uint8_t* valueOut,
                                std::int32_t* positionOut, std::int32_t* lengthOut) {
  if (valueOut) *valueOut = AO_NO_RULE;
  if (!markers) return 0;
  std::int32_t i = 0;
  while (i < count && (markers[i] == AO_NO_RULE || markers[i] == AO_COVERED)) ++i;
  if (i >= count) return 0;
  if (valueOut) *valueOut = markers[i];
  if (positionOut) *positionOut = i;
  std::int32_t j = i + 1;
  while (j < count && markers[j] == AO_COVERED) ++j;
  if (lengthOut) *lengthOut = j - i;
  return j;
}

std::int32_t AO_POST_strTokSubs(std::int32_t position, std::uint8_t* const* markerArrays, std::int32_t count,
                                std::uint8_t value, std::int32_t* positionOut, std::int32_t* lengthOut) {
  if (!markerArrays || position < 0) return 0;
  for (std::int32_t i = position; i < position + count; ++i) {
    for (std::uint8_t* const* a = markerArrays; *a; ++a) {
      if ((*a)[i] != value) continue;
      std::int32_t j = i + 1;
      while (j < position + count && (*a)[j] == AO_COVERED) ++j;
      if (positionOut) *positionOut = i;
      if (lengthOut) *lengthOut = j - i;
      return j;
    }
  }
  return 0;
}

}  // namespace speech
