#include "messaging/EmailUpdatesShareVC.h"

#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "messaging/ShareForm.h"
#include "ns/Format.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

EmailUpdatesShareVC::EmailUpdatesShareVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("TabEmailUpdates"));
  toListField_ = shareform::makeField();
  subjectField_ = shareform::makeField();
  messageView_ = shareform::makeMessageView(112);
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemCancel, this, [this](ns::Object* sender) { cancel(sender); }));
  shareItem_ = std::make_shared<ui::BarButtonItem>(LocStr("Share"), ui::kBarButtonItemStyleDone, this,
                                                   [this](ns::Object* sender) { share(sender); });
  navigationItem()->setRightBarButtonItem(shareItem_);
}

void EmailUpdatesShareVC::setMessage(const std::string& message) { messageView_->setText("\n\n" + message); }

std::string EmailUpdatesShareVC::message() const { return shareform::trimmed(messageView_->text()); }

std::string EmailUpdatesShareVC::rightBarButtonTitle() const { return shareItem_->title(); }

void EmailUpdatesShareVC::setRightBarButtonTitle(const std::string& title) { shareItem_->setTitle(title); }

void EmailUpdatesShareVC::close() {
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

void EmailUpdatesShareVC::cancel(ns::Object*) {
  if (delegate_) delegate_->emailUpdatesShareVCCancel(this);
  close();
}

void EmailUpdatesShareVC::share(ns::Object*) {
  if (delegate_) delegate_->emailUpdatesShareVCSubmit(this);
  close();
}

void EmailUpdatesShareVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  tableView()->setScrollEnabled(false);
  tableView()->reloadData();
}

std::shared_ptr<ui::TableViewCell> EmailUpdatesShareVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                        const ui::IndexPath& path) {
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "EmailUpdatesShareVCCell");
  cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  gfx::Rect content = cell->contentView()->bounds();
  if (path.row == 2) {
    messageView_->removeFromSuperview();
    messageView_->setFrame(gfx::RectMake(0, 0, content.size.width, 112));
    messageView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth);
    cell->contentView()->addSubview(messageView_);
    messageView_->setSelectedRange({0, 0});
    messageView_->becomeFirstResponder();
    return cell;
  }
  shareform::placeLabelAndField(cell.get(), LocStr(path.row == 0 ? "EmailUpdatesToList" : "EmailUpdatesSubject"),
                                path.row == 0 ? toListField_ : subjectField_);
  return cell;
}

std::optional<float> EmailUpdatesShareVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  return path.row == 2 ? 112.0f : 44.0f;
}

}  // namespace kelvo
