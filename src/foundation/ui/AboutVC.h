#pragma once
// AboutVC: the About tab: the application's icon over a short text with its
// name, version and build number, centred on a white page. Tapping the icon
// briefly fades in a hidden picture at the bottom of the page.

#include "ns/PerformQueue.h"
#include "ui/ViewController.h"

namespace kelvo {

class AboutVC : public ui::ViewController {
  KELVO_CLASS(AboutVC, ui::ViewController)
 public:
  // Tags of the page's views.
  static constexpr int kIconTag = 5000, kTextTag = 5001, kPictureTag = 5002;
  // The icon the bundle names as its icon file.
  static constexpr const char* kIconFile = "Icon.png";

  AboutVC() = default;

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void easter(ns::Object* sender);
  void easter2(ns::Object* sender);

 private:
  ns::PerformQueue perform_;
};

}  // namespace kelvo
