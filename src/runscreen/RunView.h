#pragma once
// RunView: the run tab's view. It lays out, once, six display slots (a caption,
// a value and a unit each), the run control buttons, the route and activity
// buttons, the notes and display-chooser buttons and a status row with the
// GPS picture; shows the controls for the run state; and reports every press
// to its delegate (the run screen controller). In support replay it turns long
// swipes into waypoint commands for the simulated location source.
//
// The class side owns the slot assignment (gRunViewSlots: six display kinds,
// stored in the settings row) and the display catalogue, and the shared
// images; they live from classInit to classRelease (launch to release).
// Display kinds are 0 to 40; slots 0 to 5 run left to right, top to bottom.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/Font.h"
#include "ns/Date.h"
#include "ns/Object.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace kelvo {

class Activity;
class SplitButton;

inline constexpr int kRunViewSlotCount = 6;

// The run screen controller's side of the view's presses.
struct RunViewDelegate {
  virtual ~RunViewDelegate() = default;
  virtual void notesPressed() = 0;
  virtual void settingsPressed() = 0;
  virtual void resetPressed() = 0;
  virtual void donePressed() = 0;
  virtual void continuePressed() = 0;
  virtual void stopPressed() = 0;
  // Seconds the start button was held (0 when its touch-down was missed).
  virtual void startPressedWithDelay(double seconds) = 0;
  virtual void selectActivity() = 0;
  virtual void selectRoute() = 0;
};

// One entry of the display catalogue: a kind and its localised name.
class RunViewDisplay : public ns::Object {
  KELVO_CLASS(RunViewDisplay, ns::Object)
 public:
  RunViewDisplay(std::int32_t displayID, std::string displayName)
      : displayID_(displayID), displayName_(std::move(displayName)) {}
  std::int32_t displayID() const { return displayID_; }
  const std::string& displayName() const { return displayName_; }
  // By the names, in the user's collation.
  int compareDisplayNameForRunViewDisplay(const RunViewDisplay& other) const;

 private:
  std::int32_t displayID_;
  std::string displayName_;
};

class RunView : public ui::View, public ui::AlertViewDelegate {
  KELVO_CLASS(RunView, ui::View)
 public:
  // ---- class side: slots, catalogue, shared images ----
  static void classInit();
  static void classRelease();
  static void save();
  static void setDefaultSlots();
  // The six default display kinds (storage/RunViewSlots.h); stores nothing.
  static std::vector<std::int32_t> defaultSlotsWithBottomRightID(std::int32_t bottomRightID);
  static void setDisplay_forSlot(std::int32_t displayID, std::int32_t slot);
  static std::int32_t getDisplayForSlot(std::int32_t slot);
  static bool showDisplay(std::int32_t displayID);
  // The lowest slot above `slot` (-1 starts at slot 0) holding the kind, or -1.
  static std::int32_t nextSlot_runViewDisplayID(std::int32_t slot, std::int32_t displayID);
  using DisplayArray = std::vector<std::shared_ptr<RunViewDisplay>>;
  using DisplayDict = std::map<std::int32_t, std::shared_ptr<RunViewDisplay>>;
  // The catalogue sorted by name; either output may be null.
  static void getRunViewDisplayArray_dict(DisplayArray* array, DisplayDict* dict);
  static void addRunViewDisplay_displayName_array_dict(std::int32_t displayID, const std::string& displayName,
                                                       DisplayArray* array, DisplayDict* dict);

  // ---- the view ----
  // delegate is not owned; the controller that owns the view outlives it.
  RunView(RunViewDelegate* delegate, const gfx::Rect& frame);
  ~RunView() override;

  RunViewDelegate* delegate() const { return delegate_; }
  void setDelegate(RunViewDelegate* delegate) { delegate_ = delegate; }
  bool createdSubviews() const { return createdSubviews_; }
  // The lock view laid over the run screen, or nullptr (there is none).
  ui::View* lockView() const { return nullptr; }

  void createSubviews();
  void changeRunState();
  void updateRouteAndActivity();
  void updateGPSStatus(std::int32_t status);
  void showBadGPSTime(bool show);
  void setStatus(const std::string& status);

  // Display setters (one per kind or family of kinds). Each fills every slot
  // that holds the kind: caption, value, unit. `measure` is the distance
  // measure (1 miles, 2 kilometres, else nautical miles).
  void setCalories(double kilocalories);
  void setNoCalories();
  void setElevation_distanceMeasure(double meters, std::int32_t measure);
  void setNoElevation();
  // Kinds 2 (ascent) and 4 (descent).
  void setClimb_distanceMeasure_displayID(double meters, std::int32_t measure, std::int32_t displayID);
  // Kinds 3, 5, 10, 11, 15, 16, 20, 21: the caption follows the kind.
  void setSpeed_distanceMeasure_displayID(double metersPerSecond, std::int32_t measure, std::int32_t displayID);
  void setNoSpeed_distanceMeasure_displayID(std::int32_t measure, std::int32_t displayID);
  // Kinds 3, 6, 10, 12, 15, 17, 20, 22.
  void setPace_distanceMeasure_displayID(double secondsPerMeter, std::int32_t measure, std::int32_t displayID);
  void setNoPace_distanceMeasure_displayID(std::int32_t measure, std::int32_t displayID);
  // Kind 7: the run time over the stopped time, captioned by the activity's type.
  void setRunTime_stoppedTime_activity(double runTime, double stoppedTime, const Activity* activity);
  // Kinds 8, 14 and 18: a time without sign.
  void setTime_displayID(double seconds, std::int32_t displayID);
  // Kinds 9 and 13.
  void setDistance_distanceMeasure_displayID(double meters, std::int32_t measure, std::int32_t displayID);
  void setGradePercent(double percent);
  void setNoGradePercent();
  // Kinds 23, 25, 27 and 29: special time minus own time; `kind` 0 best, 1 median, 2 worst picks the caption.
  void setDiffTime_displayID_kind(double seconds, std::int32_t displayID, std::int32_t kind);
  void setNoDiffTime_displayID(std::int32_t displayID);
  // Kinds 24, 26, 28 and 30: own distance minus special distance.
  void setDiffDistance_distanceMeasure_displayID_kind(double meters, std::int32_t measure, std::int32_t displayID,
                                                      std::int32_t kind);
  void setNoDiffDistance_distanceMeasure_displayID(std::int32_t measure, std::int32_t displayID);
  // Kinds 31 and 32: against the route's first competitor run, named below.
  void setCompetitorDiffTime_name(double seconds, const std::string& name);
  void setNoCompetitorDiffTime();
  void setCompetitorDiffDistance_distanceMeasure_name(double meters, std::int32_t measure, const std::string& name);
  void setNoCompetitorDiffDistance();
  // Kinds 33 to 36: whole major units over a name (empty for 33).
  void setOdometer_distanceMeasure_displayID_name(double meters, std::int32_t measure, std::int32_t displayID,
                                                  const std::string& name);
  void setHeartRate(std::int32_t beatsPerMinute);
  void setNoHeartRate();
  void setClimbSpeed_distanceMeasure(double metersPerSecond, std::int32_t measure);
  void setNoClimbSpeed();
  void setClimbSpeedQuantum(std::int32_t quantum);
  void setNoClimbSpeedQuantum();
  // Kind 40: a fraction of the battery, shown in percent.
  void setBatteryUsage(double fraction);

  // Formatting into a label; with adjustFontSize the data font rule applies.
  void formatTimeInterval_intoLabel_allowNegative_showPlus_adjustFontSize(double seconds, ui::Label* label,
                                                                          bool allowNegative, bool showPlus,
                                                                          bool adjustFontSize);
  void formatDistanceMajor_distanceMeasure_intoLabel_allowNegative_showPlus_adjustFontSize(
      double meters, std::int32_t measure, ui::Label* label, bool allowNegative, bool showPlus, bool adjustFontSize);
  void formatDistanceMinor_distanceMeasure_intoLabel_allowNegative_adjustFontSize(double meters, std::int32_t measure,
                                                                                  ui::Label* label, bool allowNegative,
                                                                                  bool adjustFontSize);
  void formatSpeedMajor_distanceMeasure_intoLabel_adjustFontSize(double metersPerSecond, std::int32_t measure,
                                                                 ui::Label* label, bool adjustFontSize);
  void formatSpeedMinor_distanceMeasure_intoLabel_adjustFontSize(double metersPerSecond, std::int32_t measure,
                                                                 ui::Label* label, bool adjustFontSize);
  void formatZeroDecimalsNumber_intoLabel_adjustFontSize(double value, ui::Label* label, bool adjustFontSize);
  void formatOneDecimalNumber_intoLabel_adjustFontSize(double value, ui::Label* label, bool adjustFontSize);

  // Button actions.
  void startPressedTouchDown();
  void startPressedTouchUpInside();
  void stopPressed();
  void continuePressed();
  void donePressed();
  void resetPressed();
  void selectRoute();
  void selectActivity();
  void settingsPressed();
  void notesPressed();

  void touchesBegan_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void touchesEnded_withEvent(const ui::TouchSet& touches, ui::Event* event) override;
  void alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) override;

  // Parts, for the screen's tests and the chooser.
  ui::Label* topCaptionLabel(int slot) const { return topCaptionLabels_[static_cast<std::size_t>(slot)].get(); }
  ui::Label* dataLabel(int slot) const { return dataLabels_[static_cast<std::size_t>(slot)].get(); }
  ui::Label* botCaptionLabel(int slot) const { return botCaptionLabels_[static_cast<std::size_t>(slot)].get(); }
  ui::Button* startButton() const { return startButton_.get(); }
  ui::Button* stopButton() const { return stopButton_.get(); }
  ui::Button* continueButton() const { return continueButton_.get(); }
  ui::Button* doneButton() const { return doneButton_.get(); }
  ui::Button* resetButton() const { return resetButton_.get(); }
  SplitButton* routeButton() const { return routeButton_.get(); }
  SplitButton* activityButton() const { return activityButton_.get(); }
  ui::ImageView* gpsImageView() const { return gpsImageView_.get(); }
  ui::ActivityIndicatorView* gpsAIView() const { return gpsAIView_.get(); }
  ui::Label* statusLabel() const { return statusLabel_.get(); }
  ui::Label* badGPSTimeLabel() const { return badGPSTimeLabel_.get(); }
  ui::AlertView* waypointAlert() const;
  const gfx::Font& dataLabelBigFont() const { return dataLabelBigFont_; }
  const gfx::Font& dataLabelSmallFont() const { return dataLabelSmallFont_; }

 private:
  using Labels = std::array<std::shared_ptr<ui::Label>, kRunViewSlotCount>;
  // Fills every slot that shows the kind; `format` puts the value into the data label.
  template <class Format>
  void fillSlots(std::int32_t displayID, const std::string& top, Format format, const std::string& bottom);
  void setDataText(ui::Label* label, const std::string& text, bool adjustFontSize);
  // Puts the sign before the text, only when it shows a digit 1 to 9.
  void sign(std::string& text, bool negative, bool showPlus) const;
  // A time as the format functions write it.
  std::string timeIntervalText(double seconds, bool allowNegative, bool showPlus) const;

  std::shared_ptr<ui::Label> getCaptionLabelWithFrame(const gfx::Rect& frame);
  std::shared_ptr<ui::Label> getDataLabelWithFrame_enhanced(const gfx::Rect& frame, bool enhanced);
  std::shared_ptr<ui::Label> getGPSLabelWithFrame(const gfx::Rect& frame);
  std::shared_ptr<ui::Label> getBadGPSTimeLabelWithFrame(const gfx::Rect& frame);
  std::shared_ptr<ui::Label> getStatusLabelWithFrame(const gfx::Rect& frame);
  std::shared_ptr<ui::Button> getButtonWithFrame_image_title(const gfx::Rect& frame,
                                                             const std::shared_ptr<gfx::Image>& image,
                                                             const std::string& titleKey);
  std::shared_ptr<SplitButton> getSplitButtonWithFrame_image_highlight_title(
      const gfx::Rect& frame, const std::shared_ptr<gfx::Image>& image, const std::shared_ptr<gfx::Image>& highlight,
      const std::string& titleKey);
  void askWaypoint(const char* key, std::shared_ptr<ui::AlertView>* slot);

  RunViewDelegate* delegate_;
  bool createdSubviews_ = false;
  Labels topCaptionLabels_, dataLabels_, botCaptionLabels_;
  gfx::Color labelBackgroundColor_;
  gfx::Font captionLabelFont_, dataLabelBigFont_, dataLabelSmallFont_, buttonFont_, gpsLabelFont_, statusLabelFont_;
  gfx::Color captionLabelTextColor_, dataLabelTextColor_, dataLabelTextEnhancedColor_, buttonTitleColor_,
      gpsLabelTextColor_, statusLabelTextColor_;
  std::shared_ptr<ui::Button> startButton_, stopButton_, continueButton_, doneButton_, resetButton_;
  std::shared_ptr<SplitButton> routeButton_, activityButton_;
  gfx::Point gpsStatusCenter_;
  std::shared_ptr<ui::ImageView> gpsImageView_;
  std::shared_ptr<ui::ActivityIndicatorView> gpsAIView_;
  std::shared_ptr<ui::Label> gpsLabel_, gpsLabelWhenBadGPSTime_, badGPSTimeLabel_, statusLabel_,
      statusLabelWhenBadGPSTime_;
  float buttonMidY_ = 0;
  gfx::Point beganLocationInView_;
  std::shared_ptr<ui::AlertView> alertWaypointForward_, alertWaypointBackward_, alertWaypointSet_,
      alertWaypointClearAll_;
  std::optional<ns::Date> startPressedTime_;
  // The run time kind's stopped time and its text.
  struct StoppedText {
    bool valid = false;
    double seconds = 0;
    std::string text;
  } stoppedText_;
};

}  // namespace kelvo
