/*
 * Every function here ends in make, and they differ in how they take a failure. makeFirst stops at
 * any nonzero result, so running out of memory ends its search, while say folds failure into "not
 * said" and the functions built on it go on to the next key.
 */
#include "lang/common/SayKey.h"

#include "nlp/nlpe/NLPE.h"
#include "nlp/nlpe/Says.h"

namespace speech::lang {

int make(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature) {
  if (!c || !s) return -1;
  return creatNumItem(c->layerArena, c, s, key.c_str(), nature);
}

int makeFirst(NLPE_Context* c, DLSTTS* s, std::initializer_list<std::string> keys, std::uint8_t nature) {
  for (const std::string& key : keys) {
    const int result = make(c, s, key, nature);
    if (result != 0) return result;
  }
  return 0;
}

bool say(NLPE_Context* c, DLSTTS* s, const std::string& key, std::uint8_t nature) {
  return make(c, s, key, nature) > 0;
}

bool sayFirst(NLPE_Context* c, DLSTTS* s, std::initializer_list<std::string> keys, std::uint8_t nature) {
  for (const std::string& key : keys) {
    if (say(c, s, key, nature)) return true;
  }
  return false;
}

bool saySingular(NLPE_Context* c, DLSTTS* s, const std::string& key, bool singular, std::uint8_t nature) {
  if (singular && say(c, s, key + "sing", nature)) return true;
  return say(c, s, key, nature);
}

KeySayer sayerOf(NLPE_Context* c, DLSTTS* s) {
  // The pointers are captured as they are, so the sayer must not be used after the context or the
  // DLSTTS is gone.
  return [c, s](const std::string& key, std::uint8_t nature) { return make(c, s, key, nature); };
}

}  // namespace speech::lang
