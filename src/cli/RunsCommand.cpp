#include "cli/RunsCommand.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "cli/Cli.h"
#include "foundation/Exception.h"
#include "gfx/RecordingContext.h"
#include "history/RoutesRunVC.h"
#include "history/RunCell.h"
#include "history/RunHistoryVC.h"
#include "history/RunSplitsVC.h"
#include "storage/Competitor.h"
#include "storage/Run.h"
#include "storage/RunSplits.h"
#include "ui/Label.h"
#include "ui/TableView.h"

namespace {

bool parseID(const std::string& text, long low, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < low || v > 2147483647L) return false;
  *out = v;
  return true;
}

// The launch, the work and the release, with failures reported under the command's name.
int withApplication(const char* name, const std::function<int()>& work) {
  using namespace kelvo;
  KelvoMainStart();
  AppHost app;
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty())
      std::fprintf(stderr, "kelvo %s: %s\n", name, error.c_str());
    else
      status = work();
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo %s: %s\n", name, cli::failureText(e).c_str());
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return text;
}

}  // namespace

int runRunsCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  long id = 0;
  enum { kOwn, kRoute, kCompetitor, kPaths } list = kOwn;
  if (args.size() == 2 && args[0] == "--route" && parseID(args[1], -1, &id))
    list = kRoute;
  else if (args.size() == 2 && args[0] == "--competitor" && parseID(args[1], -2, &id))
    list = kCompetitor;
  else if (args.size() == 1 && args[0] == "--paths")
    list = kPaths;
  else if (!args.empty()) {
    std::fprintf(stderr, "usage: kelvo runs [--route ID | --competitor ID | --paths]\n");
    return 2;
  }
  return withApplication("runs", [&] {
    // -1 lists all own runs, -2 all competitors' runs; any other number names one that must be stored.
    if (list == kRoute && !cli::routeChoiceExists(static_cast<std::int32_t>(id), true))
      return cli::noSuchRecord("runs", "route", id);
    if (list == kCompetitor && id != -2 && !Competitor::competitorWithCompetitorID(static_cast<std::int32_t>(id)))
      return cli::noSuchRecord("runs", "competitor", id);
    std::shared_ptr<RunHistoryVC> screen;
    switch (list) {
      case kOwn: screen = RunHistoryVC::initWithRouteID(-1); break;
      case kRoute: screen = RunHistoryVC::initWithRouteID(static_cast<std::int32_t>(id)); break;
      case kCompetitor: screen = RunHistoryVC::initWithCompetitorID(static_cast<std::int32_t>(id)); break;
      case kPaths: screen = RunHistoryVC::initForPaths(); break;
    }
    screen->reload();
    ui::TableView* table = screen->tableView().get();
    std::printf("%s\n", oneLine(screen->tableView_titleForHeaderInSection(table, 0).value_or("")).c_str());
    const std::int32_t rows = screen->tableView_numberOfRowsInSection(table, 0);
    for (std::int32_t row = 0; row < rows; ++row) {
      auto cell = std::dynamic_pointer_cast<RunCell>(screen->tableView_cellForRowAtIndexPath(table, {0, row}));
      RunCellView* view = cell ? cell->runCellView() : nullptr;
      if (!view || !view->runCellData()) continue;
      const auto& data = view->runCellData();
      gfx::RecordingContext context;
      view->drawRect(context);
      std::string texts;
      for (const std::string& line : context.lines())
        if (line.rfind("text \"", 0) == 0) texts += "\t" + line.substr(6, line.find('"', 6) - 6);
      const auto& image = data->image();
      const std::string icon = !image ? "-" : image->name().empty() ? "drawn" : image->name();
      std::printf("%d\t%s%s\n", data->runID(), icon.c_str(), texts.c_str());
    }
    return 0;
  });
}

int runRunCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  long id = 0;
  if (args.size() != 1 || !parseID(args[0], 1, &id)) {
    std::fprintf(stderr, "usage: kelvo run ID\n");
    return 2;
  }
  return withApplication("run", [&] {
    const auto runID = static_cast<std::int32_t>(id);
    if (!Run::exists(runID)) return cli::noSuchRecord("run", "run", runID);
    auto screen = RoutesRunVC::initEditRun(runID);
    ui::Label title, value;
    for (std::int32_t row = 0; row < screen->numRunRows(); ++row) {
      screen->configureRunLabelsForCmd_titleLabel_dataLabel(screen->cmdForRunRow(row), &title, &value);
      std::printf("%s\t%s\n", oneLine(title.text()).c_str(), oneLine(value.text()).c_str());
    }
    for (std::int32_t row = 0; row < screen->numActionRows(); ++row)
      std::printf("action\t%s\n", screen->actionRowText(row).c_str());
    return 0;
  });
}

int runSplitsCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  long id = 0;
  if (args.size() != 1 || !parseID(args[0], 1, &id)) {
    std::fprintf(stderr, "usage: kelvo splits ID\n");
    return 2;
  }
  return withApplication("splits", [&] {
    const auto runID = static_cast<std::int32_t>(id);
    if (!Run::exists(runID)) return cli::noSuchRecord("splits", "run", runID);
    auto screen = RunSplitsVC::initWithRunID(runID);
    auto join = [](const std::vector<std::string>& lines) {
      std::string text;
      for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\t" : "") + lines[i];
      return text;
    };
    std::printf("%s\n", join(screen->nameLines()).c_str());
    for (std::int32_t i = 0; i < screen->runSplits()->count(); ++i)
      std::printf("%s\n", join(screen->valueLinesForSplit(i)).c_str());
    return 0;
  });
}
