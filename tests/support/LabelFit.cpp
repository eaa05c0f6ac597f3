#include "support/LabelFit.h"

#include <algorithm>

#include "ns/Format.h"
#include "ui/Label.h"

namespace kelvo::test {

namespace {

// Half a point of slack for frames laid out on fractions.
constexpr float kSlack = 0.5f;

void walk(ui::View& view, std::vector<std::string>& out) {
  if (view.isHidden()) return;
  if (auto* label = dynamic_cast<ui::Label*>(&view); label && !label->text().empty()) {
    const gfx::Font font = label->font().fontWithSize(label->actualFontSize());
    const gfx::Size have = label->frame().size;
    gfx::Size need{0, font.lineHeight()};
    if (label->numberOfLines() == 1) {
      need.width = gfx::sizeWithFont(label->text(), font).width;
    } else {
      need.height = gfx::sizeWithFont_constrainedToSize_lineBreakMode(label->text(), font, {have.width, 100000},
                                                                      gfx::kLineBreakModeWordWrap)
                        .height;
      if (label->numberOfLines() > 1)
        need.height = std::min(need.height, font.lineHeight() * static_cast<float>(label->numberOfLines()));
    }
    if (have.width + kSlack < need.width || have.height + kSlack < need.height)
      out.push_back(ns::format("%@ %@ needs %.0fx%.0f", ui::quoteText(label->text()), ui::describeRect(label->frame()),
                               need.width, need.height));
  }
  for (const auto& sub : view.subviews()) walk(*sub, out);
}

}  // namespace

std::vector<std::string> LabelsCutShort(ui::View& root) {
  root.layoutIfNeeded();
  std::vector<std::string> out;
  walk(root, out);
  return out;
}

}  // namespace kelvo::test
