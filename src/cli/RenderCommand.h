#pragma once
// `kelvo render KIND [--run ID] --out FILE.png [--scale 2] [--dump]`: the
// staged launch, then one of the application's screens, optionally on a
// stored ride (the recorder reviews it), drawn through cairo; then the release
// of all classes. The screens it knows are a small table of kinds, which
// `kelvo ride --snapshot T:KIND:FILE` shares.

#include <string>
#include <vector>

#include "cli/Command.h"

namespace cli {

// One screen `kelvo render` and `--snapshot` can draw.
struct RenderKind {
  const char* name;
  // The tab showing it (tab numbers as the application's tab order names them).
  int tabNumber;
};

// nullptr when there is no such kind.
const RenderKind* findRenderKind(const std::string& name);
// "run" (names joined by "|"), for usage texts.
std::string renderKindNames();

// With the application launched: shows the kind's screen, lets it refresh and
// renders the key window into path; with dump, its view tree into *dump. Empty
// when done, else why not.
std::string renderScreen(const RenderKind& kind, const std::string& path, float scale, std::string* dump);

}  // namespace cli

// args: what follows "render". Run, the exit status: 0 written, 1 failed; 2 usage.
cli::ParsedCommand parseRenderCommand(const std::vector<std::string>& args);
