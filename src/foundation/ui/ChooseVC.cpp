/*
 * Shows a delegate's items as a one-section table and passes taps back to it. No item or selection
 * is stored here: row count, names, pictures and marks are asked for each time they are needed.
 * configureCell fills cells both for display and for measuring, so heights match what is shown. A
 * tap updates the delegate first, then the visible marks are read back from it, and with exclusive
 * selection the screen is popped.
 */
#include "foundation/ui/ChooseVC.h"

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"

namespace kelvo {

// A null delegate is logged but accepted; the list is then empty.
ChooseVC::ChooseVC(ChooseVCDelegate* delegate, const std::string& title, bool exclusiveSelection)
    : ui::TableViewController(ui::kTableViewStyleGrouped),
      delegate_(delegate),
      exclusiveSelection_(exclusiveSelection) {
  setTitle(title);
  if (!delegate_) applog("ChooseVC initWithDelegate", "no delegate");
}

// Gives 0 without a delegate or for a negative answer, so loops bounded by it need no delegate
// check.
std::int32_t ChooseVC::rowCount() {
  if (!delegate_) return 0;
  int n = delegate_->chooseVCNumberOfRows(this);
  return n > 0 ? n : 0;
}

void ChooseVC::viewWillAppear(bool) {
  const std::int32_t n = rowCount();
  // Brings the first selected row to the middle, unanimated so that the list does not move in
  // view; later selected rows are ignored.
  for (std::int32_t row = 0; row < n; ++row) {
    if (delegate_->chooseVC_selectionForRow(this, row)) {
      tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(ui::IndexPath{0, row},
                                                                    ui::kTableViewScrollPositionMiddle, false);
      break;
    }
  }
}

void ChooseVC::viewDidAppear(bool) { Analytics::logEvent("vdaChooseVC"); }

std::int32_t ChooseVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) { return rowCount(); }

void ChooseVC::configureCell(ui::TableViewCell* cell, int row) {
  if (!delegate_) return;
  auto name = delegate_->chooseVC_nameForRow(this, row);
  cell->textLabel()->setText(name.value_or(""));
  cell->textLabel()->setNumberOfLines(0);
  cell->textLabel()->setLineBreakMode(gfx::kLineBreakModeWordWrap);

  ui::View* content = cell->contentView();
  // A reused cell may still hold the picture of the row it showed before.
  for (ui::View* old = content->viewWithTag(kPictureTag); old && old != content;
       old = content->viewWithTag(kPictureTag))
    old->removeFromSuperview();
  cell->imageView()->setImage(nullptr);
  if (auto picture = delegate_->chooseVC_imageViewForRow(this, row)) {
    // Beside a name only the image is used, in the cell's own image view. Without a name the
    // delegate's view itself is centred, 160 being half of a 320-point width, and tagged so that
    // the next reuse can find it.
    if (!cell->textLabel()->text().empty()) {
      auto* imageView = dynamic_cast<ui::ImageView*>(picture.get());
      cell->imageView()->setImage(imageView ? imageView->image() : nullptr);
    } else {
      picture->setCenter(gfx::PointMake(160, content->bounds().size.height / 2));
      picture->setTag(kPictureTag);
      content->addSubview(picture);
    }
  }
  cell->setAccessoryType(delegate_->chooseVC_selectionForRow(this, row) ? ui::kTableViewCellAccessoryCheckmark
                                                                        : ui::kTableViewCellAccessoryNone);
}

std::shared_ptr<ui::TableViewCell> ChooseVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                             const ui::IndexPath& indexPath) {
  static const std::string kCellID = "ChooseVCCell";
  auto cell = table->dequeueReusableCellWithIdentifier(kCellID);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, kCellID);
  configureCell(cell.get(), indexPath.row);
  return cell;
}

std::optional<float> ChooseVC::tableView_heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  if (!delegate_ || indexPath.row < 0 || indexPath.row >= rowCount()) return std::nullopt;
  // A fresh cell is measured instead of a dequeued one, which leaves the table's reusable cells
  // alone.
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "");
  configureCell(cell.get(), indexPath.row);
  // Measured beside a check mark, so that a row keeps its height when a tap moves the marks.
  cell->setAccessoryType(ui::kTableViewCellAccessoryCheckmark);
  return RowHeightShowingLabels(*table, indexPath, *cell);
}

void ChooseVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  if (!delegate_) {
    applog("ChooseVC didSelectRow", "no delegate");
    return;
  }
  if (indexPath.row < 0 || indexPath.row >= rowCount()) {
    applog("ChooseVC didSelectRow", "no row %d", indexPath.row);
    return;
  }
  // Must come before the marks are read below, since the delegate alone decides what a tap selects
  // or clears.
  delegate_->chooseVC_setSelectionForRow(this, indexPath.row);
  // One tap may clear other rows' marks.
  const std::int32_t n = rowCount();
  for (const auto& path : table->indexPathsForVisibleRows()) {
    // The delegate may have shortened the list in the call above while the table still shows the
    // old rows. If 5 rows became 3, paths 3 and 4 are skipped and the delegate is not asked about
    // them.
    if (path.row >= n) continue;
    if (auto* cell = table->cellForRowAtIndexPath(path))
      cell->setAccessoryType(delegate_->chooseVC_selectionForRow(this, path.row) ? ui::kTableViewCellAccessoryCheckmark
                                                                                 : ui::kTableViewCellAccessoryNone);
  }
  table->deselectRowAtIndexPath_animated(indexPath, true);
  if (!exclusiveSelection_) return;
  if (auto* nav = navigationController()) {
    // The pop can drop the navigation stack's reference while this method is still running. lock()
    // gives a null pointer, where shared_from_this would throw, if no shared_ptr owns the screen.
    KeepAliveUntilNextPass(weak_from_this().lock());
    nav->popViewControllerAnimated(true);
  } else
    applog("ChooseVC didSelectRow", "not on a navigation stack");
}

}  // namespace kelvo
