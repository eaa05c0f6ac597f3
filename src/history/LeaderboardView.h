#pragma once
// LeaderboardView: a route's leaderboard. Only an empty board of the right
// kind is here so far; its rows come with the history screens.

#include <cstdint>

#include "ui/View.h"

namespace kelvo {

class LeaderboardView : public ui::View {
  KELVO_CLASS(LeaderboardView, ui::View)
 public:
  explicit LeaderboardView(std::int32_t routeID);
  std::int32_t routeID() const { return routeID_; }

 private:
  std::int32_t routeID_;
};

}  // namespace kelvo
