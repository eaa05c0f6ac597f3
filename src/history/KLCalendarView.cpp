/*
 * Draws a month calendar and turns touches on it into delegate calls. Each refresh asks the model
 * for three lists of days, has the delegate make a tile for each day, and hands the tiles to the
 * grid, whose list order alone fixes where a tile sits. Tiles pass touches they do not use up the
 * responder chain, and the calendar view tracks those it receives to report tiles and swipes.
 * Zooming is kept purely in the calendar view's bounds, which is also how the month buttons know
 * to ignore taps. Views must be made through initWithFrame_delegate, because the controls and the
 * first month are not set up by the constructor.
 */
#include "history/KLCalendarView.h"

#include <algorithm>
#include <cmath>

#include "foundation/Exception.h"
#include "gfx/Context.h"
#include "gfx/Font.h"
#include "gfx/Gradient.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ui/Button.h"
#include "ui/Touch.h"

namespace kelvo {

namespace kcolors {
namespace {
constexpr gfx::Color CreateRGB(float r, float g, float b) { return {r, g, b, 1.0f}; }
constexpr gfx::Color CreateGray(float gray) { return {gray, gray, gray, 1.0f}; }

// The sixteen colours, made together once on first use.
struct KColors {
  gfx::Color kBlueColor = CreateRGB(0, 114 / 255.0f, 226 / 255.0f);
  gfx::Color kSlateBlueColor = CreateRGB(0.451f, 0.537f, 0.647f);
  gfx::Color kGridDarkColor = CreateRGB(0.667f, 0.682f, 0.714f);
  gfx::Color kGridLightColor = CreateRGB(0.953f, 0.953f, 0.961f);
  gfx::Color kCalendarHeaderLightColor = CreateRGB(0.965f, 0.965f, 0.969f);
  gfx::Color kCalendarHeaderDarkColor = CreateRGB(0.808f, 0.808f, 0.824f);
  gfx::Color kCalendarBodyLightColor = CreateRGB(0.890f, 0.886f, 0.898f);
  gfx::Color kCalendarBodyDarkColor = CreateRGB(0.784f, 0.748f, 0.804f);
  gfx::Color kLightCharcoalColor = CreateRGB(0.3f, 0.3f, 0.3f);
  gfx::Color kDarkCharcoalColor = CreateRGB(0.1f, 0.1f, 0.1f);
  gfx::Color kTileRegularTopColor = CreateRGB(0.173f, 0.212f, 0.255f);
  gfx::Color kTileRegularBottomColor = CreateRGB(0.294f, 0.361f, 0.435f);
  gfx::Color kTileDimTopColor = CreateRGB(0.545f, 0.565f, 0.588f);
  gfx::Color kTileDimBottomColor = CreateRGB(0.600f, 0.635f, 0.675f);
  gfx::Color kBlackColor = CreateGray(0);
  gfx::Color kWhiteColor = CreateGray(1);
};

// A static inside the function is built when first asked for, so other statics may use the colours
// whatever the order of start-up.
const KColors& InitKColors() {
  static const KColors colors;
  return colors;
}
}  // namespace
// Each accessor has the same name as its field and returns a reference into the one shared object,
// so the reference stays valid while the program runs.
#define KELVO_KCOLOR(name) \
  const gfx::Color& name() { return InitKColors().name; }
KELVO_KCOLOR(kBlueColor)
KELVO_KCOLOR(kSlateBlueColor)
KELVO_KCOLOR(kGridDarkColor)
KELVO_KCOLOR(kGridLightColor)
KELVO_KCOLOR(kCalendarHeaderLightColor)
KELVO_KCOLOR(kCalendarHeaderDarkColor)
KELVO_KCOLOR(kCalendarBodyLightColor)
KELVO_KCOLOR(kCalendarBodyDarkColor)
KELVO_KCOLOR(kLightCharcoalColor)
KELVO_KCOLOR(kDarkCharcoalColor)
KELVO_KCOLOR(kTileRegularTopColor)
KELVO_KCOLOR(kTileRegularBottomColor)
KELVO_KCOLOR(kTileDimTopColor)
KELVO_KCOLOR(kTileDimBottomColor)
KELVO_KCOLOR(kBlackColor)
KELVO_KCOLOR(kWhiteColor)
#undef KELVO_KCOLOR
}  // namespace kcolors

using namespace kcolors;

namespace {

// The tiles' gradient, made once on first use.
const gfx::Gradient& InitKLTile() {
  static const gfx::Gradient g({kTileRegularTopColor(), kTileRegularBottomColor()});
  return g;
}

const gfx::Gradient& TextFillGradient() { return InitKLTile(); }

}  // namespace

// ---- KLTile

KLTile::KLTile()
    : ui::Control(gfx::Rect{{0, 0}, {44, 44}}),
      textTopColor_(kTileRegularTopColor()),
      textBottomColor_(kTileRegularBottomColor()) {
  setBackgroundColor(kCalendarBodyLightColor());
  setClipsToBounds(true);
}

// Two hundredths of the width, rounded down, plus one, so the line never vanishes: a width of 46
// gives 0 + 1 = 1, and 120 gives 2 + 1 = 3.
float KLTile::thinRectangleWidth() const { return std::floor(bounds().size.width * 0.02f) + 1; }

void KLTile::flash() {
  setBackgroundColor(kTileRegularTopColor());
  restoreBackgroundColor();  // 0.1 s later on the phone; nothing here waits to see it
}

void KLTile::restoreBackgroundColor() { setBackgroundColor(kCalendarBodyLightColor()); }

// Today is slate blue until it is selected and then blue like any selected day. A tile that is
// neither has no highlight, which is returned as nothing. drawRect makes the same choice itself,
// so the two must be changed together.
std::optional<gfx::Color> KLTile::highlightColor() const {
  if (date_ && date_->isToday()) return isSelectedDay_ ? kBlueColor() : kSlateBlueColor();
  if (isSelectedDay_) return kBlueColor();
  return std::nullopt;
}

// Paints from back to front: dark edge lines, white lines just inside them, the highlight if there
// is one, then the digits. The order matters because the highlight has to cover the white lines
// and stay under the text.
void KLTile::drawRect(gfx::Context& ctx) {
  const float w = bounds().size.width, h = bounds().size.height, t = thinRectangleWidth();
  ctx.setFillColorWithColor(kGridDarkColor());
  ctx.fillRect({{0, 0}, {w, t}});
  ctx.fillRect({{w - t, 0}, {t, h}});
  ctx.fillRect({{0, h - t}, {w, t}});
  ctx.setFillColorWithColor(kWhiteColor());
  ctx.fillRect({{0, t}, {w - t, t}});
  ctx.fillRect({{w - 2 * t, t}, {t, h - 2 * t}});

  const bool today = date_ && date_->isToday();
  // Leaves out the top and right edge lines but reaches the bottom of the tile, so a highlight
  // also covers the bottom line. A 46 by 46 tile with t = 1 gives x 0 to 45 and y 1 to 46.
  const gfx::Rect inner{{0, t}, {w - t, h - t}};
  if (today) {
    ctx.setFillColorWithColor(isSelectedDay_ ? kBlueColor() : kSlateBlueColor());
    ctx.fillRect(inner);
    // The inner shadow: four gradients reaching in from the edges.
    ctx.saveGState();
    // The clip and the matching restore keep the shading off the edge lines and out of the text
    // drawn later.
    ctx.clipToRect(inner);
    // For an inner height of 45 the shadow reaches 0.1 * (45 + 4) = 4.9 points inwards.
    const float reach = 0.1f * (std::floor(inner.size.height) + 4);
    const gfx::Gradient shade({gfx::Color{0, 0, 0, 0.4f}, gfx::Color{0, 0, 0, 0}});
    const float x0 = inner.origin.x, y0 = inner.origin.y, x1 = x0 + inner.size.width, y1 = y0 + inner.size.height;
    ctx.drawLinearGradient(shade, {x0, y0}, {x0, y0 + reach}, 2);
    ctx.drawLinearGradient(shade, {x1, y0}, {x1 - reach, y0}, 2);
    ctx.drawLinearGradient(shade, {x0, y1}, {x0, y1 - reach}, 2);
    ctx.drawLinearGradient(shade, {x0, y0}, {x0 + reach, y0}, 2);
    ctx.restoreGState();
  } else if (isSelectedDay_) {
    ctx.setFillColorWithColor(kBlueColor());
    ctx.fillRect(inner);
    ctx.setRGBStrokeColor(0, 0, 0, 0.5f);
    ctx.setLineWidth(1.0f);
    ctx.strokeRect({inner.origin, {inner.size.width - 0.5f, inner.size.height - 2.5f}});
  }

  const gfx::Font font = gfx::Font::boldSystemFontOfSize(std::floor(w * 0.5f));
  const bool lit = today || isSelectedDay_;
  const float n = static_cast<float>(text_.size());
  for (std::size_t i = 0; i < text_.size(); ++i) {
    const std::string ch(1, text_[i]);
    const float cw = gfx::sizeWithFont(ch, font).width;
    // Centres the digits in a 46 point cell, the column width of a 320 point grid. With two digits
    // 13 wide the first starts at (46 - 26) / 2 = 10 and the second at 23. Each character is
    // placed by its own width, so the spacing is even only when the digits are equally wide.
    const float x = cw * static_cast<float>(i) + (46.0f - cw * n) * 0.5f;
    ctx.saveGState();
    // Each character is filled twice through its own outline: first one point higher in a
    // contrasting colour, then in place, which leaves a thin rim above it. Each pass saves and
    // restores the state because clips add up, and the second would otherwise be cut by the first.
    ctx.clipToText(ch, font, {x, -1});
    ctx.setFillColorWithColor(lit ? kDarkCharcoalColor() : kWhiteColor());
    ctx.fillRect(bounds());
    ctx.restoreGState();
    ctx.saveGState();
    ctx.clipToText(ch, font, {x, 0});
    if (lit) {
      ctx.setFillColorWithColor(kWhiteColor());
      ctx.fillRect(bounds());
    } else if (isSelectedMonth_) {
      ctx.drawLinearGradient(TextFillGradient(), {0, 0}, {0, h / 3}, 3);
    } else {
      ctx.setFillColorWithColor(kGridDarkColor());
      ctx.fillRect(bounds());
    }
    ctx.restoreGState();
  }
}

// Passed on so that a drag that starts on a tile can still be followed by the calendar view.
void KLTile::touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event* event) {
  if (auto* next = nextResponder()) next->touchesBegan_withEvent(touches, event);
}

void KLTile::touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event* event) {
  if (auto* next = nextResponder()) next->touchesMoved_withEvent(touches, event);
}

void KLTile::touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event* event) {
  // A single tap fires the tile's action and stops here. Any other count goes on up the chain,
  // where the swipe test can see the end of the drag.
  if (!touches.empty() && touches.front()->tapCount() == 1) {
    sendActionsForControlEvents(ui::kControlEventTouchUpInside);
  } else if (auto* next = nextResponder()) {
    next->touchesEnded_withEvent(touches, event);
  }
}

void KLTile::inspectProperties(std::vector<std::string>& out) const {
  ui::Control::inspectProperties(out);
  out.push_back("text=" + text_);
  if (date_) out.push_back("date=" + date_->description());
  if (isSelectedMonth_) out.push_back("selectedMonth");
  if (isSelectedDay_) out.push_back("selectedDay");
  if (date_ && date_->isToday()) out.push_back("today");
}

// ---- KLGridView

KLGridView::KLGridView(const gfx::Rect& frame) : ui::View(frame) {
  setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight |
                      ui::kViewAutoresizingFlexibleTopMargin);
  setClipsToBounds(true);
  setBackgroundColor(kCalendarBodyLightColor());
}

void KLGridView::addTile(const std::shared_ptr<KLTile>& tile) {
  // Each tile sits in a container of its own, so a tile can be swapped for another view inside its
  // cell without disturbing the grid's subviews. The index in tiles_ decides the cell, so tiles
  // must be added in date order.
  auto container = std::make_shared<ui::View>(tile->frame());
  container->addSubview(tile);
  addSubview(container);
  tiles_.push_back(tile);
  setNeedsLayout();
}

void KLGridView::removeAllTiles() {
  // Taking out the container takes its tile along. tiles_ still owns the tiles during the loop and
  // is cleared only afterwards.
  for (const auto& tile : tiles_)
    if (auto* container = tile->superview()) container->removeFromSuperview();
  tiles_.clear();
}

// Always a little more than a seventh, so seven columns leave no gap at the right: 320 gives 45 +
// 1 = 46, and 7 * 46 = 322. The grid clips the surplus.
float KLGridView::columnWidth() const { return std::floor(bounds().size.width / 7) + 1; }

// An index outside the list gives null, so the neighbour methods can add offsets without range
// checks.
KLTile* KLGridView::tileOrNilAtIndex(std::int64_t index) const {
  if (index < 0 || index >= static_cast<std::int64_t>(tiles_.size())) return nullptr;
  return tiles_[static_cast<std::size_t>(index)].get();
}

std::int64_t KLGridView::indexOfTile(const KLTile* tile) const {
  for (std::size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i].get() == tile) return static_cast<std::int64_t>(i);
  return -1;
}

// Neighbours are taken in date order, not by row: the left neighbour of a tile in the first column
// is the last tile of the row above.
KLTile* KLGridView::leftNeighborOfTile(const KLTile* tile) const {
  std::int64_t i = indexOfTile(tile);
  return i < 0 ? nullptr : tileOrNilAtIndex(i - 1);
}

KLTile* KLGridView::rightNeighborOfTile(const KLTile* tile) const {
  std::int64_t i = indexOfTile(tile);
  return i < 0 ? nullptr : tileOrNilAtIndex(i + 1);
}

void KLGridView::redrawNeighborsAndTile(const KLTile* tile) {
  std::int64_t a = indexOfTile(tile);
  if (a < 0) return;
  // In rows of seven, 6 to 8 steps reach the row above or below. Tile 10 redraws 2, 3, 4, 9, 11,
  // 16, 17 and 18. At the side of the grid some of these lie in another row's far column, which
  // costs only an extra redraw.
  for (std::int64_t d : {-6, -7, -8, -1, 1, 6, 7, 8})
    if (auto* t = tileOrNilAtIndex(a + d)) t->setNeedsDisplay();
  tiles_[static_cast<std::size_t>(a)]->setNeedsDisplay();
}

void KLGridView::redrawAllTiles() {
  for (const auto& tile : tiles_) tile->setNeedsDisplay();
}

void KLGridView::layoutSubviews() {
  const float c = columnWidth();
  for (std::size_t k = 0; k < tiles_.size(); ++k) {
    auto* container = tiles_[k]->superview();
    if (!container) continue;
    // The remainder is the column and the quotient the row. In seven columns 46 wide, tile 10 goes
    // to x = 3 * 46 = 138, y = 44. Rows are 44 apart while cells are as high as they are wide, so
    // neighbouring rows overlap slightly.
    container->setFrame(
        {{static_cast<float>(k % numberOfColumns_) * c, static_cast<float>(k / numberOfColumns_) * 44.0f}, {c, c}});
    tiles_[k]->setFrame({{0, 0}, {c, c}});
  }
}

// ---- KLCalendarView

KLCalendarView::KLCalendarView(const gfx::Rect& frame, KLCalendarViewDelegate* delegate)
    : ui::View(frame), delegate_(delegate) {
  setBackgroundColor(kGridLightColor());
  setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);
}

std::shared_ptr<KLCalendarView> KLCalendarView::initWithFrame_delegate(const gfx::Rect& frame,
                                                                       KLCalendarViewDelegate* delegate) {
  // The view must already be owned by a shared pointer when addUI runs, since addUI takes a weak
  // reference to it. addUI in turn comes before the refresh, which writes to the label and the
  // grid. The delegate gets its first calls in here, before the caller has the returned view.
  auto view = std::make_shared<KLCalendarView>(frame, delegate);
  view->addUI();
  view->refreshViewWithPushDirection(false);
  return view;
}

// Both the grid's top and the painted header use this, so they meet at the same height; a view 400
// high gives about 54.8.
float KLCalendarView::headerHeight() const { return bounds().size.height * 0.13707f; }

void KLCalendarView::addUI() {
  const float w = bounds().size.width, h = bounds().size.height;
  std::weak_ptr<ui::View> weak = weak_from_this();
  // Wraps a method as a button action. The action holds the view weakly, so it neither keeps the
  // view alive nor calls into one that is gone.
  auto call = [weak](void (KLCalendarView::*method)()) {
    return [weak, method](ns::Object*) {
      if (auto self = std::static_pointer_cast<KLCalendarView>(weak.lock())) ((*self).*method)();
    };
  };
  auto left = ui::Button::buttonWithType(ui::kButtonTypeCustom);
  left->setFrame({{0, 0}, {44, 44}});
  left->setImage_forState(gfx::Image::imageNamed("left-arrow.png"), ui::kControlStateNormal);
  left->setAccessibilityLabel("PreviousMonth");
  left->addTarget_action_forControlEvents(this, call(&KLCalendarView::showPreviousMonth),
                                          ui::kControlEventTouchUpInside);
  addSubview(left);

  selectedMonthLabel_ = std::make_shared<ui::Label>(gfx::Rect{{w / 2 - 100, 0}, {200, 32}});
  selectedMonthLabel_->setTextColor(kTileRegularTopColor());
  selectedMonthLabel_->setBackgroundColor(gfx::Color::clearColor());
  selectedMonthLabel_->setFont(gfx::Font::boldSystemFontOfSize(21));
  selectedMonthLabel_->setTextAlignment(gfx::kTextAlignmentCenter);
  addSubview(selectedMonthLabel_);

  auto right = ui::Button::buttonWithType(ui::kButtonTypeCustom);
  right->setFrame({{w - 44, 0}, {44, 44}});
  right->setImage_forState(gfx::Image::imageNamed("right-arrow.png"), ui::kControlStateNormal);
  right->setAccessibilityLabel("FollowingMonth");
  right->addTarget_action_forControlEvents(this, call(&KLCalendarView::showFollowingMonth),
                                           ui::kControlEventTouchUpInside);
  addSubview(right);

  grid_ = std::make_shared<KLGridView>(gfx::Rect{{0, headerHeight()}, {320, h - headerHeight()}});
  addSubview(grid_);
}

const std::string& KLCalendarView::monthLabelText() const { return selectedMonthLabel_->text(); }

void KLCalendarView::showPreviousMonth() {
  // The zoom is centred on a tile of this month, and a refill would remove that tile.
  if (isZoomedIn()) return;
  model_.decrementMonth();
  refreshViewWithPushDirection(true);
}

void KLCalendarView::showFollowingMonth() {
  if (isZoomedIn()) return;
  model_.incrementMonth();
  refreshViewWithPushDirection(true);
}

// Refills the grid for the month the model's cursor is on, without moving the cursor.
void KLCalendarView::showCurrentMonth() { refreshViewWithPushDirection(true); }

void KLCalendarView::refreshViewWithPushDirection(bool push) {
  selectedMonthLabel_->setText(
      ns::format("%@ %ld", model_.selectedMonthName(), static_cast<long>(model_.selectedYear())));
  if (!push) {
    clearAndFillGrid();
    return;
  }
  grid_->setOpaque(false);
  // Made transparent before the animation block starts, so that the new month fades in from
  // nothing over half a second. Without a push the grid is filled at once.
  grid_->setAlpha(0);
  ui::View::beginAnimations_context("GridFadeOut", nullptr);
  ui::View::setAnimationDuration(0.5);
  clearAndFillGrid();
  grid_->setOpaque(true);
  grid_->setAlpha(1.0f);
  ui::View::commitAnimations();
}

void KLCalendarView::clearAndFillGrid() {
  grid_->removeAllTiles();
  addTilesToGrid();
  // Laid out directly so that the tiles have their frames before the delegate is told, and it can
  // work with the new tiles at once.
  grid_->layoutSubviews();
  if (delegate_) delegate_->didChangeMonths();
}

void KLCalendarView::addTilesToGrid() {
  // The delegate makes the tiles, so without one the grid stays empty.
  if (!delegate_) return;
  std::weak_ptr<ui::View> weak = weak_from_this();
  auto add = [&](const std::vector<std::shared_ptr<KLDate>>& dates, int list) {
    for (const auto& date : dates) {
      auto tile = delegate_->calendarView_createTileForDate(this, date);
      // A skipped date leaves no hole: the tiles after it move up one cell.
      if (!tile) continue;
      // The action is stored in the tile itself, so a strong reference here would keep the tile
      // alive for good.
      std::weak_ptr<KLTile> weakTile = tile;
      tile->addTarget_action_forControlEvents(
          this,
          [weak, weakTile, list](ns::Object*) {
            auto self = std::static_pointer_cast<KLCalendarView>(weak.lock());
            if (!self) return;
            if (list == 0) {
              self->showPreviousMonth();
            } else if (list == 2) {
              self->showFollowingMonth();
            } else if (auto t = weakTile.lock()) {
              self->tileInSelectedMonthTapped(t.get());
            }
          },
          ui::kControlEventTouchUpInside);
      tile->setDate(date);
      tile->setText(ns::format("%ld", static_cast<long>(date->dayOfMonth())));
      tile->setIsSelectedMonth(list == 1);
      grid_->addTile(tile);
    }
  };
  // The order gives each date its column, and the lists together fill whole rows. A 30-day month
  // starting on the fourth day of the week gives 3 + 30 + 9 = 42 tiles, or six rows.
  add(model_.daysInFinalWeekOfPreviousMonth(), 0);
  add(model_.daysInSelectedMonth(), 1);
  add(model_.daysInFirstTwoWeeksOfFollowingMonth(), 2);
}

void KLCalendarView::tileInSelectedMonthTapped(KLTile* tile) {
  if (!delegate_)
    throw Exception("NSInternalInconsistencyException",
                    "CalendarView's delegate is required for handling calendar tile taps!");
  delegate_->calendarView_tappedTile(this, tile);
}

bool KLCalendarView::isZoomedIn() const {
  // True when the bounds are four times as wide as the superview, as with 1280 in 320. The exact
  // comparison works because scaling by four loses nothing in binary floating point. It assumes
  // the view is as wide as its superview when not zoomed.
  return superview() && bounds().size.width / 4 == superview()->bounds().size.width;
}

// Moves the bounds' origin so that the tile's centre heads for the superview's centre. With a
// superview 320 wide, a tile centred at x = 69 and factor 4, the origin moves by -(160 - 69) * 4 =
// -364.
void KLCalendarView::panBounds_toTile_scaleFactor(const KLTile* tile, float factor) {
  if (!superview() || !tile) return;
  const gfx::Rect b = tile->bounds();
  gfx::Point p =
      tile->convertPoint_toView({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, superview());
  gfx::Rect mine = bounds();
  mine.origin.x -= (superview()->bounds().size.width / 2 - p.x) * factor;
  mine.origin.y -= (superview()->bounds().size.height / 2 - p.y) * factor;
  setBounds(mine);
}

void KLCalendarView::zoomInOnTile(const KLTile* tile) {
  ui::View::beginAnimations_context("", nullptr);
  // The pan comes first because the tile's position has to be measured at the old scale. The size
  // is then multiplied whatever the current zoom, so call this only when not zoomed in.
  panBounds_toTile_scaleFactor(tile, 4);
  gfx::Rect b = bounds();
  b.size.width *= 4;
  b.size.height *= 4;
  setBounds(b);
  setNeedsDisplay();
  grid_->redrawNeighborsAndTile(tile);
  ui::View::commitAnimations();
}

void KLCalendarView::zoomOutFromTile(const KLTile*) {
  ui::View::beginAnimations_context("", nullptr);
  gfx::Rect b = bounds();
  // Undoes the scaling and drops any panning by returning the origin to zero, so no tile is needed
  // to find the way back.
  setBounds({{0, 0}, {b.size.width / 4, b.size.height / 4}});
  grid_->redrawAllTiles();
  ui::View::commitAnimations();
}

void KLCalendarView::panToTile(const KLTile* tile) {
  ui::View::beginAnimations_context("", nullptr);
  panBounds_toTile_scaleFactor(tile, 1);
  ui::View::commitAnimations();
}

void KLCalendarView::flipView_toRevealView_transition(ui::View* oldView, std::shared_ptr<ui::View> newView, int) {
  if (!oldView || !newView) return;
  // Fetched before the old view is removed, as its link to the container is lost then. The block
  // captures local variables by reference, so it has to run before this call returns.
  ui::View* container = oldView->superview();
  if (!container) return;
  ui::View::animateWithDuration_animations(1.0, [&] {
    oldView->removeFromSuperview();
    container->addSubview(std::move(newView));
    container->setNeedsLayout();
  });
}

void KLCalendarView::drawRect(gfx::Context& ctx) {
  const float w = bounds().size.width, hh = headerHeight();
  ctx.saveGState();
  ctx.clipToRect({{0, 0}, {w, hh}});
  ctx.drawLinearGradient(gfx::Gradient({kCalendarHeaderLightColor(), kCalendarHeaderDarkColor()}), {0, 0}, {0, hh}, 1);
  ctx.restoreGState();
  // Columns here are an unrounded seventh, about 45.7 in 320, so the names drift slightly from the
  // 46 point tiles below. The text is a quarter of that high, and its box ends at 94 percent of
  // the header.
  const float c = w / 7, f = c * 0.25f;
  const gfx::Font font = gfx::Font::boldSystemFontOfSize(f);
  for (int i = 0; i < 7; ++i) {
    ctx.saveGState();
    ctx.setFillColorWithColor(kTileRegularTopColor());
    ctx.setShadowWithColor({0, -1}, 1, kWhiteColor());
    ctx.drawText(model_.dayNameAbbreviationForDayOfWeek(i), {{static_cast<float>(i) * c, hh * 0.94f - f}, {c, f}}, font,
                 gfx::kLineBreakModeClip, gfx::kTextAlignmentCenter, 1);
    ctx.restoreGState();
  }
}

void KLCalendarView::touchTiles(const gfx::Point& point) {
  // Copied: a tap may refill the grid.
  auto tiles = grid_->tiles();
  for (const auto& tile : tiles) {
    gfx::Point p = convertPoint_toView(point, tile.get());
    const gfx::Rect b = tile->bounds();
    // Left and top edges count as inside, right and bottom ones do not, so a point where two
    // columns meet belongs to one tile only.
    if (p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.origin.x + b.size.width && p.y < b.origin.y + b.size.height)
      tileInSelectedMonthTapped(tile.get());
  }
}

void KLCalendarView::touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event*) {
  // The path of the last gesture is kept after it ends, so it has to be cleared here or it would
  // distort the next swipe test.
  trackedTouchPoints_.clear();
  if (touches.empty()) return;
  gfx::Point p = touches.front()->locationInView(this);
  trackedTouchPoints_.push_back(p);
  touchTiles(p);
}

void KLCalendarView::touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event*) {
  if (touches.empty()) return;
  gfx::Point p = touches.front()->locationInView(this);
  trackedTouchPoints_.push_back(p);
  // Reports the tile under the finger at every move, so the delegate must expect the same tile
  // several times in one drag.
  touchTiles(p);
}

void KLCalendarView::touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event*) {
  if (touches.empty()) return;
  gfx::Point p = touches.front()->locationInView(this);
  trackedTouchPoints_.push_back(p);
  touchTiles(p);
  if (!delegate_ || !delegate_->implementsSwipes() || trackedTouchPoints_.empty()) return;
  float minX = trackedTouchPoints_[0].x, maxX = minX, minY = trackedTouchPoints_[0].y, maxY = minY;
  for (const auto& q : trackedTouchPoints_) {
    minX = std::min(minX, q.x);
    maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y);
    maxY = std::max(maxY, q.y);
  }
  // Fractions are dropped first, so a swipe needs a height under 30 and a width of at least 41: 80
  // across and 12 down passes, 40.9 across does not.
  if (static_cast<int>(maxY - minY) >= 30) return;
  if (static_cast<int>(maxX - minX) <= 40) return;
  // The direction comes from the first and last points, not from the extremes. A path that ends
  // where it began counts as a swipe to the left.
  if (trackedTouchPoints_.front().x < trackedTouchPoints_.back().x)
    delegate_->wasSwipedToTheRight();
  else
    delegate_->wasSwipedToTheLeft();
}

}  // namespace kelvo
