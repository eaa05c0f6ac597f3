// The rule front end is not built yet: it asks for no memory and cannot be started, so none of its other
// calls can be reached with a real object.
#include "nlp/dispatch/ZIV_TTF_front.h"

namespace speech {

int ZIV_TTF_alloc(const BB_DbLsTag*, void*, BB_MemRec* blocks, int count) {
  for (int i = 0; blocks && i < count; ++i) blocks[i] = BB_MemRec{};
  return 0;
}
void* ZIV_TTF_init(BB_MemRec*, BB_DbLsTag*, void*, int* errorOut, void*) {
  if (errorOut) *errorOut = -1;
  return nullptr;
}
int ZIV_TTF_free(void*, BB_MemRec*) { return -1; }
void* ZIV_TTF_initTextProcessingObj(void*, const std::int32_t*, int* errorOut) {
  if (errorOut) *errorOut = -1;
  return nullptr;
}
int ZIV_TTF_reInitTextProcessingObj(void*, void**, const std::int32_t*) { return -1; }
int ZIV_TTF_textProcessing(void*, void*, const char*) { return -1; }
int ZIV_TTF_read(void*, void*, int, void*, std::int32_t) { return -1; }
int ZIV_TTF_getSetting(void*, int, std::intptr_t*) { return -1; }
int ZIV_TTF_setSetting(void*, int, std::intptr_t) { return -1; }
int ZIV_TTF_setDefaultSettings(void*) { return -1; }
std::int32_t ZIV_TTF_getError(void*) { return 0; }
int ZIV_TTF_resetError(void*, const std::int32_t*, int) { return 0; }
void* ZIV_TTF_getUserAddin(void*) { return nullptr; }

}  // namespace speech
