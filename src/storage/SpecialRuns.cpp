// The ranking of a route's runs, its special runs and its one official run.
#include "storage/SpecialRuns.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <map>

#include "foundation/Globals.h"
#include "foundation/Units.h"
#include "storage/Activity.h"
#include "storage/LiveRun.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunState.h"
#include "storage/SQLStatement.h"

namespace kelvo {

namespace {

// A route without an activity counts as not speed based, so its runs are ranked by pace.
bool routeActivitySpeedBased(std::int32_t routeID) {
  auto activity = Route::activityForRouteID(routeID);
  return activity && activity->speedBased();
}

// Gives 0 when no row comes, which callers test with <= 0, as real run IDs start at 1. The
// statement must have its values bound already.
std::int32_t firstRunID(SQLStatement& stmt) { return stmt.step() == SQLITE_ROW ? stmt.columnInt() : 0; }

// The successor of an official run: median, median - 1, best, worst, each above
// 0 and not `notRunID`.
std::int32_t officialCandidateFromSpecialRuns(std::int32_t routeID, std::int32_t notRunID) {
  SpecialRuns sr = SpecialRunsInvalid;
  Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&sr, routeID, routeActivitySpeedBased(routeID), false);
  // For four runs ranked 11, 12, 13, 14 the median is 13; if that is the run losing the flag, 12
  // follows. A notRunID of 0 rules nothing out. Places the ranking could not fill fail the id > 0
  // test, and when none is left the caller gets 0 and has to look elsewhere.
  for (std::int32_t id : {sr.median, sr.medianMinus1, sr.best, sr.worst}) {
    if (id > 0 && id != notRunID) return id;
  }
  return 0;
}

// What a read of the run table rests on. One process owns the home, and every row this connection writes
// moves the run table's generation, so a read stays true while the generation stands. The live ride's row is
// saved at every step of a ride: a read that leaves that row out rests on the generation that leaves it out
// too, so a ride reads the earlier rides of its route once rather than at every live update.
struct ReadStamp {
  std::uint64_t generation = 0;
  std::int64_t rowApart = -1;  // -1: the whole table's generation

  // The stamp of a read taken now; `rowLeftOut` (the live ride's, or -1) is the row it does not depend on.
  static ReadStamp now(std::int32_t rowLeftOut) {
    // The row is set apart first, and the next test asks whether that is now the row apart,
    // because only then does the second generation speak for this read. In all other cases the
    // whole table's generation is used, which costs extra reads but never keeps an outdated one.
    if (rowLeftOut > 0 && rowLeftOut == LiveRun::getCurrentLiveRunID()) SQLStatement::setRunRowApart(rowLeftOut);
    if (rowLeftOut > 0 && rowLeftOut == SQLStatement::runRowApart())
      return {SQLStatement::runTableGenerationApart(), rowLeftOut};
    return {SQLStatement::runTableGeneration(), -1};
  }
  bool stillTrue() const {
    // The generation without the row only means something for the row it was counted for. Once
    // another ride is set apart, an equal number proves nothing, so the row is compared as well.
    if (rowApart < 0) return generation == SQLStatement::runTableGeneration();
    return rowApart == SQLStatement::runRowApart() && generation == SQLStatement::runTableGenerationApart();
  }
};

// Kept reads are dropped all at once past this many (a screen may go through every route).
constexpr std::size_t kMaxKeptReads = 64;

// Holds everything that changes the content or order of a ranking. A new input to the query or the
// comparison has to become a field here, or calls that differ in it would share one kept result.
// The best-run setting is included, so switching it finds another entry and does not need the kept
// ones dropped.
struct RankingKey {
  std::int32_t routeID;
  bool speedBased;
  bool includeCompetitors;
  std::int32_t excludedRunID;  // -1: none
  std::int32_t bestRunHas;
  // The map orders its keys by this comparison, field by field in the order declared.
  auto operator<=>(const RankingKey&) const = default;
};

struct KeptRanking {
  ReadStamp stamp;
  std::vector<RunInfo> array;
};

// Built at the first call and kept for the process. A map leaves its entries in place when others
// are added, which is what lets GetRunInfoArray hand out references into it.
std::map<RankingKey, KeptRanking>& keptRankings() {
  static std::map<RankingKey, KeptRanking> kept;
  return kept;
}

struct KeptCompetitorRuns {
  ReadStamp stamp;
  std::vector<std::int32_t> ids;
};

std::map<std::int32_t, KeptCompetitorRuns>& keptCompetitorRuns() {
  static std::map<std::int32_t, KeptCompetitorRuns> kept;
  return kept;
}

// One count and one select: the ranked runs as stored, unsorted.
std::vector<RunInfo> readRunInfoArray(std::int32_t routeID, bool includeCompetitors, bool exclude,
                                      std::int32_t excludeRunID) {
  // The count and the select in each branch must keep the same WHERE clause, since the count
  // limits how many rows are read. Without competitors only runs with competitorID 0 are taken;
  // with them, everything but -1.
  const char* countSQL;
  const char* selectSQL;
  // A path is no competitor's ride, whichever way it is marked.
  if (!exclude && includeCompetitors) {
    countSQL = "SELECT COUNT(*) FROM run WHERE pathOnly=0 AND routeID=? AND competitorID<>-1";
    selectSQL =
        "SELECT runID, competitorID, runTime, distance FROM run WHERE pathOnly=0 AND routeID=? AND competitorID<>-1";
  } else if (!exclude) {
    countSQL = "SELECT COUNT(*) FROM run WHERE pathOnly=0 AND routeID=? AND competitorID=0";
    selectSQL =
        "SELECT runID, competitorID, runTime, distance FROM run WHERE pathOnly=0 AND routeID=? AND competitorID=0";
  } else if (includeCompetitors) {
    countSQL = "SELECT COUNT(*) FROM run WHERE pathOnly=0 AND routeID=? AND runID<>? AND competitorID<>-1";
    selectSQL =
        "SELECT runID, competitorID, runTime, distance FROM run WHERE pathOnly=0 AND routeID=? AND runID<>? AND "
        "competitorID<>-1";
  } else {
    countSQL = "SELECT COUNT(*) FROM run WHERE pathOnly=0 AND routeID=? AND runID<>? AND competitorID=0";
    selectSQL =
        "SELECT runID, competitorID, runTime, distance FROM run WHERE pathOnly=0 AND routeID=? AND runID<>? AND "
        "competitorID=0";
  }
  SQLStatement countStmt(countSQL);
  // The values are bound in the order of the question marks: the route, then the run to leave out
  // in the two forms that have a second mark.
  countStmt.bindInt(routeID);
  if (exclude) countStmt.bindInt(excludeRunID);
  countStmt.step();
  std::int32_t count = countStmt.columnInt();
  if (count <= 0) return {};

  std::vector<RunInfo> array;
  array.reserve(static_cast<std::size_t>(count));
  SQLStatement select(selectSQL);
  select.bindInt(routeID);
  if (exclude) select.bindInt(excludeRunID);
  // Never more records than were counted; the count handed out is that of the rows read.
  while (static_cast<std::int32_t>(array.size()) < count && select.step() == SQLITE_ROW) {
    // Starts with every number at 0, so fields the current setting does not need are 0 and not
    // leftovers.
    RunInfo info{};
    info.runID = select.columnInt();
    info.competitorID = select.columnInt();
    // Both columns are read whatever the setting, because the column calls go strictly from left
    // to right.
    double runTime = select.columnDouble();
    double distance = select.columnDouble();
    switch (gBestRunHas) {
      case 1:
      case 2: info.runTime = runTime; break;
      case 3: info.distance = distance; break;
      case 0:
        info.runTime = runTime;
        info.distance = distance;
        info.averageSpeed = ComputeSpeed(distance, runTime);
        info.averagePace = ComputePace(distance, runTime);
        break;
      default:
        // Ranked by distance like 3, but nothing read is used.
        break;
    }
    array.push_back(info);
  }
  return array;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Ranking

int CompareRunInfo(const RunInfo& a, const RunInfo& b, bool speedBased) {
  // A negative result puts a ahead of b, so index 0 of a sorted ranking is the best run. Setting 0
  // prefers the higher speed or the lower pace, 1 the shorter time, 2 the longer time, and the
  // rest the longer distance; where more is better, the arguments are swapped. With setting 1,
  // runs of 1500 and 1620 seconds compare as -1 and the first one leads.
  auto cmp = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
  switch (gBestRunHas) {
    case 0: return speedBased ? cmp(b.averageSpeed, a.averageSpeed) : cmp(a.averagePace, b.averagePace);
    case 1: return cmp(a.runTime, b.runTime);
    case 2: return cmp(b.runTime, a.runTime);
    default: return cmp(b.distance, a.distance);
  }
}

int CompareRunInfoSpeed(const RunInfo& a, const RunInfo& b) { return CompareRunInfo(a, b, true); }
int CompareRunInfoPace(const RunInfo& a, const RunInfo& b) { return CompareRunInfo(a, b, false); }

// Three runs give index 1, four and five give 2, and fewer than three give -1. Above two runs the
// neighbours at index - 1 and index + 1 therefore exist, which the special runs rely on.
std::int32_t GetMedianIndex(std::int32_t count) { return count > 2 ? count / 2 : -1; }

// The reference points into the kept rankings and lasts only until a later call replaces this
// entry or drops them all, so a caller that calls again or keeps the list longer must copy it. A
// routeID of 0 or less gives an empty list, and pCount may be null.
const std::vector<RunInfo>& GetRunInfoArray(std::int32_t routeID, bool speedBased, bool includeCompetitors,
                                            std::int32_t excludeRunID, std::int32_t* pCount) {
  static const std::vector<RunInfo> none;
  if (pCount) *pCount = 0;
  if (routeID <= 0) return none;
  // The run is left out only while a ride is going on; once the recorder is done, it is ranked
  // like the others.
  bool exclude = excludeRunID >= 1 && LiveRun::getRunState() != RunStateDone;
  // Without an exclusion the key holds -1 whatever run was passed, so such calls share one entry.
  const RankingKey key{routeID, speedBased, includeCompetitors, exclude ? excludeRunID : -1, gBestRunHas};
  auto& kept = keptRankings();
  auto hit = kept.find(key);
  if (hit == kept.end() || !hit->second.stamp.stillTrue()) {
    // Refreshing an entry does not make the map grow, so only a new key can trigger the clearing.
    if (hit == kept.end() && kept.size() >= kMaxKeptReads) kept.clear();
    KeptRanking ranking;
    // The stamp is taken before the rows are read: a write after this point makes the entry
    // outdated, where a later stamp could cover a change the read had missed.
    ranking.stamp = ReadStamp::now(key.excludedRunID);
    ranking.array = readRunInfoArray(routeID, includeCompetitors, exclude, excludeRunID);
    // std::sort promises no order among equals, so runs that tie may come out either way round.
    std::sort(ranking.array.begin(), ranking.array.end(),
              [speedBased](const RunInfo& a, const RunInfo& b) { return CompareRunInfo(a, b, speedBased) < 0; });
    hit = kept.insert_or_assign(key, std::move(ranking)).first;
  }
  if (pCount) *pCount = static_cast<std::int32_t>(hit->second.array.size());
  return hit->second.array;
}

// ---------------------------------------------------------------------------------------------------------
// Special runs

void Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(SpecialRuns* specialRuns, std::int32_t routeID,
                                                                    bool speedBased, bool includeCurrentLiveRun) {
  // From here on each early return leaves the struct at SpecialRunsInvalid, so callers can test
  // the fields without a separate result.
  if (!specialRuns) return;
  *specialRuns = SpecialRunsInvalid;
  if (routeID <= 0) return;
  auto route = routeWithRouteID(routeID);
  if (!route || !route->bmwEnabled()) return;
  std::int32_t n = 0;
  const auto& array =
      GetRunInfoArray(routeID, speedBased, false, includeCurrentLiveRun ? -1 : LiveRun::getCurrentLiveRunID(), &n);
  if (n <= 0) return;
  // With runs 21 to 25 in ranked order, m is 2: best 21, second best and median - 1 both 22,
  // median 23, median + 1 and second to last both 24, worst 25. Two runs fill best, second best,
  // second to last and worst but no median field; a single run fills only best.
  std::int32_t m = GetMedianIndex(n);
  specialRuns->best = array[0].runID;
  if (n > 1) specialRuns->secondBest = array[1].runID;
  if (m >= 0) {
    specialRuns->medianMinus1 = array[static_cast<std::size_t>(m - 1)].runID;
    specialRuns->median = array[static_cast<std::size_t>(m)].runID;
    specialRuns->medianPlus1 = array[static_cast<std::size_t>(m + 1)].runID;
  }
  if (n > 1) {
    specialRuns->secondToLast = array[static_cast<std::size_t>(n - 2)].runID;
    specialRuns->worst = array[static_cast<std::size_t>(n - 1)].runID;
  }
}

std::optional<std::map<std::int32_t, std::int32_t>> Route::getSpecialRunDispositionsForRouteID_speedBased(
    std::int32_t routeID, bool speedBased) {
  if (routeID <= 0) return std::nullopt;
  auto route = routeWithRouteID(routeID);
  if (!route || !route->bmwEnabled()) return std::nullopt;
  std::int32_t n = 0;
  const auto& array = GetRunInfoArray(routeID, speedBased, false, LiveRun::getCurrentLiveRunID(), &n);
  if (n <= 0) return std::nullopt;
  std::int32_t m = GetMedianIndex(n);
  // A single run is the best and not the worst as well; without this, the later put would
  // overwrite its disposition.
  std::int32_t w = n == 1 ? -1 : n - 1;
  std::map<std::int32_t, std::int32_t> dict;
  auto put = [&](std::int32_t i, std::int32_t d) { dict[array[static_cast<std::size_t>(i)].runID] = d; };
  put(0, kSpecialRunDispositionBest);
  if (m >= 0) put(m, kSpecialRunDispositionMedian);
  if (w >= 0) put(w, kSpecialRunDispositionWorst);
  // Five runs become best, better, median, worse, worst. With two there is no median, so only best
  // and worst are entered.
  if (m >= 0) {
    for (std::int32_t i = 1; i < m; ++i) put(i, kSpecialRunDispositionBetter);
    if (w >= 0) {
      for (std::int32_t i = m + 1; i < w; ++i) put(i, kSpecialRunDispositionWorse);
    }
  }
  return dict;
}

// A disposition not found in the order gets 0, the same place as the first entry.
std::int32_t Route::orderForSpecialRunDisposition(std::int32_t disposition) {
  for (std::int32_t i = 0; i < 6; ++i) {
    if (gSpecialRunDispositionOrder[i] == disposition) return i;
  }
  return 0;
}

std::optional<std::vector<std::int32_t>>
Route::getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
    std::int32_t routeID, bool speedBased, std::int32_t bestRunID, std::int32_t medianRunID, std::int32_t worstRunID,
    std::int32_t otherRunID, bool includeCompetitors) {
  std::int32_t liveRunID = LiveRun::getCurrentLiveRunID();
  std::int32_t n = 0;
  const auto& array =
      GetRunInfoArray(routeID, speedBased, includeCompetitors, liveRunID == otherRunID ? -1 : liveRunID, &n);
  if (n <= 0) return std::nullopt;
  std::vector<std::int32_t> order;
  // The result follows the ranking, not the order of the arguments, and an ID that is not ranked
  // on this route simply matches nothing.
  for (const RunInfo& info : array) {
    std::int32_t id = info.runID;
    if (id == bestRunID || id == medianRunID || id == worstRunID || id == otherRunID ||
        (includeCompetitors && info.competitorID != 0)) {
      order.push_back(id);
    }
  }
  if (order.empty()) return std::nullopt;
  return order;
}

std::int32_t Route::bmwDiffDistanceForDistance_run_pBMWDiffDistance(double x, std::int32_t run,
                                                                    double* pBMWDiffDistance) {
  double d[3] = {0, 0, 0};
  bool valid[3];
  for (std::int32_t kind = 0; kind < 3; ++kind)
    valid[kind] = LiveRun::getSpecialRunDistance_run_kind(&d[kind], run, kind);
  // Distances must fall strictly from kind 0 to kind 2, and a kind that does not fit is dropped.
  // With 1000, 1000 and 900, kind 1 goes and kind 2 stays, as it is still below kind 0.
  if (valid[0] && valid[1] && d[1] >= d[0]) valid[1] = false;
  if (valid[2]) {
    if (valid[1] && d[2] >= d[1]) valid[2] = false;
    if (valid[0] && d[2] >= d[0]) valid[2] = false;
  }
  std::int32_t result = -1;
  double diff = 0;
  // Picks the kind whose distance is nearest to x. For x = 1000 against 1100, 1030 and 900 the
  // differences are -100, -30 and 100, so kind 1 is returned with -30. An equal gap stays with the
  // lower kind, and a positive difference means x is further. Without a valid kind the result is
  // -1 and the output is not written.
  if (valid[0]) {
    result = 0;
    diff = x - d[0];
  }
  if (valid[1] && (result < 0 || std::fabs(x - d[1]) < std::fabs(diff))) {
    result = 1;
    diff = x - d[1];
  }
  if (valid[2] && (result < 0 || std::fabs(x - d[2]) < std::fabs(diff))) {
    result = 2;
    diff = x - d[2];
  }
  if (result >= 0 && pBMWDiffDistance) *pBMWDiffDistance = diff;
  return result;
}

std::int32_t Route::bmwDiffTimeForRunTime_run_pBMWDiffTime(double x, std::int32_t run, double* pBMWDiffTime) {
  double t[3] = {0, 0, 0};
  bool valid[3];
  for (std::int32_t kind = 0; kind < 3; ++kind) valid[kind] = LiveRun::getSpecialRunTime_run_kind(&t[kind], run, kind);
  // The mirror of the distance rule: times must rise strictly from kind to kind.
  if (valid[0] && valid[1] && t[1] <= t[0]) valid[1] = false;
  if (valid[2]) {
    if (valid[1] && t[2] <= t[1]) valid[2] = false;
    // The comparison with kind 0 is needed only when kind 1 is out; otherwise t[2] > t[1] > t[0]
    // already holds.
    if (!valid[1] && valid[0] && t[2] <= t[0]) valid[2] = false;
  }
  std::int32_t result = -1;
  double diff = 0;
  if (valid[0]) {
    result = 0;
    // The subtraction is turned round against the distance version, so that a positive value again
    // means x is the better one, here the shorter time.
    diff = t[0] - x;
  }
  if (valid[1] && (result < 0 || std::fabs(t[1] - x) < std::fabs(diff))) {
    result = 1;
    diff = t[1] - x;
  }
  if (valid[2] && (result < 0 || std::fabs(t[2] - x) < std::fabs(diff))) {
    result = 2;
    diff = t[2] - x;
  }
  if (result >= 0 && diff != 0 && pBMWDiffTime) *pBMWDiffTime = diff;
  return result;
}

std::optional<std::vector<std::int32_t>> Route::competitorRunIDsForRouteID(std::int32_t routeID) {
  // The live ride's row, whose saves the kept list does not follow, is no competitor's run while it stays so.
  const std::int32_t liveRunID = LiveRun::getCurrentLiveRunID();
  const bool liveRunApart = liveRunID > 0 && Run::getCompetitorIDForRun(liveRunID) == 0;
  auto& kept = keptCompetitorRuns();
  auto hit = kept.find(routeID);
  // An entry that left the live row out is also given up when another ride is live or the live run
  // has become a competitor's, as the list would then lack a run.
  if (hit == kept.end() || !hit->second.stamp.stillTrue() ||
      (hit->second.stamp.rowApart > 0 && (hit->second.stamp.rowApart != liveRunID || !liveRunApart))) {
    if (hit == kept.end() && kept.size() >= kMaxKeptReads) kept.clear();
    KeptCompetitorRuns runs;
    runs.stamp = ReadStamp::now(liveRunApart ? liveRunID : -1);
    SQLStatement stmt(
        "SELECT runID FROM run WHERE routeID = ? AND competitorID <> ? AND competitorID <> -1 AND pathOnly = 0");
    stmt.bindInt(routeID);
    stmt.bindInt(0);
    while (stmt.step() == SQLITE_ROW) runs.ids.push_back(stmt.columnInt());
    hit = kept.insert_or_assign(routeID, std::move(runs)).first;
  }
  // An empty list is kept too, so a route without competitors is not queried again while its stamp
  // holds.
  if (hit->second.ids.empty()) return std::nullopt;
  return hit->second.ids;
}

// Positive when x is further than the competitor's run. If no distance can be had, 0.0 comes back,
// which looks the same as being level.
double Route::competitorDiffDistanceForDistance_run_competitorRunID(double x, std::int32_t run,
                                                                    std::int32_t competitorRunID) {
  double d = 0;
  if (!LiveRun::getCompetitorRunDistance_run_competitorRunID(&d, run, competitorRunID)) return 0.0;
  return x - d;
}

double Route::competitorDiffTimeForRunTime_run_competitorRunID(double x, std::int32_t run,
                                                               std::int32_t competitorRunID) {
  double t = 0;
  if (!LiveRun::getCompetitorRunTime_run_competitorRunID(&t, run, competitorRunID)) return 0.0;
  return t - x;
}

// ---------------------------------------------------------------------------------------------------------
// The official run

std::int32_t Route::_getOfficialRunIDForRouteID_includeCurrentLiveRun(std::int32_t routeID,
                                                                      bool includeCurrentLiveRun) {
  if (routeID <= 0) return -1;
  auto route = routeWithRouteID(routeID);
  if (!route || !route->officialEnabled()) return -1;
  // Kept by route as the rankings are: the run screen asks every few seconds, and the live ride's own saves,
  // which may be waiting for the database, leave its official flag alone.
  struct KeptOfficial {
    ReadStamp stamp;
    std::int32_t live;  // the live ride the read left out
    std::int32_t runID;
  };
  static std::map<std::int32_t, KeptOfficial> kept;
  const std::int32_t live = LiveRun::getCurrentLiveRunID();
  auto hit = kept.find(routeID);
  // The live run is compared too, because the stamp follows only the row that was apart at the
  // time of the read.
  if (hit == kept.end() || hit->second.live != live || !hit->second.stamp.stillTrue()) {
    const ReadStamp stamp = ReadStamp::now(live);
    SQLStatement stmt("SELECT runID FROM run WHERE routeID=? AND official=1");
    stmt.bindInt(routeID);
    // The -1 for no official run is kept like a found ID.
    const std::int32_t found = stmt.step() == SQLITE_ROW ? stmt.columnInt() : -1;
    if (kept.size() >= kMaxKeptReads) kept.clear();
    hit = kept.insert_or_assign(routeID, KeptOfficial{stamp, live, found}).first;
  }
  const std::int32_t runID = hit->second.runID;
  if (runID < 0) return -1;
  // The flag may sit on the live ride itself; callers that want an earlier run to measure against
  // get -1 then.
  if (!includeCurrentLiveRun && runID == live) return -1;
  return runID;
}

std::int32_t Route::getOfficialRunIDForRouteID(std::int32_t routeID) {
  return _getOfficialRunIDForRouteID_includeCurrentLiveRun(routeID, false);
}

// Makes sure a route has an official run. Surplus flags are cleared first, then an existing
// official run ends the work, even if it is the live ride. Otherwise a successor is sought among
// the special runs, then the route's paths, then any run but the live one; a route with none of
// these stays without.
void Route::validateOfficialRunIDForRouteID(std::int32_t routeID) {
  if (routeID <= 0) return;
  // A route keeps one official run: when rows say otherwise, the first stays.
  {
    SQLStatement stmt("SELECT runID FROM run WHERE routeID=? AND official=1");
    stmt.bindInt(routeID);
    std::vector<std::int32_t> officials;
    while (stmt.step() == SQLITE_ROW) officials.push_back(stmt.columnInt());
    // Ends the read before the loop below updates the same table.
    stmt.reset();
    for (std::size_t i = 1; i < officials.size(); ++i) {
      applog("Route validateOfficialRunIDForRouteID", "routeID=%d, runID=%d no longer official", routeID, officials[i]);
      Run::_setOfficial_forRun(false, officials[i]);
    }
  }
  if (_getOfficialRunIDForRouteID_includeCurrentLiveRun(routeID, true) >= 0) return;
  std::int32_t liveRunID = LiveRun::getCurrentLiveRunID();
  std::int32_t chosen = officialCandidateFromSpecialRuns(routeID, 0);
  if (chosen <= 0) {
    SQLStatement paths("SELECT runID FROM run WHERE routeID=? AND pathOnly=1 AND runID<>?");
    paths.bindInt(routeID);
    paths.bindInt(liveRunID);
    chosen = firstRunID(paths);
  }
  if (chosen <= 0) {
    SQLStatement any("SELECT runID FROM run WHERE routeID=? AND runID<>?");
    any.bindInt(routeID);
    any.bindInt(liveRunID);
    chosen = firstRunID(any);
  }
  if (chosen <= 0) return;
  Run::setOfficial_forRun(true, chosen);
}

// The result serves as a flag, 1.0 for found and 0.0 for not, and the output is written only with
// 1.0. A time set on the route itself goes before that of its official run; a routeID of 0 or less
// asks for the new-route value.
double Route::getOfficialRunTime_forRouteID(double* pRunTime, std::int32_t routeID) {
  double value = 0;
  if (routeID <= 0) {
    value = gNewRouteOfficialRunTime;
  } else if (auto route = routeWithRouteID(routeID); route && route->officialRunTime() > 0) {
    value = route->officialRunTime();
  } else {
    std::int32_t runID = getOfficialRunIDForRouteID(routeID);
    if (runID < 0 ||
        !Run::
            getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                runID, nullptr, nullptr, nullptr, nullptr, &value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr)) {
      return 0.0;
    }
  }
  // Written as a negation so that NaN is turned away along with 0 and negative values.
  if (!(value > 0)) return 0.0;
  if (pRunTime) *pRunTime = value;
  return 1.0;
}

double Route::getOfficialDistance_forRouteID(double* pDistance, std::int32_t routeID) {
  double value = 0;
  if (routeID <= 0) {
    value = gNewRouteOfficialDistance;
  } else if (auto route = routeWithRouteID(routeID); route && route->officialDistance() > 0) {
    value = route->officialDistance();
  } else {
    std::int32_t runID = getOfficialRunIDForRouteID(routeID);
    // The place of &value among the null pointers decides which column is read: here the seventh,
    // pDistance, where the time version fills the fifth, pRunTime.
    if (runID < 0 ||
        !Run::
            getInfoForRun_pRouteID_pActivityID_pStartTime_pStartTimeZone_pRunTime_pStoppedTime_pDistance_pAscent_pDescent_pCalories_pWeight_pOfficial(
                runID, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &value, nullptr, nullptr, nullptr, nullptr,
                nullptr)) {
      return 0.0;
    }
  }
  if (!(value > 0)) return 0.0;
  if (pDistance) *pDistance = value;
  return 1.0;
}

// ---------------------------------------------------------------------------------------------------------
// Run's official flag

void Run::_setOfficial_forRun(bool official, std::int32_t runID) {
  // Writes one row's flag and nothing else; keeping a single official run per route is up to the
  // callers.
  SQLStatement stmt("UPDATE run SET official=? WHERE runID=?");
  stmt.bindBOOL(official);
  stmt.bindInt(runID);
  stmt.step();
}

void Run::_clearOfficialInAllRunsOfRoute(std::int32_t routeID) {
  SQLStatement stmt("UPDATE run SET official=0 WHERE routeID=?");
  stmt.bindInt(routeID);
  stmt.step();
}

void Run::setOfficial_forRun(bool official, std::int32_t runID) {
  std::int32_t routeID = getRouteForRun(runID);
  // Nothing happens for a run without a route or one that already has the wanted flag.
  if (routeID <= 0 || getOfficialForRun(runID) == official) return;
  if (official) {
    // The clearing has to come first, as it covers every run of the route, including the one about
    // to be set.
    _clearOfficialInAllRunsOfRoute(routeID);
    _setOfficial_forRun(true, runID);
    return;
  }
  // Taking the flag away needs another run to pass it to, so with one run or none counted the flag
  // stays.
  if (Route::runCountForRouteID_competitorID_runPathOnly_includeCurrentLiveRun(routeID, -3, -2, false) <= 1) return;
  std::int32_t liveRunID = LiveRun::getCurrentLiveRunID();
  std::int32_t successor = officialCandidateFromSpecialRuns(routeID, runID);
  if (successor <= 0) {
    SQLStatement paths("SELECT runID FROM run WHERE routeID=? AND pathOnly=1 AND runID<>? AND runID<>?");
    paths.bindInt(routeID);
    paths.bindInt(liveRunID);
    paths.bindInt(runID);
    successor = firstRunID(paths);
  }
  if (successor <= 0) {
    SQLStatement any("SELECT runID FROM run WHERE routeID=? AND runID<>? AND runID<>?");
    any.bindInt(routeID);
    any.bindInt(liveRunID);
    any.bindInt(runID);
    successor = firstRunID(any);
  }
  // With no successor the run keeps its flag, so the route is not left without an official run.
  if (successor <= 0) return;
  // The successor is marked before the old flag goes, so the route has an official run at each
  // point between the two writes.
  _setOfficial_forRun(true, successor);
  _setOfficial_forRun(false, runID);
}

}  // namespace kelvo
