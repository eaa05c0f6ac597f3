/*
 * Keeps one selected row per wheel and asks the data source for wheel and row counts whenever they
 * are needed, so the selection is the only part of the wheels' content stored here. Setting the
 * source, reloading, selecting and spinning first fit the selection list to the current wheel
 * count. Selecting from the program and spinning by the user store the row alike, but only the
 * spin reports to the delegate. Drawing reads the selection and asks the delegate for the titles
 * around it.
 */
#pragma once
// ui::PickerView: spinning wheels (components) of rows, 320 x 216. Rows come
// from the data source, titles or views from the delegate (neither owned).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {

class PickerView;

struct PickerViewDataSource {
  virtual ~PickerViewDataSource() = default;
  virtual std::int32_t numberOfComponentsInPickerView(PickerView*) = 0;
  virtual std::int32_t pickerView_numberOfRowsInComponent(PickerView*, std::int32_t component) = 0;
};

struct PickerViewDelegate {
  virtual ~PickerViewDelegate() = default;
  // No title is a valid answer: titleForRow turns it into empty text.
  virtual std::optional<std::string> pickerView_titleForRow_forComponent(PickerView*, std::int32_t, std::int32_t) {
    return std::nullopt;
  }
  virtual std::shared_ptr<View> pickerView_viewForRow_forComponent_reusingView(PickerView*, std::int32_t, std::int32_t,
                                                                               std::shared_ptr<View>) {
    return nullptr;
  }
  virtual void pickerView_didSelectRow_inComponent(PickerView*, std::int32_t, std::int32_t) {}
  // An empty optional keeps the even share of the view's width that rowSizeForComponent works out.
  virtual std::optional<float> pickerView_widthForComponent(PickerView*, std::int32_t) { return std::nullopt; }
  virtual std::optional<float> pickerView_rowHeightForComponent(PickerView*, std::int32_t) { return std::nullopt; }
};

class PickerView : public View {
  KELVO_CLASS_NAMED("UIPickerView", View)
 public:
  PickerView() : PickerView(gfx::RectMake(0, 0, 320, 216)) {}
  explicit PickerView(const gfx::Rect& frame);

  PickerViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(PickerViewDataSource* d);
  PickerViewDelegate* delegate() const { return delegate_; }
  void setDelegate(PickerViewDelegate* d) { delegate_ = d; }
  bool showsSelectionIndicator() const { return showsSelectionIndicator_; }
  void setShowsSelectionIndicator(bool on) { showsSelectionIndicator_ = on; }

  std::int32_t numberOfComponents() const;
  std::int32_t numberOfRowsInComponent(std::int32_t component) const;
  gfx::Size rowSizeForComponent(std::int32_t component) const;
  void reloadAllComponents();
  void reloadComponent(std::int32_t component);
  // Sets the wheel as the program does (no did-select).
  void selectRow_inComponent_animated(std::int32_t row, std::int32_t component, bool animated);
  // Gives -1 for a component outside the selection list; a wheel without rows still reports 0
  // after a reload.
  std::int32_t selectedRowInComponent(std::int32_t component) const;
  // The user's spin: selects and tells did-select.
  void userSpin(std::int32_t component, std::int32_t row);
  // The text a row shows (its title, else empty).
  std::string titleForRow(std::int32_t row, std::int32_t component) const;

  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;

 private:
  void resize();
  PickerViewDataSource* dataSource_ = nullptr;
  PickerViewDelegate* delegate_ = nullptr;
  bool showsSelectionIndicator_ = false;
  // One row index per wheel, in component order; wheels that are added start at row 0.
  std::vector<std::int32_t> selected_;
};

}  // namespace ui
