#pragma once
// DailymileShareVC: edits one Dailymile workout entry of the sharing flow (title,
// feel, message) in three rows under Cancel and Share. It only edits; its
// delegate, which it does not own, reads the values and sends.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/ui/ChooseVC.h"
#include "ui/TableViewController.h"
#include "ui/TextField.h"
#include "ui/TextView.h"

namespace kelvo {

class DailymileShareVC;

struct DailymileShareVCDelegate {
  virtual ~DailymileShareVCDelegate() = default;
  virtual void dailymileShareVCSubmit(DailymileShareVC* vc) = 0;
  // Answers false when the delegate does not take the call.
  virtual bool dailymileShareVCCancel(DailymileShareVC*) { return false; }
};

class DailymileShareVC : public ui::TableViewController, public ChooseVCDelegate {
  KELVO_CLASS(DailymileShareVC, ui::TableViewController)
 public:
  static constexpr std::int32_t kFeelCount = 7;

  DailymileShareVC();

  DailymileShareVCDelegate* delegate() const { return delegate_; }
  void setDelegate(DailymileShareVCDelegate* delegate) { delegate_ = delegate; }
  std::string workoutTitle() const { return workoutTitleField_->text(); }
  void setWorkoutTitle(const std::string& title) { workoutTitleField_->setText(title); }
  // One space before the text.
  void setMessage(const std::string& message);
  // The text without white space at either end.
  std::string message() const;
  std::int32_t dailymileFeelID() const { return dailymileFeelID_; }
  void setDailymileFeelID(std::int32_t feelID) { dailymileFeelID_ = feelID; }
  std::string rightBarButtonTitle() const;
  void setRightBarButtonTitle(const std::string& title);

  ui::TextField* workoutTitleField() const { return workoutTitleField_.get(); }
  ui::TextView* messageView() const { return messageView_.get(); }

  void cancel(ns::Object* sender);
  void share(ns::Object* sender);

  void viewWillAppear(bool animated) override;
  std::int32_t tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) override { return 3; }
  std::shared_ptr<ui::TableViewCell> tableView_cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<float> tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  std::optional<ui::IndexPath> tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
  void tableView_didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

  // The feel chooser.
  int chooseVCNumberOfRows(ChooseVC*) override { return kFeelCount; }
  bool chooseVC_selectionForRow(ChooseVC*, int row) override { return row == dailymileFeelID_; }
  void chooseVC_setSelectionForRow(ChooseVC*, int row) override { dailymileFeelID_ = row; }
  std::optional<std::string> chooseVC_nameForRow(ChooseVC*, int row) override;
  std::shared_ptr<ui::View> chooseVC_imageViewForRow(ChooseVC*, int row) override;

 private:
  void close();

  DailymileShareVCDelegate* delegate_ = nullptr;
  std::shared_ptr<ui::TextField> workoutTitleField_;
  std::shared_ptr<ui::TextView> messageView_;
  std::shared_ptr<ui::BarButtonItem> shareItem_;
  std::int32_t dailymileFeelID_ = 0;
};

}  // namespace kelvo
