#pragma once
// ChooseVC: the generic list for picking one item or several. The screen knows
// nothing of the items; its delegate gives their number, names or pictures and
// selection, and takes the user's taps. With exclusive selection a tap also
// closes the screen.
//
// The delegate is not owned: it is the screen that pushed this one, which
// stays below it on the navigation stack.

#include <memory>
#include <optional>
#include <string>

#include "ui/TableViewController.h"

namespace kelvo {

class ChooseVC;

struct ChooseVCDelegate {
  virtual ~ChooseVCDelegate() = default;
  virtual int chooseVCNumberOfRows(ChooseVC*) = 0;
  virtual bool chooseVC_selectionForRow(ChooseVC*, int) = 0;
  // The user tapped the row; the delegate selects it alone or toggles it.
  virtual void chooseVC_setSelectionForRow(ChooseVC*, int) = 0;
  virtual std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int) { return std::nullopt; }
  // A view showing the row's picture (an image view), or null.
  virtual std::shared_ptr<ui::View> chooseVC_imageViewForRow(ChooseVC*, int) { return nullptr; }
};

class ChooseVC : public ui::TableViewController {
  KELVO_CLASS(ChooseVC, ui::TableViewController)
 public:
  // The tag of a picture the screen placed in a cell itself (a picture-only row).
  static constexpr int kPictureTag = 5321;

  ChooseVC(ChooseVCDelegate* delegate, const std::string& title, bool exclusiveSelection);

  ChooseVCDelegate* delegate() const { return delegate_; }
  void setDelegate(ChooseVCDelegate* delegate) { delegate_ = delegate; }
  bool exclusiveSelection() const { return exclusiveSelection_; }
  void setExclusiveSelection(bool exclusive) { exclusiveSelection_ = exclusive; }

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) override;
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  // As tall as the row's name on the lines it needs.
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

 private:
  std::int32_t rowCount();
  void configureCell(ui::TableViewCell* cell, int row);

  ChooseVCDelegate* delegate_;
  bool exclusiveSelection_;
};

}  // namespace kelvo
