// kelvo: hosts the headless application and prints what it shows.
#include <cstdio>
#include <cstring>

#include "ns/Format.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts(ns::format("kelvo %@", KELVO_VERSION).c_str());
    return 0;
  }
  std::fprintf(stderr, "usage: kelvo [--version]\n");
  return 2;
}
