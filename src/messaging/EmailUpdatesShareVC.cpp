#include "messaging/EmailUpdatesShareVC.h"

#include <cmath>

#include "foundation/Identity.h"
#include "foundation/ScreenHelpers.h"
#include "gfx/Font.h"
#include "ns/Format.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableViewCell.h"

namespace kelvo {

namespace {

std::shared_ptr<ui::TextField> makeField() {
  auto field = std::make_shared<ui::TextField>(gfx::RectMake(0, 0, 200, 20));
  field->setBorderStyle(ui::kTextBorderStyleNone);
  field->setTextColor(gfx::Color::blackColor());
  field->setFont(gfx::Font::systemFontOfSize(16));
  field->setBackgroundColor(gfx::Color::whiteColor());
  field->setAutocorrectionType(ui::kTextAutocorrectionTypeNo);
  field->setAutocapitalizationType(ui::kTextAutocapitalizationTypeWords);
  field->setTextAlignment(gfx::kTextAlignmentLeft);
  field->setReturnKeyType(ui::kReturnKeyDefault);
  field->setClearButtonMode(ui::kTextFieldViewModeWhileEditing);
  return field;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

EmailUpdatesShareVC::EmailUpdatesShareVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("TabEmailUpdates"));
  toListField_ = makeField();
  subjectField_ = makeField();
  messageView_ = std::make_shared<ui::TextView>(gfx::RectMake(0, 0, 300, 112));
  messageView_->setFont(gfx::Font::systemFontOfSize(16));
  messageView_->setTextColor(gfx::Color::blackColor());
  messageView_->setBackgroundColor(gfx::Color::whiteColor());
  navigationItem()->setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemCancel, this, [this](ns::Object* sender) { cancel(sender); }));
  shareItem_ = std::make_shared<ui::BarButtonItem>(LocStr("Share"), ui::kBarButtonItemStyleDone, this,
                                                   [this](ns::Object* sender) { share(sender); });
  navigationItem()->setRightBarButtonItem(shareItem_);
}

void EmailUpdatesShareVC::setMessage(const std::string& message) { messageView_->setText("\n\n" + message); }

std::string EmailUpdatesShareVC::message() const {
  const std::string& text = messageView_->text();
  std::size_t b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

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
    cell->contentView()->addSubview(messageView_);
    messageView_->becomeFirstResponder();
    return cell;
  }
  auto label = std::make_shared<ui::Label>();
  label->setText(LocStr(path.row == 0 ? "EmailUpdatesToList" : "EmailUpdatesSubject"));
  label->setFont(gfx::Font::systemFontOfSize(18));
  label->setTextColor(gfx::Color::lightGrayColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  float labelWidth = gfx::sizeWithFont(label->text(), gfx::Font::systemFontOfSize(18)).width;
  label->setFrame(gfx::RectMake(10, 0, labelWidth, 44));
  cell->contentView()->addSubview(label);
  auto& field = path.row == 0 ? toListField_ : subjectField_;
  field->removeFromSuperview();
  float x = 10 + labelWidth + 10;
  field->setFrame(gfx::RectMake(x, std::round((44 - 20) / 2.0f), content.size.width - 10 - x, 20));
  cell->contentView()->addSubview(field);
  return cell;
}

std::optional<float> EmailUpdatesShareVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  return path.row == 2 ? 112.0f : 44.0f;
}

}  // namespace kelvo
