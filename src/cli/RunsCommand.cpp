/*
 * Prints a list of runs, one run's record or one run's splits by asking the history screens for
 * their rows and writing the texts out. Each parser settles its arguments first, then hands a
 * lambda to launchedFor, which wraps it in withApplication, so that launch, flush, release and
 * error reports live in one place. The lambda looks up the record it was given before it builds a
 * screen, and its return value becomes the exit status unless something raises.
 */
#include "cli/RunsCommand.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "app/AppHost.h"
#include "app/KelvoMain.h"
#include "cli/Arguments.h"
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

// The launch, the work and the release, with failures reported under the command's name.
int withApplication(const char* name, const std::function<int()>& work) {
  using namespace kelvo;
  KelvoMainStart();
  AppHost app;
  // Stays 1 when the launch reports an error, as `work` is then not run at all.
  int status = 1;
  try {
    if (const std::string error = app.launchForCommand(); !error.empty())
      std::fprintf(stderr, "kelvo %s: %s\n", name, cli::terminalSafe(error).c_str());
    else
      status = work();
    // The output goes out before the release, which may raise; in that case the status becomes 1
    // even though `work` returned 0.
    std::fflush(stdout);
    app.release();
  } catch (const kelvo::Exception& e) {
    std::fprintf(stderr, "kelvo %s: %s\n", name, cli::terminalSafe(cli::failureText(e)).c_str());
    // Tried once more after any kelvo::Exception, whether from the launch, `work` or the first
    // release; a further one is swallowed so that it does not leave this function.
    try {
      app.release();
    } catch (const kelvo::Exception&) {
    }
    status = 1;
  }
  return status;
}

// A label's lines on one line, shown safely.
std::string oneLine(std::string text) {
  // Line ends and tabs separate records and fields in the output, so they become blanks first:
  // "Run\nTime" is printed as "Run Time".
  for (char& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  return cli::terminalSafe(text);
}

// The command once its arguments are taken: `work` after the launch.
cli::ParsedCommand launchedFor(const char* name, std::function<int()> work) {
  // `name` is kept as a bare pointer, so it must outlive the returned command; the callers pass
  // string literals. `work` is moved in and owned by the lambda.
  return cli::ParsedCommand([name, work = std::move(work)] { return withApplication(name, work); });
}

}  // namespace

cli::ParsedCommand parseRunsCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  // Has a meaning for kRoute and kCompetitor alone.
  long id = 0;
  // kOwn doubles as "no option seen yet", which the check at the top of the loop relies on.
  enum { kOwn, kRoute, kCompetitor, kPaths } list = kOwn;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything after a complete choice ends here, even a word that is no option: `--paths x` gets
    // this message, not the one for an unexpected argument.
    if (list != kOwn) return cli::refuse("runs", "takes one of --route, --competitor and --paths");
    if (a == "--route" || a == "--competitor") {
      const bool route = a == "--route";
      // The increment steps onto the option's value, and the loop's own then passes it: with
      // `--route 5`, i goes from 0 to 1 here and to 2 after.
      const std::optional<std::string> v = cli::argumentAt(args, ++i);
      // The lower bound differs by option, as -2 is a choice for competitors alone. The upper one
      // is the largest 32-bit signed number, so the casts to int32_t further down keep the value.
      const std::optional<long long> n = v ? cli::parseWhole(*v, route ? -1 : -2, 2147483647LL) : std::nullopt;
      if (!n) {
        return cli::wrongValue("runs", a,
                               route ? "a route ID (a whole number; -1 all own runs, 0 no named route)"
                                     : "a competitor ID (a whole number; -2 all competitors' runs)",
                               v);
      }
      id = static_cast<long>(*n);
      list = route ? kRoute : kCompetitor;
    } else if (a == "--paths") {
      list = kPaths;
    } else {
      return cli::unexpected("runs", a);
    }
  }
  return launchedFor("runs", [=] {
    // -1 lists all own runs, -2 all competitors' runs; any other number names one that must be stored.
    if (list == kRoute && !cli::routeChoiceExists(static_cast<std::int32_t>(id), true))
      return cli::noSuchRecord("runs", "route", id);
    // -2 names no competitor and skips the lookup; -1 passes the parser's range but has to be
    // found like any other ID.
    if (list == kCompetitor && id != -2 && !Competitor::competitorWithCompetitorID(static_cast<std::int32_t>(id)))
      return cli::noSuchRecord("runs", "competitor", id);
    std::shared_ptr<RunHistoryVC> screen;
    switch (list) {
      // The same screen as `--route -1` gives.
      case kOwn: screen = RunHistoryVC::initWithRouteID(-1); break;
      case kRoute: screen = RunHistoryVC::initWithRouteID(static_cast<std::int32_t>(id)); break;
      case kCompetitor: screen = RunHistoryVC::initWithCompetitorID(static_cast<std::int32_t>(id)); break;
      case kPaths: screen = RunHistoryVC::initForPaths(); break;
    }
    screen->reload();
    ui::TableView* table = screen->tableView().get();
    // The header line is printed even without a title, as an empty line, so the runs start on the
    // second line in every case.
    std::printf("%s\n", oneLine(screen->tableView_titleForHeaderInSection(table, 0).value_or("")).c_str());
    const std::int32_t rows = screen->tableView_numberOfRowsInSection(table, 0);
    for (std::int32_t row = 0; row < rows; ++row) {
      // `cell` is held for the whole pass because `view` is a bare pointer obtained from it.
      auto cell = std::dynamic_pointer_cast<RunCell>(screen->tableView_cellForRowAtIndexPath(table, {0, row}));
      RunCellView* view = cell ? cell->runCellView() : nullptr;
      // A row that is no run cell, or has no run data, prints nothing, so there may be fewer lines
      // than rows.
      if (!view || !view->runCellData()) continue;
      const auto& data = view->runCellData();
      gfx::RecordingContext context;
      view->drawRect(context);
      std::string texts;
      for (const std::string& line : context.lines())
        if (line.rfind("text \"", 0) == 0) texts += "\t" + cli::terminalSafe(gfx::RecordingContext::drawnText(line));
      const auto& image = data->image();
      // Unlike the leaderboard, this tells a missing image ("-") from one without a name
      // ("drawn").
      const std::string icon = !image ? "-" : image->name().empty() ? "drawn" : image->name();
      std::printf("%d\t%s%s\n", data->runID(), icon.c_str(), texts.c_str());
    }
    return 0;
  });
}

cli::ParsedCommand parseRunCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  if (args.size() > 1) return cli::unexpected("run", args[1]);
  const std::optional<std::int32_t> parsed = args.empty() ? std::nullopt : cli::parseRecordID(args[0], 1);
  if (!parsed) return cli::wrongArgument("run", "a run ID (a whole number from 1)", cli::argumentAt(args, 0));
  const long id = *parsed;
  return launchedFor("run", [=] {
    const auto runID = static_cast<std::int32_t>(id);
    // Asked here and not in the parser, since the lookup belongs after the launch.
    if (!Run::exists(runID)) return cli::noSuchRecord("run", "run", runID);
    auto screen = RoutesRunVC::initEditRun(runID);
    // One pair of labels serves all rows; each pass has them configured anew before their texts
    // are read.
    ui::Label title, value;
    for (std::int32_t row = 0; row < screen->numRunRows(); ++row) {
      screen->configureRunLabelsForCmd_titleLabel_dataLabel(screen->cmdForRunRow(row), &title, &value);
      std::printf("%s\t%s\n", oneLine(title.text()).c_str(), oneLine(value.text()).c_str());
    }
    for (std::int32_t row = 0; row < screen->numActionRows(); ++row)
      std::printf("action\t%s\n", oneLine(screen->actionRowText(row)).c_str());
    return 0;
  });
}

cli::ParsedCommand parseSplitsCommand(const std::vector<std::string>& args) {
  using namespace kelvo;
  if (args.size() > 1) return cli::unexpected("splits", args[1]);
  const std::optional<std::int32_t> parsed = args.empty() ? std::nullopt : cli::parseRecordID(args[0], 1);
  if (!parsed) return cli::wrongArgument("splits", "a run ID (a whole number from 1)", cli::argumentAt(args, 0));
  const long id = *parsed;
  return launchedFor("splits", [=] {
    const auto runID = static_cast<std::int32_t>(id);
    if (!Run::exists(runID)) return cli::noSuchRecord("splits", "run", runID);
    auto screen = RunSplitsVC::initWithRunID(runID);
    auto join = [](const std::vector<std::string>& lines) {
      std::string text;
      // The tab goes before every line but the first, so "a" and "b" give "a<TAB>b" with none at
      // the end, and no lines give an empty string.
      for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\t" : "") + cli::terminalSafe(lines[i]);
      return text;
    };
    std::printf("%s\n", join(screen->nameLines()).c_str());
    // With no splits the names line above is the whole output, and the status is still 0.
    for (std::int32_t i = 0; i < screen->runSplits()->count(); ++i)
      std::printf("%s\n", join(screen->valueLinesForSplit(i)).c_str());
    return 0;
  });
}
