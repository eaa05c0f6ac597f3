/*
 * Drives the controls through ui::Driver as a user would, then compares control state with what
 * delegates and action closures recorded. Each test puts its controls in a local window where
 * touch is needed, and the recorders are plain structs or vectors passed by address, so they must
 * outlive their use. Focus, keyboard, application, animation and accelerometer state is shared
 * across the process, which is why the fixture resets it around each test. Animation endings
 * arrive only when the run loop is run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <string>
#include <vector>

#include "ns/NotificationCenter.h"
#include "ns/RunLoop.h"
#include "ui/Accelerometer.h"
#include "ui/ActionSheet.h"
#include "ui/Application.h"
#include "ui/DatePicker.h"
#include "ui/Driver.h"
#include "ui/Label.h"
#include "ui/PickerView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/Toolbar.h"
#include "ui/Window.h"

namespace KELVO_FILE_NS {

// Resets on both sides of a test, so one that stopped early at an ASSERT leaves nothing behind and
// a test from another fixture can't leak state in.
class UiControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    // Focus is given up first, while the application and view state is still in place, and the
    // keyboard is then forced down in case no responder was holding it.
    if (auto* r = ui::Responder::firstResponder()) r->resignFirstResponder();
    ui::setKeyboardVisible(false);
    ui::Application::resetForTesting();
    ui::View::resetAnimationsForTesting();
    ui::Accelerometer::resetForTesting();
  }
};

// Records delegate calls in order, so a test can check the sequence as well as the count.
struct FieldLog : ui::TextFieldDelegate {
  std::vector<std::string> calls;
  std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(ui::TextField*, ns::Range r,
                                                                                const std::string& s) override {
    // Logged before the answer is given, so refused characters show up in the log too.
    calls.push_back("change " + std::to_string(r.location) + " " + s);
    return s != "x";  // refuses the letter x
  }
  void textFieldDidBeginEditing(ui::TextField*) override { calls.push_back("begin"); }
  void textFieldDidEndEditing(ui::TextField*) override { calls.push_back("end"); }
  std::optional<bool> textFieldShouldReturn(ui::TextField* f) override {
    calls.push_back("return");
    // Giving up focus inside the callback makes "end" follow "return" in the log.
    f->resignFirstResponder();
    return true;
  }
};

TEST_F(UiControlsTest, TypingFocusesAsksTheDelegateAndMovesTheKeyboard) {
  std::vector<std::string> notes;
  auto& center = ns::NotificationCenter::defaultCenter();
  center.addObserver(&notes, "", [&](const ns::Notification& n) {
    // rfind with position 0 can match only at the start, so this is a prefix test that keeps
    // unrelated notifications out of the list.
    if (n.name.rfind("UIKeyboard", 0) == 0) notes.push_back(n.name);
  });
  ui::Window window;
  window.makeKeyAndVisible();
  auto field = std::make_shared<ui::TextField>(gfx::RectMake(10, 50, 300, 40));
  auto other = std::make_shared<ui::TextField>(gfx::RectMake(10, 100, 300, 40));
  window.addSubview(field);
  window.addSubview(other);
  FieldLog log;
  field->setDelegate(&log);
  int edits = 0;
  field->addTarget_action_forControlEvents(
      &edits, [&](ns::Object*) { ++edits; }, ui::kControlEventEditingChanged);

  ui::Driver driver;
  // The first character brings focus, hence "begin" before any change. The a is offered at 0 and x
  // at 1; x is refused, so é is offered at 1 again. Two characters were accepted, so edits is 2.
  EXPECT_TRUE(driver.type(field.get(), "axé"));
  EXPECT_EQ(field->text(), "aé");
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"begin", "change 0 a", "change 1 x", "change 1 é"}));
  EXPECT_TRUE(field->isFirstResponder());
  // Moving to another field keeps the keyboard up.
  EXPECT_TRUE(driver.tap(other.get()));
  // The second field has no delegate, so the last log entry is still the "end" of the first one.
  EXPECT_TRUE(other->isFirstResponder());
  EXPECT_EQ(log.calls.back(), "end");
  EXPECT_TRUE(ui::isKeyboardVisible());
  other->resignFirstResponder();
  EXPECT_FALSE(ui::isKeyboardVisible());
  // The list is exact: a hide and show while moving between the fields would have added four more
  // names.
  EXPECT_EQ(notes, (std::vector<std::string>{"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification",
                                             "UIKeyboardWillHideNotification", "UIKeyboardDidHideNotification"}));
  // Typing takes focus again, and the delegate's return handler then drops it.
  driver.type(field.get(), "b");
  EXPECT_TRUE(driver.pressReturn(field.get()));
  EXPECT_EQ(log.calls.back(), "end");
  EXPECT_FALSE(field->isFirstResponder());
  // The closure holds notes by reference, and TearDown still changes the keyboard after this body
  // has ended, so the observer must go first.
  center.removeObserver(&notes);
}

// Typing a megabyte stays linear: each character is appended, and the ranges
// the delegate is shown stay exact (UTF-16 units) across multi-byte text, a
// refused character, a delegate that replaces the text, and deletions.
struct RangeCheck : ui::TextFieldDelegate, ui::TextViewDelegate {
  // One instance serves one input, so a wrong range can be traced to the field or the text view.
  std::size_t checked = 0, wrong = 0;
  // Runs once, during the next change request, and is then cleared.
  std::function<void()> onChange;
  // Both delegate interfaces end up here, so the field and the text view are held to the same
  // rule.
  template <class Input>
  std::optional<bool> check(Input* input, ns::Range r, const std::string& s) {
    ++checked;
    // Measuring the whole text costs time in proportion to its length, so doing it on each call
    // would make the test quadratic. Only calls 1, 4097, 8193 and so on are measured. An insertion
    // at the end must start at the current UTF-16 length.
    if (checked % 4096 == 1 && r.length == 0 && r.location != ns::utf16Length(input->text())) ++wrong;
    // The callback is emptied before it is called, so a change it triggers can't run it a second
    // time.
    if (onChange) std::exchange(onChange, nullptr)();
    return s != "x";
  }
  std::optional<bool> textField_shouldChangeCharactersInRange_replacementString(ui::TextField* f, ns::Range r,
                                                                                const std::string& s) override {
    return check(f, r, s);
  }
  std::optional<bool> textView_shouldChangeTextInRange_replacementText(ui::TextView* v, ns::Range r,
                                                                       const std::string& s) override {
    return check(v, r, s);
  }
};

TEST_F(UiControlsTest, TypingAMegabyteIsLinearAndKeepsExactRanges) {
  // The chunk is 10 bytes but 6 UTF-16 units once x is refused: a, b, é and the blank count one
  // each and the bicycle two. The second chunk's a must therefore be offered at 6, not at 9 or 7.
  std::string chunk = "ab\xc3\xa9\xf0\x9f\x9a\xb2 x";  // a, b, é, a bicycle (two UTF-16 units), blank, refused x
  std::string text, expected;
  while (text.size() < (1u << 20)) text += chunk;
  // Cuts the last byte of each chunk, which is the refused x. This works because x is a single
  // byte.
  for (std::size_t i = 0; i < text.size(); i += chunk.size()) expected += chunk.substr(0, chunk.size() - 1);
  ui::Window window;
  window.makeKeyAndVisible();
  auto field = std::make_shared<ui::TextField>(gfx::RectMake(10, 50, 300, 40));
  auto view = std::make_shared<ui::TextView>(gfx::RectMake(10, 100, 300, 200));
  window.addSubview(field);
  window.addSubview(view);
  RangeCheck fieldCheck, viewCheck;
  field->setDelegate(&fieldCheck);
  view->setDelegate(&viewCheck);
  ui::Driver driver;
  ASSERT_TRUE(driver.type(field.get(), text));
  ASSERT_TRUE(driver.type(view.get(), text));
  EXPECT_EQ(field->text(), expected);
  EXPECT_EQ(view->text(), expected);
  EXPECT_EQ(fieldCheck.wrong, 0u);
  EXPECT_EQ(viewCheck.wrong, 0u);

  // A delegate that replaces the text while typing: the characters go after the new text.
  fieldCheck.onChange = [&] { field->setText("\xf0\x9f\x9a\xb2"); };
  // The a is offered while the old megabyte is still there; the delegate swaps in the bicycle, and
  // a and b must then land after it rather than at the old offset.
  driver.type(field.get(), "ab");
  EXPECT_EQ(field->text(),
            "\xf0\x9f\x9a\xb2"
            "ab");
  // Deletion goes by character: two calls remove b and a, and the third removes all four bytes of
  // the bicycle. Removing single bytes would leave broken UTF-8.
  field->userDeleteBackward();
  field->userDeleteBackward();
  EXPECT_EQ(field->text(), "\xf0\x9f\x9a\xb2");
  field->userDeleteBackward();
  EXPECT_EQ(field->text(), "");
  // Deleting from empty text must change nothing, including the tracked position, or the c typed
  // next would go wrong.
  field->userDeleteBackward();
  driver.type(field.get(), "c");
  EXPECT_EQ(field->text(), "c");
}

// Supplies two wheels of 10 and 60 rows and records picks as "component:row".
struct Wheels : ui::PickerViewDataSource, ui::PickerViewDelegate {
  std::vector<std::string> picked;
  std::int32_t numberOfComponentsInPickerView(ui::PickerView*) override { return 2; }
  std::int32_t pickerView_numberOfRowsInComponent(ui::PickerView*, std::int32_t c) override { return c == 0 ? 10 : 60; }
  std::optional<std::string> pickerView_titleForRow_forComponent(ui::PickerView*, std::int32_t r,
                                                                 std::int32_t) override {
    return std::to_string(r);
  }
  void pickerView_didSelectRow_inComponent(ui::PickerView*, std::int32_t r, std::int32_t c) override {
    picked.push_back(std::to_string(c) + ":" + std::to_string(r));
  }
};

TEST_F(UiControlsTest, PickersSwitchesSegmentsAndSliders) {
  ui::Window window;
  window.makeKeyAndVisible();
  Wheels wheels;
  auto picker = std::make_shared<ui::PickerView>();
  picker->setDataSource(&wheels);
  picker->setDelegate(&wheels);
  window.addSubview(picker);
  picker->selectRow_inComponent_animated(7, 0, false);   // the program's own setting tells nobody
  picker->selectRow_inComponent_animated(99, 1, false);  // out of range: logged, unchanged
  ui::Driver driver;
  // A spin acts as the user, so the delegate hears of it, unlike the two calls above.
  EXPECT_TRUE(driver.spin(picker.get(), 1, 42));
  // Valid components are 0 and 1, so the driver reports failure.
  EXPECT_FALSE(driver.spin(picker.get(), 2, 0));
  EXPECT_EQ(picker->selectedRowInComponent(0), 7);
  EXPECT_EQ(picker->selectedRowInComponent(1), 42);
  EXPECT_EQ(wheels.picked, (std::vector<std::string>{"1:42"}));

  // The zero size is deliberate: the switch sets its own, 94 by 27, checked below.
  auto sw = std::make_shared<ui::Switch>(gfx::RectMake(200, 300, 0, 0));
  auto segments = std::make_shared<ui::SegmentedControl>(std::vector<std::string>{"Time", "Distance", "Pace"});
  segments->setFrame(gfx::RectMake(10, 400, 300, 44));
  auto slider = std::make_shared<ui::Slider>(gfx::RectMake(10, 250, 123, 50));
  slider->setMaximumValue(10);
  window.addSubview(sw);
  window.addSubview(segments);
  window.addSubview(slider);
  // Both controls write to one list, so the check covers the order across them.
  std::vector<std::string> changes;
  sw->addTarget_action_forControlEvents(
      &changes, [&](ns::Object*) { changes.push_back(sw->isOn() ? "on" : "off"); }, ui::kControlEventValueChanged);
  segments->addTarget_action_forControlEvents(
      &changes, [&](ns::Object*) { changes.push_back("segment " + std::to_string(segments->selectedSegmentIndex())); },
      ui::kControlEventValueChanged);
  EXPECT_EQ(sw->frame().size, (gfx::Size{94, 27}));
  EXPECT_TRUE(driver.tap(sw.get()));
  // The control spans x 10 to 310, so 260 falls in its last third, and y 420 is inside 400 to 444.
  EXPECT_TRUE(driver.tapAt({260, 420}));  // the third segment
  EXPECT_TRUE(driver.tapText("Distance"));
  EXPECT_EQ(changes, (std::vector<std::string>{"on", "segment 2", "segment 1"}));
  // The slider covers x 10 to 133, so the drag ends 10 points short of its edge and still gives
  // the maximum. It keeps its own height of 23 instead of the requested 50, so y 270 is just above
  // its lower edge at 273.
  EXPECT_TRUE(driver.drag({{21.5f, 270}, {123, 270}}));  // the track's ends
  EXPECT_FLOAT_EQ(slider->value(), 10);
  EXPECT_EQ(slider->frame().size.height, 23);

  auto datePicker = std::make_shared<ui::DatePicker>();
  datePicker->setMaximumDate(ns::Date(1000));
  // The spin succeeds but is held to the maximum: 5000 is asked for and 1000 is stored.
  EXPECT_TRUE(driver.spinDate(datePicker.get(), ns::Date(5000)));
  EXPECT_EQ(datePicker->date(), ns::Date(1000));
}

struct SheetLog : ui::ActionSheetDelegate {
  std::vector<std::int32_t> clicked;
  void actionSheet_clickedButtonAtIndex(ui::ActionSheet*, std::int32_t i) override { clicked.push_back(i); }
};

TEST_F(UiControlsTest, ActionSheetOrdersDestructiveOthersCancel) {
  ui::Window window;
  window.makeKeyAndVisible();
  SheetLog log;
  // The cancel title is passed before the destructive one, yet the indexes run destructive 0,
  // other 1, cancel 2. Code that acts on a click should use the index getters, not the argument
  // order.
  auto sheet = std::make_shared<ui::ActionSheet>("", &log, std::string("Cancel"), std::string("Discard"),
                                                 std::vector<std::string>{"Done"});
  EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
  EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
  EXPECT_EQ(sheet->cancelButtonIndex(), 2);
  sheet->showInView(&window);
  EXPECT_EQ(gfx::RectGetMaxY(sheet->frame()), 480);
  // y grows downward, so the destructive button sits above cancel.
  EXPECT_LT(sheet->buttonAtIndex(0)->frame().origin.y, sheet->buttonAtIndex(2)->frame().origin.y);
  ui::Driver driver;
  // The driver finds the button by its title; the click reports index 0 and also closes the sheet.
  EXPECT_TRUE(driver.answerAlertTitled("Discard"));
  EXPECT_EQ(log.clicked, (std::vector<std::int32_t>{0}));
  EXPECT_FALSE(sheet->isVisible());
}

TEST_F(UiControlsTest, ToolbarSharesFlexibleSpaceAndRunsItemActions) {
  int taps = 0;
  auto flex = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemFlexibleSpace, nullptr, nullptr);
  auto save = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemSave, &taps, [&](ns::Object*) { ++taps; });
  ui::Window window;
  window.makeKeyAndVisible();
  auto bar = std::make_shared<ui::Toolbar>(gfx::RectMake(0, 436, 320, 44));
  bar->setItems({flex, save});
  window.addSubview(bar);
  // Flexible spaces count as items, so Save is at index 1.
  ui::View* button = bar->viewForItemAtIndex(1);
  ASSERT_TRUE(button);
  // The space takes up all the slack and pushes Save right, leaving a 10-point margin in the
  // 320-point bar.
  EXPECT_EQ(gfx::RectGetMaxX(button->frame()), 310);
  ui::Driver driver;
  EXPECT_TRUE(driver.tapText("Save"));
  save->setEnabled(false);
  // The tap still finds the text and returns true, but the disabled item doesn't run its action,
  // so taps stays at 1.
  EXPECT_TRUE(driver.tapText("Save"));
  EXPECT_EQ(taps, 1);
}

// A title wider than the room left beside the buttons gives way: no item is laid off the bar.
TEST_F(UiControlsTest, ToolbarKeepsEveryItemOnTheBar) {
  struct Case {
    float barWidth, titleWidth;
  };
  for (const Case& c : {Case{320, 240}, Case{320, 400}, Case{320, 20}, Case{480, 400}}) {
    SCOPED_TRACE(::testing::Message() << c.barWidth << " " << c.titleWidth);
    // Makes a new item per call, because the bar holds two separate spaces.
    auto flex = [] {
      return std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemFlexibleSpace, nullptr, nullptr);
    };
    auto refresh = std::make_shared<ui::BarButtonItem>(ui::kBarButtonSystemItemRefresh, nullptr, nullptr);
    auto settings = std::make_shared<ui::BarButtonItem>(gfx::Image::imageNamed("iconSettings.png"),
                                                        ui::kBarButtonItemStylePlain, nullptr, nullptr);
    auto title =
        std::make_shared<ui::BarButtonItem>(std::make_shared<ui::Label>(gfx::RectMake(0, 0, c.titleWidth, 40)));
    auto bar = std::make_shared<ui::Toolbar>(gfx::RectMake(0, 0, c.barWidth, 44));
    bar->setItems({refresh, flex(), title, flex(), settings});
    const float refreshWidth = bar->viewForItemAtIndex(0)->frame().size.width;
    const float settingsWidth = bar->viewForItemAtIndex(4)->frame().size.width;
    // Indexes 1 and 3 are the flexible spaces; these three are the items that must stay on the
    // bar.
    for (std::size_t i : {0u, 2u, 4u}) {
      const gfx::Rect f = bar->viewForItemAtIndex(i)->frame();
      EXPECT_GE(f.origin.x, 0) << i;
      EXPECT_LE(gfx::RectGetMaxX(f), c.barWidth) << i;
    }
    // Only the title gives way; a title that fits keeps its width.
    EXPECT_GE(refreshWidth, 30);
    EXPECT_GE(settingsWidth, 30);
    // The 60 allows for spacing. With buttons of at least 30 each, a 240 title needs 360 and is
    // too wide for 320, while a 20 title needs as little as 140. The width is compared only when
    // the title fits.
    if (c.titleWidth + refreshWidth + settingsWidth + 60 <= c.barWidth) {
      EXPECT_EQ(bar->viewForItemAtIndex(2)->frame().size.width, c.titleWidth);
    }
  }
}

TEST_F(UiControlsTest, AnimationsEndAfterTheirDurationOnTheRunLoop) {
  auto v = std::make_shared<ui::View>(gfx::RectMake(0, 0, 10, 10));
  std::vector<std::string> stopped;
  // The duration and stop handler apply to the block opened here, so they must be set before it is
  // committed.
  ui::View::beginAnimations_context("Easter", nullptr);
  ui::View::setAnimationDuration(0.05);
  ui::View::setAnimationDidStopSelector(
      [&](const std::string& id, bool finished, void*) { stopped.push_back(id + (finished ? " finished" : "")); });
  v->setAlpha(0.5f);
  ui::View::commitAnimations();
  bool done = false;
  ui::View::animateWithDuration_animations_completion(
      0.02, [&] { v->setAlpha(1); }, [&](bool) { done = true; });
  EXPECT_EQ(v->alpha(), 1);  // final values at once
  // Committing doesn't call the handler itself; that waits for the run loop.
  EXPECT_TRUE(stopped.empty());
  // 0.2 seconds outlasts both animations, 0.05 and 0.02, with room for a slow machine.
  ns::RunLoop::current().runFor(0.2);
  EXPECT_EQ(stopped, (std::vector<std::string>{"Easter finished"}));
  EXPECT_TRUE(done);
  // Blocks are listed in commit order, so the named one comes before the closure-based one.
  EXPECT_EQ(ui::View::committedAnimations().front(), "Easter");
}

struct Tilt : ui::AccelerometerDelegate {
  std::vector<double> ys;
  void accelerometer_didAccelerate(ui::Accelerometer*, const ui::Acceleration& a) override { ys.push_back(a.y); }
};

TEST_F(UiControlsTest, AccelerometerPlaysItsScript) {
  Tilt tilt;
  auto& acc = ui::Accelerometer::sharedAccelerometer();
  EXPECT_FALSE(acc.deliverNextReading());  // no delegate yet
  acc.setDelegate(&tilt);
  // Each call delivers one reading and returns false when the script has run out, which ends the
  // loop after three.
  while (acc.deliverNextReading()) {
  }
  EXPECT_EQ(tilt.ys, (std::vector<double>{-1, -1, -1}));
  // New readings can be delivered after the old script has run out. The third value, 0.2, arrives
  // as y.
  acc.setReadings({{0, 0.5, 0.2, -0.8}});
  acc.deliverNextReading();
  EXPECT_EQ(tilt.ys.back(), 0.2);
  // The accelerometer is shared and outlives the local delegate, so the pointer is cleared before
  // tilt goes away.
  acc.setDelegate(nullptr);
}

}  // namespace KELVO_FILE_NS
