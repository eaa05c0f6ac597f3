/*
 * Reads a route's ranked runs into rows, sizes the view to fit them and paints them over a
 * stretched border image. The constructor runs loadView, which fetches the run order, refreshes
 * one RunCellData per run and sets the frame from the row count and the widest value. drawRect
 * then uses those stored rows without querying the route again. Layout and drawing share the same
 * font, text choice and row step of 25, so a change to one must be matched in the other.
 */
#include "history/LeaderboardView.h"

#include <algorithm>

#include "foundation/Globals.h"
#include "gfx/Font.h"
#include "history/RunCell.h"
#include "recording/Model.h"
#include "storage/Activity.h"
#include "storage/Competitor.h"
#include "storage/Route.h"

namespace kelvo {
namespace {

// Made by the first board and shared by every later one.
const gfx::Font& leaderboardFont() {
  static const gfx::Font font = gfx::Font::boldSystemFontOfSize(22);
  return font;
}

}  // namespace

LeaderboardView::LeaderboardView(std::int32_t routeID) : ui::View(gfx::Rect{}), routeID_(routeID) {
  leaderboardFont();
  loadView();
}

void LeaderboardView::loadView() {
  const auto route = Route::routeWithRouteID(routeID_);
  const auto activity = Route::activityForRouteID(routeID_);
  // A route without an activity is ranked as speed based.
  const bool speedBased = activity ? activity->speedBased() : true;
  // Stays at the invalid value when the route is missing or has bmwEnabled off; both the ordering
  // and the rows receive it either way.
  SpecialRuns special = SpecialRunsInvalid;
  if (route && route->bmwEnabled())
    Route::getSpecialRuns_routeID_speedBased_includeCurrentLiveRun(&special, routeID_, speedBased, true);
  const std::int32_t current = Model::getCurrentRunID();
  const auto order =
      Route::getSpecialRunsOrderForRouteID_speedBased_bestRunID_medianRunID_worstRunID_otherRunID_includeCompetitors(
          routeID_, speedBased, special.best, special.median, special.worst, current,
          route && route->competitorsEnabled());
  leaderboardArray_.clear();
  // A failed ordering counts as an empty one and leaves the board without rows.
  for (std::int32_t runID : order.value_or(std::vector<std::int32_t>{})) {
    auto data = RunCellData::leaderboardRow(runID, current, special);
    data->refresh();
    leaderboardArray_.push_back(std::move(data));
  }
  setOpaque(false);
  setBackgroundColor(gfx::Color::clearColor());
  const auto rows = static_cast<float>(leaderboardArray_.size());
  // The 70 covers the 50 to the left of the text, where the icon goes, and 20 to its right. Three
  // rows give a height of 25 * 3 + 36 = 111.
  setFrame(leaderboardArray_.size() < 2 ? gfx::Rect{}
                                        : gfx::Rect{{0, 0}, {maxPrimaryStringWidth() + 70, 25 * rows + 36}});
}

std::string LeaderboardView::primaryString(const RunCellData& data) const {
  switch (gBestRunHas) {
    case 0: return data.strSpeedPace();
    case 3: return data.strDistance();
    default: return data.strRunTime();
  }
}

// Measures with the font drawRect uses; with no rows the width is 0.
float LeaderboardView::maxPrimaryStringWidth() const {
  float width = 0;
  for (const auto& data : leaderboardArray_)
    width = std::max(width, gfx::sizeWithFont(primaryString(*data), leaderboardFont()).width);
  return width;
}

void LeaderboardView::drawRect(gfx::Context& context) {
  if (leaderboardArray_.size() < 2) return;
  const gfx::Rect rect = bounds();
  if (auto border = gfx::Image::imageNamed("AlertBorderSquare.png"))
    context.drawImage(gfx::Rect{{0, 0}, rect.size}, *border->stretchableImageWithLeftCapWidth_topCapHeight(15, 15));
  const float width = maxPrimaryStringWidth();
  context.setFillColorWithColor(gfx::Color::whiteColor());
  // Row i starts at 25 * i, so the third row's text has its top at 66. Values are right-aligned in
  // one shared width, which lines up their ends.
  for (std::size_t i = 0; i < leaderboardArray_.size(); ++i) {
    const float y = 25 * static_cast<float>(i);
    const RunCellData& data = *leaderboardArray_[i];
    context.drawText(primaryString(data), gfx::Rect{{50, y + 16}, {width, 22}}, leaderboardFont(),
                     gfx::kLineBreakModeWordWrap, gfx::kTextAlignmentRight, 0);
    if (const auto& image = data.image()) {
      // The icon is drawn at three quarters of its size, centred on x = 31: one 40 wide becomes 30
      // wide and starts at x = 16.
      const gfx::Size size{image->size().width * 0.75f, image->size().height * 0.75f};
      context.drawImage(gfx::Rect{{31 - size.width / 2, y + 30 - size.height / 2}, size}, *image);
    }
  }
}

}  // namespace kelvo
