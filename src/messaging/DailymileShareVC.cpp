/*
 * Shows a workout's title, feel and message as three table rows and keeps the edited values until
 * the delegate reads them. The title field and the message view are made once in the constructor
 * and moved into newly built cells, so their text survives a table reload. The feel is a plain
 * number: tapping its row pushes a ChooseVC that calls back here for names, pictures and the
 * selection, and the reload in viewWillAppear then shows the new choice. Cancel and Share inform
 * the delegate and then close.
 */
#include "messaging/DailymileShareVC.h"

#include <cmath>

#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "messaging/ShareForm.h"
#include "ns/Format.h"
#include "social/dailymile/Dailymile.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

// The fields exist from here on, so title and message can be set and read before the table has
// built a cell.
DailymileShareVC::DailymileShareVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("TabDailymile"));
  workoutTitleField_ = shareform::makeField();
  messageView_ = shareform::makeMessageView(82);
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemCancel, this, [this](ns::Object* sender) { cancel(sender); }));
  shareItem_ = std::make_shared<ui::BarButtonItem>(LocStr("Share"), ui::kBarButtonItemStyleDone, this,
                                                   [this](ns::Object* sender) { share(sender); });
  navigationItem()->setRightBarButtonItem(shareItem_);
}

// The added space is taken off again by message(), which trims both ends, so it does not reach the
// delegate.
void DailymileShareVC::setMessage(const std::string& message) { messageView_->setText(" " + message); }

std::string DailymileShareVC::message() const { return shareform::trimmed(messageView_->text()); }

std::string DailymileShareVC::rightBarButtonTitle() const { return shareItem_->title(); }

// Renames the existing button; its action stays share().
void DailymileShareVC::setRightBarButtonTitle(const std::string& title) { shareItem_->setTitle(title); }

// The delegate may let go of this screen during its callback or the dismissal, so it is kept alive
// until the next pass.
void DailymileShareVC::close() {
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

void DailymileShareVC::cancel(ns::Object*) {
  if (delegate_) delegate_->dailymileShareVCCancel(this);
  close();
}

// The delegate reads the values during this call, before the screen is dismissed.
void DailymileShareVC::share(ns::Object*) {
  if (delegate_) delegate_->dailymileShareVCSubmit(this);
  close();
}

void DailymileShareVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  // Also runs on the way back from the feel chooser, which changed dailymileFeelID_ without
  // touching the table.
  tableView()->reloadData();
}

std::shared_ptr<ui::TableViewCell> DailymileShareVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                     const ui::IndexPath& path) {
  // A new cell is built for each request and none is taken from a reuse queue, so no subviews of
  // an earlier use have to be cleared.
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault,
                                                  ns::format("DailymileShareVCCell %d %d", path.section, path.row));
  gfx::Rect content = cell->contentView()->bounds();
  if (path.row == 0) {
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    shareform::placeLabelAndField(cell.get(), LocStr("DailymileTitleLabel"), workoutTitleField_);
  } else if (path.row == 1) {
    // The indicator first, so the picture lines up before it.
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    // Read again because the indicator narrows the content view; the earlier bounds would put the
    // picture too far right.
    content = cell->contentView()->bounds();
    auto label = std::make_shared<ui::Label>();
    label->setText(LocStr("DailymileFeelLabel"));
    label->setFont(gfx::Font::systemFontOfSize(18));
    label->setTextColor(gfx::Color::lightGrayColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    // As wide as its text and as high as the row, which centers the text vertically.
    label->setFrame(gfx::RectMake(10, 0, gfx::sizeWithFont(label->text(), label->font()).width, 44));
    cell->contentView()->addSubview(label);
    // A feel without a picture leaves the row with its label alone.
    if (auto image = Dailymile::imageForDailymileFeelID(dailymileFeelID_)) {
      auto imageView = std::make_shared<ui::ImageView>(image);
      gfx::Size size = image->size();
      // Ends 10 points before the content's right edge, centered in the 44 point row. With a
      // content width of 280, a picture 24 wide and 25 high lands at x 246 and y 10, the 9.5 being
      // rounded to a whole point.
      imageView->setFrame(gfx::RectMake(content.size.width - 10 - size.width, std::round((44 - size.height) / 2.0f),
                                        size.width, size.height));
      cell->contentView()->addSubview(imageView);
    }
  } else {
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto go = std::make_shared<ui::Label>(gfx::RectMake(10, 10, 320, 20));
    go->setText(LocStr("DailymileGoLabel"));
    go->setBackgroundColor(gfx::Color::clearColor());
    cell->contentView()->addSubview(go);
    // The view may still sit in the cell of an earlier load, so it is taken out before it gets its
    // new frame and parent.
    messageView_->removeFromSuperview();
    messageView_->setFrame(gfx::RectMake(0, 30, content.size.width, 82));
    messageView_->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth);
    cell->contentView()->addSubview(messageView_);
    // Puts the cursor in front of the leading space, so what the user types is set off from the
    // prepared text.
    messageView_->setSelectedRange({0, 0});
    // Building this row brings up the keyboard, so the message is ready for typing after each
    // reload that shows it.
    messageView_->becomeFirstResponder();
  }
  return cell;
}

std::optional<float> DailymileShareVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  // The message row is the 30 points above the message view plus its height of 82; a change to
  // either belongs here too.
  return path.row == 2 ? 112.0f : 44.0f;
}

// Returning no path refuses the selection, so the title and message rows do not open the chooser.
std::optional<ui::IndexPath> DailymileShareVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                  const ui::IndexPath& path) {
  if (path.row != 1) return std::nullopt;
  return path;
}

// Needs no row check, since willSelect lets just the feel row through. This screen is passed as
// the chooser's delegate.
void DailymileShareVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (auto* nav = navigationController())
    nav->pushViewController_animated(std::make_shared<ChooseVC>(this, LocStr("DailymileFeelLabel"), true), true);
}

// The chooser's row number is the feel ID itself, from 0 to kFeelCount - 1, so reordering rows
// would change the stored values.
std::optional<std::string> DailymileShareVC::chooseVC_nameForRow(ChooseVC*, int row) {
  return Dailymile::stringForDailymileFeelID(row);
}

// Null stands for a row without a picture.
std::shared_ptr<ui::View> DailymileShareVC::chooseVC_imageViewForRow(ChooseVC*, int row) {
  auto image = Dailymile::imageForDailymileFeelID(row);
  if (!image) return nullptr;
  return std::make_shared<ui::ImageView>(image);
}

}  // namespace kelvo
