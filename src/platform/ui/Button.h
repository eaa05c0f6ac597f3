/*
 * Keeps one map per kind of content, keyed by a control state mask, and finds what shows now by
 * passing state() to the per-state getters. The setters for enabled, selected and highlighted are
 * overridden because those three flags make up state(), so a change to one can switch the button
 * to another title, colour or image. updateContent carries the current title and image into the
 * label and image view, which the button shares with the view tree.
 */
#pragma once
// ui::Button: a control with a title, an image and a background image per
// state (falling back to the normal state's). Its title label and image view
// are subviews once it has a title or an image.

#include <map>
#include <memory>
#include <string>

#include "gfx/Image.h"
#include "ui/Control.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace ui {

enum ButtonType {
  kButtonTypeCustom = 0,
  kButtonTypeRoundedRect,
  kButtonTypeDetailDisclosure,
  kButtonTypeInfoLight,
  kButtonTypeInfoDark,
  kButtonTypeContactAdd,
};

class Button : public Control {
  KELVO_CLASS_NAMED("UIButton", Control)
 public:
  explicit Button(ButtonType type = kButtonTypeCustom);
  // Hands out shared ownership, which a button on screen needs: Driver calls shared_from_this on
  // the view it hits, and that throws for an object no shared_ptr holds.
  static std::shared_ptr<Button> buttonWithType(ButtonType type);

  ButtonType buttonType() const { return type_; }
  void setTitle_forState(const std::string& title, unsigned state);
  std::string titleForState(unsigned state) const;
  void setTitleColor_forState(const gfx::Color& color, unsigned state);
  gfx::Color titleColorForState(unsigned state) const;
  void setTitleShadowColor_forState(const gfx::Color& color, unsigned state);
  gfx::Color titleShadowColorForState(unsigned state) const;
  void setImage_forState(std::shared_ptr<gfx::Image> image, unsigned state);
  std::shared_ptr<gfx::Image> imageForState(unsigned state) const;
  void setBackgroundImage_forState(std::shared_ptr<gfx::Image> image, unsigned state);
  std::shared_ptr<gfx::Image> backgroundImageForState(unsigned state) const;

  // state() can combine flags: a selected button under a finger gives 4 | 1 = 5, so these ask for
  // state 5, not for 4 or 1.
  std::string currentTitle() const { return titleForState(state()); }
  gfx::Color currentTitleColor() const { return titleColorForState(state()); }
  std::shared_ptr<gfx::Image> currentImage() const { return imageForState(state()); }
  std::shared_ptr<gfx::Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

  Label* titleLabel() const { return titleLabel_.get(); }
  ImageView* imageView() const { return imageView_.get(); }
  const gfx::Font& font() const { return titleLabel_->font(); }
  void setFont(const gfx::Font& font);
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& e);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& e);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& e);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  // Stores the flag without asking for a redraw, so a call alone changes nothing on screen.
  void setAdjustsImageWhenHighlighted(bool on) { adjustsImageWhenHighlighted_ = on; }
  bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
  void setShowsTouchWhenHighlighted(bool on) { showsTouchWhenHighlighted_ = on; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;
  void setFrame(const gfx::Rect& frame) override;
  void layoutSubviews() override;
  void drawRect(gfx::Context& context) override;
  gfx::Size sizeThatFits(const gfx::Size& size) const override;
  void inspectProperties(std::vector<std::string>& out) const override;
  // Lets Driver's findByText match the title of the current state; a title set for another state
  // is not reported.
  std::vector<std::string> inspectTexts() const override { return {currentTitle()}; }

 private:
  // T is deduced from both the map and the fallback, so the two must agree exactly: for titles
  // pass a std::string, as a bare literal would not compile.
  template <class T>
  static T lookup(const std::map<unsigned, T>& m, unsigned state, T fallback);
  // Puts title and image into the subviews for the current state and places them.
  void updateContent();

  ButtonType type_;
  // Keys in these maps are whole state masks, not single flags.
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, gfx::Color> titleColors_;
  std::map<unsigned, gfx::Color> titleShadowColors_;
  std::map<unsigned, std::shared_ptr<gfx::Image>> images_;
  std::map<unsigned, std::shared_ptr<gfx::Image>> backgroundImages_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool adjustsImageWhenHighlighted_ = true;
  bool showsTouchWhenHighlighted_ = false;
};

}  // namespace ui
