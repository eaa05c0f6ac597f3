/*
 * Shows an address field above a button row and turns the typed text into an import. A tap on the
 * button row closes the keyboard and calls importTypedURL, which reads the field, swaps an import
 * link for the web address it carries and passes a file, http or https URL to Import. The field is
 * made together with its cell but owned by urlTextField_, so the text does not depend on the cell,
 * and importTypedURL does nothing until that cell has been built.
 */
#include "transfer/ImportTabVC.h"

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "ns/Format.h"
#include "transfer/Import.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

ImportTabVC::ImportTabVC(ui::TableViewStyle style) : ui::TableViewController(style) { setTitle(LocStr("Import")); }

void ImportTabVC::viewWillAppear(bool animated) {
  ui::TableViewController::viewWillAppear(animated);
  tableView()->setScrollEnabled(false);
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

void ImportTabVC::viewDidAppear(bool animated) {
  ui::TableViewController::viewDidAppear(animated);
  Analytics::logEvent("vdaImportTabVC");
}

std::optional<bool> ImportTabVC::textFieldShouldReturn(ui::TextField* textField) {
  textField->resignFirstResponder();
  return true;
}

std::shared_ptr<ui::TableViewCell> ImportTabVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                const ui::IndexPath& indexPath) {
  // Section and row are part of the identifier, such as "ImportTabVC 1 0", so a dequeued cell
  // already has the right content and goes back unchanged.
  const std::string reuse = ns::format("ImportTabVC %d %d", indexPath.section, indexPath.row);
  auto cell = table->dequeueReusableCellWithIdentifier(reuse);
  if (cell) return cell;
  cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, reuse);
  if (indexPath.section == 0) {
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    if (!urlTextField_) {
      urlTextField_ = std::make_shared<ui::TextField>(gfx::RectMake(4, 9, 291, 28));
      urlTextField_->setBorderStyle(ui::kTextBorderStyleNone);
      urlTextField_->setPlaceholder(LocStr("ImportURL"));
      urlTextField_->setKeyboardType(ui::kKeyboardTypeURL);
      urlTextField_->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
      urlTextField_->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
      urlTextField_->setDelegate(this);
    }
    cell->contentView()->addSubview(urlTextField_);
  } else {
    cell->textLabel()->setText(LocStr("Import"));
    cell->textLabel()->setTextAlignment(gfx::kTextAlignmentCenter);
  }
  return cell;
}

void ImportTabVC::importTypedURL() {
  if (!urlTextField_) return;
  std::string text = urlTextField_->text();
  std::string webAddress;
  // The field is rewritten too, so the user sees the address that is really loaded.
  if (Import::isTavixImportURLString_anyApp_pNewURLString(text, true, &webAddress)) {
    text = webAddress;
    urlTextField_->setText(text);
  }
  auto url = ns::URL::URLWithString(text);
  // Text that makes no URL and URLs of other schemes end here without a message.
  if (!url || (url->scheme() != "file" && url->scheme() != "http" && url->scheme() != "https")) return;
  Import::importURL(*url);
}

void ImportTabVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& indexPath) {
  table->deselectRowAtIndexPath_animated(indexPath, true);
  if (indexPath.section != 1) return;
  if (urlTextField_) urlTextField_->resignFirstResponder();
  importTypedURL();
}

}  // namespace kelvo
