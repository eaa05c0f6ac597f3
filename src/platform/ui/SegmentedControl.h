/*
 * Declares a control that keeps titles and enabled flags in two parallel lists, plus one selected
 * index. A tap reaches tapEnded, which turns the point into an index and passes it to
 * userSelectSegment; that stores the selection and sends the event. Inserting or removing a
 * segment shifts the index so that it stays with the same segment.
 */
#pragma once
// ui::SegmentedControl: a row of titled segments, one selected (-1: none). A tap
// selects the segment under it and sends value-changed.

#include <string>
#include <vector>

#include "ui/Control.h"

namespace ui {

enum SegmentedControlStyle {
  kSegmentedControlStylePlain = 0,
  kSegmentedControlStyleBordered,
  kSegmentedControlStyleBar,
  kSegmentedControlStyleBezeled
};
// Also the lowest index setSelectedSegmentIndex accepts; it clears the selection.
inline constexpr std::int32_t kSegmentedControlNoSegment = -1;

class SegmentedControl : public Control {
  KELVO_CLASS_NAMED("UISegmentedControl", Control)
 public:
  explicit SegmentedControl(const std::vector<std::string>& items);

  std::int32_t numberOfSegments() const { return static_cast<std::int32_t>(titles_.size()); }
  std::int32_t selectedSegmentIndex() const { return selected_; }
  // Sets the selection as the program does (no value-changed).
  void setSelectedSegmentIndex(std::int32_t index);
  std::string titleForSegmentAtIndex(std::int32_t index) const;
  void setTitle_forSegmentAtIndex(const std::string& title, std::int32_t index);
  void insertSegmentWithTitle_atIndex_animated(const std::string& title, std::int32_t index, bool animated);
  void removeSegmentAtIndex_animated(std::int32_t index, bool animated);
  void removeAllSegments();
  // False for an index out of range, which is how userSelectSegment turns such an index away.
  bool isEnabledForSegmentAtIndex(std::int32_t index) const;
  void setEnabled_forSegmentAtIndex(bool enabled, std::int32_t index);
  SegmentedControlStyle segmentedControlStyle() const { return style_; }
  void setSegmentedControlStyle(SegmentedControlStyle s);
  bool isMomentary() const { return momentary_; }
  // When on, a tapped segment counts as selected only while value-changed is being sent.
  void setMomentary(bool on) { momentary_ = on; }
  const gfx::Color& tintColor() const { return tint_; }
  void setTintColor(const gfx::Color& c) { tint_ = c; }
  // The user's tap on a segment.
  void userSelectSegment(std::int32_t index);

  void drawRect(gfx::Context& context) override;
  void inspectProperties(std::vector<std::string>& out) const override;
  std::vector<std::string> inspectTexts() const override { return titles_; }

 protected:
  void tapEnded(const gfx::Point& p) override;

 private:
  std::vector<std::string> titles_;
  // Same length and order as titles_; both must change together.
  std::vector<bool> enabled_;
  std::int32_t selected_ = kSegmentedControlNoSegment;
  SegmentedControlStyle style_ = kSegmentedControlStylePlain;
  bool momentary_ = false;
  // A tint with zero alpha means none was chosen, and drawing falls back to the standard blue.
  gfx::Color tint_ = gfx::Color::clearColor();
};

}  // namespace ui
