/*
 * Finds where an alert's labels end and its buttons begin by searching its view tree for class
 * names, so that other content can be placed in between. Both queries share one recursive search
 * and differ in the word sought, the edge read and the comparison that picks the winner. The
 * constructor also turns its separate button titles into added buttons.
 */
#include "foundation/ui/SpecialAlertView.h"

#include <algorithm>
#include <cctype>

#include "foundation/Applog.h"

namespace kelvo {

namespace {

bool containsWord(std::string text, const char* word) {
  // Only the text is lowered, so word must be given in lower case. The unsigned char parameter
  // keeps tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find(word) != std::string::npos;
}

// Walks the tree from view; keeps the best edge of the views whose class description holds word.
template <class Better>
bool findEdge(const SpecialAlertView& alert, const ui::View* view, const char* word, bool top, Better better,
              float* out) {
  // A hidden view ends the search for its whole subtree, so its visible children do not count
  // either.
  if (!view || view->isHidden()) return false;
  bool found = false;
  float edge = 0;
  if (containsWord(alert.classDescription(view), word)) {
    gfx::Rect f = view->frame();
    edge = top ? gfx::RectGetMinY(f) : gfx::RectGetMaxY(f);
    found = true;
  }
  for (const auto& sub : view->subviews()) {
    float e;
    if (findEdge(alert, sub.get(), word, top, better, &e)) {
      // The first match is taken without comparing, since edge holds no real value until then.
      // With label bottoms 80 and 120, the label search keeps 120.
      if (!found || better(e, edge)) edge = e;
      found = true;
    }
  }
  // When nothing matches, out keeps its old value; callers must check the result first.
  if (found && out) *out = edge;
  return found;
}

}  // namespace

SpecialAlertView::SpecialAlertView(const std::string& title, const std::string& message,
                                   ui::AlertViewDelegate* delegate, const std::optional<std::string>& cancelButtonTitle,
                                   const std::optional<std::string>& firstOtherButtonTitle,
                                   const std::vector<std::string>& remainingOtherButtonTitles)
    : ui::AlertView(title, message, delegate, cancelButtonTitle, {}) {
  // Without a first title the remaining ones are ignored, even if the list holds some.
  if (!firstOtherButtonTitle) return;
  addButtonWithTitle(*firstOtherButtonTitle);
  for (const auto& t : remainingOtherButtonTitles) addButtonWithTitle(t);
}

bool SpecialAlertView::bottomOfBottomLabel_pLabelBottom(const ui::View* view, float* pLabelBottom) const {
  return findEdge(
      *this, view, "label", false, [](float a, float b) { return a > b; }, pLabelBottom);
}

bool SpecialAlertView::topOfTopButton_pButtonTop(const ui::View* view, float* pButtonTop) const {
  return findEdge(
      *this, view, "button", true, [](float a, float b) { return a < b; }, pButtonTop);
}

std::string SpecialAlertView::classDescription(const ui::View* view) const {
  if (!view) return "";
  std::string text;
  // Names are joined as "A:B", so a view matches when any class in its chain holds the word, not
  // just its own.
  for (const char* name : view->classChain()) {
    if (!text.empty()) text += ":";
    text += name;
  }
  return text;
}

}  // namespace kelvo
