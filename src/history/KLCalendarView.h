#pragma once
// KLCalendarView: the month calendar widget. A header with the month's name
// between two arrow buttons, the weekday abbreviations, and a grid (KLGridView)
// of day tiles (KLTile) that the host makes; the host hears of taps and of every
// refill through KLCalendarViewDelegate.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Color.h"
#include "history/KLCalendarModel.h"
#include "ui/Control.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace kelvo {

class KLCalendarView;
class KLTile;

// The widget's fixed colours.
namespace kcolors {
const gfx::Color& kBlueColor();
const gfx::Color& kSlateBlueColor();
const gfx::Color& kGridDarkColor();
const gfx::Color& kGridLightColor();
const gfx::Color& kCalendarHeaderLightColor();
const gfx::Color& kCalendarHeaderDarkColor();
const gfx::Color& kCalendarBodyLightColor();
const gfx::Color& kCalendarBodyDarkColor();
const gfx::Color& kLightCharcoalColor();
const gfx::Color& kDarkCharcoalColor();
const gfx::Color& kTileRegularTopColor();
const gfx::Color& kTileRegularBottomColor();
const gfx::Color& kTileDimTopColor();
const gfx::Color& kTileDimBottomColor();
const gfx::Color& kBlackColor();
const gfx::Color& kWhiteColor();
}  // namespace kcolors

struct KLCalendarViewDelegate {
  virtual ~KLCalendarViewDelegate() = default;
  virtual void didChangeMonths() = 0;
  virtual std::shared_ptr<KLTile> calendarView_createTileForDate(KLCalendarView* view,
                                                                 const std::shared_ptr<KLDate>& date) = 0;
  virtual void calendarView_tappedTile(KLCalendarView* view, KLTile* tile) = 0;
  // Swipes are reported only to a delegate that answers both.
  virtual bool implementsSwipes() const { return false; }
  virtual void wasSwipedToTheRight() {}
  virtual void wasSwipedToTheLeft() {}
};

class KLTile : public ui::Control {
  KELVO_CLASS(KLTile, ui::Control)
 public:
  KLTile();

  const std::string& text() const { return text_; }
  void setText(const std::string& text) { text_ = text; }
  const std::shared_ptr<KLDate>& date() const { return date_; }
  void setDate(std::shared_ptr<KLDate> date) { date_ = std::move(date); }
  bool isSelectedMonth() const { return isSelectedMonth_; }
  void setIsSelectedMonth(bool on) { isSelectedMonth_ = on; }
  bool isSelectedDay() const { return isSelectedDay_; }
  void setIsSelectedDay(bool on) { isSelectedDay_ = on; }
  void setTextTopColor(const gfx::Color& c) { textTopColor_ = c; }
  void setTextBottomColor(const gfx::Color& c) { textBottomColor_ = c; }
  float thinRectangleWidth() const;
  void flash();
  void restoreBackgroundColor();
  // The colour the tile is filled with for today or the selected day; none otherwise.
  std::optional<gfx::Color> highlightColor() const;

  void drawRect(gfx::Context& context) override;
  void touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override { return {text_}; }

 private:
  std::string text_;
  gfx::Color textTopColor_;
  gfx::Color textBottomColor_;
  std::shared_ptr<KLDate> date_;
  bool isSelectedMonth_ = false;
  bool isSelectedDay_ = false;
};

class KLGridView : public ui::View {
  KELVO_CLASS(KLGridView, ui::View)
 public:
  explicit KLGridView(const gfx::Rect& frame);

  const std::vector<std::shared_ptr<KLTile>>& tiles() const { return tiles_; }
  void addTile(const std::shared_ptr<KLTile>& tile);
  void removeAllTiles();
  float columnWidth() const;
  KLTile* tileOrNilAtIndex(std::int64_t index) const;
  KLTile* leftNeighborOfTile(const KLTile* tile) const;
  KLTile* rightNeighborOfTile(const KLTile* tile) const;
  void redrawNeighborsAndTile(const KLTile* tile);
  void redrawAllTiles();
  void layoutSubviews() override;

 private:
  std::int64_t indexOfTile(const KLTile* tile) const;

  std::uint32_t numberOfColumns_ = 7;
  std::vector<std::shared_ptr<KLTile>> tiles_;
};

class KLCalendarView : public ui::View {
  KELVO_CLASS(KLCalendarView, ui::View)
 public:
  KLCalendarView(const gfx::Rect& frame, KLCalendarViewDelegate* delegate);
  // Builds the header and the grid and fills it (a view cannot reach itself while it is being made).
  static std::shared_ptr<KLCalendarView> initWithFrame_delegate(const gfx::Rect& frame,
                                                                KLCalendarViewDelegate* delegate);

  KLCalendarViewDelegate* delegate() const { return delegate_; }
  void setDelegate(KLCalendarViewDelegate* d) { delegate_ = d; }
  KLCalendarModel& model() { return model_; }

  void setDate(ns::Date date) { model_.setDate(date); }
  void showPreviousMonth();
  void showFollowingMonth();
  void showCurrentMonth();
  std::int32_t selectedMonthNumberOfWeeks() { return model_.selectedMonthNumberOfWeeks(); }
  std::string selectedMonthName() const { return model_.selectedMonthName(); }
  const std::shared_ptr<KLGridView>& grid() const { return grid_; }
  KLTile* leftNeighborOfTile(const KLTile* tile) const { return grid_->leftNeighborOfTile(tile); }
  KLTile* rightNeighborOfTile(const KLTile* tile) const { return grid_->rightNeighborOfTile(tile); }
  void redrawNeighborsAndTile(const KLTile* tile) { grid_->redrawNeighborsAndTile(tile); }
  bool isZoomedIn() const;
  void zoomInOnTile(const KLTile* tile);
  void zoomOutFromTile(const KLTile* tile);
  void panToTile(const KLTile* tile);
  // Puts newView in oldView's place in its superview, in a 1 s animation. Nothing calls it; the views
  // draw no flip, so the transition is accepted and ignored.
  void flipView_toRevealView_transition(ui::View* oldView, std::shared_ptr<ui::View> newView, int transition);
  float headerHeight() const;
  void tileInSelectedMonthTapped(KLTile* tile);
  const std::string& monthLabelText() const;

  void drawRect(gfx::Context& context) override;
  void touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesMoved_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event* event) override;

 private:
  void addUI();
  void refreshViewWithPushDirection(bool push);
  void clearAndFillGrid();
  void addTilesToGrid();
  void touchTiles(const gfx::Point& point);
  void panBounds_toTile_scaleFactor(const KLTile* tile, float scaleFactor);

  KLCalendarViewDelegate* delegate_;
  KLCalendarModel model_;
  std::shared_ptr<ui::Label> selectedMonthLabel_;
  std::shared_ptr<KLGridView> grid_;
  std::vector<gfx::Point> trackedTouchPoints_;
};

}  // namespace kelvo
