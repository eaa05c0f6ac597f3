#include "support/LabelFit.h"

#include <algorithm>

#include "ns/Format.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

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
    bool tooManyLines = false;
    if (label->numberOfLines() == 1) {
      need.width = gfx::sizeWithFont(label->text(), font).width;
    } else {
      need.height = gfx::sizeWithFont_constrainedToSize_lineBreakMode(label->text(), font, {have.width, 100000},
                                                                      gfx::kLineBreakModeWordWrap)
                        .height;
      // A text that needs more lines than the label may draw loses its end, however tall the frame.
      const float most = font.lineHeight() * static_cast<float>(label->numberOfLines());
      tooManyLines = label->numberOfLines() > 1 && need.height > most + kSlack;
    }
    if (tooManyLines)
      out.push_back(ns::format("%@ %@ needs %.0f high, more than its %d lines", ui::quoteText(label->text()),
                               ui::describeRect(label->frame()), need.height, label->numberOfLines()));
    else if (have.width + kSlack < need.width || have.height + kSlack < need.height)
      out.push_back(ns::format("%@ %@ needs %.0fx%.0f", ui::quoteText(label->text()), ui::describeRect(label->frame()),
                               need.width, need.height));
  }
  for (const auto& sub : view.subviews()) walk(*sub, out);
}

// The labels under `view` that stand out of `row`'s bounds.
void walkOutside(ui::View& view, const ui::View& row, std::vector<std::string>& out) {
  if (view.isHidden()) return;
  if (auto* label = dynamic_cast<ui::Label*>(&view); label && !label->text().empty()) {
    const gfx::Rect in = label->convertRect_toView(label->bounds(), &row), bounds = row.bounds();
    if (in.origin.x + kSlack < 0 || in.origin.y + kSlack < 0 || gfx::RectGetMaxX(in) > bounds.size.width + kSlack ||
        gfx::RectGetMaxY(in) > bounds.size.height + kSlack)
      out.push_back(ns::format("%@ %@ out of its row %@", ui::quoteText(label->text()), ui::describeRect(in),
                               ui::describeRect(bounds)));
  }
  for (const auto& sub : view.subviews()) walkOutside(*sub, row, out);
}

}  // namespace

ui::TableViewCell* ShownCell(ui::TableView& table, const ui::IndexPath& path) {
  table.scrollToRowAtIndexPath_atScrollPosition_animated(path, ui::kTableViewScrollPositionTop, false);
  table.layoutIfNeeded();
  return table.cellForRowAtIndexPath(path);
}

std::vector<std::string> LabelsCutShort(ui::View& root) {
  root.layoutIfNeeded();
  std::vector<std::string> out;
  walk(root, out);
  return out;
}

std::vector<std::string> RowLabelsCutShort(ui::TableView& table) {
  std::vector<std::string> out;
  for (std::int32_t section = 0; section < table.numberOfSections(); ++section) {
    for (std::int32_t row = 0; row < table.numberOfRowsInSection(section); ++row) {
      const ui::IndexPath path{section, row};
      const std::string where = ns::format("%d %d: ", section, row);
      ui::TableViewCell* cell = ShownCell(table, path);
      if (!cell) {
        out.push_back(where + "no cell");
        continue;
      }
      std::vector<std::string> cut = LabelsCutShort(*cell);
      walkOutside(*cell, *cell, cut);
      for (const std::string& line : cut) out.push_back(where + line);
    }
  }
  return out;
}

}  // namespace kelvo::test
