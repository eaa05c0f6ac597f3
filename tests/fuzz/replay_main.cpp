// Replays a fuzz target's kept corpus without libFuzzer, so a plain build
// catches regressions on every input that once mattered.
//
//   fuzz_replay TARGET CORPUS...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Picks a fuzz target by name and runs it on every regular file found under the given folders.
// FuzzTargets.inc is included twice with a different macro each time, first to declare the entry
// functions and then to fill the table, so the two cannot drift apart.
#define KELVO_FUZZ_TARGET(name) extern "C" int kelvoFuzzReplay_##name(const std::uint8_t* data, std::size_t size);
#include "FuzzTargets.inc"
#undef KELVO_FUZZ_TARGET

namespace {

struct Target {
  const char* name;
  int (*run)(const std::uint8_t* data, std::size_t size);
};

// A target called riff becomes the row {"riff", kelvoFuzzReplay_riff}.
#define KELVO_FUZZ_TARGET(name) {#name, kelvoFuzzReplay_##name},
const Target kTargets[] = {
#include "FuzzTargets.inc"
};
#undef KELVO_FUZZ_TARGET

}  // namespace

int main(int argc, char** argv) {
  const Target* target = nullptr;
  for (const Target& t : kTargets) {
    if (argc > 1 && std::strcmp(argv[1], t.name) == 0) {
      target = &t;
      break;
    }
  }
  if (!target) {
    std::fprintf(stderr, "fuzz_replay: no target %s\n", argc > 1 ? argv[1] : "named");
    return 2;
  }
  int count = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path root(argv[i]);
    // A missing folder is skipped and is no error.
    if (!std::filesystem::exists(root)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The result is ignored: a target reports failure by ending the process, so reaching the
      // final count means that no input did.
      target->run(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("replayed %d inputs\n", count);
  return 0;
}
