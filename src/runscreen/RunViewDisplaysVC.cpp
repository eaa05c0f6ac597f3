/*
 * Shows a grouped table with a row per slot and one reset row, and edits the assignment through
 * RunView's static methods, so no copy of the slots is kept here. Each appearance fetches the name
 * catalogue: its array gives the chooser its rows, its map gives a cell its name. Tapping a slot
 * row pushes a ChooseVC, whose callbacks find their slot by comparing the chooser with the six
 * stored ones. Tapping reset asks first, and after a write the table reloads to read the slots
 * afresh.
 */
#include "runscreen/RunViewDisplaysVC.h"

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "foundation/SupportKey.h"
#include "foundation/ui/ScreenHelpers.h"
#include "ns/Format.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"

namespace kelvo {
namespace {

// Indexed by slot number, so the order must follow the slots.
constexpr const char* kSlotIcons[kRunViewSlotCount] = {
    "stopwatchTopLeft.png",  "stopwatchTopRight.png", "stopwatchMidLeft.png",
    "stopwatchMidRight.png", "stopwatchBotLeft.png",  "stopwatchBotRight.png",
};

}  // namespace

void RunViewDisplaysCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  ui::View* icon = contentView()->viewWithTag(RunViewDisplaysVC::kIconTag);
  // The reset row has no icon, so it leaves here with the base layout.
  if (!icon || !detailTextLabel()) return;
  const float x = icon->frame().origin.x + icon->frame().size.width + 10;
  gfx::Rect f = detailTextLabel()->frame();
  f.origin.x = x;
  // The right edge stays at 270 whatever the icon's width: an icon 30 wide at x 10 gives x = 50
  // and a width of 220.
  f.size.width = 270 - x;
  detailTextLabel()->setFrame(f);
}

RunViewDisplaysVC::RunViewDisplaysVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("SettingsStopwatch"));
}

RunViewDisplaysVC::~RunViewDisplaysVC() {
  // The alert and the choosers call back through a plain pointer and may be held elsewhere, such
  // as on the navigation stack, so the pointer is cleared before this screen goes.
  if (resetAlert_) resetAlert_->setDelegate(nullptr);
  for (auto& chooser : chooseVCs_)
    if (chooser) chooser->setDelegate(nullptr);
}

std::int32_t RunViewDisplaysVC::shownDisplay(std::int32_t displayID) {
  // With access closed a stored 39 comes out as 0, while 37 stays 37.
  return displayID >= 38 && !SupportEnabled(1) ? 0 : displayID;
}

int RunViewDisplaysVC::slotOfChooseVC(const ChooseVC* chooseVC) const {
  // Opening a slot again replaces its entry, so an older chooser for that slot gets -1 and its
  // callbacks change nothing.
  for (int slot = 0; slot < kRunViewSlotCount; ++slot)
    if (chooseVCs_[static_cast<std::size_t>(slot)].get() == chooseVC) return slot;
  return -1;
}

void RunViewDisplaysVC::viewWillAppear(bool) {
  auto* nav = navigationController();
  if (nav && !nav->viewControllers().empty() && nav->viewControllers().front().get() == this) {
    nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
    navigationItem()->setRightBarButtonItem_animated(
        std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemDone, this, [this](ns::Object*) { done(); }), true);
  }
  // The chooser's row numbers index displayArray_, so the array and the map are refreshed
  // together, before the reload reads them.
  RunView::getRunViewDisplayArray_dict(&displayArray_, &displayDict_);
  tableView()->reloadData();
}

void RunViewDisplaysVC::viewDidAppear(bool) { Analytics::logEvent("vdaSettingsRunViewDisplaysVC"); }

void RunViewDisplaysVC::done() {
  // Dismissing can drop the last reference to this screen while its own button handler is still
  // running.
  KeepAliveUntilNextPass(weak_from_this().lock());
  dismissModalViewControllerAnimated(true);
}

std::int32_t RunViewDisplaysVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? kRunViewSlotCount : 1;
}

std::shared_ptr<ui::TableViewCell> RunViewDisplaysVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                      const ui::IndexPath& path) {
  // Section and row are both in the identifier, so a cell returns only to the row it was made for
  // and the two cell styles don't mix.
  const std::string identifier = ns::format("SettingsStopwatchVC %d, %d", path.section, path.row);
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (path.section == 0) {
    if (!cell) {
      cell = std::make_shared<RunViewDisplaysCell>(ui::kTableViewCellStyleValue1, identifier);
      cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
      cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
      cell->detailTextLabel()->setNumberOfLines(2);
    }
    cell->textLabel()->setText("");
    const auto found = displayDict_.find(shownDisplay(RunView::getDisplayForSlot(path.row)));
    cell->detailTextLabel()->setText(found != displayDict_.end() ? found->second->displayName() : "");
    if (path.row >= 0 && path.row < kRunViewSlotCount) insertIconIntoCell_imageNamed(cell.get(), kSlotIcons[path.row]);
  } else {
    if (!cell) {
      cell = std::make_shared<RunViewDisplaysCell>(ui::kTableViewCellStyleDefault, identifier);
      cell->setSelectionStyle(ui::kTableViewCellSelectionStyleBlue);
      cell->setAccessoryType(ui::kTableViewCellAccessoryNone);
    }
    cell->textLabel()->setText(LocStr("ResetButtonRunViewLabel"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
  }
  return cell;
}

void RunViewDisplaysVC::insertIconIntoCell_imageNamed(ui::TableViewCell* cell, const std::string& imageName) {
  ui::View* content = cell->contentView();
  // A reused cell still has its earlier icon, which would stay under the new one. viewWithTag can
  // return the view it is called on, hence the check against content.
  if (ui::View* old = content->viewWithTag(kIconTag); old && old != content) old->removeFromSuperview();
  auto icon = std::make_shared<ui::ImageView>(gfx::Image::imageNamed(imageName));
  icon->setTag(kIconTag);
  const gfx::Rect bounds = content->bounds();
  // Centring sets the vertical place; the x it gives is then overwritten with 10.
  icon->setCenter(gfx::Point{bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2});
  gfx::Rect f = icon->frame();
  f.origin.x = 10;
  icon->setFrame(f);
  content->addSubview(icon);
}

void RunViewDisplaysVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  if (path.section == 0) {
    if (path.row < 0 || path.row >= kRunViewSlotCount) return;
    auto chooser = std::make_shared<ChooseVC>(this, "", true);
    // Stored before the push, so the chooser's first callbacks can already be matched to the slot.
    chooseVCs_[static_cast<std::size_t>(path.row)] = chooser;
    if (auto* nav = navigationController()) nav->pushViewController_animated(chooser, true);
  } else {
    if (resetAlert_) resetAlert_->setDelegate(nullptr);
    resetAlert_ = std::make_shared<ui::AlertView>(LocStr("Sure"), "", this, std::optional<std::string>(LocStr("No")),
                                                  std::vector<std::string>{LocStr("Yes")});
    resetAlert_->show();
  }
}

void RunViewDisplaysVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != resetAlert_.get()) return;
  // The cancel title No takes index 0, so Yes is 1.
  if (buttonIndex == 1) {
    RunView::setDefaultSlots();
    tableView()->reloadData();
  }
  resetAlert_.reset();
}

int RunViewDisplaysVC::chooseVCNumberOfRows(ChooseVC*) { return static_cast<int>(displayArray_.size()); }

std::optional<std::string> RunViewDisplaysVC::chooseVC_nameForRow(ChooseVC*, int row) {
  if (row < 0 || row >= static_cast<int>(displayArray_.size())) return std::nullopt;
  return displayArray_[static_cast<std::size_t>(row)]->displayName();
}

bool RunViewDisplaysVC::chooseVC_selectionForRow(ChooseVC* chooseVC, int row) {
  const int slot = slotOfChooseVC(chooseVC);
  if (slot < 0 || row < 0 || row >= static_cast<int>(displayArray_.size())) return false;
  // Both sides are mapped, so a slot that stores 39 while access is closed matches the row of kind
  // 0.
  return shownDisplay(displayArray_[static_cast<std::size_t>(row)]->displayID()) ==
         shownDisplay(RunView::getDisplayForSlot(slot));
}

void RunViewDisplaysVC::chooseVC_setSelectionForRow(ChooseVC* chooseVC, int row) {
  const int slot = slotOfChooseVC(chooseVC);
  if (slot >= 0 && row >= 0 && row < static_cast<int>(displayArray_.size())) {
    // The mapped kind is what gets stored, so with access closed a pick of 38 or more writes 0.
    RunView::setDisplay_forSlot(shownDisplay(displayArray_[static_cast<std::size_t>(row)]->displayID()), slot);
  }
  tableView()->reloadData();
}

}  // namespace kelvo
