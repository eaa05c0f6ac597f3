#include "cli/RenderCommand.h"

#include <cerrno>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "cli/Cli.h"
#include "foundation/Exception.h"
#include "ns/RunLoop.h"
#include "recording/Model.h"
#include "storage/Run.h"
#include "ui/Application.h"
#include "ui/Inspect.h"
#include "ui/Window.h"

namespace cli {
namespace {

// A new kind is one line here (and its tab's screen drawing itself).
constexpr RenderKind kRenderKinds[] = {
    {"run", 0}, {"map", 1}, {"graphs", 4}, {"routes", 3}, {"competitors", 16},
};

int usage() {
  std::fprintf(stderr, "usage: kelvo render %s [--run ID] --out FILE.png [--scale 1|2] [--dump]\n",
               renderKindNames().c_str());
  return 2;
}

}  // namespace

const RenderKind* findRenderKind(const std::string& name) {
  for (const RenderKind& kind : kRenderKinds)
    if (name == kind.name) return &kind;
  return nullptr;
}

std::string renderKindNames() {
  std::string names;
  for (const RenderKind& kind : kRenderKinds) names += (names.empty() ? "" : "|") + std::string(kind.name);
  return names;
}

std::string renderScreen(const RenderKind& kind, const std::string& path, float scale, std::string* dump) {
  if (!kelvo::KelvoAppDelegate::selectTabWithTabNumber(kind.tabNumber))
    return "the application shows no tab " + std::to_string(kind.tabNumber);
  // The screen refreshes on appearing; zero-delay work settles first. One already shown refreshed last when
  // its timers came due, up to a second before: it shows this very second too, as every screen drawn now does.
  ns::RunLoop::main().runUntilIdle();
  kelvo::Model::updateVCs();
  ns::RunLoop::main().runUntilIdle();
  ui::Window* window = ui::Application::sharedApplication().keyWindow();
  if (!window) return "the application has no window";
  if (dump) *dump = ui::dumpTree(*window);
  if (!ui::renderPNG(*window, path, scale)) return "cannot write " + path + ": " + std::strerror(errno);
  return "";
}

}  // namespace cli

int runRenderCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  if (args.empty()) return cli::usage();
  const cli::RenderKind* kind = cli::findRenderKind(args[0]);
  if (!kind) {
    std::fprintf(stderr, "kelvo render: unknown screen \"%s\"\n", args[0].c_str());
    return cli::usage();
  }
  std::string out;
  float scale = 1;
  bool dump = false;
  std::int32_t runID = -1;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--out" && hasValue) {
      out = args[++i];
    } else if (a == "--scale" && hasValue) {
      const std::string v = args[++i];
      if (v != "1" && v != "2") return cli::usage();
      scale = v == "2" ? 2 : 1;
    } else if (a == "--run" && hasValue) {
      char* end = nullptr;
      const long id = std::strtol(args[++i].c_str(), &end, 10);
      if (!*args[i].c_str() || *end || id < 1 || id > 2147483647L) {
        std::fprintf(stderr, "kelvo render: --run needs a run ID, not \"%s\"\n", args[i].c_str());
        return cli::usage();
      }
      runID = static_cast<std::int32_t>(id);
    } else if (a == "--dump") {
      dump = true;
    } else {
      return cli::usage();
    }
  }
  if (out.empty()) return cli::usage();

  KelvoMainStart();
  AppHost app;
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo render: %s\n", error.c_str());
    } else if (runID > 0 && !Run::exists(runID)) {
      cli::noSuchRecord("render", "run", runID);
    } else {
      if (runID > 0) Model::reviewRunID(runID);
      std::string tree;
      if (const std::string error = cli::renderScreen(*kind, out, scale, dump ? &tree : nullptr); !error.empty()) {
        std::fprintf(stderr, "kelvo render: %s\n", error.c_str());
      } else {
        std::fputs(tree.c_str(), stdout);
        std::printf("%s\n", out.c_str());
        status = 0;
      }
    }
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo render: %s\n", cli::failureText(e).c_str());
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}
