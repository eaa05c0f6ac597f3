/*
 * Finds how a word is pronounced by asking several sources in turn and returns the codes in the
 * caller's arena. A key goes through lookUp, which reports it to the optional log and searches two
 * chains of dictionaries. retrieveCodedTrans reads the entry found, and decodeInto turns its bytes
 * into code words with that dictionary's own tables. getCodedTransFromDicoOrRules puts the
 * callback, the dictionaries and the rules in order. Lookup errors are left in the context while
 * the search goes on.
 */
#include "nlp/nlpe/phocode_dico.h"

#include <cstring>

#include "nlp/nlpe/RuleTree.h"
#include "nlp/nlpe/phocode.h"

namespace speech {

namespace {

constexpr std::int32_t kMaxTrans = 1024;
// Leaves out the terminating 0, for which the code buffers have one more entry.
constexpr std::int32_t kMaxCodes = 512;

// The text of a "#" list (0xFF then its characters), or null.
const char* listText(const std::uint8_t* list) {
  return list && list[0] == 0xFF ? reinterpret_cast<const char*>(list + 1) : nullptr;
}

// Walks one chain and takes the first dictionary that matches; nature -1 accepts any entry. An
// entry with the wrong nature does not end the search, as a later dictionary may hold the same key
// with the right one.
std::int32_t findIn(NLPE_Context* c, DICTM_DICO* list, const char* text, const char* seps, const char* extra,
                    DICTM_DICO** dictOut, int nature) {
  for (DICTM_DICO* d = list; d; d = d->next) {
    const char* cursor = text;
    const std::int32_t i = FindInDictionaryBuff(d, &cursor, seps, extra);
    if (i <= -2) {
      // The error stays recorded even if a later dictionary then supplies the word.
      c->error = i;
      continue;
    }
    if (i < 0 || *cursor) continue;  // the whole text must be the key
    if (nature >= 0) {
      std::uint8_t pairs[64];
      std::uint8_t trans[kMaxTrans];
      std::int32_t np = 31, na = 0;
      if (getAltTransFromDicoEx(d, i, 0, &np, &na, kMaxTrans, trans, pairs) < 0) continue;
      // An entry without pairs counts as nature 1, the same rule that dictionaryNature follows.
      bool ok = np == 0 ? nature == 1 : false;
      for (std::int32_t k = 0; k < np && k < 31 && !ok; ++k) ok = pairs[2 * k] == nature;
      if (!ok) continue;
    }
    if (dictOut) *dictOut = d;
    return i;
  }
  return -1;
}

DicoLookupLog lookupLog = nullptr;
void* lookupLogData = nullptr;

// The ignore and punctuation lists apply only to the first chain; the second has to match the key
// as it is written.
std::int32_t lookUp(NLPE_Context* c, const char* text, DICTM_DICO** dictOut, int nature) {
  if (!c || !text || !*text) return -1;
  if (lookupLog) lookupLog(lookupLogData, c, text, nature);
  std::int32_t i = findIn(c, c->ldi, text, listText(c->ignoreList), listText(c->punctList), dictOut, nature);
  if (i < 0) i = findIn(c, c->dic, text, nullptr, nullptr, dictOut, nature);
  return i;
}

std::uint16_t* decodeInto(X_FIFO* arena, NLPE_Context* c, DICTM_DICO* d, const std::uint8_t* bytes) {
  std::uint16_t codes[kMaxCodes + 1];
  // Without a code table the first code is 255, so bytes up to 253 pass straight through as voice
  // positions and 254 still starts a tone mark.
  const std::uint8_t first = d && d->transCodes[0] ? d->firstCode : 255;
  const std::uint8_t pause = c->phonemes ? static_cast<std::uint8_t>(c->phonemes->pauseIndex) : 0;
  const std::int32_t n = DecodPhoStr(bytes, first, pause, d ? d->transCodes[0] : nullptr, d ? d->transCodeCount : 0,
                                     d ? d->transCodes[1] : nullptr, codes, kMaxCodes);
  // Decoding goes to the stack first, so the arena gives up only the n codes and their closing 0.
  auto* out = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>((n + 1) * 2)));
  if (out) std::memcpy(out, codes, static_cast<std::size_t>(n + 1) * 2);
  return out;
}

// The answer is decoded without a dictionary, so the application has to use the voice's own
// positions. Returns 1 with the codes, or -1 so that the caller tries its next source.
int askCallback(X_FIFO* arena, NLPE_Context* c, const char* text, std::uint16_t** transOut) {
  if (!c->dictCallback) return -1;
  std::uint8_t buffer[kMaxTrans] = {};
  if (c->dictCallback(c->callbackData, text, buffer, kMaxTrans - 1) < 0) return -1;
  // The decoder runs to a zero byte, so the last byte is set to 0 whatever the callback wrote
  // there.
  buffer[kMaxTrans - 1] = 0;
  std::uint16_t* codes = decodeInto(arena, c, nullptr, buffer);
  if (!codes) return -1;
  if (transOut) *transOut = codes;
  return 1;
}

}  // namespace

void setDicoLookupLog(DicoLookupLog log, void* data) {
  lookupLog = log;
  lookupLogData = data;
}

std::int32_t getWordFromDico(NLPE_Context* c, const char* text, DICTM_DICO** dictOut) {
  return lookUp(c, text, dictOut, -1);
}

std::int32_t getWordFromDicoWithNature(NLPE_Context* c, const char* text, DICTM_DICO** dictOut, std::uint8_t nature) {
  return lookUp(c, text, dictOut, nature);
}

std::uint16_t* retrieveCodedTrans(X_FIFO* arena, NLPE_Context* c, DICTM_DICO* d, std::int32_t entry,
                                  std::uint8_t* natureOut) {
  if (!c || !d) return nullptr;
  std::uint8_t trans[kMaxTrans];
  std::uint8_t pairs[2];
  std::int32_t np = 0, na = 0;
  if (getAltTransFromDicoEx(d, entry, 0, &np, &na, kMaxTrans, trans, pairs) < 0) return nullptr;
  // Handed out before the test for 255, so an entry that leaves its sound to the rules still gives
  // its nature.
  if (natureOut) *natureOut = pairs[0];
  if (trans[0] == 255) return nullptr;
  return decodeInto(arena, c, d, trans);
}

std::uint16_t* getCodedTransFromDico(X_FIFO* arena, NLPE_Context* c, const char* key, std::uint8_t* natureInOut) {
  DICTM_DICO* d = nullptr;
  const std::int32_t i = getWordFromDico(c, key, &d);
  if (i < 0) return nullptr;
  return retrieveCodedTrans(arena, c, d, i, natureInOut);
}

int getCodedTransFromDicoOrRules(X_FIFO* arena, NLPE_Context* c, const char* text, std::uint8_t* nature,
                                 std::uint16_t** transOut, std::uint8_t** rawOut) {
  if (!c || !text) return NLPE_ERR_ARGUMENT;
  // An answer from the callback ends the search with codes only: nature and rawOut are not written
  // on this path or on the later callback path.
  if (c->callbackOrder == 0 && askCallback(arena, c, text, transOut) == 1) return 1;
  DICTM_DICO* d = nullptr;
  const std::int32_t i = getWordFromDico(c, text, &d);
  if (i < 0 && c->callbackOrder == 1 && askCallback(arena, c, text, transOut) == 1) return 1;
  // Raw bytes are returned as stored, even when they start with the 255 that would otherwise lead
  // to the rules.
  if (i >= 0 && rawOut) {
    std::uint8_t trans[kMaxTrans];
    std::int32_t np = 0, na = 0;
    const std::int32_t n = getAltTransFromDicoEx(d, i, 0, &np, &na, kMaxTrans, trans, nullptr);
    if (n < 0) return NLPE_ERR_NO_MEMORY;
    *rawOut = static_cast<std::uint8_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>(n + 1)));
    if (!*rawOut) return NLPE_ERR_NO_MEMORY;
    std::memcpy(*rawOut, trans, static_cast<std::size_t>(n + 1));
    return 1;
  }
  // If this yields no codes, the word goes on to the rules below, and nature may already be set
  // from the entry.
  if (i >= 0) {
    std::uint16_t* codes = retrieveCodedTrans(arena, c, d, i, nature);
    if (codes) {
      if (transOut) *transOut = codes;
      return 1;
    }
  }
  std::uint16_t rules[kMaxCodes + 1] = {};
  // Without the rule stream, tree or vector the buffer stays all zeros, so the result is an empty
  // transcription and still 0, not an error.
  if (c->pho && c->phoTree && c->phonetVector) {
    const auto pause = static_cast<std::uint8_t>(c->phonemes ? c->phonemes->pauseIndex : 0);
    TranscribeEx(c->workArena, c->pho, text, rules, c->phoTree, c->phonetVector, pause, kMaxCodes);
  }
  std::int32_t n = 0;
  while (rules[n]) ++n;
  auto* codes = static_cast<std::uint16_t*>(X_FIFO_malloc(arena, static_cast<std::uint32_t>((n + 1) * 2)));
  if (!codes) return NLPE_ERR_NO_MEMORY;
  std::memcpy(codes, rules, static_cast<std::size_t>(n + 1) * 2);
  if (transOut) *transOut = codes;
  return 0;
}

}  // namespace speech
