#include "messaging/EmailUpdatesVC.h"

#include <algorithm>

#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/EditionConfig.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/Units.h"
#include "foundation/ui/ScreenHelpers.h"
#include "gfx/Font.h"
#include "gfx/Image.h"
#include "history/RegisterVC.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesMessageVC.h"
#include "messaging/ShareVC.h"
#include "ns/Format.h"
#include "ns/NotificationCenter.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Switch.h"

namespace kelvo {

namespace {

constexpr const char* kMailboxUpdated = "EmailUpdatesMailboxUpdatedNotification";
constexpr float kFontSize = 14;
constexpr float kFromAddressMinimumFontSize = 12;
constexpr gfx::Color sinceColor = gfx::Color::colorWithRed_green_blue_alpha(0, 0.392f, 1, 1);

float textHeight(const std::string& text, const gfx::Font& font, float width) {
  return gfx::sizeWithFont_constrainedToSize_lineBreakMode(text, font, gfx::SizeMake(width, 10000),
                                                           gfx::kLineBreakModeWordWrap)
      .height;
}

void makeNavigationBarBlack(ui::ViewController* vc) {
  if (auto* nav = vc->navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
}

}  // namespace

// ---- EmailUpdatesMessageCell ----

EmailUpdatesMessageCell::EmailUpdatesMessageCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::kTableViewCellStyleSubtitle, reuseIdentifier) {
  textLabel()->setFont(gfx::Font::boldSystemFontOfSize(kFontSize));
  detailTextLabel()->setFont(gfx::Font::systemFontOfSize(kFontSize));
  detailTextLabel()->setTextColor(gfx::Color::darkGrayColor());
  detailTextLabel()->setNumberOfLines(0);
  detailTextLabel()->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  sinceTextLabel_ = std::make_shared<ui::Label>();
  sinceTextLabel_->setFont(gfx::Font::systemFontOfSize(kFontSize));
  sinceTextLabel_->setTextColor(sinceColor);
  sinceTextLabel_->setBackgroundColor(gfx::Color::clearColor());
  contentView()->addSubview(sinceTextLabel_);
}

void EmailUpdatesMessageCell::setMessage(const EmailUpdatesMessage& message) {
  textLabel()->setText(message.subject);
  detailTextLabel()->setText(message.message);
  double since = message.timestamp ? ns::Date::date().timeIntervalSinceDate(*message.timestamp) : 0;
  sinceTextLabel_->setText(TimeIntervalFormatter::roughStringFromTimeInterval(std::max(0.0, since)));
  setNeedsLayout();
}

void EmailUpdatesMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const float w = bounds().size.width - 10;
  gfx::Size since = gfx::sizeWithFont(sinceTextLabel_->text(), gfx::Font::systemFontOfSize(kFontSize));
  sinceTextLabel_->setFrame(gfx::RectMake(w - since.width, 5, since.width, since.height));
  float subjectHeight = textHeight(textLabel()->text(), gfx::Font::boldSystemFontOfSize(kFontSize), w);
  textLabel()->setFrame(gfx::RectMake(5, 5, w - since.width - 5, subjectHeight));
  float bodyHeight = textHeight(detailTextLabel()->text(), gfx::Font::systemFontOfSize(kFontSize), w);
  detailTextLabel()->setFrame(gfx::RectMake(5, 5 + subjectHeight, w, bodyHeight));
  height_ = 5 + subjectHeight + bodyHeight + 5;
}

// ---- EmailUpdatesVC ----

EmailUpdatesVC::EmailUpdatesVC() : ui::TableViewController(ui::kTableViewStylePlain) {
  setTitle(LocStr("TabEmailUpdates"));
  navigationItem()->setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(
      ui::kBarButtonSystemItemCompose, this, [this](ns::Object* sender) { compose(sender); }));
  ns::NotificationCenter::defaultCenter().addObserver(
      this, kMailboxUpdated, [this](const ns::Notification&) { emailUpdatesMailboxUpdatedNotification(); });
  pushToSettings_ = !EmailUpdates::emailUpdatesFullyEnabled() && !gAppOffline;
  cellToolbar_ = std::make_shared<ui::Toolbar>(gfx::RectMake(0, 0, 320, 44));
  cellToolbar_->setTintColor(gfx::Color::lightGrayColor());
  refreshItem_ = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemRefresh, this,
                                                     [this](ns::Object* sender) { refresh(sender); });
  settingsItem_ =
      std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("iconSettings.png"), ui::kBarButtonItemStylePlain,
                                          this, [this](ns::Object* sender) { settings(sender); });
  activityIndicatorView_ = std::make_shared<ui::ActivityIndicatorView>();
  spinnerItem_ = std::make_shared<ui::BarButtonItem>(activityIndicatorView_);
  setToolbarItems(refreshItem_);
  if (EmailUpdates::emailUpdatesFullyEnabled()) lookBusy(true);
}

EmailUpdatesVC::~EmailUpdatesVC() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (composeVCCompose_) composeVCCompose_->setDelegate(nullptr);
}

void EmailUpdatesVC::setToolbarItems(const std::shared_ptr<ui::BarButtonItem>& first) {
  auto flexible = [this] {
    return std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemFlexibleSpace, this, nullptr);
  };
  auto title = std::make_shared<ui::BarButtonItem>("", ui::kBarButtonItemStylePlain, this, nullptr);
  cellToolbar_->setItems(ToolBarItems({first, flexible(), title, flexible(), settingsItem_}, userName_,
                                      cellToolbar_->bounds().size.width));
}

void EmailUpdatesVC::lookBusy(bool busy) {
  busy_ = busy && !gAppOffline;
  if (busy_)
    activityIndicatorView_->startAnimating();
  else
    activityIndicatorView_->stopAnimating();
  setToolbarItems(busy_ ? spinnerItem_ : refreshItem_);
}

void EmailUpdatesVC::updateUserName() {
  userName_ = EmailUpdates::emailUpdatesFullyEnabled() ? EmailUpdates::emailUpdatesUserEmailAddress().value_or("") : "";
  setToolbarItems(busy_ ? spinnerItem_ : refreshItem_);
}

std::shared_ptr<ui::View> EmailUpdatesVC::createMessage(const std::string& text) {
  auto label = std::make_shared<ui::Label>();
  label->setText(text);
  label->setFont(gfx::Font::boldSystemFontOfSize(16));
  label->setTextColor(gfx::Color::whiteColor());
  label->setBackgroundColor(gfx::Color::clearColor());
  label->setNumberOfLines(0);
  label->setTextAlignment(gfx::kTextAlignmentCenter);
  gfx::Size size = gfx::sizeWithFont_constrainedToSize_lineBreakMode(
      text, gfx::Font::boldSystemFontOfSize(16), gfx::SizeMake(240, 1000), gfx::kLineBreakModeWordWrap);
  auto border = gfx::Image::imageNamed("AlertBorder.png");
  auto back =
      std::make_shared<ui::ImageView>(border ? border->stretchableImageWithLeftCapWidth_topCapHeight(20, 20) : nullptr);
  if (!border) back->setBackgroundColor(gfx::Color::colorWithWhite_alpha(0, 0.75f));
  gfx::Rect bounds = view()->bounds();
  float w = size.width + 40, h = size.height + 40;
  back->setFrame(
      gfx::RectMake(std::round((bounds.size.width - w) / 2), std::round((bounds.size.height - h) / 2), w, h));
  label->setFrame(gfx::RectMake(20, 20, size.width, size.height));
  back->addSubview(label);
  back->setTag(kOverlayTag);
  return back;
}

void EmailUpdatesVC::removeOverlay() {
  if (overlay_) overlay_->removeFromSuperview();
  overlay_.reset();
}

void EmailUpdatesVC::viewWillAppear(bool) {
  makeNavigationBarBlack(this);
  updateUserName();
  removeOverlay();
  if (EmailUpdates::emailUpdatesFullyEnabled()) {
    if (!array_) array_ = EmailUpdatesMailbox::messages();
  } else {
    array_.reset();
    overlay_ = createMessage(gAppOffline ? ns::format(LocStr("AppOfflineTitleFmt").c_str(), GetAppName())
                                         : LocStr("EmailUpdatesNotEnabledMsg"));
    view()->addSubview(overlay_);
  }
  tableView()->reloadData();
}

void EmailUpdatesVC::viewDidAppear(bool) {
  Analytics::logEvent("vdaEmailUpdatesVC");
  if (pushToSettings_) {
    pushToSettings_ = false;
    perform_.after(0.1, "settings", [this] { settings(nullptr); });
  }
  if (overlay_) view()->bringSubviewToFront(overlay_.get());
}

void EmailUpdatesVC::viewDidDisappear(bool) { removeOverlay(); }

void EmailUpdatesVC::emailUpdatesMailboxUpdatedNotification() {
  lookBusy(false);
  array_ = EmailUpdatesMailbox::messages();
  if (isViewLoaded()) tableView()->reloadData();
}

void EmailUpdatesVC::refresh(ns::Object*) {
  if (IsAppOffline(true)) return;
  if (!EmailUpdates::emailUpdatesFullyEnabled()) return;
  lookBusy(true);
  EmailUpdatesMailbox::update();
}

void EmailUpdatesVC::settings(ns::Object*) {
  if (auto* nav = navigationController())
    nav->pushViewController_animated(std::make_shared<EmailUpdatesSettingsVC>(), true);
}

void EmailUpdatesVC::compose(ns::Object*) {
  if (IsAppOffline(true)) return;
  composeVCCompose_ = std::make_shared<ComposeVC>();
  composeVCCompose_->setTitle(LocStr("TabEmailUpdates"));
  composeVCCompose_->setSubmitBarButtonTitle(LocStr("Send"));
  composeVCCompose_->setDelegate(this);
  presentModalViewController_animated(std::make_shared<ui::NavigationController>(composeVCCompose_), true);
}

void EmailUpdatesVC::composeVCSubmit(ComposeVC* composeVC) {
  EmailUpdates::sendEmailMessage_subject_toList_autoMessageType(composeVC->text(), EmailUpdates::emailUpdatesSubject(),
                                                                std::nullopt, -1);
  composeVCCompose_.reset();
}

std::int32_t EmailUpdatesVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t) {
  return 1 + (array_ ? static_cast<std::int32_t>(array_->size()) : 0);
}

std::shared_ptr<ui::TableViewCell> EmailUpdatesVC::tableView_cellForRowAtIndexPath(ui::TableView* table,
                                                                                   const ui::IndexPath& path) {
  if (path.row == 0) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, "EmailUpdatesVCToolbar");
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    cellToolbar_->removeFromSuperview();
    cell->contentView()->addSubview(cellToolbar_);
    return cell;
  }
  static const std::string kCellID = "EmailUpdatesMessageCell";
  auto reused = std::dynamic_pointer_cast<EmailUpdatesMessageCell>(table->dequeueReusableCellWithIdentifier(kCellID));
  auto cell = reused ? reused : std::make_shared<EmailUpdatesMessageCell>(kCellID);
  if (array_ && path.row - 1 < static_cast<std::int32_t>(array_->size())) cell->setMessage(*(*array_)[path.row - 1]);
  cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
  return cell;
}

std::optional<float> EmailUpdatesVC::tableView_heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
  if (path.row == 0 || !array_ || path.row - 1 >= static_cast<std::int32_t>(array_->size())) return 44.0f;
  return textHeight((*array_)[path.row - 1]->message, gfx::Font::systemFontOfSize(kFontSize), 310) + 28;
}

std::optional<ui::IndexPath> EmailUpdatesVC::tableView_willSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) {
  return std::nullopt;
}

EmailUpdatesNC::EmailUpdatesNC() : ui::NavigationController(std::make_shared<EmailUpdatesVC>()) {}

// ---- EmailUpdatesSettingsVC ----

EmailUpdatesSettingsVC::EmailUpdatesSettingsVC() : ui::TableViewController(ui::kTableViewStyleGrouped) {
  setTitle(LocStr("EmailUpdatesSettings"));
}

EmailUpdatesSettingsVC::~EmailUpdatesSettingsVC() {
  if (chooseVCFrom_) chooseVCFrom_->setDelegate(nullptr);
  if (editRecipients_) editRecipients_->setDelegate(nullptr);
}

// The settings and the share form clean a typed to-list alike.
std::string EmailUpdatesSettingsVC::cleanToList(const std::string& text) { return ShareVC::processEmailToList(text); }

std::string EmailUpdatesSettingsVC::noReplyAddress() { return "no-reply@" + EditionConfig::sharingServerHost(); }

void EmailUpdatesSettingsVC::viewWillAppear(bool) {
  makeNavigationBarBlack(this);
  chooseVCFrom_ = nullptr;
  tableView()->reloadData();
}

void EmailUpdatesSettingsVC::viewDidAppear(bool) { Analytics::logEvent("vdaEmailUpdatesSettingsVC"); }

std::int32_t EmailUpdatesSettingsVC::tableView_numberOfRowsInSection(ui::TableView*, std::int32_t section) {
  return section == 0 ? 2 : 1;
}

std::optional<std::string> EmailUpdatesSettingsVC::tableView_titleForHeaderInSection(ui::TableView*,
                                                                                     std::int32_t section) {
  if (section == 3) return LocStr("EmailUpdatesRecipients");
  return std::nullopt;
}

std::optional<std::string> EmailUpdatesSettingsVC::tableView_titleForFooterInSection(ui::TableView*,
                                                                                     std::int32_t section) {
  if (section != 0 || !EmailUpdates::emailUpdatesFullyEnabled()) return std::nullopt;
  auto addr = EmailUpdates::emailUpdatesUserEmailAddress();
  if (!addr) return std::nullopt;
  return ns::format(LocStr("EmailUpdatesRegisteredAsFmt").c_str(), *addr);
}

std::shared_ptr<ui::TableViewCell> EmailUpdatesSettingsVC::tableView_cellForRowAtIndexPath(ui::TableView*,
                                                                                           const ui::IndexPath& path) {
  const std::string id = ns::format("EmailUpdatesSettingsVC %d", path.section * 1000000 + path.row);
  if (path.section == 0 && path.row == 1) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, id);
    cell->textLabel()->setText(LocStr("EmailUpdatesOn"));
    cell->setSelectionStyle(ui::kTableViewCellSelectionStyleNone);
    auto sw = std::make_shared<ui::Switch>();
    sw->setOn(EmailUpdates::emailUpdatesEnabled());
    ui::Switch* raw = sw.get();
    sw->addTarget_action_forControlEvents(
        this,
        [this, raw](ns::Object*) {
          EmailUpdates::setEmailUpdatesEnabled(raw->isOn());
          tableView()->reloadData();
        },
        ui::kControlEventValueChanged);
    cell->setAccessoryView(sw);
    return cell;
  }
  if (path.section == 2) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleValue1, id);
    cell->textLabel()->setText(LocStr("EmailUpdatesFrom"));
    auto addr = RegisterVC::fromEmailAddr();
    bool own = addr && !addr->empty() && !EmailUpdates::fromNoReply();
    cell->detailTextLabel()->setText(own ? *addr : noReplyAddress());
    // An address is one word: it shrinks to show whole beside the title.
    cell->detailTextLabel()->setAdjustsFontSizeToFitWidth(true);
    cell->detailTextLabel()->setMinimumFontSize(kFromAddressMinimumFontSize);
    cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
    return cell;
  }
  auto cell = std::make_shared<ui::TableViewCell>(ui::kTableViewCellStyleDefault, id);
  cell->setAccessoryType(ui::kTableViewCellAccessoryDisclosureIndicator);
  if (path.section == 0) {
    cell->textLabel()->setText(LocStr("TabRegister"));
  } else if (path.section == 1) {
    cell->textLabel()->setText(LocStr("EmailUpdatesSendSettings"));
  } else {
    const std::string toList = EmailUpdates::toList();
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setLineBreakMode(gfx::kLineBreakModeWordWrap);
    if (toList.empty()) {
      cell->textLabel()->setText(LocStr("EmailUpdatesNoRecipients"));
      cell->textLabel()->setFont(gfx::Font::italicSystemFontOfSize(16));
    } else {
      cell->textLabel()->setText(toList);
      cell->textLabel()->setFont(gfx::Font::systemFontOfSize(16));
    }
  }
  return cell;
}

std::optional<float> EmailUpdatesSettingsVC::tableView_heightForRowAtIndexPath(ui::TableView*,
                                                                               const ui::IndexPath& path) {
  if (path.section != 3) return 44.0f;
  float h = gfx::sizeWithFont_constrainedToSize_lineBreakMode(EmailUpdates::toList(), gfx::Font::systemFontOfSize(16),
                                                              gfx::SizeMake(260, 1000), gfx::kLineBreakModeWordWrap)
                .height +
            26;
  return std::max(44.0f, h);
}

std::optional<ui::IndexPath> EmailUpdatesSettingsVC::tableView_willSelectRowAtIndexPath(ui::TableView*,
                                                                                        const ui::IndexPath& path) {
  if (path.section == 0 && path.row == 1) return std::nullopt;
  return path;
}

void EmailUpdatesSettingsVC::tableView_didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
  table->deselectRowAtIndexPath_animated(path, true);
  auto* nav = navigationController();
  if (!nav) return;
  if (path.section == 0) {
    if (!IsAppOffline(true)) nav->pushViewController_animated(std::make_shared<RegisterVC>(), true);
  } else if (path.section == 1) {
    nav->pushViewController_animated(std::make_shared<EmailUpdatesMessageVC>(), true);
  } else if (path.section == 2) {
    auto chooser = std::make_shared<ChooseVC>(this, LocStr("EmailUpdatesFrom"), true);
    chooseVCFrom_ = chooser.get();
    nav->pushViewController_animated(chooser, true);
  } else {
    if (editRecipients_) editRecipients_->setDelegate(nullptr);
    editRecipients_ =
        std::make_shared<EditTextViewVC>(this, LocStr("EmailUpdatesRecipients"), LocStr("EmailUpdatesToListHelp"));
    presentModalViewController_animated(std::make_shared<ui::NavigationController>(editRecipients_), true);
  }
}

int EmailUpdatesSettingsVC::chooseVCNumberOfRows(ChooseVC*) {
  auto addr = RegisterVC::fromEmailAddr();
  return addr && !addr->empty() ? 2 : 1;
}

bool EmailUpdatesSettingsVC::chooseVC_selectionForRow(ChooseVC* chooser, int row) {
  if (chooseVCNumberOfRows(chooser) == 1) return row == 0;
  return row == (EmailUpdates::fromNoReply() ? 1 : 0);
}

void EmailUpdatesSettingsVC::chooseVC_setSelectionForRow(ChooseVC* chooser, int row) {
  EmailUpdates::setFromNoReply(chooseVCNumberOfRows(chooser) == 2 ? row == 1 : true);
  tableView()->reloadData();
}

std::optional<std::string> EmailUpdatesSettingsVC::chooseVC_nameForRow(ChooseVC* chooser, int row) {
  if (chooseVCNumberOfRows(chooser) == 2 && row == 0) return RegisterVC::fromEmailAddr().value_or("");
  return noReplyAddress();
}

std::string EmailUpdatesSettingsVC::name() { return EmailUpdates::toList(); }

void EmailUpdatesSettingsVC::setName(const std::string& name) {
  EmailUpdates::setToList(cleanToList(name));
  if (isViewLoaded()) tableView()->reloadData();
}

}  // namespace kelvo
