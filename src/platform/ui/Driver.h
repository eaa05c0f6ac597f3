#pragma once
// ui::Driver: drives the headless screens as a user would, for tests and
// scripts. Taps go through hit testing and touches to target-action; the
// alert or action sheet on top, when there is one, takes every tap. Each
// method answers whether it could do what was asked; a miss is logged.

#include <string>
#include <vector>

#include "gfx/Geometry.h"
#include "ns/Date.h"
#include "ui/TableView.h"
#include "ui/View.h"

namespace ui {

class Window;
class PickerView;
class DatePicker;

class Driver {
 public:
  // Drives window (the application's key window when null).
  explicit Driver(Window* window = nullptr);

  Window* window() const;
  // The view taps go to: the top alert, else the window.
  View* root() const;

  // Depth first, a view before its subviews, the top alert before the window;
  // index picks the n-th match. Hidden views are skipped.
  View* findByClass(const std::string& className, int index = 0) const;
  View* findByText(const std::string& text, int index = 0) const;
  View* findByTag(int tag) const;
  View* findByAccessibilityLabel(const std::string& label) const;
  std::vector<View*> findAllByClass(const std::string& className) const;

  bool tap(View* view);
  // A point in the root's coordinates.
  bool tapAt(const gfx::Point& point);
  bool tapText(const std::string& text, int index = 0);
  bool doubleTap(View* view);
  // Two taps at a point in the root's coordinates.
  bool doubleTapAt(const gfx::Point& point) { return tapAt(root(), point, 2); }
  // One finger through the points (root coordinates): began, moved..., ended.
  bool drag(const std::vector<gfx::Point>& points);
  bool swipe(const gfx::Point& from, const gfx::Point& to) { return drag({from, to}); }
  // Two fingers 100 points apart side by side about centre (root coordinates),
  // spread to scale times that in one event per step: began, moved..., ended.
  bool pinch(const gfx::Point& centre, float scale);

  bool tapBack();
  // Tab by position on the bar, or by its title.
  bool selectTab(std::size_t barIndex);
  bool selectTabTitled(const std::string& title);
  // Scrolls the row into view and taps its cell.
  bool selectRow(TableView* table, const IndexPath& indexPath);
  // Confirms the row's delete (or insert) control.
  bool commitDelete(TableView* table, const IndexPath& indexPath);
  // Drags a row by its reorder control (editing mode) to another place; false when it did not move.
  bool moveRow(TableView* table, const IndexPath& from, const IndexPath& to);

  // Focuses a text field or text view (asking its delegate) and types the text character by character.
  bool type(View* textInput, const std::string& text);
  // The return key of the focused text field (a line break in a text view).
  bool pressReturn(View* textInput);
  // Spins a picker wheel to a row; sets a date picker as a user would.
  bool spin(PickerView* picker, std::int32_t component, std::int32_t row);
  bool spinDate(DatePicker* picker, const ns::Date& date);

  // Answers the alert or action sheet on top by button index or title.
  bool answerAlert(std::int32_t buttonIndex);
  bool answerAlertTitled(const std::string& title);

 private:
  bool tapAt(View* root, const gfx::Point& point, int tapCount);
  Window* window_;
  double clock_ = 0;
};

}  // namespace ui
