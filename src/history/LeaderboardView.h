#pragma once
// LeaderboardView: a route's ranking as the run-done prompt shows it: the
// best, median and worst runs, the competitors' runs and the current run, one
// row each with its icon and the value runs are ranked by. The rows are read
// once, when the view is made; it sizes itself to them and stays empty (zero
// frame, nothing drawn) with fewer than two.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace kelvo {

class RunCellData;

class LeaderboardView : public ui::View {
  KELVO_CLASS(LeaderboardView, ui::View)
 public:
  // initWithRouteID:
  explicit LeaderboardView(std::int32_t routeID);

  void loadView();
  void drawRect(gfx::Context& context) override;
  // The row's value: average rate, run time or distance as runs are ranked (gBestRunHas).
  std::string primaryString(const RunCellData& data) const;
  float maxPrimaryStringWidth() const;

  std::int32_t routeID() const { return routeID_; }
  void setRouteID(std::int32_t routeID) { routeID_ = routeID; }
  const std::vector<std::shared_ptr<RunCellData>>& leaderboardArray() const { return leaderboardArray_; }
  void setLeaderboardArray(std::vector<std::shared_ptr<RunCellData>> rows) { leaderboardArray_ = std::move(rows); }

 private:
  std::int32_t routeID_;
  std::vector<std::shared_ptr<RunCellData>> leaderboardArray_;
};

}  // namespace kelvo
