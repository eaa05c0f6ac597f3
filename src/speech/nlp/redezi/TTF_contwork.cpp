// The rule interpreter: runs a rule program over the word list.
#include <cstring>

#include "nlp/redezi/TTF.h"

namespace speech {

namespace {

// A program that never settles (a repeating block that always changes something) is stopped here.
constexpr std::uint32_t INSTRUCTION_BUDGET = 2000000;
// Capacity, in 16-bit words, of the local buffers that hold one element's variables; the helpers
// get it as their limit.
constexpr int VARS_CAP = 512;

// Pairs the engine with the sentinel of its word list; the interpreter's state lives in the
// engine. `origin` is where the current attempt at a rule began, `cursor` the element examined
// next and `focus` the element that edits apply to. `restart` is the word where the block's body
// begins and `blockEnd` the word after the block. A rule that misses calls fail() to try from the
// next element, and a pass that runs out of elements goes to endOfPass().
struct Run {
  TTF_Engine* e;
  TTF_Element* head;

  // The list is a ring closed by its sentinel, so stepping past the last element or before the
  // first one both arrive here, and no null test is needed.
  bool atEnd(const TTF_Element* x) const { return x == head; }

  // Reads by word index, not byte offset. An index outside the program yields 0 and records an
  // error, but an earlier status is kept so that the first cause is reported. Since 0 is also a
  // legal word, callers have to look at `status` after reading.
  std::int16_t word(std::int32_t at) {
    if (at < 0 || at >= e->progWords) {
      if (!e->status) e->status = TTF_ST_BAD_PROGRAM;
      return 0;
    }
    return ttf_word(e->prog + static_cast<std::size_t>(at) * 2);
  }
  std::int16_t next() { return word(e->pc++); }

  // Two 32-bit numbers are stored high word first: 0x0001, 0x0002 gives the value 0x00010002. `pc`
  // is not moved, so callers working from it add 4 themselves. The unsigned casts stop a low word
  // with its top bit set from spilling into the high half.
  std::int32_t pattern(std::int32_t at, std::int32_t* mask) {
    const auto hi = static_cast<std::uint16_t>(word(at)), lo = static_cast<std::uint16_t>(word(at + 1));
    const auto mh = static_cast<std::uint16_t>(word(at + 2)), ml = static_cast<std::uint16_t>(word(at + 3));
    *mask = static_cast<std::int32_t>((std::uint32_t{mh} << 16) | ml);
    return static_cast<std::int32_t>((std::uint32_t{hi} << 16) | lo);
  }
  // A bit can cause a mismatch only if it is set in both the mask and the element's `feat`. With
  // cls 3, value 1 and mask 3, bit 2 differs: feat 1 still matches, feat 3 does not.
  bool matches(const TTF_Element* x, std::int32_t value, std::int32_t mask) const {
    return ((x->cls ^ value) & mask & x->feat) == 0;
  }

  // Walking over the focus element releases it, so that a later focusSet() in the same attempt can
  // succeed.
  void cursorForward() {
    if (e->cursor == e->focus) e->focusTaken = false;
    e->cursor = e->cursor->next;
  }

  // Starts another pass from the first element if the block repeats and something changed,
  // otherwise leaves the block. `changed` is cleared first, so each further pass has to earn the
  // next one.
  void endOfPass() {
    e->pc = e->restart;
    if (e->repeat && e->changed) {
      e->changed = false;
      e->focusTaken = false;
      e->origin = e->cursor = e->focus = head->next;
    } else {
      e->pc = e->blockEnd;
    }
  }

  // Gives up the attempt at `origin` and runs the block's body again one element further on. Once
  // `origin` is the sentinel there is nowhere left to start, and the pass ends.
  void fail() {
    if (atEnd(e->origin)) {
      endOfPass();
      return;
    }
    if (e->origin == e->focus) e->focusTaken = false;
    e->origin = e->origin->next;
    e->cursor = e->origin;
    e->pc = e->restart;
  }

  // Refuses to move a focus that is marked taken. It does not set that mark itself: ELEM_DELINS
  // sets it on inserting and VAR_MVAR when the focus is not the origin.
  void focusSet() {
    if (e->focusTaken) {
      fail();
      return;
    }
    e->focus = e->cursor;
    e->cursor = e->cursor->next;
  }

  // An element code is a byte offset into the element table, and is good only if a record starts
  // exactly there.
  bool codeOk(int code) {
    if (ttf_elemRecord(e, code, nullptr)) return true;
    if (!e->status) e->status = TTF_ST_BAD_PROGRAM;
    return false;
  }

  // The selected value of a byte-valued variable, by the load selector's position.
  static int position(std::uint16_t selector, int n) {
    // Bits 9 to 15 hold a signed 7-bit position, and negative ones count from the end. With n = 3,
    // -2 gives 2, the last value, and -1 gives 3, the place just after it, which only an insert
    // can use.
    int p = (selector >> 9) & 0x7F;
    if (p & 0x40) p -= 0x80;
    return p >= 0 ? p : n + 1 + p;
  }

  int tst_elem(std::int32_t at, std::int32_t* end);
  void ELEM_DELINS();
  void VAR_MVAR();
  void step();
};

// Tests the cursor element against the record at `at` and returns 0 on a match. A result of 1
// means a miss or an error, so callers check `status` to tell them apart. The optional parts
// follow the header in the order code, pattern, variable tests. Values stored along the way stay
// stored even if a later test misses.
int Run::tst_elem(std::int32_t at, std::int32_t* end) {
  const auto header = static_cast<std::uint16_t>(word(at));
  // The length is in bytes and includes the header. 0xA00A means 10 bytes, or 5 words: header,
  // code, and one comparison of 3 words.
  const int len = header & 0x0FFE;
  *end = at + len / 2;
  // A length below 2 would not even cover the header, and a record reaching past the program
  // cannot be skipped over.
  if (len < 2 || *end > e->progWords) {
    if (!e->status) e->status = TTF_ST_BAD_PROGRAM;
    return 1;
  }
  const TTF_Element* x = e->cursor;
  std::int32_t p = at + 1;
  if (header & 0x8000) {
    if (x->code != word(p++)) return 1;
  }
  if (header & 0x4000) {
    std::int32_t mask = 0;
    const std::int32_t value = pattern(p, &mask);
    p += 4;
    if (!matches(x, value, mask)) return 1;
  }
  if (header & 0x2000) {
    // A variable test takes at least two words, so a single word left over is ignored.
    while (p + 1 < *end) {
      const int variable = (static_cast<std::uint16_t>(word(p)) >> 8) & 0xFF;
      const auto sel = static_cast<std::uint16_t>(word(p + 1));
      std::uint16_t values[VARS_CAP];
      const int n = ttf_findVar(e, x, variable, values, VARS_CAP);
      // An absent variable and an empty one both miss; past this line values[0] and values[n - 1]
      // exist.
      if (n <= 0) return 1;
      int v;
      if (variable >= 128) {
        v = static_cast<std::int16_t>(values[0]);
      } else {
        // Bit 0x80 takes the last value instead of the first, and bit 0x40 its high byte, which is
        // signed, instead of the unsigned low byte. From 0xFE05 the high byte gives -2 and the low
        // byte 5.
        const std::uint16_t w = (sel & 0x80) ? values[n - 1] : values[0];
        v = (sel & 0x40) ? static_cast<std::int8_t>(w >> 8) : (w & 0xFF);
      }
      const int op = sel & 0x3F;
      // Operations 0 to 12 and 18 store the value instead of testing it, and have no operand word.
      // 0, 6, 12 and 18 fill aux[0] to aux[3], 1 to 5 fill capture[0] to capture[4], and 7 to 11
      // fill capture[5] to capture[9].
      if (op <= 18 && op != 13 && op != 14 && op != 15 && op != 16 && op != 17) {
        if (op == 0)
          e->aux[0] = static_cast<std::int16_t>(v);
        else if (op <= 5)
          e->capture[op - 1] = static_cast<std::int16_t>(v);
        else if (op == 6)
          e->aux[1] = static_cast<std::int16_t>(v);
        else if (op <= 11)
          e->capture[op - 2] = static_cast<std::int16_t>(v);
        else if (op == 12)
          e->aux[2] = static_cast<std::int16_t>(v);
        else
          e->aux[3] = static_cast<std::int16_t>(v);
        p += 2;
        continue;
      }
      // A comparison has a third word, the signed operand.
      const int operand = word(p + 2);
      p += 3;
      bool pass;
      switch (op) {
        case 24: pass = v < operand; break;
        case 30: pass = v <= operand; break;
        case 36: pass = v == operand; break;
        case 44: pass = v != operand; break;
        case 52: pass = v >= operand; break;
        case 60: pass = v > operand; break;
        // An unknown operation stops the whole program instead of counting as a plain miss.
        default: e->status = TTF_ST_TEST_OP; return 1;
      }
      if (!pass) return 1;
    }
  }
  return 0;
}

// Replaces a stretch of elements starting at the focus with new ones built from table records.
// Elements of the stretch are overwritten first, free ones are taken when it runs out, and any
// surplus goes back to the free list. The position is then rebuilt around the result.
void Run::ELEM_DELINS() {
  const auto rw = static_cast<std::uint16_t>(next());
  // The high byte counts deletions and the low byte holds twelve times the number of inserts:
  // 0x0218 deletes 2 and inserts 24 / 12 = 2.
  const int inserts = (rw & 0xFF) / 12;
  const int deletes = rw >> 8;
  const std::int32_t codes = e->pc;
  // All codes are checked before the list is touched, so a bad one leaves the words as they were,
  // and the record lookup further down can rely on finding its record.
  for (int i = 0; i < inserts; ++i)
    if (!codeOk(word(codes + i))) return;
  e->pc += inserts;
  // A code read past the end of the program comes back as 0, which may be a good code; the status
  // still shows the failure.
  if (e->status) return;
  // 1-2: the deleted stretch stays linked (with its blocks spliced in) so that the inserts reuse it.
  e->cursor = e->focus;
  // `origin` may itself be deleted, so its predecessor is remembered to find the place again.
  TTF_Element* noted = e->origin->prev;
  TTF_Element* stretchStart = e->focus;
  std::int16_t s1 = 0, s2 = 0;
  bool notedDeleted = false;
  // Reaching the sentinel ends the count early, so asking for more deletions than there are
  // elements is harmless to the ring.
  for (int i = 0; i < deletes && !atEnd(e->cursor); ++i) {
    TTF_Element* x = e->cursor;
    if (x == noted) notedDeleted = true;
    // The marks of the last deleted element pass to all the inserts; with no deletions they are 0.
    s1 = x->sync1;
    s2 = x->sync2;
    TTF_Element* after = x;
    // Splices the chain in behind its owner in the same order. The next link is read first because
    // linking overwrites it. The cursor then moves past the spliced elements, so they join the
    // stretch without using up the deletion count.
    for (TTF_Element* b = x->ext; b;) {
      TTF_Element* nb = b->next;
      ttf_linkBefore(after->next, b);
      after = b;
      b = nb;
    }
    // The chained elements now belong to the list and must not be reachable from their former
    // owner too.
    x->ext = nullptr;
    e->cursor = after->next;
  }
  // This happens when the focus lies before the origin. The element in front of the stretch
  // survives, and has to be looked up while the stretch is still linked.
  if (notedDeleted) noted = stretchStart->prev;
  // 3: reuse in place, then take free elements.
  for (int i = 0; i < inserts; ++i) {
    const int code = word(codes + i);
    e->focusTaken = true;
    TTF_Element* target = e->focus;
    // Focus and cursor meet once the stretch is used up, or at once if nothing was deleted. New
    // elements then go in before the cursor, which keeps the inserts in program order.
    if (e->focus == e->cursor) {
      target = get_free_el(e);
      if (!target) {
        // Leaves the loop rather than the method, so the steps below still put the pointers in
        // order before the status stops the run.
        e->status = TTF_ST_NO_ELEMENT;
        break;
      }
      ttf_linkBefore(e->cursor, target);
    }
    const std::uint8_t* r = ttf_elemRecord(e, code, nullptr);
    // A reused element still carries its former contents, so these fields are all set anew.
    target->ext = nullptr;
    target->varSize = 0;
    target->code = static_cast<std::int16_t>(code);
    target->sync1 = s1;
    target->sync2 = s2;
    // Bytes 4 to 7 of the record give the class bits and bytes 8 to 11 the `feat` bits, high word
    // first.
    target->cls = static_cast<std::int32_t>((std::uint32_t{static_cast<std::uint16_t>(ttf_word(r + 4))} << 16) |
                                            static_cast<std::uint16_t>(ttf_word(r + 6)));
    target->feat = static_cast<std::int32_t>((std::uint32_t{static_cast<std::uint16_t>(ttf_word(r + 8))} << 16) |
                                             static_cast<std::uint16_t>(ttf_word(r + 10)));
    e->focus = target->next;
  }
  // 4: what was not reused.
  while (e->focus != e->cursor) {
    TTF_Element* x = e->focus;
    // The successor has to be read before the element is moved to the free list.
    e->focus = x->next;
    ttf_unlink(x);
    x->ext = nullptr;
    ttf_linkBefore(&e->freeList, x);
  }
  // 5-6.
  e->origin = noted->next;
  // The focus ends on the last inserted element or, with no inserts, on the element before the
  // removed stretch.
  e->focus = e->cursor->prev;
  e->changed = true;
  if (e->status) return;
  // Looks ahead without moving `pc`. If opcode 16 follows, its work is done here: the origin moves
  // on one element, stopping at the sentinel, and the block's body starts again.
  if (word(e->pc) == 16) {
    e->focus = e->focus->next;
    e->origin = atEnd(e->origin) ? e->origin : e->origin->next;
    e->cursor = e->origin;
    e->pc = e->restart;
  }
}

// Sets, inserts or removes a value of one variable of the focus element, taking the new value from
// `acc`. The variables are gathered into a local buffer, edited there and written back at the end,
// so an early return leaves the element as it was. `changed` is not set, so such an edit does not
// by itself bring another pass.
void Run::VAR_MVAR() {
  const auto opw = static_cast<std::uint16_t>(next());
  const int v = opw & 0xFF;
  const int kind = opw >> 8;
  // Variables below 128 hold byte values and come with a selector word; the others have none, and
  // reading one would put `pc` out of step.
  const std::uint16_t sel = v < 128 ? static_cast<std::uint16_t>(next()) : 0;
  if (e->status) return;
  TTF_Element* f = e->focus;
  if (f != e->origin) e->focusTaken = true;
  if (atEnd(f)) return;
  const bool byteValued = v < 128;
  const auto low = static_cast<std::uint16_t>(e->acc & (byteValued ? 0xFF : 0xFFFF));
  // Replaces one half of a word and keeps the other. With 0x56 in `low`, 0x1234 becomes 0x5634 if
  // bit 0x80 is set and 0x1256 if not.
  auto putByte = [&](std::uint16_t w) -> std::uint16_t {
    return (sel & 0x80) ? static_cast<std::uint16_t>((w & 0x00FF) | (low << 8))
                        : static_cast<std::uint16_t>((w & 0xFF00) | low);
  };
  std::uint16_t words[VARS_CAP];
  int count = ttf_gatherVars(f, words, VARS_CAP);
  int insertAt = 0;
  int at = cw_el_var(words, count, v, &insertAt);
  // Kind 0 is a plain set, 1 to 127 insert, and 128 upwards remove.
  const bool remove = kind >= 128, insert = kind >= 1 && kind <= 127;
  if (at < 0) {
    std::uint16_t defaults[64];
    const int n = ttf_findVar(e, f, v, defaults, 63);
    if (n < 0) {
      // Nowhere: only a word-valued set or an insert creates it.
      if (remove || (!insert && byteValued)) return;
      if (!mk_varspc(words, &count, VARS_CAP, insertAt, 4)) {
        e->status = TTF_ST_NO_ELEMENT;
        return;
      }
      // An entry starts with the variable number in the high byte and the entry's length in bytes,
      // itself included, in the low byte. Variable 5 with one value gives 0x0504.
      words[insertAt] = static_cast<std::uint16_t>((v << 8) | 4);
      words[insertAt + 1] = byteValued ? putByte(0) : low;
      ttf_scatterVars(e, f, words, count);
      return;
    }
    // Only among the defaults: copy it, then apply the operation to the copy.
    if (!mk_varspc(words, &count, VARS_CAP, insertAt, 2 + 2 * n)) {
      e->status = TTF_ST_NO_ELEMENT;
      return;
    }
    words[insertAt] = static_cast<std::uint16_t>((v << 8) | ((1 + n) * 2));
    for (int i = 0; i < n; ++i) words[insertAt + 1 + i] = defaults[i];
    at = insertAt;
  }
  // The reverse of that length: 8 bytes are 4 words, so 3 values.
  int n = (words[at] & 0xFF) / 2 - 1;
  // An entry that claims more than was gathered is cut to what is there, which keeps the moves
  // below inside the buffer.
  if (at + 1 + n > count) n = count - at - 1;
  auto setLength = [&](int values) { words[at] = static_cast<std::uint16_t>((v << 8) | ((1 + values) * 2)); };
  if (remove) {
    if (!byteValued) {
      // Removing a word-valued variable drops all its values but keeps the entry with length 2, so
      // the next lookup finds an empty entry and does not turn to the defaults.
      std::memmove(words + at + 1, words + at + 1 + n, static_cast<std::size_t>(count - at - 1 - n) * 2);
      count -= n;
      setLength(0);
    } else if (n == 0) {
      e->status = TTF_ST_EMPTY_REMOVE;
      return;
    } else {
      const int p = position(sel, n);
      if (p < 0 || p >= n) return;
      // Closes the gap left by value p. With at = 0, count = 4 and p = 1, one word moves from
      // index 3 to index 2.
      std::memmove(words + at + 1 + p, words + at + 2 + p, static_cast<std::size_t>(count - at - 2 - p) * 2);
      --count;
      setLength(n - 1);
    }
  } else if (insert) {
    if (byteValued) {
      const int p = position(sel, n);
      // p equal to n is allowed here and appends. The limit keeps an entry to 62 values, whose 126
      // bytes fit the length byte.
      if (p < 0 || p > n || n >= 62) return;
      if (!mk_varspc(words, &count, VARS_CAP, at + 1 + p, 2)) {
        e->status = TTF_ST_NO_ELEMENT;
        return;
      }
      words[at + 1 + p] = putByte(0);
      setLength(n + 1);
    } else if (n == 0) {
      if (!mk_varspc(words, &count, VARS_CAP, at + 1, 2)) {
        e->status = TTF_ST_NO_ELEMENT;
        return;
      }
      // A word-valued insert adds a value only to an empty entry; otherwise it overwrites the
      // first value, as a set does.
      words[at + 1] = low;
      setLength(1);
    } else {
      words[at + 1] = low;
    }
  } else if (byteValued) {
    const int p = position(sel, n);
    // A position outside the entry changes no value, though a copy made from the defaults is still
    // written back.
    if (p >= 0 && p < n) words[at + 1 + p] = putByte(words[at + 1 + p]);
  } else if (n == 0) {
    e->status = TTF_ST_EMPTY_SET;
    return;
  } else {
    words[at + 1] = low;
  }
  ttf_scatterVars(e, f, words, count);
}

std::int32_t clampAcc(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Keeps the low 32 bits. Callers compute in 64 bits first, so an overflow wraps round instead of
// being undefined.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Runs one instruction. Handlers that miss or finish a pass redirect `pc` through fail() or
// endOfPass(), so nothing after those calls may move it again.
void Run::step() {
  const std::int32_t opAt = e->pc;
  const int op = next();
  if (e->status) return;
  // Scans from the cursor to the first match and makes it the origin, so a later fail() resumes
  // just behind it. Finding none ends the pass.
  auto forwardSearch = [&](bool byCode, bool focus) {
    std::int32_t mask = 0, value = 0;
    int code = 0;
    if (byCode) {
      code = next();
    } else {
      value = pattern(e->pc, &mask);
      e->pc += 4;
    }
    if (e->status) return;
    // After an edit has taken the focus, the search goes on behind that element, so the rule does
    // not match its own result again.
    if (focus && e->focusTaken) {
      e->cursor = e->focus->next;
      e->focusTaken = false;
    }
    TTF_Element* x = e->cursor;
    while (!atEnd(x) && !(byCode ? x->code == code : matches(x, value, mask))) x = x->next;
    if (atEnd(x)) {
      endOfPass();
      return;
    }
    e->origin = x;
    if (focus) e->focus = x;
    e->cursor = x->next;
  };
  auto forwardTest = [&](bool byCode, int how) {  // how: 0 focus-set, 1 move or fail, 2 move or nothing
    std::int32_t mask = 0, value = 0;
    int code = 0;
    if (byCode) {
      code = next();
    } else {
      value = pattern(e->pc, &mask);
      e->pc += 4;
    }
    if (e->status) return;
    // Running out of elements ends the pass even for the optional form; only a mismatch is let
    // through there.
    if (atEnd(e->cursor)) {
      endOfPass();
      return;
    }
    const bool hit = byCode ? e->cursor->code == code : matches(e->cursor, value, mask);
    if (hit) {
      if (how == 0)
        focusSet();
      else
        cursorForward();
    } else if (how != 2) {
      fail();
    }
  };
  auto backwardTest = [&](bool byCode, bool optional) {
    std::int32_t mask = 0, value = 0;
    int code = 0;
    if (byCode) {
      code = next();
    } else {
      value = pattern(e->pc, &mask);
      e->pc += 4;
    }
    if (e->status) return;
    // Running off the front fails this attempt alone, because a start further on may have enough
    // elements before it.
    if (atEnd(e->cursor)) {
      fail();
      return;
    }
    const bool hit = byCode ? e->cursor->code == code : matches(e->cursor, value, mask);
    if (hit)
      e->cursor = e->cursor->prev;
    else if (!optional)
      fail();
  };
  // Matches one record several times. 0x0103 demands one match and then takes up to three more;
  // the cursor stops at the first element that does not fit.
  auto repetition = [&](bool forward) {
    const auto cw = static_cast<std::uint16_t>(next());
    const int required = cw >> 8, optional = cw & 0xFF;
    const std::int32_t rec = e->pc;
    std::int32_t end = rec;
    for (int i = 0; i < required; ++i) {
      if (atEnd(e->cursor)) {
        if (forward)
          endOfPass();
        else
          fail();
        return;
      }
      if (tst_elem(rec, &end) != 0) {
        if (!e->status) fail();
        return;
      }
      if (forward)
        cursorForward();
      else
        e->cursor = e->cursor->prev;
    }
    for (int i = 0; i < optional && !atEnd(e->cursor); ++i) {
      if (tst_elem(rec, &end) != 0) break;
      if (forward)
        cursorForward();
      else
        e->cursor = e->cursor->prev;
    }
    if (e->status) return;
    if (required == 0 && optional == 0) tst_elem(rec, &end);
    // No test ran because the cursor was already at the end, so the record's length is read here
    // to step over it.
    if (end == rec) {
      const int len = static_cast<std::uint16_t>(word(rec)) & 0x0FFE;
      end = rec + len / 2;
    }
    e->pc = end;
  };
  // Adds a quarter of the divisor, away from zero, before truncating. Dividing by 4, 7 becomes 8 /
  // 4 = 2 and 6 becomes 7 / 4 = 1. On a zero divisor `acc` is kept and the opcode's own status
  // stops the run.
  auto division = [&](int divisor, std::int16_t zeroStatus) {
    if (divisor == 0) {
      e->status = zeroStatus;
      return;
    }
    std::int64_t a = e->acc;
    const std::int64_t bias = divisor >> 2 < 0 ? -(divisor >> 2) : divisor >> 2;
    a = a >= 0 ? a + bias : a - bias;
    e->acc = wrap(a / divisor);
  };
  // Limits the count to 0 to 31, since shifting a 32-bit number by a negative count or by 32 and
  // more is undefined.
  auto shiftCount = [&]() {
    int s = next();
    return s < 0 ? 0 : (s > 31 ? 31 : s);
  };
  switch (op) {
    case 0: break;
    case 4: e->status = TTF_ST_END; break;
    case 8:
    case 12: {
      const std::int32_t skipAt = e->pc;
      const int skip = next();
      // The skip is in bytes from the skip word itself: at word 2, a skip of 20 puts the block's
      // end at word 12.
      e->blockEnd = skipAt + skip / 2;
      e->restart = e->pc;
      e->origin = e->cursor = e->focus = head->next;
      e->changed = false;
      e->focusTaken = false;
      e->repeat = op == 12;
      break;
    }
    case 16:
      // The rule has done its work; fail() serves here just to move on to the next starting
      // element.
      e->changed = true;
      fail();
      break;
    // Opcodes 64 to 80 compare codes; 84 to 100 are the same five operations with a bit pattern.
    case 64: forwardSearch(true, true); break;
    case 68: forwardTest(true, 0); break;
    case 72: forwardSearch(true, false); break;
    case 76: forwardTest(true, 1); break;
    case 80: forwardTest(true, 2); break;
    case 84: forwardSearch(false, true); break;
    case 88: forwardTest(false, 0); break;
    case 92: forwardSearch(false, false); break;
    case 96: forwardTest(false, 1); break;
    case 100: forwardTest(false, 2); break;
    case 104: {
      if (atEnd(e->cursor)) {
        endOfPass();
        break;
      }
      std::int32_t end = e->pc;
      if (tst_elem(e->pc, &end) == 0) {
        // `pc` must move first, because focusSet() may fail and send it back to `restart`.
        e->pc = end;
        focusSet();
      } else if (!e->status) {
        fail();
      }
      break;
    }
    case 108: repetition(true); break;
    case 124: backwardTest(true, false); break;
    case 128: backwardTest(true, true); break;
    case 144: backwardTest(false, false); break;
    case 148: backwardTest(false, true); break;
    case 156: repetition(false); break;
    case 176:
      if (!atEnd(e->focus)) e->focus = e->focus->next;
      break;
    case 180: {
      const int k = next() & 0xFF;
      if (e->status) break;
      if (k == 0) {
        e->status = TTF_ST_DELETE0;
        break;
      }
      // Same precaution as in ELEM_DELINS: if the origin's predecessor is deleted, the element
      // before the focus takes its place.
      TTF_Element* noted = e->origin->prev;
      TTF_Element* x = e->focus;
      TTF_Element* before = x->prev;
      bool notedDeleted = false;
      for (int i = 0; i < k && !atEnd(x); ++i) {
        TTF_Element* nx = x->next;
        if (x == noted) notedDeleted = true;
        ttf_unlink(x);
        ttf_freeElement(e, x);
        x = nx;
      }
      if (notedDeleted) noted = before;
      e->changed = true;
      e->focus = e->origin = e->cursor = noted->next;
      e->pc = e->restart;
      break;
    }
    case 184:
      // Starting one element later makes a pure insertion land after the focus instead of before
      // it.
      if (!atEnd(e->focus)) e->focus = e->focus->next;
      ELEM_DELINS();
      break;
    case 188: ELEM_DELINS(); break;
    case 192:
    case 196: {
      if (op == 192 && !atEnd(e->focus)) e->focus = e->focus->next;
      std::int32_t clr = 0;
      const std::int32_t set = pattern(e->pc, &clr);
      e->pc += 4;
      if (e->status || atEnd(e->focus)) break;
      // The first pair of words gives the bits to set and the second those to clear. With set 1
      // and clear 2, cls 2 becomes 1 and feat 1 becomes 2.
      e->focus->cls = (e->focus->cls & ~clr) | set;
      e->focus->feat = (e->focus->feat & ~set) | clr;
      e->changed = true;
      break;
    }
    case 200: {
      if (atEnd(e->origin) || atEnd(e->cursor)) {
        endOfPass();
        break;
      }
      TTF_Element* x = e->cursor;
      // Looks for two neighbours with the same code, the first of which has both class bits. The
      // search stops before the last element because that one has no neighbour.
      while (!atEnd(x) && !atEnd(x->next) && !(x->code == x->next->code && (x->cls & 2) && (x->cls & 65536)))
        x = x->next;
      if (atEnd(x) || atEnd(x->next)) {
        endOfPass();
        break;
      }
      x->cls |= 4;
      // `feat` gets the bit as well, since matches() ignores class bits that `feat` lacks.
      x->feat |= 4;
      x->next->cls |= 4;
      x->next->feat |= 4;
      e->focus = x;
      e->changed = true;
      e->focusTaken = false;
      // Going on from the second of the pair lets it pair with its own successor, so a longer run
      // is marked throughout.
      e->origin = e->cursor = x->next;
      e->pc = e->restart;
      break;
    }
    case 204:
      if (e->focus == head->next || atEnd(e->focus))
        fail();
      else
        e->cursor = e->focus->prev;
      break;
    case 208: e->cursor = head->next; break;
    case 212: e->cursor = head->prev; break;
    case 256: {
      // The variable number sits in the high byte here, but in the low byte for VAR_MVAR.
      const int variable = (static_cast<std::uint16_t>(next()) >> 8) & 0xFF;
      const auto sel = variable < 128 ? static_cast<std::uint16_t>(next()) : std::uint16_t{0};
      if (e->status) break;
      e->cursor = e->focus;
      if (atEnd(e->focus)) {
        e->status = TTF_ST_NO_VAR;
        break;
      }
      std::uint16_t values[VARS_CAP];
      const int n = ttf_findVar(e, e->focus, variable, values, VARS_CAP);
      if (n < 0) {
        e->status = TTF_ST_NO_VAR;
      } else if (n == 0) {
        e->status = TTF_ST_NO_VALUE;
      } else if (variable >= 128) {
        e->value = static_cast<std::int16_t>(values[0]);
      } else {
        const int p = position(sel, n);
        // A position outside the entry loads 0, whereas a missing or empty variable stops the
        // program. Bit 0x80 picks the high byte here; in tst_elem it picks the last value.
        const std::uint16_t w = p >= 0 && p < n ? values[p] : 0;
        e->value = (sel & 0x80) ? static_cast<std::int8_t>(w >> 8) : static_cast<std::int16_t>(w & 0xFF);
      }
      break;
    }
    case 260:
      // The limited number stays in `acc` after the store. 260 limits to a signed byte, 264 to an
      // unsigned one, and 268 stores without a limit.
      e->acc = clampAcc(e->acc, -127, 127);
      VAR_MVAR();
      break;
    case 264:
      e->acc = clampAcc(e->acc, 0, 255);
      VAR_MVAR();
      break;
    case 268: VAR_MVAR(); break;
    case 336: e->acc = next(); break;
    case 340: e->acc = e->value; break;
    case 344:
      e->value = static_cast<std::int16_t>(-e->value);
      e->acc = e->value;
      break;
    case 348: e->acc = wrap(std::int64_t{e->acc} + next()); break;
    case 352: e->acc = wrap(std::int64_t{e->acc} + e->value); break;
    case 356: e->acc = wrap(std::int64_t{e->acc} - next()); break;
    case 360: e->acc = wrap(std::int64_t{e->acc} - e->value); break;
    case 364: e->acc = wrap(e->acc < 0 ? -std::int64_t{e->acc} : e->acc); break;
    case 368:
      e->value = next();
      e->acc = wrap(std::int64_t{e->acc} * e->value);
      break;
    case 372: e->acc = wrap(std::int64_t{e->acc} * e->value); break;
    case 376:
    case 384:
      // The immediate forms leave their operand in `value`, so a later instruction can use it
      // again.
      e->value = next();
      if (!e->status) division(e->value, static_cast<std::int16_t>(op == 376 ? 48 : 50));
      break;
    case 380:
    case 388: division(e->value, static_cast<std::int16_t>(op == 380 ? 49 : 51)); break;
    case 392: {
      e->value = next();
      const int s = shiftCount();
      // The product keeps 64 bits until after the shift, so scaling does not lose its top: 1000 *
      // 96 >> 6 gives 1500.
      e->acc = wrap((std::int64_t{e->acc} * e->value) >> s);
      break;
    }
    case 396: {
      const int s = shiftCount();
      for (int i = 0; i < s; ++i) {
        e->acc >>= 1;
        // Copies bit 14 into bit 15 after each step, which keeps a negative 16-bit number negative
        // in the low half: 0x8000 becomes 0xC000, then 0xE000.
        if (e->acc & 0x4000) e->acc |= 0x8000;
      }
      break;
    }
    case 400: e->acc >>= shiftCount(); break;
    case 404: e->acc = wrap(static_cast<std::int64_t>(static_cast<std::uint32_t>(e->acc) << shiftCount())); break;
    case 408:
    case 412: {
      const int q = op == 408 ? 0 : 1;
      // Two rings of 16 values with separate read and write positions. No fill count is kept, so a
      // program has to match its reads to its writes and leave no more than 16 values waiting.
      e->queue[q][e->qw[q]] = static_cast<std::int16_t>(e->acc);
      e->qw[q] = static_cast<std::uint8_t>((e->qw[q] + 1) % 16);
      break;
    }
    case 416:
    case 420: {
      const int q = op == 416 ? 0 : 1;
      e->value = e->queue[q][e->qr[q]];
      e->qr[q] = static_cast<std::uint8_t>((e->qr[q] + 1) % 16);
      break;
    }
    case 424:
    case 428:
    case 432:
    case 436: e->value = e->aux[(op - 424) / 4]; break;
    case 440:
    case 444:
    case 448:
    case 452: e->aux[(op - 440) / 4] = static_cast<std::int16_t>(e->acc); break;
    case 456:
    case 460: {
      const int n = next();
      if (e->status) break;
      // These are the ten slots that tst_elem fills.
      if (n < 0 || n > 9) {
        e->status = TTF_ST_BAD_PROGRAM;
        break;
      }
      if (op == 456)
        e->value = e->capture[n];
      else
        e->capture[n] = static_cast<std::int16_t>(e->acc);
      break;
    }
    case 496:
    case 500:
    // The operand is read just to step over it.
    case 504: next(); break;
    default: e->status = TTF_ST_OPCODE; break;
  }
  (void)opAt;
}

}  // namespace

// Runs a program until some status stops it; the end opcode counts as success and returns 0.
// Positions, flags and queue indexes start afresh, but `acc`, `value`, `aux` and `capture` are not
// reset here. A null program has length 0, so its first fetch reports a bad program.
int contwork_words(TTF_Engine* e, const std::uint8_t* program, std::int32_t words) {
  if (!e) return TTF_ST_BAD_PROGRAM;
  Run run{e, &e->wordList};
  e->prog = program;
  e->progWords = program ? words : 0;
  e->qw[0] = e->qw[1] = e->qr[0] = e->qr[1] = 0;
  e->status = 0;
  // Execution begins at word 1. `restart` is 3 because that is what a block header there, an
  // opcode and its skip word, would set.
  e->pc = 1;
  e->restart = 3;
  e->blockEnd = e->progWords;
  e->origin = e->cursor = e->focus = e->wordList.next;
  e->repeat = e->changed = e->focusTaken = false;
  // A counter of 0 switches the callback off; otherwise it is called after every `yieldCount`
  // instructions.
  e->yieldCounter = e->yieldCB ? e->yieldCount : 0;
  std::uint32_t budget = INSTRUCTION_BUDGET;
  while (e->status == 0) {
    run.step();
    if (e->yieldCounter != 0 && --e->yieldCounter == 0) {
      e->yieldCB(e->cbData);
      e->yieldCounter = e->yieldCount;
    }
    if (--budget == 0 && e->status == 0) e->status = TTF_ST_TOO_LONG;
  }
  // The end status is internal and reported as 0.
  const int status = e->status == TTF_ST_END ? 0 : e->status;
  e->prog = nullptr;
  e->progWords = 0;
  return status;
}

// A section that is absent is not an error: there are no rules to run, and the words stay as they
// are.
int contwork(TTF_Engine* e, int section) {
  std::uint32_t len = 0;
  const std::uint8_t* p = ttf_section(e, section, &len);
  if (!p) return 0;
  return contwork_words(e, p, static_cast<std::int32_t>(len / 2));
}

}  // namespace speech
