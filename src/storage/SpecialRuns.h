#pragma once
// The ranking of a route's runs: ranked run records, the seven special runs
// (best, second, the three around the median, second to last, worst) and the
// dispositions the calendar and history lists show. The operations are class
// methods of Route (and Run's official flag), defined in SpecialRuns.cpp.

#include <cstdint>
#include <vector>

namespace kelvo {

struct RunInfo {
  std::int32_t runID;
  double runTime;
  double distance;
  double averageSpeed;
  double averagePace;
  std::int32_t competitorID;
};

// Run IDs, -1 where there is none.
struct SpecialRuns {
  std::int32_t best;
  std::int32_t secondBest;
  std::int32_t medianMinus1;
  std::int32_t median;
  std::int32_t medianPlus1;
  std::int32_t secondToLast;
  std::int32_t worst;
};

inline constexpr SpecialRuns SpecialRunsInvalid = {-1, -1, -1, -1, -1, -1, -1};

// Dispositions.
inline constexpr std::int32_t kSpecialRunDispositionBest = 0;
inline constexpr std::int32_t kSpecialRunDispositionMedian = 1;
inline constexpr std::int32_t kSpecialRunDispositionWorst = 2;
inline constexpr std::int32_t kSpecialRunDispositionBetter = 3;
inline constexpr std::int32_t kSpecialRunDispositionWorse = 4;
inline constexpr std::int32_t kSpecialRunDispositionNone = 5;
// From none up to best.
inline constexpr std::int32_t gSpecialRunDispositionOrder[6] = {5, 2, 4, 1, 3, 0};

// The ranked runs of a route, best first (path-only runs never rank); the live
// run is left out when its ID is given and the recorder is not done. Empty, with
// a count of 0, for route IDs of 0 or less and routes without runs. The count is
// that of the rows actually read. Kept until the next call: a message made for every ride of the route reads
// it each time, and a copy each time would grow with the route's rides.
const std::vector<RunInfo>& GetRunInfoArray(std::int32_t routeID, bool speedBased, bool includeCompetitors,
                                            std::int32_t excludeRunID, std::int32_t* pCount);
// Negative when a ranks before b, by the bestRunHas setting.
int CompareRunInfo(const RunInfo& a, const RunInfo& b, bool speedBased);
int CompareRunInfoSpeed(const RunInfo& a, const RunInfo& b);
int CompareRunInfoPace(const RunInfo& a, const RunInfo& b);
// count / 2 when count > 2, else -1.
std::int32_t GetMedianIndex(std::int32_t count);

}  // namespace kelvo
