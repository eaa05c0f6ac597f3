/*
 * Walks a view tree to write it out as text or to paint it. Both walks are recursive, go parent
 * first and start from a laid out tree. The text lists hidden views too, while painting leaves
 * them out. renderPNG paints through renderView into a bitmap of its own, adds the alerts when the
 * view is the key window, and writes the file last.
 */
#include "ui/Inspect.h"

#include "gfx/CairoContext.h"
#include "ui/Application.h"
#include "ui/Window.h"

namespace ui {

static void dump(View& v, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += v.className();
  out += " " + describeRect(v.frame());
  std::vector<std::string> props;
  v.inspectProperties(props);
  for (auto& p : props) out += " " + p;
  out += "\n";
  // The copied list keeps the subviews alive and the loop valid should the tree change during the
  // walk.
  for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) dump(*s, depth + 1, out);
}

std::string dumpTree(View& view) {
  view.layoutIfNeeded();
  std::string out;
  dump(view, 0, out);
  return out;
}

static void draw(View& v, gfx::Context& c) {
  // Returning here leaves out the whole subtree, not just this view.
  if (v.isHidden() || v.alpha() <= 0) return;
  c.saveGState();
  // Alpha multiplies down the tree: a view at 0.5 inside another at 0.5 is painted at 0.25.
  if (v.alpha() < 1) c.setAlpha(c.state().alpha * v.alpha());
  gfx::Rect b = v.bounds();
  if (v.clipsToBounds()) c.clipToRect(b);
  if (v.backgroundColor().a > 0) {
    c.setFillColorWithColor(v.backgroundColor());
    c.fillRect(b);
  }
  // This inner save undoes what drawRect does to the context, while the clip and alpha set above
  // stay in force for the subviews.
  c.saveGState();
  gfx::pushContext(c);
  v.drawRect(c);
  gfx::popContext();
  c.restoreGState();
  v.clearNeedsDisplay();
  for (auto& s : std::vector<std::shared_ptr<View>>(v.subviews())) {
    c.saveGState();
    c.concatCTM(s->transformToSuperview());
    draw(*s, c);
    c.restoreGState();
  }
  c.restoreGState();
}

void renderView(View& view, gfx::Context& context) {
  view.layoutIfNeeded();
  context.saveGState();
  gfx::Rect b = view.bounds();
  context.translateCTM(-b.origin.x, -b.origin.y);
  draw(view, context);
  context.restoreGState();
}

bool renderPNG(View& view, const std::string& path, float scale) {
  view.layoutIfNeeded();
  gfx::CairoContext context(view.bounds().size, scale);
  renderView(view, context);
  if (auto* window = dynamic_cast<Window*>(&view); window && Application::exists()) {
    auto alerts = Application::sharedApplication().visibleAlerts();
    if (!alerts.empty() && window == Application::sharedApplication().keyWindow()) {
      context.setFillColorWithColor(gfx::Color::colorWithWhite_alpha(0, 0.4f));
      context.fillRect(window->bounds());
      // The dimming is painted once, however many alerts there are; a later alert covers an
      // earlier one.
      for (auto& alert : alerts) {
        context.saveGState();
        context.concatCTM(alert->transformToSuperview());
        alert->layoutIfNeeded();
        renderView(*alert, context);
        context.restoreGState();
      }
    }
  }
  return context.writePNG(path);
}

}  // namespace ui
