/*
 * Analyses a word with a depth-first chart parser. propose opens active edges for a category or
 * sends a morph class to lookup. Finished constituents go through completed, which pairs them with
 * waiting edges in trycontin, and that may propose again. The functions share one workspace whose
 * edge arrays only grow during a run, so edges refer to each other by index. The first analysis
 * spanning the word sets solved and solpr writes it out. That flag, or overflow when an array is
 * full, stops the search.
 */
#include "nlp/redezi/DanishNorm.h"

#include <cstring>

#include "nlp/redezi/ZIV_TTF.h"

namespace speech {

const char* const listp[NORM_CLASS_COUNT] = {
    "plac", "prp0", "prp1", "pre0", "pre1", "aini", "afin", "pron", "bsin", "bs00", "bspr", "bsad",
    "bsmr", "bc00", "bcpr", "bcmr", "bfvr", "bf00", "infx", "ends", "end0", "endm", "endp", "ev00",
    "sufs", "suf0", "sufp", "sufm", "pvwk", "pv0r", "rnod", "rnoa", "rnor", "rnfd", "rnfa", "rnfr",
    "rndd", "rnda", "rndr", "rmon", "sfpr", "sfpd", "sf0r", "sf0d", "sf0a", "sfmd", "sfmr", "sksf",
    "pf0r", "pf0d", "pfvr", "pfcr", "rffa", "rffd", "rffr", "rfmr", "prkn", "vowl", "pokn"};

namespace {

const NormTables BUILTIN{nullptr, 0, nullptr, 0};

// strchr also finds the terminating zero, so '\0' has to be excluded separately.
bool isVowel(char c) { return std::strchr("aeyuio{|}", c) != nullptr && c != '\0'; }

int vowelsFrom(const NormWorkspace* ws, int start) {
  int n = 0;
  for (int i = start; i < ws->length; ++i) n += isVowel(ws->word[i]);
  return n;
}

bool isConsonant(char c) { return c && std::strchr("rtpsdfgklbnm", c); }

// Matches a lexicon spelling at a place of the word; the end, or -1.
int matchAt(const NormWorkspace* ws, const char* spelling, int start) {
  int w = start;
  for (const char* s = spelling; *s; ++s) {
    if (w >= ws->length) return -1;
    // A lone "a" falls through to the plain comparison and fails there, while "}" in the word
    // still matches itself.
    if (*s == '}' && ws->word[w] == 'a' && w + 1 < ws->length && ws->word[w + 1] == 'a') {
      w += 2;  // "aa" is the old spelling of the letter
      continue;
    }
    if (ws->word[w] != *s) return -1;
    ++w;
  }
  // A doubled final consonant before "e" (not "i"), "ig" or "ing" belongs to the morph.
  const int n = static_cast<int>(std::strlen(spelling));
  // "kat" on "katte" reaches w = 3, sees a second "t" followed by "e" and ends at 4, so the next
  // morph starts at the "e".
  if (n > 0 && isConsonant(spelling[n - 1]) && w < ws->length && ws->word[w] == spelling[n - 1]) {
    const char* rest = ws->word + w + 1;
    if (rest[0] == 'e' || std::strncmp(rest, "ig", 2) == 0 || std::strncmp(rest, "ing", 3) == 0) ++w;
  }
  return w;
}

void propose(NormWorkspace* ws, int code, int start);
void trycontin(NormWorkspace* ws, int activeIndex, int completeIndex);

// Returns the new edge's index, or -1 with overflow set when the chart is full; completed accepts
// the -1.
int addComplete(NormWorkspace* ws, const NormEdge& edge) {
  if (ws->completeCount >= NORM_MAX_COMPLETE) {
    ws->overflow = true;
    return -1;
  }
  ws->complete[ws->completeCount] = edge;
  return ws->completeCount++;
}

int expected(const NormWorkspace* ws, const NormEdge& a) {
  const NormRule& r = ws->tables->rules[a.rule];
  return a.stage == 0 ? r.first : r.next;
}

// Fills the output from right to left: last child first, and a boundary before its morph's output
// so that it lands after it. Outputs "AB" with boundary "+" and "CD" are stored as D, C, +, B, A
// and read "AB+CD".
void solpr(NormWorkspace* ws, int edge) {
  const NormEdge& e = ws->complete[edge];
  if (e.morph >= 0) {
    const NormMorph& m = ws->tables->morphs[e.morph];
    if (m.boundary && ws->outPos > 0) ws->out[--ws->outPos] = m.boundary;
    for (int i = static_cast<int>(std::strlen(m.output)) - 1; i >= 0 && ws->outPos > 0; --i)
      ws->out[--ws->outPos] = m.output[i];
    return;
  }
  int n = 0;
  while (n < NORM_MAX_CHILDREN && e.children[n] >= 0) ++n;
  for (int i = n - 1; i >= 0; --i) solpr(ws, e.children[i]);
}

// A new complete edge: a solution, or it continues the active edges waiting for it.
void completed(NormWorkspace* ws, int index) {
  if (index < 0 || ws->solved || ws->overflow) return;
  const NormEdge& c = ws->complete[index];
  if (c.code == 0 && c.start == 0 && c.end == ws->length) {
    ws->solved = true;
    solpr(ws, index);
    return;
  }
  for (int a = 0; a < ws->activeCount && !ws->solved && !ws->overflow; ++a)
    if (ws->active[a].end == c.start && expected(ws, ws->active[a]) == c.code) trycontin(ws, a, index);
}

void lookup(NormWorkspace* ws, int cls, int start) {
  // Each match is followed up before the next morph is tried, so the order of the lexicon decides
  // which of several analyses wins.
  for (int m = 0; m < ws->tables->morphCount && !ws->solved && !ws->overflow; ++m) {
    const NormMorph& morph = ws->tables->morphs[m];
    if (morph.cls != cls) continue;
    const int end = matchAt(ws, morph.spelling, start);
    if (end < 0) continue;
    NormEdge e{};
    e.code = static_cast<std::int16_t>(cls);
    e.start = static_cast<std::uint8_t>(start);
    e.end = static_cast<std::uint8_t>(end);
    e.mask = morph.mask;
    // Zero is a valid edge index, so an empty child list needs an explicit -1.
    e.children[0] = -1;
    e.rule = -1;
    e.morph = static_cast<std::int16_t>(m);
    completed(ws, addComplete(ws, e));
  }
}

void trycontin(NormWorkspace* ws, int ai, int ci) {
  if (ws->solved || ws->overflow) return;
  const NormEdge a = ws->active[ai];
  const NormEdge c = ws->complete[ci];
  const NormRule& r = ws->tables->rules[a.rule];
  // The callers that scan the complete edges compare only the start, so the category has to be
  // checked here.
  if (c.start != a.end || c.code != expected(ws, a)) return;
  // Only morph edges are tested for place; edges built from children pass.
  if (c.morph >= 0 && (r.mode == 2 || r.mode == 4) && !checkprop(r.mode, &ws->tables->morphs[c.morph])) return;
  const bool growing = a.stage == 0 && r.next != NORM_NONE;
  if (r.flag == 1 && a.stage > 0 && (a.mask & c.mask) == 0) return;
  std::uint16_t mask;
  if (a.stage == 0)
    mask = c.mask;
  else if (r.mode == 2)
    mask = a.mask & c.mask;
  else if (r.mode == 4)
    mask = growing ? a.mask | c.mask : c.mask;
  else if (r.mode == 16)
    mask = growing ? a.mask : c.mask;
  else
    mask = c.mask;
  // A rule mask of 0 means no filtering, not an empty feature set.
  mask &= r.mask ? r.mask : 0xFFFF;
  NormEdge e = a;
  e.end = c.end;
  e.mask = mask;
  int n = 0;
  while (n < NORM_MAX_CHILDREN - 1 && e.children[n] >= 0) ++n;
  e.children[n] = static_cast<std::int16_t>(ci);
  e.children[n + 1] = -1;
  if (growing) {
    if (ws->activeCount >= NORM_MAX_ACTIVE) {
      ws->overflow = true;
      return;
    }
    // The extended edge is a copy. The stage 0 edge stays in the chart, so another reading of the
    // first constituent can still extend it.
    e.stage = 1;
    const int ni = ws->activeCount++;
    ws->active[ni] = e;
    // Constituents already in the chart must be tried here, because propose returns early for a
    // class that has an edge at this place.
    for (int k = 0; k < ws->completeCount && !ws->solved && !ws->overflow; ++k)
      if (ws->complete[k].start == e.end) trycontin(ws, ni, k);
    propose(ws, r.next, e.end);
    return;
  }
  e.code = r.builds;
  e.rule = -1;
  e.morph = -1;
  e.built = 255;
  completed(ws, addComplete(ws, e));
}

void propose(NormWorkspace* ws, int code, int start) {
  if (ws->solved || ws->overflow || start > ws->length) return;
  if (code >= NORM_CLASS_BASE) {
    for (int k = 0; k < ws->completeCount; ++k)
      if (ws->complete[k].code == code && ws->complete[k].start == start) return;
    lookup(ws, code, start);
    return;
  }
  // A category already opened at this place is not opened again, which also ends the recursion for
  // a rule whose first constituent is the category it builds.
  for (int k = 0; k < ws->activeCount; ++k)
    if (ws->tables->rules[ws->active[k].rule].builds == code && ws->active[k].start == start &&
        ws->active[k].stage == 0)
      return;
  for (int r = 0; r < ws->tables->ruleCount && !ws->solved && !ws->overflow; ++r) {
    const NormRule& rule = ws->tables->rules[r];
    // Prunes rules the rest of the word cannot satisfy: from index 4 of "katte" only one vowel is
    // left, so a rule with minVowels 2 is skipped. "aa" counts as two.
    if (rule.builds != code || vowelsFrom(ws, start) < rule.minVowels) continue;
    if (ws->activeCount >= NORM_MAX_ACTIVE) {
      ws->overflow = true;
      return;
    }
    const int ai = ws->activeCount++;
    NormEdge& e = ws->active[ai];
    e = NormEdge{};
    e.code = code == 0 ? 0 : static_cast<std::int16_t>(code);
    e.start = e.end = static_cast<std::uint8_t>(start);
    e.children[0] = -1;
    e.rule = static_cast<std::int16_t>(r);
    e.morph = -1;
    for (int k = 0; k < ws->completeCount && !ws->solved && !ws->overflow; ++k)
      if (ws->complete[k].start == start) trycontin(ws, ai, k);
    propose(ws, rule.first, start);
  }
}

}  // namespace

// Null or empty props count as unrestricted, so they fail mode 2 and pass mode 4; other modes
// accept everything.
bool checkprop(int mode, const NormMorph* morph) {
  bool restricted = false;
  for (const char* p = morph->props; p && *p; ++p)
    if (*p == 'b' || *p == 'e' || *p == 's') restricted = true;
  return mode == 2 ? restricted : (mode == 4 ? !restricted : true);
}

const NormTables* DanishNorm_builtin() { return &BUILTIN; }

// The result lies in the workspace and lasts until the next run on it. A null tables selects the
// built-in ones; word must not be null.
const char* DanishNorm_run(NormWorkspace* ws, const NormTables* tables, const char* word) {
  ws->tables = tables ? tables : &BUILTIN;
  ws->length = 0;
  while (*word == ' ' || *word == '\t') ++word;
  // The limit leaves room for the terminator and keeps positions within the edges' 8-bit start and
  // end; a longer word is cut.
  for (; *word && ws->length < 255; ++word) {
    char c = *word;
    // The range takes in the three extra letters, so "]" becomes "}". The hyphen and the listed
    // digits lie below 'A' and must be mapped before the last test drops what remains there.
    if (c >= 'A' && c <= ']')
      c = static_cast<char>(c + 32);
    else if (c == '-')
      c = 127;
    else if (c == '4' || c == '5' || c == '7' || c == '8' || c == '9')
      c = '~';
    else if (c < 'A')
      continue;
    ws->word[ws->length++] = c;
  }
  ws->word[ws->length] = '\0';
  ws->activeCount = ws->completeCount = 0;
  ws->solved = ws->overflow = false;
  // Writing starts below two terminators, leaving 78 characters for the output.
  ws->outPos = 78;
  ws->out[79] = ws->out[78] = '\0';
  if (ws->length > 0) propose(ws, 0, 0);
  if (ws->solved && !ws->overflow) return ws->out + ws->outPos;
  // Copies the terminator too. Only the case folding is undone: "ab-9" comes back as "AB", code
  // 127 and "~".
  for (int i = 0; i <= ws->length; ++i) {
    const char c = ws->word[i];
    ws->result[i] = c >= 'a' && c <= '}' ? static_cast<char>(c - 32) : c;
  }
  return ws->result;
}

// Null means no usable front end, and str_proc then keeps its own spelling; a word that merely
// fails analysis still returns the folded copy.
const char* norm(TTF_Engine* engine, const char* word) {
  auto* o = static_cast<ZIV_TTF*>(engine ? engine->cbData : nullptr);
  if (!o || o->magic != ZIV_TTF_MAGIC || !o->text || !o->text->normWorkspace) return nullptr;
  return DanishNorm_run(o->text->normWorkspace, nullptr, word);
}

}  // namespace speech
