// Elements, their lists and their variable lists.
#include <cstring>

#include "nlp/redezi/TTF.h"

namespace speech {

namespace {

constexpr int INLINE_BYTES = TTF_INLINE_WORDS * 2;
constexpr int EXT_BYTES = TTF_EXT_WORDS * 2;

// The first word becomes the high half, and both pass through uint16_t so that a negative low word
// cannot sign-extend over it: words 0x0001 and 0xFFFE give 0x0001FFFE.
std::int32_t join(const std::uint8_t* p) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(ttf_word(p))) << 16) |
                                   static_cast<std::uint16_t>(ttf_word(p + 2)));
}

// The code is the record's byte offset in the elements section, as c_to_el passes it. The links
// are left alone, so this can run on an element that is already in a list.
void initElement(TTF_Engine* engine, TTF_Element* e, int code, const std::uint8_t* record) {
  e->ext = nullptr;
  e->varSize = 0;
  e->code = static_cast<std::int16_t>(code);
  e->sync1 = engine->sync1;
  e->sync2 = engine->sync2;
  e->wordPos = static_cast<std::int16_t>(engine->wordPos);
  e->cls = record ? join(record + 4) : 0;
  e->feat = record ? join(record + 8) : 0;
}

}  // namespace

// A list is a ring through its head, so an empty one points to itself. The code of -1 marks the
// head and stops free_list and disp_els there even if they never meet their end element.
void ttf_listInit(TTF_Element* head) {
  head->next = head;
  head->prev = head;
  head->ext = nullptr;
  head->code = -1;
}

bool ttf_listEmpty(const TTF_Element* head) { return head->next == head; }

// Passing a list head as the first argument appends to that list.
void ttf_linkBefore(TTF_Element* at, TTF_Element* e) {
  e->next = at;
  e->prev = at->prev;
  at->prev->next = e;
  at->prev = e;
}

void ttf_unlink(TTF_Element* e) {
  e->prev->next = e->next;
  e->next->prev = e->prev;
  e->next = e->prev = e;
}

// Returns null when the pool is empty. Fields such as code and the sync words keep their former
// values until the caller sets them.
TTF_Element* get_free_el(TTF_Engine* engine) {
  if (ttf_listEmpty(&engine->freeList)) return nullptr;
  TTF_Element* e = engine->freeList.next;
  ttf_unlink(e);
  e->ext = nullptr;
  e->varSize = 0;
  return e;
}

int free_el(TTF_Engine* engine) {
  int n = 0;
  for (TTF_Element* e = engine->freeList.next; e != &engine->freeList; e = e->next) ++n;
  return n;
}

// The element must already be out of its list. Extension blocks form a null-terminated chain
// through next, which is read before linking into the pool overwrites it.
void ttf_freeElement(TTF_Engine* engine, TTF_Element* e) {
  TTF_Element* b = e->ext;
  e->ext = nullptr;
  while (b) {
    TTF_Element* next = b->next;
    b->ext = nullptr;
    ttf_linkBefore(&engine->freeList, b);
    b = next;
  }
  ttf_linkBefore(&engine->freeList, e);
}

void free_list(TTF_Engine* engine, TTF_Element* from, TTF_Element* to) {
  while (from != to && from->code != -1) {
    TTF_Element* next = from->next;
    ttf_unlink(from);
    ttf_freeElement(engine, from);
    from = next;
  }
}

void free_wlist(TTF_Engine* engine) { free_list(engine, engine->wordList.next, &engine->wordList); }
void free_slist(TTF_Engine* engine) {
  free_list(engine, engine->sentList.next, &engine->sentList);
  // The mark would otherwise point to an element that now sits in the pool.
  engine->sentMark = nullptr;
}
void free_lists(TTF_Engine* engine) {
  free_wlist(engine);
  free_slist(engine);
}

// Returns how many characters were used, or -1 when the pool is empty. Two-character names are
// tried first; an unknown character returns 1 without adding an element, so the caller steps over
// it.
int c_to_el(TTF_Engine* engine, const char* text) {
  std::uint32_t len = 0;
  const std::uint8_t* t = ttf_section(engine, TTF_SEC_ELEMENTS, &len);
  if (!t || len < 2 || !text || !text[0]) return 1;
  const int first = static_cast<std::uint8_t>(text[0]);
  const int second = static_cast<std::uint8_t>(text[1]);
  int found = -1, width = 1;
  for (int pass = 0; pass < 2 && found < 0; ++pass) {
    if (pass == 0 && !second) continue;
    // "AB" is sought as 65 * 256 + 66 = 16706, "A" alone as 65.
    const int want = pass == 0 ? first * 256 + second : first;
    std::uint32_t at = 0;
    while (at + 12 <= len) {
      const std::int16_t rl = ttf_word(t + at);
      // The first word is the record's length in bytes; zero would leave the scan on the same
      // record for good.
      if (rl <= 0) break;
      if ((ttf_word(t + at + 2) & 0xFFFF) == (want & 0xFFFF)) {
        found = static_cast<int>(at);
        width = pass == 0 ? 2 : 1;
        break;
      }
      at += static_cast<std::uint32_t>(rl);
    }
  }
  if (found < 0) return 1;
  TTF_Element* e = get_free_el(engine);
  if (!e) return -1;
  ttf_linkBefore(&engine->wordList, e);
  initElement(engine, e, found, t + found);
  return width;
}

// Running out of elements drops both the word list and the sentence list, not just the part added
// here, and returns 64.
int insert_els(TTF_Engine* engine, bool withSpaces, const char* from, const char* to) {
  auto one = [&](const char* text) {
    const int r = c_to_el(engine, text);
    if (r < 0) {
      free_lists(engine);
      engine->status = TTF_ST_NO_ELEMENT;
    }
    return r;
  };
  if (withSpaces && one(" ") < 0) return 64;
  while (from < to) {
    // The second character is blanked at the end of the range, so a pair cannot reach past it.
    char pair[3] = {from[0], from + 1 < to ? from[1] : '\0', '\0'};
    const int r = one(pair);
    if (r < 0) return 64;
    from += r;
  }
  if (withSpaces && one(" ") < 0) return 64;
  return 0;
}

// Moves the word list to the end of the sentence without copying. The mark remembers where it
// starts, so unappend can take back the latest append but no earlier one.
void append(TTF_Engine* engine) {
  if (ttf_listEmpty(&engine->wordList)) return;
  TTF_Element* first = engine->wordList.next;
  TTF_Element* last = engine->wordList.prev;
  engine->sentMark = first;
  TTF_Element* tail = engine->sentList.prev;
  tail->next = first;
  first->prev = tail;
  last->next = &engine->sentList;
  engine->sentList.prev = last;
  ttf_listInit(&engine->wordList);
}

// Moves everything from the mark to the end of the sentence back into the word list, whose present
// contents are freed first. The mark is then cleared, so a second call does nothing.
void unappend(TTF_Engine* engine) {
  TTF_Element* first = engine->sentMark;
  if (!first || ttf_listEmpty(&engine->sentList)) return;
  free_wlist(engine);
  TTF_Element* last = engine->sentList.prev;
  TTF_Element* before = first->prev;
  before->next = &engine->sentList;
  engine->sentList.prev = before;
  engine->wordList.next = first;
  first->prev = &engine->wordList;
  last->next = &engine->wordList;
  engine->wordList.prev = last;
  engine->sentMark = nullptr;
}

int duplicate(TTF_Engine* engine) {
  TTF_Element* from = engine->sentMark ? engine->sentMark : engine->sentList.next;
  if (from == &engine->sentList) return 0;
  std::uint16_t words[512];
  for (TTF_Element* s = from; s != &engine->sentList; s = s->next) {
    TTF_Element* e = get_free_el(engine);
    if (!e) return 1;
    *e = *s;
    // The structure copy also took the source's extension pointer; keeping it would let two
    // elements own, and later free, the same blocks.
    e->ext = nullptr;
    e->varSize = 0;
    ttf_linkBefore(&engine->wordList, e);
    const int n = ttf_gatherVars(s, words, 512);
    if (!ttf_scatterVars(engine, e, words, n)) return 1;
  }
  return 1;
}

int disp_els(TTF_Engine* engine, TTF_Element* from, TTF_Element* to, char* text, int length) {
  int n = 0;
  for (TTF_Element* e = from; e != to && e->code != -1; e = e->next) {
    const std::uint8_t* r = ttf_elemRecord(engine, e->code, nullptr);
    const int c = r ? static_cast<std::uint16_t>(ttf_word(r + 2)) : 0;
    char name[3] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF), '\0'};
    // One-character codes sit in the low byte.
    if (!name[0]) name[0] = name[1], name[1] = '\0';
    if (text) {
      // One place is kept for the terminator.
      for (int i = 0; i < 2 && name[i]; ++i)
        if (n + 1 < length) text[n++] = name[i];
    } else if (engine->phonCB && name[0]) {
      engine->phonCB(engine->cbData, name);
    }
  }
  if (text && length > 0) text[n < length ? n : length - 1] = '\0';
  return n;
}

// Flattens the inline words and the extension blocks into one array. varSize counts bytes, and
// words beyond the capacity are dropped.
int ttf_gatherVars(const TTF_Element* e, std::uint16_t* words, int capacity) {
  int n = 0;
  const int inlineWords = e->varSize / 2 > TTF_INLINE_WORDS ? TTF_INLINE_WORDS : e->varSize / 2;
  for (int i = 0; i < inlineWords && n < capacity; ++i) words[n++] = e->vars[i];
  for (const TTF_Element* b = e->ext; b; b = b->next) {
    const int bw = b->varSize / 2 > TTF_EXT_WORDS ? TTF_EXT_WORDS : b->varSize / 2;
    for (int i = 0; i < bw && n < capacity; ++i) words[n++] = b->vars[i];
  }
  return n;
}

// Inverse of ttf_gatherVars. Blocks already attached are reused, and the pool is checked before
// anything is written, so a failure leaves the element unchanged.
bool ttf_scatterVars(TTF_Engine* engine, TTF_Element* e, const std::uint16_t* words, int count) {
  int needBlocks = count > TTF_INLINE_WORDS ? (count - TTF_INLINE_WORDS + TTF_EXT_WORDS - 1) / TTF_EXT_WORDS : 0;
  int have = 0;
  for (TTF_Element* b = e->ext; b; b = b->next) ++have;
  if (needBlocks > have && free_el(engine) < needBlocks - have) {
    engine->status = TTF_ST_NO_ELEMENT;
    return false;
  }
  const int inlineWords = count < TTF_INLINE_WORDS ? count : TTF_INLINE_WORDS;
  std::memcpy(e->vars, words, static_cast<std::size_t>(inlineWords) * 2);
  e->varSize = static_cast<std::int16_t>(inlineWords * 2);
  int at = inlineWords;
  // link is the slot that holds the next block, first ext and then each block's next, so adding a
  // block and cutting the chain need no special case for the first one.
  TTF_Element** link = &e->ext;
  TTF_Element* prev = nullptr;
  for (int k = 0; k < needBlocks; ++k) {
    TTF_Element* b = *link;
    if (!b) {
      b = get_free_el(engine);
      b->next = nullptr;
      b->prev = prev;
      b->ext = nullptr;
      b->code = 0;
      *link = b;
    }
    const int w = count - at < TTF_EXT_WORDS ? count - at : TTF_EXT_WORDS;
    std::memcpy(b->vars, words + at, static_cast<std::size_t>(w) * 2);
    b->varSize = static_cast<std::int16_t>(w * 2);
    at += w;
    prev = b;
    link = &b->next;
  }
  // Blocks no longer needed go back to the pool.
  TTF_Element* spare = *link;
  *link = nullptr;
  while (spare) {
    TTF_Element* next = spare->next;
    spare->ext = nullptr;
    ttf_linkBefore(&engine->freeList, spare);
    spare = next;
  }
  return true;
}

// Variables are stored by falling number. A header word holds the number in its high byte and the
// length in bytes, header included, in its low byte: 0x0506 is variable 5 with two values.
int cw_el_var(const std::uint16_t* words, int count, int variable, int* insertAt) {
  int at = 0;
  while (at < count) {
    const int number = words[at] >> 8;
    const int len = (words[at] & 0xFF) / 2;
    if (number < variable || len < 1) break;
    if (number == variable) return at;
    at += len;
  }
  // A length may run past the words present, so the insertion point is held to the count.
  if (insertAt) *insertAt = at < count ? at : count;
  return -1;
}

// Opens a zeroed gap. With 10 words, at 4 and bytes 6, words 4 to 9 move to 7 to 12 and the count
// becomes 13.
bool mk_varspc(std::uint16_t* words, int* count, int capacity, int at, int bytes) {
  const int add = bytes / 2;
  if (*count + add > capacity || at < 0 || at > *count) return false;
  std::memmove(words + at + add, words + at, static_cast<std::size_t>(*count - at) * 2);
  std::memset(words + at, 0, static_cast<std::size_t>(add) * 2);
  *count += add;
  return true;
}

// The element's own variables override those of its record. Returns the number of values, or -1
// when neither has the variable.
int ttf_findVar(const TTF_Engine* engine, const TTF_Element* e, int variable, std::uint16_t* values, int capacity) {
  std::uint16_t words[512];
  const int n = ttf_gatherVars(e, words, 512);
  const int at = cw_el_var(words, n, variable, nullptr);
  if (at >= 0) {
    int len = (words[at] & 0xFF) / 2 - 1;
    if (at + 1 + len > n) len = n - at - 1;
    const int c = len < capacity ? len : capacity;
    for (int i = 0; i < c; ++i) values[i] = words[at + 1 + i];
    return c;
  }
  int rl = 0;
  const std::uint8_t* r = ttf_elemRecord(engine, e->code, &rl);
  if (!r) return -1;
  // Record variables rise in signed order, unlike the element's own list: variable 200 becomes
  // -14336 and sorts before variable 0.
  const std::int16_t want = static_cast<std::int16_t>(variable << 8);
  for (int off = 12; off + 2 <= rl;) {
    const std::uint16_t h = static_cast<std::uint16_t>(ttf_word(r + off));
    const int len = (h & 0xFF) / 2;
    if (len < 1) break;
    const std::int16_t key = static_cast<std::int16_t>(h & 0xFF00);
    if (key > want) break;
    if (key == want) {
      int c = len - 1;
      // A variable cut off by the record's end yields the values that fit: at offset 16 of 20 with
      // 4 words claimed, one value remains.
      if (off + 2 * len > rl) c = (rl - off) / 2 - 1;
      if (c > capacity) c = capacity;
      for (int i = 0; i < c; ++i) values[i] = static_cast<std::uint16_t>(ttf_word(r + off + 2 + 2 * i));
      return c;
    }
    off += 2 * len;
  }
  return -1;
}

}  // namespace speech
