#include "support/LabelFit.h"

#include <algorithm>

#include "ns/Format.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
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
      // A line break at the end starts a line that shows nothing.
      std::string text = label->text();
      if (text.size() > 1 && text.back() == '\n') text.pop_back();
      need.height = gfx::sizeWithFont_constrainedToSize_lineBreakMode(text, font, {have.width, 100000},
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

// The views under `view`, shown ones only, in the order they are drawn.
void drawOrder(ui::View& view, std::vector<ui::View*>& out) {
  if (view.isHidden() || view.alpha() <= 0) return;
  out.push_back(&view);
  for (const auto& sub : view.subviews()) drawOrder(*sub, out);
}

// `rect` of `view` in `root`'s coordinates, less what a clipping view between them cuts off.
gfx::Rect visibleRect(const ui::View& view, const gfx::Rect& rect, const ui::View& root) {
  gfx::Rect in = view.convertRect_toView(rect, &root);
  for (const ui::View* up = view.superview(); up && up != &root; up = up->superview())
    if (up->clipsToBounds()) in = gfx::RectIntersection(in, up->convertRect_toView(up->bounds(), &root));
  return in;
}

bool overlap(const gfx::Rect& a, const gfx::Rect& b) {
  const gfx::Rect both = gfx::RectIntersection(a, b);
  return both.size.width > kSlack && both.size.height > kSlack;
}

// Where a one-line label draws its text: as wide as the text at its drawn size (no wider than the label),
// placed by its alignment, as high as a line, centred; a wrapping label's lines from its left edge.
gfx::Rect drawnText(const ui::Label& label) {
  const gfx::Font font = label.font().fontWithSize(label.actualFontSize());
  const gfx::Rect b = label.bounds();
  gfx::Size size = label.numberOfLines() == 1
                       ? gfx::sizeWithFont(label.text(), font)
                       : gfx::sizeWithFont_constrainedToSize_lineBreakMode(label.text(), font, {b.size.width, 100000},
                                                                           gfx::kLineBreakModeWordWrap);
  size.width = std::min(size.width, b.size.width);
  size.height = std::min(size.height, std::max(b.size.height, font.lineHeight()));
  float x = b.origin.x;
  if (label.textAlignment() == gfx::kTextAlignmentRight) x += b.size.width - size.width;
  if (label.textAlignment() == gfx::kTextAlignmentCenter) x += (b.size.width - size.width) / 2;
  return {{x, b.origin.y + std::floor((b.size.height - size.height) / 2)}, size};
}

// A button, or a picture no larger than a row's height each way: what may stand on a label by mistake.
bool isIcon(const ui::View& view) {
  if (dynamic_cast<const ui::Button*>(&view)) return true;
  const auto* picture = dynamic_cast<const ui::ImageView*>(&view);
  if (!picture || !picture->image() || view.bounds().size.width > 44 || view.bounds().size.height > 44) return false;
  // A button's own picture counts with its button.
  for (const ui::View* up = view.superview(); up; up = up->superview())
    if (dynamic_cast<const ui::Button*>(up)) return false;
  return true;
}

void iconsOverText(ui::View& root, std::vector<std::string>& out) {
  std::vector<ui::View*> order;
  drawOrder(root, order);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto* label = dynamic_cast<const ui::Label*>(order[i]);
    if (!label || label->text().empty()) continue;
    const gfx::Rect text = visibleRect(*label, drawnText(*label), root);
    for (std::size_t j = i + 1; j < order.size(); ++j) {
      if (!isIcon(*order[j]) || label->isDescendantOfView(order[j])) continue;
      const gfx::Rect icon = visibleRect(*order[j], order[j]->bounds(), root);
      if (overlap(text, icon))
        out.push_back(ns::format("%@ %@ drawn at %@ under %@ %@", ui::quoteText(label->text()),
                                 ui::describeRect(label->frame()), ui::describeRect(text), order[j]->className(),
                                 ui::describeRect(icon)));
    }
  }
}

// Shown views that stand out of a scroll view that lets its content draw there.
void outsideScrollViews(ui::View& view, std::vector<std::string>& out) {
  if (view.isHidden()) return;
  if (auto* scroll = dynamic_cast<ui::ScrollView*>(&view); scroll && !scroll->clipsToBounds()) {
    std::vector<ui::View*> inside;
    for (const auto& sub : scroll->subviews()) drawOrder(*sub, inside);
    for (ui::View* v : inside)
      if (const gfx::Rect in = v->convertRect_toView(v->bounds(), scroll), b = scroll->bounds();
          in.origin.x + kSlack < b.origin.x || in.origin.y + kSlack < b.origin.y ||
          gfx::RectGetMaxX(in) > gfx::RectGetMaxX(b) + kSlack || gfx::RectGetMaxY(in) > gfx::RectGetMaxY(b) + kSlack)
        out.push_back(ns::format("%@ %@ drawn outside its %@ %@", v->className(), ui::describeRect(v->frame()),
                                 scroll->className(), ui::describeRect(scroll->frame())));
  }
  for (const auto& sub : view.subviews()) outsideScrollViews(*sub, out);
}

// Shown controls whose middle lies past the edge of the view looked at, where no scrolling brings them: a
// tap cannot reach them. (The calendar's seventh column of 46-point tiles stands 2 points past a 320-point
// screen, and is reached.)
void controlsOutOfReach(ui::View& root, std::vector<std::string>& out) {
  std::vector<ui::View*> shown;
  drawOrder(root, shown);
  const gfx::Rect b = root.bounds();
  for (ui::View* v : shown) {
    if (!dynamic_cast<const ui::Control*>(v)) continue;
    bool scrolls = false;
    for (const ui::View* up = v->superview(); up && up != &root && !scrolls; up = up->superview())
      scrolls = dynamic_cast<const ui::ScrollView*>(up) != nullptr;
    if (scrolls) continue;
    if (const gfx::Rect in = v->convertRect_toView(v->bounds(), &root);
        !gfx::RectContainsPoint(b, {gfx::RectGetMidX(in), gfx::RectGetMidY(in)}))
      out.push_back(ns::format("%@ %@ laid out of reach at %@ in %@ %@", v->className(), ui::describeRect(v->frame()),
                               ui::describeRect(in), root.className(), ui::describeRect(b)));
  }
}

// Controls and labels that a row holds twice: of one class, with one tag (and text), standing on each other.
void twiceInRows(ui::View& view, std::vector<std::string>& out) {
  if (view.isHidden()) return;
  if (auto* cell = dynamic_cast<ui::TableViewCell*>(&view)) {
    std::vector<ui::View*> shown;
    drawOrder(*cell, shown);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const auto* label = dynamic_cast<const ui::Label*>(shown[i]);
      if (!label && !dynamic_cast<const ui::Control*>(shown[i])) continue;
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const auto* other = dynamic_cast<const ui::Label*>(shown[j]);
        if (shown[j]->className() != shown[i]->className() || shown[j]->tag() != shown[i]->tag() ||
            (label && other->text() != label->text()) || (label && label->text().empty()))
          continue;
        if (overlap(visibleRect(*shown[i], shown[i]->bounds(), *cell),
                    visibleRect(*shown[j], shown[j]->bounds(), *cell)))
          out.push_back(ns::format("%@ %@ and %@ twice in one row", shown[i]->className(),
                                   ui::describeRect(shown[i]->frame()), ui::describeRect(shown[j]->frame())));
      }
    }
  }
  for (const auto& sub : view.subviews()) twiceInRows(*sub, out);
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
  iconsOverText(root, out);
  outsideScrollViews(root, out);
  controlsOutOfReach(root, out);
  twiceInRows(root, out);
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
