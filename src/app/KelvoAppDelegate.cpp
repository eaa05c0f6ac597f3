// The staged launch and the release of all classes.
#include "app/KelvoAppDelegate.h"

#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

#include "announcements/Announcements.h"
#include "announcements/AudioList.h"
#include "announcements/RemoteControl.h"
#include "announcements/Speak.h"
#include "announcements/TXVoice.h"
#include "app/AppAnalytics.h"
#include "app/AppShellHost.h"
#include "app/Appirater.h"
#include "foundation/Analytics.h"
#include "foundation/Applog.h"
#include "foundation/Audio.h"
#include "foundation/Globals.h"
#include "foundation/Identity.h"
#include "foundation/NeighbourCalls.h"
#include "foundation/Units.h"
#include "foundation/ui/ActivityIndicatorAlertView.h"
#include "foundation/ui/NoButtonsAlertView.h"
#include "history/CalendarSettings.h"
#include "history/SupportModeBackgroundVC.h"
#include "messaging/AutoMessage.h"
#include "messaging/EmailUpdates.h"
#include "messaging/EmailUpdatesMailbox.h"
#include "messaging/ShareVC.h"
#include "ns/Calendar.h"
#include "ns/Clock.h"
#include "ns/DateFormatter.h"
#include "ns/FileManager.h"
#include "ns/Locale.h"
#include "ns/NotificationCenter.h"
#include "ns/NumberFormatter.h"
#include "recording/Model.h"
#include "runscreen/RunView.h"
#include "sensors/glue/SensorLink.h"
#include "social/dailymile/Dailymile.h"
#include "social/dailymile/DailymilePersonEntries.h"
#include "social/facebook/FacebookWall.h"
#include "social/facebook/TXFacebook.h"
#include "social/twitter/Twitter.h"
#include "social/twitter/TwitterFriendsTimeline.h"
#include "storage/Activity.h"
#include "storage/ActivityType.h"
#include "storage/Competitor.h"
#include "storage/Route.h"
#include "storage/Run.h"
#include "storage/RunAltitude.h"
#include "storage/RunCoords.h"
#include "storage/RunState.h"
#include "storage/RunStateLog.h"
#include "storage/RunStopDetection.h"
#include "storage/SQLStatement.h"
#include "storage/SQLTransaction.h"
#include "storage/SettingsRows.h"
#include "transfer/DownloadFile.h"
#include "transfer/Import.h"
#include "transfer/UploadFile.h"
#include "ui/Device.h"
#include "ui/Screen.h"

namespace kelvo {

// Brings the application up in five stages and takes it down again. A normal launch shows the
// window, decides how to go on, loads settings and classes from the database, slides the launch
// picture away and then starts the deferred work. Most stages end by queuing the next on perform_
// instead of calling it, which lets the run loop draw in between. Stage 2 can end the launch
// early, in support mode or when the database cannot be used. The globals carry what one stage
// found out to later ones, and gAppClassesInitialized tells the release how far the launch got.
std::int32_t gAccReadCount = 0;
bool gSupportModeRequest = false;
bool gAppInitStage2Called = false;
bool gDeviceHasNoGPS = false;
std::shared_ptr<SupportModeBackgroundVC> gSupportModeBackgroundVC;
std::shared_ptr<NoButtonsAlertView> gNoButtonAlert;
std::int32_t gDeviceOrientation = 0;

namespace {

// Set once stage 3 has initialised the classes: a launch that ended early (support
// mode, a newer database) must not have its release write into the database.
bool gAppClassesInitialized = false;

constexpr const char* kSupportModeMarker = "SupportMode.txt";
// In seconds, the unit of timeIntervalSinceDate, against which it is compared.
constexpr double kSupportModeWindow = 40.0;

std::string supportModeMarkerPath() { return ns::FileManager::documentsDirectory() + "/" + kSupportModeMarker; }

// A launch option may carry the URL as text or as a URL object's text.
std::optional<ns::URL> urlFromLaunchOptions(const ns::Value& options) {
  // Options that are no dictionary, or an entry that holds no text, give no URL, and the launch
  // then goes on as an ordinary one.
  if (options.type() != ns::Value::Type::Dict) return std::nullopt;
  const ns::Value& v = options["UIApplicationLaunchOptionsURLKey"];
  if (const std::string* text = v.asString()) return ns::URL::URLWithString(*text);
  return std::nullopt;
}

}  // namespace

KelvoAppDelegate::KelvoAppDelegate() {
  registerAppShellHost();
  // The centre keeps a callback holding a bare this, so the destructor has to remove the observer
  // before the object goes.
  ns::NotificationCenter::defaultCenter().addObserver(
      this, "UIApplicationDidBecomeActiveNotification",
      [this](const ns::Notification&) { uiApplicationDidBecomeActiveNotification(); });
}

// Takes this pointer back from the objects that were given it, as a later callback would reach a
// destroyed delegate. The accelerometer and the application are cleared only if they still point
// here, so a delegate set by someone else is left in place.
KelvoAppDelegate::~KelvoAppDelegate() {
  ns::NotificationCenter::defaultCenter().removeObserver(this);
  if (ui::Accelerometer::sharedAccelerometer().delegate() == this)
    ui::Accelerometer::sharedAccelerometer().setDelegate(nullptr);
  if (alertNoGPS_) alertNoGPS_->setDelegate(nullptr);
  if (tabBarController_) tabBarController_->setDelegate(nullptr);
  if (ui::Application::exists() && ui::Application::sharedApplication().delegate() == this) {
    ui::Application::sharedApplication().setDelegate(nullptr);
  }
}

// Null when there is no application object or when its delegate is of another type, so callers
// have to test the result.
KelvoAppDelegate* KelvoAppDelegate::shared() {
  if (!ui::Application::exists()) return nullptr;
  return dynamic_cast<KelvoAppDelegate*>(ui::Application::sharedApplication().delegate());
}

// ---- launch ----

std::optional<bool> KelvoAppDelegate::application_didFinishLaunchingWithOptions(ui::Application*,
                                                                                const ns::Value& options) {
  applog("KelvoAppDelegate didFinishLaunchingWithOptions", nullptr);
  launchOptions_ = options;
  // Only stored for now. Stage 5 announces it, once the classes have been initialised in stage 3.
  url_ = urlFromLaunchOptions(options);
  if (url_) applog("KelvoAppDelegate didFinishLaunchingWithOptions", "url=%@", url_->absoluteString());
  appInitStage1();
  return true;
}

// The half-second timer is the upper limit on the wait for the accelerometer. With a reading asked
// for every 0.01 s, three readings normally arrive long before it; if none come at all, the timer
// still carries the launch on.
void KelvoAppDelegate::appInitStage1() {
  launchStage_ = 1;
  ui::Application::sharedApplication().setStatusBarStyle(ui::kStatusBarStyleBlackOpaque);
  startReadingAccelerometer();
  window_ = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
  defaultImageView_ = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("Default.png"));
  window_->addSubview(defaultImageView_);
  window_->makeKeyAndVisible();
  perform_.after(0.5, "appInitStage2", [this] { appInitStage2(); });
}

void KelvoAppDelegate::startReadingAccelerometer() {
  ui::Accelerometer& acc = ui::Accelerometer::sharedAccelerometer();
  acc.setUpdateInterval(0.01);
  acc.setDelegate(this);
}

void KelvoAppDelegate::stopReadingAccelerometer() {
  ui::Accelerometer& acc = ui::Accelerometer::sharedAccelerometer();
  // Having the check here makes a repeated call harmless: both the reading callback and stage 2
  // call this.
  if (acc.delegate() == this) acc.setDelegate(nullptr);
}

// Looks for a device held upside down within the first three readings. One y of 0.75 or more is
// enough and ends the reading at once: -0.9 then 0.8 sets the request on the second reading. With
// -0.9, -0.9, 0.1 the third reading ends it by count, and no request is made.
void KelvoAppDelegate::accelerometer_didAccelerate(ui::Accelerometer*, const ui::Acceleration& acceleration) {
  ++gAccReadCount;
  bool upsideDown = acceleration.y >= 0.75;
  if (upsideDown) gSupportModeRequest = true;
  if (upsideDown || gAccReadCount >= 3) {
    stopReadingAccelerometer();
    // Queued, not called, so that stage 2 does not run inside the accelerometer's own callback.
    perform_.after(0, "appInitStage2", [this] { appInitStage2(); });
  }
}

// Chooses between three ways on: support mode, a halt at a database that cannot be used, or stage
// 3. The first two return without queuing anything further, so the later stages do not run and the
// classes stay uninitialised.
void KelvoAppDelegate::appInitStage2() {
  if (gAppInitStage2Called) return;
  gAppInitStage2Called = true;
  launchStage_ = 2;
  // The 0.5 s timer and the accelerometer both ask; only the first counts.
  perform_.cancel("appInitStage2");
  // When the timer won, the accelerometer is still delivering. A late upside-down reading would
  // otherwise set gSupportModeRequest after the decision below has been taken.
  stopReadingAccelerometer();

  bool multitasking = false;
  std::uint8_t model = GetDeviceModel(&multitasking);
  gBackgroundSupported = multitasking;
  gPhoneSimulator = model == 1;
  // Model 1 is also what sets gPhoneSimulator, so the simulator counts as having no GPS. Stage 5
  // therefore tests for the simulator separately before it warns.
  gDeviceHasNoGPS = model == 1 || model == 2 || model == 3 || model == 6;

  // Support mode takes two upside-down launches close together. The first finds no marker and
  // leaves an empty one; the second finds it and switches the mode on if it is less than 40 s old.
  // With a marker 12 s old the mode starts. With one 55 s old the marker is replaced, and this
  // launch counts as the first of a new pair.
  if (gSupportModeRequest) {
    ns::FileManager& fm = ns::FileManager::defaultManager();
    std::string marker = supportModeMarkerPath();
    // Looked at in the Documents the command holds, where it is made and removed.
    const std::string seen = ns::FileManager::documentsPathInUse(kSupportModeMarker);
    if (fm.fileExistsAtPath(seen)) {
      // An unreadable date counts as no marker.
      if (auto modified = fm.modificationDateAtPath(seen)) {
        double age = ns::Clock::now().timeIntervalSinceDate(*modified);
        // A negative age means that the clock was set back after the marker was made; such a
        // marker does not count.
        if (age >= 0 && age < kSupportModeWindow) gSupportMode = true;
      }
      // Removed whatever its age, so one marker serves one later launch at most, and a replacement
      // made below gets a fresh date.
      fm.removeItemAtPath(marker);
    }
    if (!gSupportMode) fm.createFileAtPath_contents(marker, ns::Data());
  }

  if (gSupportMode) {
    applog("KelvoAppDelegate appInitStage2", "support mode");
    UploadFile::removeAllUploads();
    animateCaseAway();
    gSupportModeBackgroundVC = std::make_shared<SupportModeBackgroundVC>();
    window_->addSubview(gSupportModeBackgroundVC->view());
    // Leaves before SQLStatement::classInit, so support mode comes up without the database layer
    // or the classes of stage 3.
    return;
  }

  UploadFile::promoteRestartUploads();
  UploadFile::createPostBodyFiles();
  SQLStatement::classInit();
  // A result of 2 halts the launch, 1 and 3 put up a busy alert first, and other values go
  // straight on. Stage 3 calls databaseMaintenance in each case that gets that far.
  std::int32_t maintenance = SQLStatement::databaseMaintenanceRequired();
  applog("KelvoAppDelegate appInitStage2", "databaseMaintenanceRequired=%d", maintenance);
  if (maintenance == 2) {
    // The alert has no buttons and no stage is queued after it, so the launch rests here. The
    // global keeps the alert alive after this method returns.
    gNoButtonAlert = std::make_shared<NoButtonsAlertView>(LocStr("DBDowngradeTitle"), LocStr("DBDowngradeMessage"));
    gNoButtonAlert->show();
    return;
  }
  if (maintenance == 1 || maintenance == 3) {
    aiaView_ = ActivityIndicatorAlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        LocStr("DBUpgradeTitle"), LocStr("DBUpgradeMessage"), nullptr, std::nullopt, {});
    if (aiaView_) aiaView_->show();
  }
  // The return to the run loop gives the busy alert a chance to appear before stage 3 occupies the
  // main thread.
  perform_.after(0, "appInitStage3", [this] { appInitStage3(); });
}

void KelvoAppDelegate::appInitStage3() {
  launchStage_ = 3;
  // From here on addOperation accepts work; before this point it drops what it is given.
  operationQueue_ = std::make_unique<ns::PerformQueue>();
  idleTimerRefCount_ = 0;
  // Has to come before loadAndInitClasses, which queries the tables that maintenance may have to
  // bring up to date.
  SQLStatement::databaseMaintenance();
  // A first launch stores dozens of default values, one statement each: in one
  // transaction they cost one journal and one round of syncs instead of one per row.
  SQLStatement::beginTransaction();
  SQLCommitAfter([this] { loadAndInitClasses(); });

  // Set only when stage 2 announced maintenance. It is taken down after the classes are loaded, so
  // it covers that wait as well.
  if (aiaView_) {
    aiaView_->dismissWithClickedButtonIndex_animated(0, true);
    aiaView_.reset();
  }

  ns::NotificationCenter::defaultCenter().addObserver(this, "UIDeviceOrientationDidChangeNotification",
                                                      [this](const ns::Notification&) { didRotate(); });
  ui::Device::currentDevice().setBatteryMonitoringEnabled(true);
  idleTimerCheck();

  if (defaultImageView_) defaultImageView_->removeFromSuperview();
  // The second picture takes over the member, and it is this view that stage 4 slides away.
  defaultImageView_ = std::make_shared<ui::ImageView>(gfx::Image::imageNamed("Default2.png"));
  window_->addSubview(defaultImageView_);
  perform_.after(0, "appInitStage4", [this] { appInitStage4(); });
}

// Settings come first, so the globals already hold the stored values when the classes initialise.
// The model state and the tabs wait until the classes are up. A class added here needs its
// counterpart in releaseClasses, whose order largely mirrors this one.
void KelvoAppDelegate::loadAndInitClasses() {
  loadPreferences();

  Model::classInit();
  Run::classInit();
  RunAltitude::classInit();
  RunCoords::classInit();
  RunStateLog::classInit();
  RunStopDetection::classInit();
  Model::loadLocationManager();
  ActivityType::classInit();
  Activity::classInit();
  Route::classInit();
  RunView::classInit();
  Audio::classInit();
  AudioList::classInit();
  Announcements::classInit();
  RemoteControl::classInit();
  Twitter::classInit();
  AutoMessage::classInit();
  TwitterFriendsTimeline::classInit();
  UploadFile::classInit();
  TXFacebook::classInit();
  FacebookWall::classInit();
  EmailUpdates::classInit();
  EmailUpdatesMailbox::classInit();
  CalendarSettings::classInit();
  Competitor::classInit();
  Import::classInit();
  Dailymile::classInit();
  DailymilePersonEntries::classInit();
  ShareVC::classInit();
  Speak::classInit();
  TXVoice::classInit();
  SensorLink::classInit();
  // Set before the model state is loaded: if that or tabInit throws, appRelease still releases the
  // classes. If a classInit above throws, the flag stays false and releaseClasses is skipped.
  gAppClassesInitialized = true;

  Model::loadModelState();
  tabInit();

  {
    // Read and then written back one higher, so a stored 4 becomes 5. Both statements fall within
    // the transaction begun in stage 3.
    SQLStatement read("SELECT appLaunchCount FROM kelvo WHERE key=1");
    read.step();
    std::int32_t count = read.columnInt();
    SQLStatement write("UPDATE kelvo SET appLaunchCount=? WHERE key=1");
    write.bindInt(count + 1);
    write.step();
  }
}

// Fills the settings globals from the database, or with defaults, then works out the clock style,
// the installation's ID and the decimal separator. These last three are done in either case.
void KelvoAppDelegate::loadPreferences() {
  // This one column stands for the whole layout: without it neither of the two queries below is
  // tried and the defaults are used.
  if (SQLStatement::column_inTable("appDistanceMeasure", "settings")) {
    {
      SQLStatement s(
          "SELECT appDistanceMeasure, appWeightMeasure, appUseCalories, bestRunHas, proximitySensingEnabled, "
          "landscapeModeEnabled, weight, remoteControl, appMapType, distanceMarkersEnabled, graphsLimitEnabled, "
          "badGPSTimeEnabled, badGPSTimeTimeLimit, badGPSTimePercentTime, appOffline, batterySaverTime, "
          "stopDetection, periodicMapUpload, useLocationServices, screenOn, gpxImportUseLocalTimeZone, "
          "newRouteOfficialDistance, newRouteOfficialTime, defaultRouteID, importCompetitorMe FROM settings "
          "WHERE key=1");
      s.step();
      // The column calls take no index and move along the row, so they must follow the order of
      // the SELECT list exactly: weight is the seventh name and the seventh read. A column added
      // to the query needs its read at the same place, or every later global takes its neighbour's
      // value.
      gAppDistanceMeasure = s.columnInt();
      gAppWeightMeasure = s.columnInt();
      gAppUseCalories = s.columnBOOL();
      gBestRunHas = s.columnInt();
      gProximitySensingEnabled = s.columnInt();
      gLandscapeModeEnabled = s.columnInt();
      gWeight = s.columnDouble();
      gRemoteControlEnabled = s.columnBOOL();
      gAppMapType = s.columnInt();
      gDistanceMarkersEnabled = s.columnBOOL();
      gGraphsLimitEnabled = s.columnBOOL();
      gBadGPSTimeEnabled = s.columnBOOL();
      gBadGPSTimeTimeLimit = s.columnDouble();
      gBadGPSTimePercentTime = s.columnInt();
      gAppOffline = s.columnBOOL();
      gBatterySaverTime = s.columnDouble();
      gStopDetectionEnabled = s.columnBOOL();
      gPeriodicMapUploadEnabled = s.columnBOOL();
      gUseLocationServices = s.columnBOOL();
      gScreenOn = s.columnInt();
      gGPXImportUseLocalTimeZone = s.columnBOOL();
      gNewRouteOfficialDistance = s.columnDouble();
      gNewRouteOfficialRunTime = s.columnDouble();
      gDefaultRouteID = s.columnInt();
      gImportCompetitorMe = s.columnBOOL();
    }
    {
      SQLStatement s(
          "SELECT debugMode, showRunID, demo, demoRunID, fauxLocation, fauxLocationRunID, locationRecords "
          "FROM support WHERE key=1");
      s.step();
      // The same rule of order ties these reads to the support query.
      gDebugMode = s.columnBOOL();
      gShowRunID = s.columnBOOL();
      gDemoEnabled = s.columnBOOL();
      gDemoRunID = s.columnInt();
      gFauxLMEnabled = s.columnBOOL();
      gFauxLMRunID = s.columnInt();
      gLocationRecordsEnabled = s.columnBOOL();
    }
    gDemoTimeRatio = SettingsRows::demoTimeRatio("KelvoAppDelegate loadPreferences");
    gFauxLMTimeRatio = SettingsRows::fauxLocationTimeRatio("KelvoAppDelegate loadPreferences");
  } else {
    resetGlobalsToDefaults();
  }

  {
    // 24-hour clock: whether 13:00 shows as "13" in the user's short time style.
    ns::Calendar calendar = ns::Calendar::currentCalendar();
    // The formatter is asked about a known time instead of a locale list being kept. One in the
    // afternoon gives "13:00" or "1:00 PM", and only the first contains "13". The date style is
    // None, so no part of the date can supply those digits.
    ns::DateComponents c;
    c.year = 2000;
    c.month = 1;
    c.day = 1;
    c.hour = 13;
    c.minute = 0;
    ns::DateFormatter f;
    f.setDateStyle(ns::DateFormatterStyle::None);
    f.setTimeStyle(ns::DateFormatterStyle::Short);
    auto date = calendar.dateFromComponents(c);
    // If no date can be made from the components, this settles on the 12-hour style.
    gUse24HourTime = date && f.stringFromDate(*date).find("13") != std::string::npos;
  }

  {
    SQLStatement s("SELECT appInstanceID FROM kelvo WHERE key=1");
    s.step();
    std::string id = s.columnNSString();
    // The ID is made once, when none is stored, and is read back unchanged on later launches.
    if (id.empty()) {
      std::string u = ui::Device::currentDevice().uniqueIdentifier();
      // Going through a 64-bit integer makes the narrowing well defined, wrapping past 32 bits; a
      // double too large for the target converted directly would be undefined behaviour. The
      // result always fills the eight hex digits of the format.
      std::uint32_t seconds =
          static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(ns::Clock::now().timeIntervalSince1970())));
      std::string h = ns::format("%08x", seconds);
      auto last4 = [](const std::string& t) { return t.size() >= 4 ? t.substr(t.size() - 4) : t; };
      auto first4 = [](const std::string& t) { return t.substr(0, 4); };
      // Device and time parts are interleaved. With a device identifier "AB12...89EF" and
      // 1300000000 seconds, which is 4d7c6d00, the pieces are 89EF, 6d00, 4d7c and AB12, giving
      // "89ef6d004d7cab12" once in lower case. An identifier shorter than four characters is used
      // whole at both ends.
      id = last4(u) + last4(h) + first4(h) + first4(u);
      // The cast to unsigned char is needed because tolower is undefined for negative values other
      // than EOF, which a plain char can hold.
      for (char& ch : id) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      SQLStatement w("UPDATE kelvo SET appInstanceID=?");
      w.bindNSString(id);
      w.step();
    }
    gAppInstanceID = id;
  }

  gDecimalSeparator = ns::NumberFormatter().decimalSeparator();
}

void KelvoAppDelegate::appInitStage4() {
  launchStage_ = 4;
  animateCaseAway();
}

// Shared by stage 4 and support mode. Outside support mode both paths lead to stage 5: directly
// through perform_ when there is no picture, otherwise through the callback at the end of the
// animation.
void KelvoAppDelegate::animateCaseAway() {
  if (!defaultImageView_) {
    if (!gSupportMode) perform_.after(0, "appInitStage5", [this] { appInitStage5(); });
    return;
  }
  window_->bringSubviewToFront(defaultImageView_.get());
  ui::View::beginAnimations_context("CaseAway", nullptr);
  ui::View::setAnimationDuration(0.5);
  // Has to be set between begin and commit to belong to this animation. Without the callback the
  // launch would stop at stage 4.
  ui::View::setAnimationDidStopSelector([this](const std::string& id, bool finished, void* context) {
    finishedCaseAnimation_finished_context(id, finished, context);
  });
  gfx::Rect frame = defaultImageView_->frame();
  // Only the top edge changes. As the frame is set inside the animation block, the picture slides
  // down over the half second instead of jumping.
  frame.origin.y = 480;
  defaultImageView_->setFrame(frame);
  ui::View::commitAnimations();
}

// The finished flag is ignored on purpose of the sequence: an animation cut short still removes
// the picture and moves the launch on. Support mode stops here, as its own view is already up.
void KelvoAppDelegate::finishedCaseAnimation_finished_context(const std::string&, bool, void*) {
  if (defaultImageView_) defaultImageView_->removeFromSuperview();
  defaultImageView_.reset();
  if (!gSupportMode) appInitStage5();
}

// Clears up after earlier imports, announces the launch URL, and then spreads the remaining work
// over the next seconds so that it does not all compete with the first screen.
void KelvoAppDelegate::appInitStage5() {
  launchStage_ = 5;
  // A path is passed on only for a file URL; with another scheme, or no URL at all, the call gets
  // nothing.
  Import::deleteUnfinishedImports(url_ && url_->scheme() == "file" ? std::optional<std::string>(url_->path())
                                                                   : std::nullopt);
  Import::deleteImports();
  // What a ride stored by a process that then ended still owes outside the database, before the uploads go.
  Run::finishOwedSharing();
  // The notification itself carries no URL; url_ has held it since the launch began.
  if (url_) ns::NotificationCenter::defaultCenter().post("ApplicationHandleOpenURLNotification");

  perform_.after(1.0, "updateTwitterFriendsTimeline", [this] { updateTwitterFriendsTimeline(); });
  perform_.after(2.0, "updateFacebookWall", [this] { updateFacebookWall(); });
  perform_.after(2.25, "updateDailymilePersonEntries", [this] { updateDailymilePersonEntries(); });
  perform_.after(2.5, "updateEmailUpdatesMailbox", [this] { updateEmailUpdatesMailbox(); });
  perform_.after(3.0, "landscapeInit", [this] { landscapeInit_inst(); });
  perform_.after(5.0, "analyticsInit", [this] { analyticsInit(); });
  // A waiting support upload starts at once. Otherwise uploads come last, two seconds after the
  // latest of the timers above.
  if (UploadFile::haveSupportUpload()) {
    startUploadingFiles();
  } else {
    perform_.after(7.0, "startUploadingFiles", [this] { startUploadingFiles(); });
  }

  if (auto selected = Activity::selectedActivity()) Activity::setSelectedActivityID(selected->activityID());
  SensorLink::connectSensorHeartRate();
  if (!gPhoneSimulator && !gAppOffline) Appirater::appLaunched();

  // Shown at each launch on such a device until noNoGPSWarning is stored, which the alert's second
  // button does.
  if (!gPhoneSimulator && gDeviceHasNoGPS) {
    SQLStatement s("SELECT noNoGPSWarning FROM kelvo WHERE key=1");
    s.step();
    if (!s.columnBOOL()) {
      // What cannot be recorded is called by the edition's own word for it.
      auto type = ActivityType::activityTypeWithID(ActivityType::appActivityTypeID());
      std::string message =
          type ? type->activityTypeLocStrWithFormat("DeviceHasNoGPSMessageFor%@") : LocStr("DeviceHasNoGPSMessage");
      alertNoGPS_ = std::make_shared<ui::AlertView>(LocStr("DeviceHasNoGPSTitle"), message, this, LocStr("OK"),
                                                    std::vector<std::string>{LocStr("LearnMoreButton")});
      alertNoGPS_->show();
    }
  }
}

// Index 0 is OK and index 1 is the button for learning more. Only the latter stores the flag and
// opens the help, so after OK the warning returns at the next launch.
void KelvoAppDelegate::alertView_clickedButtonAtIndex(ui::AlertView* alertView, std::int32_t buttonIndex) {
  if (alertView != alertNoGPS_.get()) return;
  if (buttonIndex == 1) {
    SQLStatement::executeWithSQL("UPDATE kelvo SET noNoGPSWarning=1 WHERE key=1");
    selectHelpTabWithAnchor("#gps-required");
  }
  // The delegate is cleared first because the alert may be held elsewhere too and outlive this
  // reference.
  alertNoGPS_->setDelegate(nullptr);
  alertNoGPS_.reset();
}

void KelvoAppDelegate::updateTwitterFriendsTimeline() { TwitterFriendsTimeline::updateAndShowAlertOnError(false); }
void KelvoAppDelegate::updateFacebookWall() { FacebookWall::updateAndShowAlertOnError(false); }
void KelvoAppDelegate::updateDailymilePersonEntries() { DailymilePersonEntries::updateAndShowAlertOnError(false); }
void KelvoAppDelegate::updateEmailUpdatesMailbox() { EmailUpdatesMailbox::update(); }
// Unlike the other classes, this one is initialised five seconds into stage 5, so code that runs
// earlier, an early release included, cannot count on it.
void KelvoAppDelegate::analyticsInit() { AppAnalytics::classInit(); }
void KelvoAppDelegate::startUploadingFiles() { UploadFile::uploadFiles(); }

// Prints, for each run with a state log, the stored running and stopped times beside those added
// up from the log. It changes nothing. The differences are absolute: 1800 s stored against 1795 s
// from the log shows as 5 s, without saying which is larger.
void KelvoAppDelegate::compareRunTimes() {
  SQLStatement s("SELECT runID, runTime, stoppedTime, distance, ascent, descent, calories FROM run ORDER BY runID");
  // Any result but a row ends the loop, an error as well as the end of the table.
  while (s.step() == SQLITE_ROW) {
    std::int32_t runID = s.columnInt();
    double oRun = s.columnDouble();
    double oStop = s.columnDouble();
    auto log = RunStateByTime::initWithRunID(runID);
    if (!log) continue;
    // Up to the end of the log: no offset lies beyond the largest double.
    double nRun = log->timeInState_atTime(RunStateRunning, 1e300);
    double nStop = log->timeInState_atTime(RunStateStopped, 1e300);
    auto text = [](double t) { return TimeIntervalFormatter::stringFromTimeInterval_unlimited(t, true); };
    std::printf("%s", ns::format("runID=%d, (oRun=%s, nRun=%s, dRun=%s), (oStop=%s, nStop=%s, dStop=%s)\n", runID,
                                 text(oRun), text(nRun), text(std::fabs(oRun - nRun)), text(oStop), text(nStop),
                                 text(std::fabs(oStop - nStop)))
                          .c_str());
  }
}

// ---- release ----

namespace {

// Runs each step of the release whatever the one before it did: a class left
// unreleased would go in the static destruction at exit, in an order that is
// not the application's (a statement outliving the statement registry). The
// first failure is raised once every step has run.
class ReleaseSteps {
 public:
  template <class F>
  void operator()(F&& step) {
    // Catches everything, including exceptions not derived from std::exception, and keeps only the
    // first; later ones are dropped.
    try {
      step();
    } catch (...) {
      if (!first_) first_ = std::current_exception();
    }
  }
  void raiseFirstFailure() {
    // The exchange empties the member before throwing, so a second call does not raise the same
    // failure again.
    if (first_) std::rethrow_exception(std::exchange(first_, nullptr));
  }

 private:
  std::exception_ptr first_;
};

}  // namespace

// Queues the work for a later turn instead of running it in the call. It is silently dropped when
// there is no delegate or no queue, that is before stage 3 and once releaseClasses has begun.
void KelvoAppDelegate::addOperation(std::function<void()> operation) {
  if (KelvoAppDelegate* delegate = shared(); delegate && delegate->operationQueue_)
    delegate->operationQueue_->after(0, "operation", std::move(operation));
}

// Releases in three layers: the classes, then Model, then SQLStatement, on which the others'
// statements depend. Each layer has its own check, so a launch that ended early releases just what
// it had set up, and a repeated call skips what is done.
void KelvoAppDelegate::appRelease(bool verbose) {
  ReleaseSteps step;
  if (gAppClassesInitialized) {
    // Cleared before the step runs, so a second call, even one made during the release, does not
    // go through the classes again.
    gAppClassesInitialized = false;
    step([] { releaseClasses(); });
  }
  if (!Model::classReleaseCalled() && Model::shared()) {
    if (verbose) applog("KelvoAppDelegate", "releasing Model");
    step([] { Model::classRelease(); });
  }
  if (!SQLStatement::classReleaseCalled()) {
    if (verbose) applog("KelvoAppDelegate", "releasing SQLStatement");
    step([] { SQLStatement::classRelease(); });
  }
  applog("KelvoAppDelegate appRelease", "application terminated");
  // Comes after the last log line, while failures wait until even the log has been released.
  applogRelease();
  step.raiseFirstFailure();
}

// Has its own ReleaseSteps, so one failing class does not keep the rest from being released. The
// first failure is thrown at the end, and the step in appRelease catches it and holds it until its
// own remaining layers are done.
void KelvoAppDelegate::releaseClasses() {
  ReleaseSteps step;
  step([] {
    if (KelvoAppDelegate* delegate = shared(); delegate && delegate->operationQueue_) {
      // Pending operations are cancelled before anything is released, as they could otherwise run
      // against classes already gone. With the queue reset, addOperation takes no more.
      delegate->operationQueue_->cancelAll();
      delegate->operationQueue_.reset();
    }
  });
  // Saved while the classes are still up; after the releases below, the state could no longer be
  // relied on.
  step([] { Model::saveModelState(); });
  step([] { AppAnalytics::noteServicesInUse(); });

  step([] { SensorLink::classRelease(); });
  step([] { TXVoice::classRelease(); });
  step([] { Speak::classRelease(); });
  step([] { ShareVC::classRelease(); });
  step([] { DailymilePersonEntries::classRelease(); });
  step([] { Dailymile::classRelease(); });
  step([] { Import::classRelease(); });
  step([] { Competitor::classRelease(); });
  step([] { CalendarSettings::classRelease(); });
  step([] { EmailUpdatesMailbox::classRelease(); });
  step([] { EmailUpdates::classRelease(); });
  step([] { FacebookWall::classRelease(); });
  step([] { TXFacebook::classRelease(); });
  step([] { DownloadFile::classRelease(); });
  step([] { UploadFile::classRelease(); });
  step([] { TwitterFriendsTimeline::classRelease(); });
  step([] { AutoMessage::classRelease(); });
  step([] { Twitter::classRelease(); });
  step([] { RemoteControl::classRelease(); });
  step([] { Announcements::classRelease(); });
  step([] { AudioList::classRelease(); });
  step([] { Audio::classRelease(); });
  step([] { AppAnalytics::classRelease(); });
  step([] { RunView::classRelease(); });
  step([] { Activity::classRelease(); });
  step([] { ActivityType::classRelease(); });
  step([] { Route::classRelease(); });
  step([] { RunStopDetection::classRelease(); });
  step([] { RunStateLog::classRelease(); });
  step([] { RunCoords::classRelease(); });
  step([] { RunAltitude::classRelease(); });
  step([] { Run::classRelease(); });
  step.raiseFirstFailure();
}

}  // namespace kelvo
