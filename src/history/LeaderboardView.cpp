#include "history/LeaderboardView.h"

namespace kelvo {

// A header row's worth until the rows are built.
LeaderboardView::LeaderboardView(std::int32_t routeID) : ui::View(gfx::Rect{{0, 0}, {300, 44}}), routeID_(routeID) {}

}  // namespace kelvo
