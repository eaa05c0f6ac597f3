/*
 * Turns the arguments of a render command into a deferred job and runs that job. Parsing works on
 * the argument text and the kinds table alone, so wrong usage is refused before any launch; the
 * closure it returns carries the checked values to renderRun. That function launches the
 * application, picks the stored run if one was given, and hands over to renderScreen, which needs
 * the launched application and reports failure as text instead of printing it. Only a written
 * picture gives status 0.
 */
#include "cli/RenderCommand.h"

#include <cerrno>
#include <cstring>

#include <cstdio>

#include "app/AppHost.h"
#include "app/KelvoAppDelegate.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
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

}  // namespace

const RenderKind* findRenderKind(const std::string& name) {
  for (const RenderKind& kind : kRenderKinds)
    if (name == kind.name) return &kind;
  return nullptr;
}

std::string renderKindNames() {
  std::string names;
  // The first name gets no separator, so the table reads "run|map|graphs|routes|competitors".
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
  // Work that updateVCs queued settles here, before the tree is read and the window drawn.
  ns::RunLoop::main().runUntilIdle();
  ui::Window* window = ui::Application::sharedApplication().keyWindow();
  if (!window) return "the application has no window";
  // Taken before drawing, so the caller's dump is filled even when the PNG cannot be written.
  if (dump) *dump = ui::dumpTree(*window);
  if (!ui::renderPNG(*window, path, scale)) return "cannot write " + path + ": " + std::strerror(errno);
  return "";
}

}  // namespace cli

namespace {
int renderRun(const cli::RenderKind* kind, const std::string& out, float scale, bool dump, std::int32_t runID);
}  // namespace

cli::ParsedCommand parseRenderCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  std::string kinds = cli::renderKindNames();
  // Ends because the replacement holds no bar: "run|map" becomes "run, map".
  for (std::size_t at; (at = kinds.find('|')) != std::string::npos;) kinds.replace(at, 1, ", ");
  const std::string screens = "a screen to draw: one of " + kinds;
  if (args.empty() || args[0].empty() || args[0][0] == '-') return cli::wrongArgument("render", screens, std::nullopt);
  const cli::RenderKind* kind = cli::findRenderKind(args[0]);
  if (!kind) return cli::wrongArgument("render", screens, args[0]);
  std::string out;
  float scale = 1;
  bool dump = false;
  std::int32_t runID = -1;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--out") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      if (!v || v->empty()) return cli::wrongValue("render", a, "a PNG file to write", std::nullopt);
      out = *v;
    } else if (a == "--scale") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      // A missing value equals neither text, so it is refused here too, and the next line can take
      // anything but "2" as 1.
      if (v != "1" && v != "2") return cli::wrongValue("render", a, "1 or 2", v);
      scale = v == "2" ? 2 : 1;
    } else if (a == "--run") {
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      // IDs start at 1, which leaves the initial -1 free to mean that no run was asked for.
      const std::optional<std::int32_t> id = v ? cli::parseRecordID(*v, 1) : std::nullopt;
      if (!id) return cli::wrongValue("render", a, "a run ID (a whole number from 1)", v);
      runID = *id;
    } else if (a == "--dump") {
      dump = true;
    } else {
      return cli::unexpected("render", a);
    }
  }
  if (out.empty()) return cli::refuse("render", "needs --out FILE.png, the file to draw the screen to");
  // The copied kind pointer stays valid until the job runs, since it points into the constant
  // table.
  return cli::ParsedCommand([=] { return renderRun(kind, out, scale, dump, runID); }, {{"--out", out}});
}

namespace {

int renderRun(const cli::RenderKind* kind, const std::string& out, float scale, bool dump, std::int32_t runID) {
  using namespace kelvo;
  KelvoMainStart();
  AppHost app;
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty()) {
      std::fprintf(stderr, "kelvo render: %s\n", cli::terminalSafe(error).c_str());
    } else if (runID > 0 && !Run::exists(runID)) {
      // Its result is dropped: status is still 1, and the release below still happens.
      cli::noSuchRecord("render", "run", runID);
    } else {
      // Must come before renderScreen, so that the screen refreshes with this run.
      if (runID > 0) Model::reviewRunID(runID);
      std::string tree;
      if (const std::string error = cli::renderScreen(*kind, out, scale, dump ? &tree : nullptr); !error.empty()) {
        std::fprintf(stderr, "kelvo render: %s\n", cli::terminalSafe(error).c_str());
      } else {
        // Without --dump the tree is empty and only the path is printed.
        std::fputs(cli::terminalSafeLines(tree).c_str(), stdout);
        std::printf("%s\n", cli::terminalSafe(out).c_str());
        status = 0;
      }
    }
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo render: %s\n", cli::terminalSafe(cli::failureText(e)).c_str());
    try {
      // Also reached when the release above threw; a second failure is swallowed because the first
      // was already said.
      app.release();
    } catch (const kelvo::Exception&) {
    }
    // Status may already be 0 if the picture was written and the release then failed.
    status = 1;
  }
  return status;
}

}  // namespace
