/*
 * Shows the list of competitors, as a tab or as a picker for one run, and edits one competitor in
 * a form. The list and the form share one CompetitorEdit: open() keeps it and passes it on, the
 * form and its sub-screens write into it, and save() carries it to the records. The list learns
 * the outcome when it reappears, through the fields of that object and not through a callback.
 * Competitor 0 is the user's own entry: it may have an empty name, is shown under a localized one,
 * and can't be deleted.
 */
#include "history/CompetitorsVC.h"

#include <algorithm>

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "history/RunHistoryVC.h"
#include "history/TotalCell.h"
#include "ns/StringEncoding.h"
#include "storage/Competitor.h"
#include "storage/Run.h"

namespace kelvo {
namespace {

// Marks the icon's view inside a cell, so that setCellIcon can replace it and CompetitorCell can
// measure against it.
constexpr int kIconTag = 7301;
// Indexed by CompetitorEdit::share and by the row of the share chooser, so the order must stay
// name, initials, number.
constexpr const char* kShareKeys[3] = {"CompetitorShareName", "CompetitorShareInitials", "CompetitorShareNumber"};

// Puts image into the cell's content view, centred vertically with its right
// edge at rightEdge, in place of the icon a reused cell had.
void setCellIcon(ui::TableViewCell* cell, std::shared_ptr<gfx::Image> image, float rightEdge) {
  // Cells are reused, so the previous icon goes first, even when there is no new image. The test
  // against content matters if the content view itself carries the tag, since viewWithTag may
  // return the view it is asked on.
  ui::View* content = cell->contentView();
  if (ui::View* old = content->viewWithTag(kIconTag); old && old != content) old->removeFromSuperview();
  if (!image) return;
  auto icon = std::make_shared<ui::ImageView>(image);
  icon->setTag(kIconTag);
  const gfx::Size size = image->size();
  // A cell that hasn't been laid out has no height yet, so 44 stands in. A 30 by 30 image with
  // rightEdge 295 then lands at x 265 and y (44 - 30) / 2 = 7.
  const float height = content->bounds().size.height > 0 ? content->bounds().size.height : 44;
  icon->setFrame(gfx::Rect{{rightEdge - size.width, (height - size.height) / 2}, size});
  content->addSubview(icon);
}

// Space kept between a row's text and its icon.
constexpr float kIconGap = 5;

// A competitor row: its name ends before the icon, cut with an ellipsis when it must be, whichever
// way it runs. Right-to-left names lean on the label's right edge, which the icon would cover.
class CompetitorCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  // The base layout must run first, since it places the label that is then shortened. With an icon
  // at x 265 the label has to end at 260, so one starting at 10 with a width of 280 is cut to 250.
  // Labels that already end before that point are left alone, and the width is never allowed below
  // zero.
  void layoutSubviews() override {
    ui::TableViewCell::layoutSubviews();
    ui::View* icon = contentView()->viewWithTag(kIconTag);
    if (!icon || icon == contentView()) return;
    gfx::Rect label = textLabel()->frame();
    const float end = icon->frame().origin.x - kIconGap;
    if (label.origin.x + label.size.width <= end) return;
    label.size.width = std::max(0.0f, end - label.origin.x);
    textLabel()->setFrame(label);
  }
};

// Leaves a screen by whichever way it was entered: the root of a navigation stack is taken to be
// presented modally and is dismissed, while one further up is popped. Without a navigation
// controller nothing happens.
void closeScreen(ui::ViewController* vc) {
  auto* nav = vc->navigationController();
  if (!nav) return;
  // Leaving the stack can drop the last owner of vc while one of its own methods is still running,
  // for example the Save button's action, so a strong reference is handed over beforehand.
  KeepAliveUntilNextPass(vc->weak_from_this().lock());
  if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == vc)
    vc->dismissModalViewControllerAnimated(true);
  else
    nav->popViewControllerAnimated(true);
}

}  // namespace

// ---- CompetitorEdit ----

std::shared_ptr<CompetitorEdit> CompetitorEdit::initToAdd() {
  auto edit = std::make_shared<CompetitorEdit>();
  edit->isAdd = true;
  edit->competitorIconID = Competitor::defaultCompetitorIconID();
  edit->share = 1;
  // No record exists yet. save() replaces the -1 with the new ID, which is how the list can tell a
  // saved addition from a cancelled one.
  edit->competitorID = -1;
  return edit;
}

std::shared_ptr<CompetitorEdit> CompetitorEdit::initWithCompetitorID(std::int32_t competitorID) {
  auto edit = std::make_shared<CompetitorEdit>();
  edit->competitorID = competitorID;
  edit->load();
  return edit;
}

// Overwrites the working copy with the stored record, so unsaved changes are lost. If no record is
// found, the fields keep their present values, isAdd included.
void CompetitorEdit::load() {
  const auto competitor = Competitor::competitorWithCompetitorID(competitorID);
  if (!competitor) return;
  name = competitor->name();
  initials = competitor->initials();
  share = competitor->share();
  competitorIconID = competitor->competitorIconID();
  isAdd = false;
}

// Asks the record for its count at the time of the call; an entry not yet saved has no record and
// counts as 0.
std::int32_t CompetitorEdit::runCount() const {
  if (isAdd || competitorID == -1) return 0;
  const auto competitor = Competitor::competitorWithCompetitorID(competitorID);
  return competitor ? competitor->runCount() : 0;
}

// Doesn't check the values itself, so validate() has to come first, as CompetitorVC::save does.
// After an addition isAdd stays true while competitorID holds the new ID, and
// CompetitorsVC::viewWillAppear relies on that pair.
void CompetitorEdit::save() {
  if (isAdd) {
    competitorID =
        Competitor::addCompetitorWithCompetitorIconID_name_initials_share(competitorIconID, name, initials, share);
  } else {
    Competitor::updateCompetitorWithCompetitorID_competitorIconID_name_initials_share(competitorID, competitorIconID,
                                                                                      name, initials, share);
  }
}

// Requires a name, except for competitor 0, and one that no other competitor has under a localized
// comparison.
bool CompetitorEdit::validate() {
  if (competitorID != 0 && name.empty()) return false;
  for (const auto& other : Competitor::competitors()) {
    // The record being edited would otherwise clash with its own stored name.
    if (other->competitorID() == competitorID) continue;
    // An unnamed competitor 0 takes part under the name the list displays for it, so a new
    // competitor can't be given that same name.
    const std::string otherName =
        other->competitorID() == 0 && other->name().empty() ? LocStr("CompetitorMe") : other->name();
    if (ns::localizedCompare(name, otherName) == 0) return false;
  }
  return true;
}

// ---- CompetitorsVC ----

CompetitorsVC::CompetitorsVC(std::int32_t runID) : EditTableVC(ui::kTableViewStylePlain), runID_(runID) {
  setTitle(LocStr("TabCompetitors"));
}

// The alert was given this list as its delegate and may outlive it, so the link is cut here.
CompetitorsVC::~CompetitorsVC() {
  if (alertViewRemove_) alertViewRemove_->setDelegate(nullptr);
}

// Runs on first display and on each return from the editor, where it picks up what happened to the
// shared working copy.
void CompetitorsVC::viewWillAppear(bool animated) {
  if (competitorEdit_) {
    // Both conditions hold only after an addition was saved. In a picker the new competitor, say
    // 7, is given to the run straight away, and the ID goes back to -1 so that a later appearance
    // doesn't assign it again.
    if (competitorEdit_->isAdd && competitorEdit_->competitorID != -1) {
      if (runID_ > 0) Run::setCompetitorID_forRun(competitorEdit_->competitorID, runID_);
      competitorEdit_->competitorID = -1;
    }
    // After a cancelled edit of an existing competitor this puts the stored values back into the
    // copy; after a saved one it reads the same values again.
    competitorEdit_->load();
  }
  EditTableVC::viewWillAppear(animated);
  tableView()->reloadData();
}

void CompetitorsVC::viewDidAppear(bool) { Analytics::logEvent("vdaCompetitorsVC"); }

std::int32_t CompetitorsVC::tableView_numberOfRowsInSection(ui::TableView* table, std::int32_t section) {
  // The base class counts its own rows, such as the add row, and the competitors come on top. The
  // count is read live, so a record has to be removed before its row is.
  return EditTableVC::tableView_numberOfRowsInSection(table, section) + Competitor::count();
}

std::shared_ptr<ui::TableViewCell> CompetitorsVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                  const ui::IndexPath& indexPath) {
  static const gfx::Font kNameFont = gfx::Font::fontWithName_size("Helvetica-Bold", 18);
  static const gfx::Font kObliqueFont = gfx::Font::fontWithName_size("Helvetica-BoldOblique", 18);
  // The base class returns a cell just for its add row; a null result means the row belongs to a
  // competitor.
  if (auto addCell = EditTableVC::tableView_cellForRowAtIndexPath(table, indexPath)) {
    addCell->textLabel()->setText(LocStr("CompetitorAddCompetitor"));
    addCell->textLabel()->setFont(kObliqueFont);
    setCellIcon(addCell.get(), nullptr, kIconRightEdge);
    return addCell;
  }
  static const std::string kCellID = "CompetitorsVC";
  auto cell = table->dequeueReusableCellWithIdentifier(kCellID);
  if (!cell) cell = std::make_shared<CompetitorCell>(ui::kTableViewCellStyleDefault, kCellID);
  const auto& competitors = Competitor::competitors();
  const std::int32_t index = indexForIndexPath(indexPath);
  // An index outside the list yields the cell without new content, not an access past the end.
  if (index < 0 || index >= static_cast<std::int32_t>(competitors.size())) return cell;
  const auto& competitor = competitors[static_cast<std::size_t>(index)];
  const bool me = competitor->competitorID() == 0;
  cell->textLabel()->setText(me && competitor->name().empty() ? LocStr("CompetitorMe") : competitor->name());
  cell->textLabel()->setFont(me ? kObliqueFont : kNameFont);
  cell->setEditingAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  // The tab's list opens the editor on a tap and shows an arrow; a picker puts a checkmark on the
  // run's present competitor. The accessory is set in each case, because a reused cell still has
  // its former one.
  if (runID_ < 0)
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  else
    cell->setAccessoryType(competitor->competitorID() == Run::getCompetitorIDForRun(runID_)
                               ? ui::kTableViewCellAccessoryCheckmark
                               : ui::kTableViewCellAccessoryNone);
  setCellIcon(cell.get(), competitor->iconImage(), kIconRightEdge);
  cell->setNeedsLayout();  // the name's room depends on the icon
  return cell;
}

std::optional<ui::TableViewCellEditingStyle> CompetitorsVC::tableView_editingStyleForRowAtIndexPath(
    ui::TableView* table, const ui::IndexPath& indexPath) {
  if (editingMode() && indexPath.row == 0) return ui::kTableViewCellEditingStyleInsert;
  const std::int32_t index = indexForIndexPath(indexPath);
  const auto& competitors = Competitor::competitors();
  const bool me = index >= 0 && index < static_cast<std::int32_t>(competitors.size()) &&
                  competitors[static_cast<std::size_t>(index)]->competitorID() == 0;
  // Outside table editing, competitor 0 offers no deletion. While the table is editing it gets the
  // delete style like the others, and editTableDelete then answers with an explanation.
  if (me && !(table && table->isEditing())) return ui::kTableViewCellEditingStyleNone;
  return ui::kTableViewCellEditingStyleDelete;
}

void CompetitorsVC::open(std::shared_ptr<CompetitorEdit> edit) {
  // Kept before the push, since viewWillAppear reads the editor's result from this same object.
  competitorEdit_ = std::move(edit);
  if (auto* nav = navigationController())
    nav->pushViewController_animated(std::make_shared<CompetitorVC>(competitorEdit_), true);
}

void CompetitorsVC::add() { open(CompetitorEdit::initToAdd()); }

// A tap opens the editor in the tab's list or in editing mode; otherwise it picks the competitor
// for the run and leaves the screen.
void CompetitorsVC::editTableSelect(std::int32_t index) {
  const auto& competitors = Competitor::competitors();
  if (index < 0 || index >= static_cast<std::int32_t>(competitors.size())) return;
  const std::int32_t competitorID = competitors[static_cast<std::size_t>(index)]->competitorID();
  if (runID_ < 0 || editingMode()) {
    open(CompetitorEdit::initWithCompetitorID(competitorID));
    return;
  }
  // Read before the new choice is stored, because it identifies the row whose checkmark must go.
  const std::int32_t oldID = Run::getCompetitorIDForRun(runID_);
  for (std::size_t i = 0; i < competitors.size(); ++i) {
    if (competitors[i]->competitorID() != oldID) continue;
    // There may be no cell for a row that isn't on screen. Nothing is lost then, as the checkmark
    // is worked out again when the cell is built. Clearing comes before marking, so tapping the
    // present competitor leaves it checked.
    if (auto* old = tableView()->cellForRowAtIndexPath(indexPathForIndex(static_cast<std::int32_t>(i))))
      old->setAccessoryType(ui::kTableViewCellAccessoryNone);
  }
  Run::setCompetitorID_forRun(competitorID, runID_);
  if (auto* tapped = tableView()->cellForRowAtIndexPath(indexPathForIndex(index)))
    tapped->setAccessoryType(ui::kTableViewCellAccessoryCheckmark);
  exit();
}

// Has three outcomes: competitor 0 is refused, a competitor without runs is removed at once in the
// tab's list, and the rest wait for confirmation. A picker asks even when there are no runs.
void CompetitorsVC::editTableDelete(std::int32_t index) {
  const auto& competitors = Competitor::competitors();
  if (index < 0 || index >= static_cast<std::int32_t>(competitors.size())) return;
  const auto competitor = competitors[static_cast<std::size_t>(index)];
  if (competitor->competitorID() == 0) {
    auto alert = std::make_shared<ui::AlertView>(LocStr("CannotDeleteCompetitorMeTitle"),
                                                 LocStr("CannotDeleteCompetitorMeMessage"), nullptr,
                                                 std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
    alert->show();
    // Redraws the rows, so that the refused one doesn't stay in its delete state.
    tableView()->reloadData();
    return;
  }
  if (runID_ < 0 && competitor->runCount() == 0) {
    // The record goes before the row, so that the table's row count already matches when the row
    // is deleted.
    competitor->remove();
    tableView()->deleteRowsAtIndexPaths_withRowAnimation({indexPathForIndex(index)}, ui::kTableViewRowAnimationRight);
    return;
  }
  // The answer arrives later in alertView_clickedButtonAtIndex, so the row and the competitor's ID
  // are stored until then.
  indexPathToRemove_ = indexPathForIndex(index);
  competitorIDToRemove_ = competitor->competitorID();
  // A previous alert must no longer report to this list once another takes its place.
  if (alertViewRemove_) alertViewRemove_->setDelegate(nullptr);
  alertViewRemove_ = std::make_shared<ui::AlertView>(LocStr("Sure"), LocStr("CompetitorDeleteWarning"), this,
                                                     std::optional<std::string>(LocStr("Cancel")),
                                                     std::vector<std::string>{LocStr("OK")});
  alertViewRemove_->show();
}

void CompetitorsVC::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != alertViewRemove_.get()) return;
  // Taken out and reset first, so one answer can't be applied twice.
  const std::int32_t competitorID = competitorIDToRemove_;
  competitorIDToRemove_ = -1;
  // Index 1 is the OK button after Cancel at 0; another index counts as a cancel and just restores
  // the rows.
  if (buttonIndex != 1) {
    tableView()->reloadData();
    return;
  }
  // Looked up again by ID, since the record may have gone while the alert was open.
  const auto competitor = Competitor::competitorWithCompetitorID(competitorID);
  if (!competitor) {
    tableView()->reloadData();
    return;
  }
  // Read before the removal: the run may go with its competitor.
  const bool runWasTheirs = runID_ > 0 && Run::getCompetitorIDForRun(runID_) == competitorID;
  competitor->remove();
  // A run that survives its competitor's removal falls back to competitor 0, so it doesn't keep
  // the ID of a deleted record.
  if (runWasTheirs && Run::exists(runID_)) Run::setCompetitorID_forRun(0, runID_);
  if (indexPathToRemove_)
    tableView()->deleteRowsAtIndexPaths_withRowAnimation({*indexPathToRemove_}, ui::kTableViewRowAnimationRight);
  else
    tableView()->reloadData();
  indexPathToRemove_.reset();
}

// ---- CompetitorVC ----

CompetitorVC::CompetitorVC(std::shared_ptr<CompetitorEdit> competitorEdit)
    : ui::TableViewController(ui::kTableViewStyleGrouped), competitorEdit_(std::move(competitorEdit)) {
  setTitle(LocStr("Competitor"));
  saveButtonItem_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, this, [this](ns::Object*) { save(); });
  cancelButtonItem_ =
      std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemCancel, this, [this](ns::Object*) { cancel(); });
}

// The alert, the text editors and the choosers can outlive this form, so each one still held loses
// its delegate link.
CompetitorVC::~CompetitorVC() {
  if (errorAlert_) errorAlert_->setDelegate(nullptr);
  for (auto& editor : {nameEditTextVC_, initialsEditTextVC_})
    if (editor) editor->setDelegate(nullptr);
  for (auto& chooser : {chooseVCIcon_, chooseVCShare_})
    if (chooser) chooser->setDelegate(nullptr);
}

// Mirrors the first rule of validate(): a name is needed unless this is competitor 0. Duplicate
// names are found only on Save.
void CompetitorVC::updateSaveButton() {
  saveButtonItem_->setEnabled(!competitorEdit_->name.empty() || competitorEdit_->competitorID == 0);
}

void CompetitorVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  navigationItem()->setRightBarButtonItem(saveButtonItem_);
  navigationItem()->setLeftBarButtonItem(cancelButtonItem_);
  updateSaveButton();
  // Returning from a sub-screen, the rows must show what it wrote into the working copy.
  tableView()->reloadData();
  // name() and setName() decide by nameEditTextVC_ which field is being edited. If it stayed set,
  // the initials editor would read and overwrite the name.
  nameEditTextVC_.reset();
  initialsEditTextVC_.reset();
}

void CompetitorVC::viewDidAppear(bool) { Analytics::logEvent("vdaCompetitorVC"); }

std::optional<std::int32_t> CompetitorVC::numberOfSectionsInTableView(ui::TableView*) {
  // The second section leads to the competitor's run history, which an addition doesn't have yet.
  return competitorEdit_->isAdd ? 1 : 2;
}

std::int32_t CompetitorVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? 4 : 1;
}

std::shared_ptr<ui::TableViewCell> CompetitorVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                 const ui::IndexPath& indexPath) {
  const CompetitorEdit& edit = *competitorEdit_;
  if (indexPath.section == 1) {
    auto cell = std::dynamic_pointer_cast<TotalCell>(table->dequeueReusableCellWithIdentifier("CompetitorVCTotal"));
    if (!cell) cell = std::make_shared<TotalCell>(ui::kTableViewCellStyleDefault, "CompetitorVCTotal");
    cell->textLabel()->setText(LocStr("CompetitorHistory"));
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    cell->setTotalCellCount(edit.runCount());
    return cell;
  }
  static const char* const kLabels[4] = {"CompetitorName", "CompetitorInitials", "CompetitorIcon", "CompetitorShare"};
  // One identifier per row keeps the cell with the icon from being reused for a text row, so the
  // other rows needn't clear an icon.
  const std::string identifier = "CompetitorVC" + std::to_string(indexPath.row);
  auto cell = table->dequeueReusableCellWithIdentifier(identifier);
  if (!cell) cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, identifier);
  const int row = indexPath.row >= 0 && indexPath.row < 4 ? indexPath.row : 0;
  cell->textLabel()->setText(LocStr(kLabels[row]));
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  ui::Label* detail = cell->detailTextLabel();
  const float size = gfx::Font::labelFontSize();
  // Set before the switch, so the italics used for competitor 0 don't linger in a reused cell.
  detail->setFont(gfx::Font::systemFontOfSize(size));
  switch (row) {
    case 0:
      if (edit.competitorID == 0) {
        detail->setFont(gfx::Font::italicSystemFontOfSize(size));
        detail->setText(edit.name.empty() ? LocStr("CompetitorMe") : edit.name);
      } else {
        detail->setText(edit.name);
      }
      break;
    case 1: detail->setText(edit.initials); break;
    case 2:
      detail->setText("");
      // Drawn from the working copy's initials and icon, so the row previews changes before they
      // are saved.
      setCellIcon(cell.get(), Competitor::iconImageWithString_competitorIconID(edit.initials, edit.competitorIconID),
                  kIconRightEdge);
      break;
    // A share outside 0 to 2 is shown as initials, the default of a new entry.
    default: detail->setText(LocStr(kShareKeys[edit.share >= 0 && edit.share < 3 ? edit.share : 1])); break;
  }
  return cell;
}

// Each sub-screen is stored in its member before the push, because the delegate methods below
// compare against these members to know which one is asking.
void CompetitorVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  auto* nav = navigationController();
  if (!nav) return;
  if (indexPath.section == 1) {
    nav->pushViewController_animated(RunHistoryVC::initWithCompetitorID(competitorEdit_->competitorID), true);
    return;
  }
  switch (indexPath.row) {
    case 0:
      nameEditTextVC_ = std::make_shared<EditTextVC>(this, LocStr("CompetitorName"));
      nav->pushViewController_animated(nameEditTextVC_, true);
      break;
    case 1:
      initialsEditTextVC_ = std::make_shared<EditTextVC>(this, LocStr("CompetitorInitials"));
      nav->pushViewController_animated(initialsEditTextVC_, true);
      break;
    case 2:
      chooseVCIcon_ = std::make_shared<ChooseVC>(this, LocStr("CompetitorIcon"), true);
      nav->pushViewController_animated(chooseVCIcon_, true);
      break;
    case 3:
      chooseVCShare_ = std::make_shared<ChooseVC>(this, LocStr("CompetitorShare"), true);
      nav->pushViewController_animated(chooseVCShare_, true);
      break;
    default: break;
  }
}

std::string CompetitorVC::name() { return nameEditTextVC_ ? competitorEdit_->name : competitorEdit_->initials; }

void CompetitorVC::setName(const std::string& text) {
  CompetitorEdit& edit = *competitorEdit_;
  if (nameEditTextVC_) {
    edit.name = text;
    // Initials are derived only while they are empty and the name isn't the default one. Naming a
    // new competitor fills them in, but a later renaming keeps those already there.
    if (!edit.name.empty() && edit.initials.empty() &&
        ns::localizedCompare(edit.name, LocStr("CompetitorDefaultName")) != 0)
      edit.initials = Competitor::defaultInitialsForName(edit.name);
  } else {
    edit.initials = text;
  }
}

std::optional<bool> CompetitorVC::enableSaveForName(const std::string&) {
  return nameEditTextVC_ ? !competitorEdit_->name.empty() : true;
}

int CompetitorVC::chooseVCNumberOfRows(ChooseVC* chooseVC) {
  // Competitor 0 can choose icons 0 to 5 and the others 1 to 5, which is the shift iconForRow
  // makes: row 0 means icon 0 for the former and icon 1 for the latter.
  if (chooseVC && chooseVC == chooseVCIcon_.get()) return competitorEdit_->competitorID == 0 ? 6 : 5;
  if (chooseVC && chooseVC == chooseVCShare_.get()) return 3;
  return 0;
}

std::optional<std::string> CompetitorVC::chooseVC_nameForRow(ChooseVC* chooseVC, int row) {
  if (chooseVC && chooseVC == chooseVCShare_.get() && row >= 0 && row < 3) return LocStr(kShareKeys[row]);
  // Rows of the icon chooser have no text; they are shown by chooseVC_imageViewForRow.
  return std::nullopt;
}

std::shared_ptr<ui::View> CompetitorVC::chooseVC_imageViewForRow(ChooseVC* chooseVC, int row) {
  if (!chooseVC || chooseVC != chooseVCIcon_.get()) return nullptr;
  auto image = Competitor::iconImageWithString_competitorIconID(competitorEdit_->initials, iconForRow(row));
  return image ? std::make_shared<ui::ImageView>(image) : nullptr;
}

bool CompetitorVC::chooseVC_selectionForRow(ChooseVC* chooseVC, int row) {
  if (chooseVC && chooseVC == chooseVCIcon_.get()) return iconForRow(row) == competitorEdit_->competitorIconID;
  if (chooseVC && chooseVC == chooseVCShare_.get()) return row == competitorEdit_->share;
  return false;
}

// Changes the working copy alone, so Cancel on the form still discards the choice.
void CompetitorVC::chooseVC_setSelectionForRow(ChooseVC* chooseVC, int row) {
  if (chooseVC && chooseVC == chooseVCIcon_.get()) competitorEdit_->competitorIconID = iconForRow(row);
  if (chooseVC && chooseVC == chooseVCShare_.get()) competitorEdit_->share = row;
}

// Writes and closes only if validate() agrees; otherwise the form stays open with its entries
// untouched and an alert explains why.
void CompetitorVC::save() {
  if (competitorEdit_->validate()) {
    competitorEdit_->save();
    exit();
    return;
  }
  if (errorAlert_) errorAlert_->setDelegate(nullptr);
  errorAlert_ =
      std::make_shared<ui::AlertView>(LocStr("CompetitorErrorTitle"), LocStr("CompetitorErrorMessage"), nullptr,
                                      std::optional<std::string>(LocStr("OK")), std::vector<std::string>{});
  errorAlert_->show();
}

void CompetitorVC::cancel() {
  // The list reloads its copy from the records when it reappears.
  exit();
}

void CompetitorVC::exit() { closeScreen(this); }

// The root list is made with run ID -1, which puts it in the tab's mode, where a tap edits a
// competitor.
CompetitorsNC::CompetitorsNC() : ui::NavigationController(std::make_shared<CompetitorsVC>()) {}

}  // namespace kelvo
