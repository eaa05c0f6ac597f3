/*
 * Gives an object its default text, class name and address, and tests class membership by
 * comparing names along the virtual classChain().
 */
#include "ns/Object.h"

#include <cstdio>
#include <cstring>

namespace ns {

std::string Object::description() const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "<%s: %p>", className(), static_cast<const void*>(this));
  return buf;
}

bool Object::isKindOfClassNamed(const char* name) const {
  for (const char* n : classChain())
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

}  // namespace ns
