/*
 * Builds one table row, lays it out and passes its touches to the table. Images and labels live in
 * a content view; layoutSubviews gives that view the width left between the editing control on the
 * left and the accessory on the right. Changes of accessory or editing mode go through
 * accessoryChanged, which rebuilds the accessory and lays out at once. Selection and highlight are
 * separate flags that drawRect turns into a fill behind the subviews. The cell never stores its
 * row: it asks table_ for its path when touched, and does nothing if there is no table or no path.
 */
#include "ui/TableViewCell.h"

#include <cmath>

#include "ui/Button.h"
#include "ui/Drawing.h"
#include "ui/TableView.h"

namespace ui {

static constexpr gfx::Color kSelectedBlue{0.02f, 0.45f, 0.96f, 1};
static constexpr gfx::Color kValue1DetailColor{0.22f, 0.33f, 0.53f, 1};
static constexpr float kAccessoryWidth = 33;  // area right of the content for any accessory
// Fits the dot that drawRect paints: 6 points of margin, 20 of dot and 6 more make 32. Change both
// together.
static constexpr float kEditingControlWidth = 32;
static constexpr float kValueGap = 6;  // between the text and the value of a value1 or value2 row

namespace {

// The chevron and check mark the cell draws for standard accessories.
class AccessoryGlyph : public View {
  KELVO_CLASS_NAMED("UITableViewCellAccessory", View)
 public:
  // The strokes in drawRect use fixed coordinates inside this 20 by 20 frame. With interaction
  // off, a touch on the glyph is left to the cell and selects the row.
  explicit AccessoryGlyph(TableViewCellAccessoryType type) : View(gfx::RectMake(0, 0, 20, 20)), type_(type) {
    setUserInteractionEnabled(false);
  }
  void drawRect(gfx::Context& c) override {
    c.setLineWidth(3);
    c.setLineCap(gfx::kLineCapRound);
    c.setLineJoin(gfx::kLineJoinRound);
    c.beginPath();
    // Any type but the check mark gets the chevron. The detail disclosure type does not come here,
    // since accessoryChanged makes a real button for it.
    if (type_ == kTableViewCellAccessoryCheckmark) {
      c.setStrokeColorWithColor(kValue1DetailColor);
      c.moveToPoint(3, 11);
      c.addLineToPoint(8, 16);
      c.addLineToPoint(17, 4);
    } else {
      c.setStrokeColorWithColor(gfx::Color::colorWithWhite_alpha(0.5f, 1));
      c.moveToPoint(7, 5);
      c.addLineToPoint(12, 10);
      c.addLineToPoint(7, 15);
    }
    c.strokePath();
  }
  void inspectProperties(std::vector<std::string>& out) const override {
    out.push_back(type_ == kTableViewCellAccessoryCheckmark ? "checkmark" : "disclosure");
  }

 private:
  TableViewCellAccessoryType type_;
};

// The height stackLabels gives a label at width.
float stackedLabelHeight(const Label& label, float width) {
  // Tested before the empty case on purpose: an empty one-line label still takes a line, so its
  // neighbour stays put when text arrives. An empty label that may wrap takes no height, and the
  // other one is centred alone.
  if (label.numberOfLines() == 1) return label.font().lineHeight();
  if (label.text().empty()) return 0;
  return label.sizeThatFits({width, 0}).height;
}

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, const std::string& reuseIdentifier)
    : View(gfx::RectMake(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {
  setBackgroundColor(gfx::Color::whiteColor());
  // Children go into this view and not into the cell, so setting one frame in layoutSubviews
  // shifts and narrows them all together.
  contentView_ = std::make_shared<View>(bounds());
  addSubview(contentView_);
  imageView_ = std::make_shared<ImageView>();
  contentView_->addSubview(imageView_);
  textLabel_ = std::make_shared<Label>();
  // A clear background lets the selection fill show around the letters, which turn white while the
  // label is highlighted.
  textLabel_->setBackgroundColor(gfx::Color::clearColor());
  textLabel_->setHighlightedTextColor(gfx::Color::whiteColor());
  contentView_->addSubview(textLabel_);
  switch (style) {
    case kTableViewCellStyleDefault: textLabel_->setFont(gfx::Font::boldSystemFontOfSize(20)); break;
    case kTableViewCellStyleSubtitle: textLabel_->setFont(gfx::Font::boldSystemFontOfSize(18)); break;
    default: textLabel_->setFont(gfx::Font::boldSystemFontOfSize(17)); break;
  }
  // The default style has no detail label and leaves the pointer null. Code that runs for every
  // style must test it; the subtitle and value branches of the layout may use it directly.
  if (style != kTableViewCellStyleDefault) {
    detailTextLabel_ = std::make_shared<Label>();
    detailTextLabel_->setBackgroundColor(gfx::Color::clearColor());
    detailTextLabel_->setHighlightedTextColor(gfx::Color::whiteColor());
    if (style == kTableViewCellStyleSubtitle) {
      detailTextLabel_->setFont(gfx::Font::systemFontOfSize(14));
      detailTextLabel_->setTextColor(gfx::Color::grayColor());
    } else {
      detailTextLabel_->setFont(gfx::Font::systemFontOfSize(17));
      detailTextLabel_->setTextColor(kValue1DetailColor);
      if (style == kTableViewCellStyleValue1) detailTextLabel_->setTextAlignment(gfx::kTextAlignmentRight);
    }
    contentView_->addSubview(detailTextLabel_);
  }
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType t) {
  accessoryType_ = t;
  accessoryChanged();
}
// A new accessory view replaces the old one in the cell: a reused cell given a fresh control keeps one.
void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
  // The old view has to be detached here, because accessoryChanged looks only at the views still
  // stored and could not find it afterwards. The superview test leaves alone a view that has since
  // been moved to another parent.
  if (accessoryView_ && accessoryView_ != v && accessoryView_->superview() == this)
    accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(v);
  accessoryChanged();
}
void TableViewCell::setEditingAccessoryType(TableViewCellAccessoryType t) {
  editingAccessoryType_ = t;
  accessoryChanged();
}
void TableViewCell::setEditingAccessoryView(std::shared_ptr<View> v) {
  if (editingAccessoryView_ && editingAccessoryView_ != v && editingAccessoryView_->superview() == this)
    editingAccessoryView_->removeFromSuperview();
  editingAccessoryView_ = std::move(v);
  accessoryChanged();
}
void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(v);
  // Index 0 puts it behind the content view and the accessory. A null view just removes the old
  // background.
  if (backgroundView_) insertSubview_atIndex(backgroundView_, 0);
  setNeedsLayout();
}

// Starts from nothing each time and then adds at most one accessory. The editing flag picks which
// pair of view and type applies, and within the pair a custom view wins over the type.
void TableViewCell::accessoryChanged() {
  if (accessoryButton_) accessoryButton_->removeFromSuperview();
  accessoryButton_.reset();
  // Both views are checked, not just the current one: when editing_ has just flipped, the view on
  // screen belongs to the other mode.
  for (auto* v : {accessoryView_.get(), editingAccessoryView_.get()})
    if (v && v->superview() == this) v->removeFromSuperview();
  auto type = editing_ ? editingAccessoryType_ : accessoryType_;
  auto& custom = editing_ ? editingAccessoryView_ : accessoryView_;
  if (custom) {
    addSubview(custom);
  } else if (type == kTableViewCellAccessoryDetailDisclosureButton) {
    auto button = Button::buttonWithType(kButtonTypeDetailDisclosure);
    button->addTarget_action_forControlEvents(
        this,
        [this](ns::Object*) {
          // The path is looked up at the tap instead of being captured with the button, so a cell
          // reused for another row reports the row it shows now.
          if (!table_) return;
          if (auto ip = table_->indexPathForCell(this)) table_->userTappedAccessory(*ip);
        },
        kControlEventTouchUpInside);
    accessoryButton_ = button;
    addSubview(button);
  } else if (type != kTableViewCellAccessoryNone) {
    accessoryButton_ = std::make_shared<AccessoryGlyph>(type);
    addSubview(accessoryButton_);
  }
  setNeedsLayout();
  // Called directly so the new accessory has its place when the setter returns, without waiting
  // for the next layout pass.
  layoutSubviews();
}

void TableViewCell::setSelected_animated(bool selected, bool) {
  selected_ = selected;
  // Selection style none hides only the look: selected_ still becomes true and inspectProperties
  // still reports it.
  bool show = selected && selectionStyle_ != kTableViewCellSelectionStyleNone;
  textLabel_->setHighlighted(show);
  if (detailTextLabel_) detailTextLabel_->setHighlighted(show);
  setNeedsDisplay();
}

void TableViewCell::setHighlighted_animated(bool highlighted, bool) {
  // Kept apart from selected_, so the end of a touch can clear it without deselecting the row.
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void TableViewCell::setEditing_animated(bool editing, bool) {
  // Without a real change there is no need to tear down and rebuild the accessory.
  if (editing_ == editing) return;
  editing_ = editing;
  accessoryChanged();
}

// Texts, image, accessories and editing mode survive, so whoever reuses the cell must set each of
// them, also when the new row has none.
void TableViewCell::prepareForReuse() {
  setSelected_animated(false, false);
  setHighlighted_animated(false, false);
}

void TableViewCell::layoutSubviews() {
  gfx::Rect b = bounds();
  if (backgroundView_) backgroundView_->setFrame(b);
  // In a 320-point cell with a delete control, no indentation and a chevron, left is 32 and right
  // is 33, which leaves the content view 255 points.
  float left = editing_ && editingStyle_ != kTableViewCellEditingStyleNone ? kEditingControlWidth : 0;
  left += static_cast<float>(indentationLevel_) * indentationWidth_;
  auto& custom = editing_ ? editingAccessoryView_ : accessoryView_;
  View* accessory = custom ? custom.get() : accessoryButton_.get();
  // A 20-point glyph needs 30 and gets the minimum of 33; a custom view 60 points wide gets 70.
  float right = accessory ? std::max(kAccessoryWidth, accessory->frame().size.width + 10) : 0;
  contentView_->setFrame(gfx::RectMake(left, 0, std::max(0.0f, b.size.width - left - right), b.size.height));
  if (accessory) {
    gfx::Size s = accessory->frame().size;
    // Centres the accessory in its area, with custom views 5 points further left. At width 320 the
    // glyph starts at 287 + 6 = 293, and a 60-point custom view at 250 + 5 - 5 = 250, ending 10
    // points from the edge.
    accessory->setFrame(gfx::RectMake(b.size.width - right + std::floor((right - s.width) / 2) - (custom ? 5 : 0),
                                      std::floor((b.size.height - s.height) / 2), s.width, s.height));
  }
  // Labels: 10-point insets; the image (if any) at the left, centred vertically.
  gfx::Rect c = contentView_->bounds();
  float x = 10;
  if (imageView_->image()) {
    gfx::Size is = imageView_->image()->size();
    imageView_->setFrame(gfx::RectMake(10, std::floor((c.size.height - is.height) / 2), is.width, is.height));
    x = 10 + is.width + 10;
  } else {
    // Clears the frame a previous image may have left on a reused cell.
    imageView_->setFrame(gfx::RectZero);
  }
  // A content width of 320 gives 300 without an image; an image 30 wide moves x to 50 and leaves
  // 260. The floor of 0 covers cells too narrow for the insets.
  float w = std::max(0.0f, c.size.width - x - 10);
  switch (style_) {
    case kTableViewCellStyleDefault: textLabel_->setFrame(gfx::RectMake(x, 0, w, c.size.height)); break;
    case kTableViewCellStyleSubtitle: stackLabels(x, w); break;
    case kTableViewCellStyleValue1:
    case kTableViewCellStyleValue2: {
      bool one = style_ == kTableViewCellStyleValue1;
      // Value1 gives the text its natural width, at most w. Value2 uses a fixed share, 90 of 300,
      // so values line up between rows of equal width.
      float tw =
          one ? std::min(w, gfx::sizeWithFont(textLabel_->text(), textLabel_->font()).width) : std::floor(w * 0.3f);
      if (one && textLabel_->numberOfLines() != 1) {
        // A text that may wrap leaves the value its whole width (up to two thirds of the row) and wraps beside it.
        float dw = gfx::sizeWithFont(detailTextLabel_->text(), detailTextLabel_->font()).width;
        // With w 300, a text of 200 and a value of 150 need 356, so the text shrinks to 144 and
        // the value keeps its 150. For a value of 250 the text stops at 100, a third, and the
        // value gets 194.
        if (tw + kValueGap + dw > w) tw = std::max(std::floor(w / 3), w - kValueGap - dw);
      }
      textLabel_->setFrame(gfx::RectMake(x, 0, tw, c.size.height));
      detailTextLabel_->setFrame(
          gfx::RectMake(x + tw + kValueGap, 0, std::max(0.0f, w - tw - kValueGap), c.size.height));
      // Right alignment makes the text end at the gap, next to where its value begins.
      if (!one) textLabel_->setTextAlignment(gfx::kTextAlignmentRight);
      break;
    }
  }
}

void TableViewCell::stackLabels(float x, float width) {
  const float th = stackedLabelHeight(*textLabel_, width), dh = stackedLabelHeight(*detailTextLabel_, width);
  // Centres both labels as one block: in 44 points, heights of 22 and 18 give a top of 2 and put
  // the detail at 24. A block of 60 gives -8 and overflows equally above and below.
  const float top = std::floor((contentView_->bounds().size.height - th - dh) / 2);
  textLabel_->setFrame(gfx::RectMake(x, top, width, th));
  detailTextLabel_->setFrame(gfx::RectMake(x, top + th, width, dh));
}

void TableViewCell::drawRect(gfx::Context& c) {
  gfx::Rect b = bounds();
  if ((selected_ || highlighted_) && selectionStyle_ != kTableViewCellSelectionStyleNone) {
    c.setFillColorWithColor(selectionStyle_ == kTableViewCellSelectionStyleGray
                                ? gfx::Color::colorWithWhite_alpha(0.75f, 1)
                                : kSelectedBlue);
    c.fillRect(b);
  }
  // The same condition reserves the left margin in layoutSubviews; if the two differed, the dot
  // would cover the content or leave an empty gap.
  if (editing_ && editingStyle_ != kTableViewCellEditingStyleNone) {
    // The round red minus or green plus at the left.
    gfx::Rect dot = gfx::RectMake(6, std::floor((b.size.height - 20) / 2), 20, 20);
    c.setFillColorWithColor(editingStyle_ == kTableViewCellEditingStyleDelete ? gfx::Color{0.85f, 0.1f, 0.1f, 1}
                                                                              : gfx::Color{0.1f, 0.7f, 0.2f, 1});
    c.fillEllipseInRect(dot);
    c.setFillColorWithColor(gfx::Color::whiteColor());
    // Both bars measure 12 by 3 and sit in the middle of the 20-point dot: (20 - 12) / 2 is 4 and
    // (20 - 3) / 2 is 8.5.
    c.fillRect(gfx::RectMake(dot.origin.x + 4, dot.origin.y + 8.5f, 12, 3));
    if (editingStyle_ == kTableViewCellEditingStyleInsert)
      c.fillRect(gfx::RectMake(dot.origin.x + 8.5f, dot.origin.y + 4, 3, 12));
  }
}

void TableViewCell::touchesBegan_withEvent(const TouchSet&, Event*) {
  if (table_ && (table_->allowsSelection())) setHighlighted_animated(true, false);
}

void TableViewCell::touchesEnded_withEvent(const TouchSet&, Event*) {
  // Comes before the table check so that a cell without a table does not stay lit. Telling the
  // table comes last, since it can run delegate code that changes the rows.
  setHighlighted_animated(false, false);
  if (!table_) return;
  if (auto ip = table_->indexPathForCell(this)) table_->userSelectRow(*ip);
}

// A cancelled touch only removes the highlight and selects nothing.
void TableViewCell::touchesCancelled_withEvent(const TouchSet&, Event*) { setHighlighted_animated(false, false); }

void TableViewCell::inspectProperties(std::vector<std::string>& out) const {
  if (!textLabel_->text().empty()) out.push_back("text=" + quoteText(textLabel_->text()));
  if (detailTextLabel_ && !detailTextLabel_->text().empty())
    out.push_back("detail=" + quoteText(detailTextLabel_->text()));
  // Indexed by the enum's value, so the names must keep the order of TableViewCellAccessoryType,
  // and a new type needs an entry here.
  static const char* const kAccessories[] = {"none", "disclosure", "detailDisclosure", "checkmark"};
  if (accessoryType_ != kTableViewCellAccessoryNone)
    out.push_back(std::string("accessory=") + kAccessories[accessoryType_]);
  if (selected_) out.push_back("selected");
  if (editing_) out.push_back("editing");
  View::inspectProperties(out);
}

std::vector<std::string> TableViewCell::inspectTexts() const {
  // The main text is present even when empty, so index 0 is the text and index 1, in styles that
  // have it, the detail.
  std::vector<std::string> t{textLabel_->text()};
  if (detailTextLabel_) t.push_back(detailTextLabel_->text());
  return t;
}

}  // namespace ui
