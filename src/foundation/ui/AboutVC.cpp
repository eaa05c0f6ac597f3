/*
 * Shows an icon above a text with the application's name, version and build, and hides a picture
 * that a tap on the icon reveals for a moment. Views are created in loadView but placed in
 * viewWillAppear, where the page's current size is used. The methods share no view pointers: each
 * finds its views again by tag, so a tag must stay unique within the page.
 */
#include "foundation/ui/AboutVC.h"

#include "foundation/Analytics.h"
#include "foundation/Identity.h"
#include "gfx/Image.h"
#include "ns/Format.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace kelvo {

namespace {
constexpr float kIconSize = 57, kIconGap = 10, kTextInset = 20;
}

void AboutVC::loadView() {
  ui::ViewController::loadView();
  auto page = view();
  page->setBackgroundColor(gfx::Color::whiteColor());
  page->setAutoresizingMask(ui::kViewAutoresizingFlexibleWidth | ui::kViewAutoresizingFlexibleHeight);

  auto icon = ui::Button::buttonWithType(ui::kButtonTypeCustom);
  icon->setImage_forState(gfx::Image::imageNamed(kIconFile), ui::kControlStateNormal);
  icon->setTag(kIconTag);
  icon->addTarget_action_forControlEvents(
      this, [this](ns::Object* sender) { easter(sender); }, ui::kControlEventTouchUpInside);
  page->addSubview(icon);

  auto text = std::make_shared<ui::Label>();
  text->setTag(kTextTag);
  text->setTextAlignment(gfx::kTextAlignmentCenter);
  // Zero removes the limit on lines, so the text can wrap to the height measured later.
  text->setNumberOfLines(0);
  text->setLineBreakMode(gfx::kLineBreakModeWordWrap);
  text->setText(ns::format(LocStr("AboutText").c_str(), GetAppName(), GetAppVersion(), GetAppBuildNumber()));
  page->addSubview(text);

  auto picture = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("b2b.jpg"));
  picture->setTag(kPictureTag);
  // Hidden by transparency rather than left out, so that the fades only have to change alpha.
  picture->setAlpha(0);
  page->addSubview(picture);
}

void AboutVC::viewWillAppear(bool) {
  if (auto* nav = navigationController()) nav->navigationBar()->setBarStyle(ui::kBarStyleBlack);
  auto page = view();
  const gfx::Size size = page->bounds().size;
  auto* text = dynamic_cast<ui::Label*>(page->viewWithTag(kTextTag));
  ui::View* icon = page->viewWithTag(kIconTag);
  auto* picture = dynamic_cast<ui::ImageView*>(page->viewWithTag(kPictureTag));
  if (!text || !icon || !picture) return;
  const gfx::Size t = gfx::sizeWithFont_constrainedToSize(text->text(), text->font(),
                                                          gfx::SizeMake(size.width - 2 * kTextInset, size.height));
  // Centres icon, gap and text as one block. On a page 480 high with text 100 high, y0 is (480 -
  // 167) / 2 = 156.5; the text starts at 223.5 and ends at 323.5, leaving 156.5 below.
  const float y0 = (size.height - (t.height + kIconGap + kIconSize)) / 2;
  icon->setFrame(gfx::RectMake((size.width - kIconSize) / 2, y0, kIconSize, kIconSize));
  text->setFrame(gfx::RectMake(kTextInset, y0 + kIconGap + kIconSize, t.width, t.height));
  const gfx::Size p = picture->image() ? picture->image()->size() : gfx::SizeZero;
  // Rests on the bottom edge at its own size; without an image the frame is empty.
  picture->setFrame(gfx::RectMake(0, size.height - p.height, p.width, p.height));
}

void AboutVC::viewDidAppear(bool) { Analytics::logEvent("vdaAboutVC"); }

void AboutVC::easter(ns::Object*) {
  ui::View* picture = view()->viewWithTag(kPictureTag);
  if (!picture) return;
  // The alpha change has to sit between begin and commit to be animated instead of applied at
  // once.
  ui::View::beginAnimations_context("Easter", nullptr);
  picture->setAlpha(1);
  ui::View::commitAnimations();
  // The second is counted from the tap, not from the end of the fade-in.
  perform_.after(1.0, "easter2", [this] { easter2(nullptr); });
}

void AboutVC::easter2(ns::Object*) {
  // Looked up anew because this runs later, outside the tap that scheduled it.
  ui::View* picture = view()->viewWithTag(kPictureTag);
  if (!picture) return;
  ui::View::beginAnimations_context("Easter2", nullptr);
  picture->setAlpha(0);
  ui::View::commitAnimations();
}

}  // namespace kelvo
