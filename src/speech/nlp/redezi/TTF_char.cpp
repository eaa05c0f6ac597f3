// Character entry and the word stages: the input is cut into words, digit runs, single characters and
// clause ends, which become elements for the rule programs.
#include <cstring>

#include "nlp/redezi/TTF.h"

namespace speech {

namespace {

// Thrown by a word stage that cannot go on; caught in tts_char, never beyond it.
struct Recovery {
  int status;
};

constexpr int MAX_WORD = 127;

// The classes the parser collects runs by.
enum CharClass { kClassOther, kClassLetter, kClassDigit, kClassClauseEnd };

CharClass gcl(int c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '\'') return kClassLetter;
  if (c >= '0' && c <= '9') return kClassDigit;
  if (c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':' || c == 23) return kClassClauseEnd;
  return kClassOther;
}

bool isLetter(int c) { return gcl(c) == kClassLetter; }
bool isDigit(int c) { return gcl(c) == kClassDigit; }
bool isClauseEnd(int c) { return gcl(c) == kClassClauseEnd; }

void check(int status) {
  if (status != 0) throw Recovery{status};
}

// Runs a program; a pool exhaustion drops the lists (the caller's retry), any other failure recovers.
int program(TTF_Engine* e, int section) {
  const int st = contwork(e, section);
  if (st >= 64 && st <= 79) return 64;
  check(st);
  return 0;
}

void show(TTF_Engine* e) {
  if (e->outputFlags & 0x05) disp_els(e, e->wordList.next, &e->wordList, nullptr, 0);
}

// The clause on the word list: word and sentence programs, then the frames.
int finishClause(TTF_Engine* e) {
  if (program(e, TTF_SEC_WORD) == 64) return 64;
  show(e);
  if ((e->outputFlags & 0x05) == 0x04) {
    free_lists(e);
    return 0;
  }
  if (program(e, TTF_SEC_SENTENCE) == 64) return 64;
  op_start(e, 0);
  return 0;
}

int elementsOf(TTF_Engine* e, const char* text) { return insert_els(e, true, text, text + std::strlen(text)); }

}  // namespace

namespace {

bool copyValue(const std::uint8_t* v, const std::uint8_t* end, char* out, int size) {
  int n = 0;
  for (const std::uint8_t* q = v; q < end && *q && *q != 127 && n + 1 < size; ++q) out[n++] = static_cast<char>(*q);
  if (size > 0) out[n] = '\0';
  return true;
}

bool sortedLex(TTF_Engine* e, const char* key, char* out, int size) {
  std::uint32_t len = 0;
  const std::uint8_t* lex = ttf_section(e, TTF_SEC_LEX_SORTED, &len);
  if (!lex || len < 4) return false;
  std::uint32_t body =
      (std::uint32_t{lex[0]} << 24) | (std::uint32_t{lex[1]} << 16) | (std::uint32_t{lex[2]} << 8) | lex[3];
  if (body > len - 4) body = len - 4;
  const std::uint8_t* p = lex + 4;
  const std::uint8_t* end = p + body;
  const std::size_t keyLen = std::strlen(key);
  while (p < end) {
    const std::uint8_t* k = p;
    while (p < end && *p) ++p;
    if (p >= end) return false;
    const std::size_t kl = static_cast<std::size_t>(p - k);
    const std::uint8_t* v = ++p;
    while (p < end && *p != 127) ++p;
    if (kl == keyLen && std::memcmp(k, key, kl) == 0) return copyValue(v, p, out, size);
    ++p;
  }
  return false;
}

// 128 offsets by first character, then (rest of key, 0, value, 0) entries in key order, ended by 127.
bool indexedLex(TTF_Engine* e, const char* key, char* out, int size) {
  std::uint32_t len = 0;
  const std::uint8_t* lex = ttf_section(e, TTF_SEC_LEX_INDEXED, &len);
  const auto first = static_cast<std::uint8_t>(key[0]);
  if (!lex || len < 256 || first >= 128) return false;
  const auto off = static_cast<std::uint16_t>(ttf_word(lex + 2 * first));
  if (off < 256 || off >= len) return false;
  const std::uint8_t* p = lex + off;
  const std::uint8_t* end = lex + len;
  const char* rest = key + 1;
  while (p < end && *p != 127) {
    const std::uint8_t* k = p;
    while (p < end && *p) ++p;
    if (p >= end) return false;
    const std::uint8_t* v = ++p;
    while (p < end && *p) ++p;
    if (p >= end) return false;
    ++p;
    const int c = std::strcmp(reinterpret_cast<const char*>(k), rest);
    if (c == 0) return copyValue(v, end, out, size);
    if (c > 0) return false;
  }
  return false;
}

}  // namespace

bool fixed_lex(TTF_Engine* e, const char* key, char* out, int size) {
  if (!key || !*key) return false;
  return sortedLex(e, key, out, size) || indexedLex(e, key, out, size);
}

int say_word(TTF_Engine* e) {
  e->wordPos = e->wordStart > 0 ? e->wordStart - 1 : 0;
  if (e->wordCB) e->wordCB(e->cbData, e->wordPos);
  for (TTF_Element* x = e->wordList.next; x != &e->wordList; x = x->next) {
    x->sync1 = e->sync1;
    x->sync2 = e->sync2;
    x->wordPos = static_cast<std::int16_t>(e->wordPos);
  }
  e->sync1 = e->sync2 = 0;
  if (e->mode & 0x08) {
    append(e);
    return 0;
  }
  if (elementsOf(e, "@.") != 0) return 64;
  return finishClause(e);
}

int str_proc(TTF_Engine* e, int from, int to) {
  if ((e->stageStatus & 1) && (e->mode & 0x08)) return 0;
  if (to - from > MAX_WORD) return 112;
  char word[MAX_WORD * 2 + 1];
  int n = 0;
  for (int i = from; i < to; ++i) {
    const int c = e->input[i];
    char tr[2] = {static_cast<char>(c), 0};
    const int k = c >= 0x80 ? get_trans(e, c, tr) : 1;
    for (int j = 0; j < k; ++j)
      if (tr[j]) word[n++] = tr[j];
  }
  word[n] = '\0';
  for (int i = 0; i < n; ++i)
    if (word[i] >= 'a' && word[i] <= '}') word[i] = static_cast<char>(word[i] - 32);
  if (e->ulexCB) {
    char repl[256];
    if (e->ulexCB(e->cbData, word, repl, sizeof repl) > 0) {
      repl[sizeof repl - 1] = '\0';
      std::strncpy(word, repl, sizeof word - 1);
      word[sizeof word - 1] = '\0';
    }
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    char value[256];
    int st;
    if (fixed_lex(e, word, value, sizeof value)) {
      st = elementsOf(e, value);
    } else {
      const char* text = word;
      if (e->codeCB) {
        const char* r = e->codeCB(e, word);
        if (r) text = r;
      }
      st = elementsOf(e, text);
      if (st == 0) st = program(e, TTF_SEC_LTS);
    }
    if (st == 0) return say_word(e);
    // Out of elements: drop the sentence so far and try the word alone.
    free_lists(e);
    e->stageStatus |= 1;
  }
  return 64;
}

int digi_proc(TTF_Engine* e, int from, int to) {
  if (to - from > MAX_WORD) return 112;
  char digits[MAX_WORD + 1];
  int n = 0;
  for (int i = from; i < to; ++i) digits[n++] = static_cast<char>(e->input[i]);
  digits[n] = '\0';
  for (int attempt = 0; attempt < 2; ++attempt) {
    int st = elementsOf(e, digits);
    if (st == 0) st = program(e, TTF_SEC_NUMBER);
    if (st == 0) return say_word(e);
    free_lists(e);
    e->stageStatus |= 1;
  }
  return 64;
}

int char_proc(TTF_Engine* e, int c, bool endFlag) {
  char key[4] = {};
  if (c >= 32 && c <= 126) {
    key[0] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  } else if (c < 32 || c == 127) {
    key[0] = '^';
    key[1] = static_cast<char>(c == 127 ? '?' : c + 64);
  } else {
    get_trans(e, c, key);
  }
  char value[256];
  if (fixed_lex(e, key, value, sizeof value) || (c < 32 && fixed_lex(e, "@C", value, sizeof value))) {
    if (elementsOf(e, value) != 0) return 64;
    const int st = say_word(e);
    if (st) return st;
  }
  return endFlag ? ends_proc(e, c) : 0;
}

int ends_proc(TTF_Engine* e, int p) {
  // Nothing to close: no clause of a lone end mark.
  if (ttf_listEmpty(&e->sentList) && ttf_listEmpty(&e->wordList)) {
    e->stageStatus = 0;
    return 0;
  }
  if ((e->mode & 0x08) && !(e->stageStatus & 2)) {
    const char* text;
    char buf[4] = {};
    if (p == 23)
      text = ",,@@.";
    else if (p == 0)
      text = " @.";
    else if (e->mode & 0x80)
      buf[0] = '@', buf[1] = '@', buf[2] = static_cast<char>(p), text = buf;
    else
      buf[0] = static_cast<char>(p), text = buf;
    if (elementsOf(e, text) != 0) {
      free_lists(e);
      e->stageStatus |= 2;
      return 64;
    }
    append(e);
    // The whole sentence becomes the word list for the clause programs.
    if (!ttf_listEmpty(&e->sentList)) {
      e->sentMark = e->sentList.next;
      unappend(e);
    }
  }
  e->stageStatus = 0;
  if (ttf_listEmpty(&e->wordList)) return 0;
  const int st = finishClause(e);
  if (st) {
    free_lists(e);
    e->stageStatus |= 2;
  }
  return st;
}

void tp_init(TTF_Engine* e) {
  e->writePos = e->readPos = e->wordStart = e->mark = 0;
  e->sync1 = e->sync2 = 0;
  e->parserState = 0;
  e->pendingChar = false;
  e->stageStatus = 0;
  e->indexCount = 0;
  e->lastChar = 0;
  free_wlist(e);
  free_slist(e);
}

namespace {

// Runs the parser over the unread input. Tokens are cut when the character after them arrives.
void parse(TTF_Engine* e) {
  while (e->readPos < e->writePos) {
    const int at = e->readPos;
    const int c = e->input[at];
    switch (e->parserState) {
      case 0:
        if (c == e->idxChar && c != 0) {
          e->parserState = 12;
          e->indexCount = 0;
          e->mark = at;
          ++e->readPos;
        } else if (c == e->phonChar && c != 0) {
          e->parserState = 13;
          e->wordStart = at + 1;
          ++e->readPos;
        } else if (isLetter(c)) {
          e->parserState = 1;
          e->wordStart = at;
          ++e->readPos;
        } else if (isDigit(c)) {
          e->parserState = 2;
          e->wordStart = at;
          ++e->readPos;
        } else {
          ++e->readPos;
          if (c == 13 && e->lastChar == 13 && !ttf_listEmpty(&e->sentList))
            check(ends_proc(e, '.'));
          else if (isClauseEnd(c))
            check(ends_proc(e, c));
          else if (c > 32 && c != 13)
            check(char_proc(e, c, false));
        }
        break;
      case 1:
      case 2:
        if (e->parserState == 1 ? isLetter(c) : isDigit(c)) {
          ++e->readPos;
        } else {
          const int st = e->parserState;
          e->parserState = 0;
          check(st == 1 ? str_proc(e, e->wordStart, at) : digi_proc(e, e->wordStart, at));
        }
        break;
      case 12:
        e->indexBytes[e->indexCount++] = static_cast<std::uint8_t>(c & 0x7F);
        ++e->readPos;
        if (e->indexCount == 3) {
          e->sync1 = static_cast<std::int16_t>((e->sync1 & 0xFF00) | e->indexBytes[0]);
          e->sync2 = static_cast<std::int16_t>(e->indexBytes[1] * 256 + e->indexBytes[2]);
          if (e->syncCB) e->syncCB(e->cbData, e->syncCounter);
          // The sequence leaves no trace in the text.
          std::memmove(e->input + e->mark, e->input + e->readPos, static_cast<std::size_t>(e->writePos - e->readPos));
          e->writePos -= e->readPos - e->mark;
          e->readPos = e->mark;
          e->parserState = 0;
        }
        break;
      case 13:
        ++e->readPos;
        if (c == e->phonChar) {
          e->parserState = 0;
          if (insert_els(e, false, reinterpret_cast<const char*>(e->input + e->wordStart),
                         reinterpret_cast<const char*>(e->input + at)) != 0)
            throw Recovery{64};
          check(say_word(e));
        }
        break;
      default:
        if (e->errCB) e->errCB(e->cbData, 128);
        e->parserState = 0;
        break;
    }
    e->lastChar = c;
    if (e->framesLeft > 0) return;  // a clause is ready: the caller drains it first
  }
}

}  // namespace

int tts_char(TTF_Engine* e, int c) {
  if (!e || !e->lang) return 0;
  if (e->framesLeft > 0) return 2;
  try {
    if (e->parserState == 12) {
      // the index sequence's bytes are taken as they come
    } else if (!(e->mode & 0x01)) {
      if ((c == 10 || (c < 32 && c != 8 && c != 9 && c != 11 && c != 12 && c != 13)) && c != e->idxChar &&
          c != e->phonChar && c != 23)
        return 0;
    } else if (c < 32 && (c < 8 || c > 13) && c != e->idxChar) {
      return 0;
    }
    // Once a clause is out, the text read so far is dropped and the unread rest moved to the start.
    if (e->parserState == 0 && ttf_listEmpty(&e->sentList) && ttf_listEmpty(&e->wordList) && e->readPos > 0) {
      std::memmove(e->input, e->input + e->readPos, static_cast<std::size_t>(e->writePos - e->readPos));
      e->writePos -= e->readPos;
      e->readPos = 0;
      e->wordStart = 0;
    }
    if (e->writePos >= TTF_INPUT_BYTES - 3) {
      // A clause that fills the buffer is cut by a forced clause end before the new character. A run the
      // cut could not close (a phoneme run) leaves no room for a second one.
      if (e->writePos + 2 <= TTF_INPUT_BYTES && e->input[e->writePos - 1] != '.') {
        e->input[e->writePos++] = ' ';
        e->input[e->writePos++] = '.';
      }
      if (e->writePos >= TTF_INPUT_BYTES) {  // nothing could cut it: start afresh
        tp_init(e);
        if (e->errCB) e->errCB(e->cbData, -1);
      }
    }
    e->input[e->writePos++] = static_cast<std::uint8_t>(c);
    if ((e->mode & 0x01) && (e->parserState == 12 || (c == e->idxChar && c != 0))) {
      // An index sequence is a mark in this mode too, never spoken as characters.
      parse(e);
    } else if (e->mode & 0x01) {
      ++e->readPos;
      const std::int32_t mode = e->mode;
      e->mode |= 0x08;
      const int st = char_proc(e, c, true);
      e->mode = mode;
      check(st);
    } else if (c == 23 && e->parserState == 0) {
      ++e->readPos;
      check(ends_proc(e, 23));
    } else {
      parse(e);
      // A clause end closes a run still open.
      if (c == 23 && e->parserState != 0 && e->framesLeft == 0) {
        e->input[e->writePos - 1] = ' ';
        parse(e);
        check(ends_proc(e, 23));
      }
    }
  } catch (const Recovery&) {
    tp_init(e);
    if (e->errCB) e->errCB(e->cbData, -1);
    return 0;
  }
  if (e->framesLeft > 0) {
    e->clauseState = 0;
    return 1;
  }
  return 0;
}

}  // namespace speech
