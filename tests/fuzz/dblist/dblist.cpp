// Any bytes as a voice's ".ini" database list. The databases it names live in an empty folder, so
// "RAM" entries fail cleanly and the others are listed without being opened.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/front/BB_dbLs.h"

using namespace speech;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static char folder[] = "/tmp/kelvo-fuzz-dblist-XXXXXX";
  static const std::string dir = [] {
    if (!mkdtemp(folder)) std::abort();
    std::atexit([] { rmdir(folder); });
    return std::string(folder) + "/";
  }();
  const std::string ini = dir + "list.ini";
  std::FILE* f = std::fopen(ini.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  BB_DbLsTag* list = nullptr;
  int keys = 0;
  const int r = BB_dbLsRead(
      ini.c_str(), dir.c_str(), BB_DBLS_FILE, [](void* c, const char*, const char*) { ++*static_cast<int*>(c); }, &keys,
      &list);
  if (r == 0) {
    if (!list) std::abort();
    for (BB_DbLsTag* e = list; e->db; ++e) {
      if (e->tag[3] != 0) std::abort();
    }
  } else if (list || (r != BB_DBLS_NO_MEMORY && r != BB_DBLS_FILE_MISSING)) {
    std::abort();
  }
  BB_dbLsFree(list);
  std::remove(ini.c_str());
  return 0;
}
