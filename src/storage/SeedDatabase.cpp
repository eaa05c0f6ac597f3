/*
 * Makes a new database file from one SQL script held in the binary, which creates the tables,
 * fills each single-row table with its key 1 row and adds the indexes. The builder refuses a path
 * that is already taken, opens a new SQLite file there, hands it to makePrivateIfInHome before any
 * table exists, runs the script as one transaction and closes the connection. Each failure leaves
 * through one local lambda, which reports it, closes the connection and removes the file if this
 * call made it. Nothing is kept between calls.
 */
#include "storage/SeedDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ns/HomeFiles.h"

namespace kelvo {

namespace {

// Schema version 140. Columns carry no DEFAULT, NOT NULL or foreign key: the
// code always writes the values. "Empty" text is '' (never NULL); the two
// announcement interval IDs are NULL on purpose.
constexpr const char* kSeedDatabaseSQL = R"SQL(
CREATE TABLE run (
  runID INTEGER PRIMARY KEY AUTOINCREMENT,
  routeID INTEGER,
  activityID INTEGER,
  startTime TIMESTAMP,
  startTimeZone TEXT,
  runTime DOUBLE,
  stoppedTime DOUBLE,
  badGPSTime DOUBLE,
  distance DOUBLE,
  ascent DOUBLE,
  descent DOUBLE,
  calories DOUBLE,
  maxSpeed DOUBLE,
  minPace DOUBLE,
  weight DOUBLE,
  official BOOLEAN,
  runEditFlags INTEGER,
  dontLoadRunData BOOLEAN,
  batteryUsage DOUBLE,
  competitorID INTEGER,
  pathOnly BOOLEAN,
  import BOOLEAN,
  importDict TEXT,
  stopDetection BOOLEAN,
  calendarEventID TEXT,
  coordinateHasSpeed BOOLEAN,
  altitudeHasDistanceDelta BOOLEAN,
  altitudeHasClimbSpeed BOOLEAN,
  userHash TEXT,
  dailymileEntryID TEXT,
  notes TEXT
);

CREATE TABLE route (
  routeID INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT,
  bmwEnabled BOOLEAN,
  competitorsEnabled BOOLEAN,
  officialEnabled BOOLEAN,
  showMapIcons BOOLEAN,
  showGraphsIcons BOOLEAN,
  officialDistance DOUBLE,
  officialTime DOUBLE,
  useOfficialDistance BOOLEAN
);

CREATE TABLE activity (
  activityID INTEGER PRIMARY KEY,
  type TEXT,
  name TEXT,
  speedBased BOOLEAN,
  distanceMeasure INTEGER,
  selected BOOLEAN,
  inSummaries BOOLEAN,
  filterLocations BOOLEAN,
  nameIsDefaultName BOOLEAN
);

CREATE TABLE activityType (
  activityTypeID INTEGER PRIMARY KEY,
  maxSpeed DOUBLE,
  rateTimeThreshold DOUBLE,
  rateDistanceThreshold DOUBLE,
  oldRateTimeThreshold DOUBLE,
  oldRateDistanceThreshold DOUBLE,
  stoppedTimeThreshold DOUBLE,
  stoppedDistanceThreshold DOUBLE,
  modified BOOLEAN,
  maxABDistance DOUBLE
);

CREATE TABLE competitor (
  competitorID INTEGER PRIMARY KEY AUTOINCREMENT,
  competitorIconID INTEGER,
  name TEXT,
  initials TEXT,
  share INTEGER
);

CREATE TABLE coordinate (
  runID INTEGER,
  sequenceID INTEGER,
  timeOffset DOUBLE,
  latitude DOUBLE,
  longitude DOUBLE,
  distanceDelta DOUBLE,
  speed DOUBLE,
  PRIMARY KEY (runID, sequenceID)
);

CREATE TABLE altitude (
  runID INTEGER,
  sequenceID INTEGER,
  timeOffset DOUBLE,
  altitude DOUBLE,
  distanceDelta DOUBLE,
  climbSpeed DOUBLE,
  PRIMARY KEY (runID, sequenceID)
);

CREATE TABLE runState (
  runID INTEGER,
  timeOffset DOUBLE,
  runState INTEGER
);

CREATE TABLE stopDetection (
  runID INTEGER,
  sequenceID INTEGER,
  timeOffset DOUBLE,
  action INTEGER,
  PRIMARY KEY (runID, sequenceID)
);

CREATE TABLE locationBlob (
  runID INTEGER,
  blobID INTEGER,
  blob BLOB,
  PRIMARY KEY (runID, blobID)
);

CREATE TABLE emailUpdatesMailbox (
  messageID INTEGER PRIMARY KEY AUTOINCREMENT,
  timestamp TIMESTAMP,
  subject TEXT,
  toList TEXT,
  message TEXT
);

CREATE TABLE voice (
  voiceID TEXT PRIMARY KEY,
  voiceLocale TEXT,
  voiceFileName TEXT,
  voiceSampleFileName TEXT,
  productIDSuffix TEXT,
  nameDict TEXT,
  descriptionDict TEXT
);

CREATE TABLE kelvo (
  key INTEGER PRIMARY KEY,
  dbVersion INTEGER,
  appLaunchCount INTEGER,
  selectedTabNumber INTEGER,
  tabOrder TEXT,
  runState INTEGER,
  currentRunID INTEGER,
  selectedRouteID INTEGER,
  appInstanceID TEXT,
  onStartPostID TEXT,
  noNoGPSWarning BOOLEAN,
  askedToFollow BOOLEAN,
  notes TEXT,
  lastImportCompetitorID INTEGER,
  selectedVoiceID TEXT
);
INSERT INTO kelvo (key, dbVersion, appLaunchCount, selectedTabNumber, tabOrder, runState, currentRunID,
  selectedRouteID, appInstanceID, onStartPostID, noNoGPSWarning, askedToFollow, notes, lastImportCompetitorID,
  selectedVoiceID)
VALUES (1, 140, 1, 0, '0,1,2,3,4,5,6,7,8', 0, -1, 0, '', '', 0, 0, '', -1, '');

CREATE TABLE settings (
  key INTEGER PRIMARY KEY,
  appDistanceMeasure INTEGER,
  appWeightMeasure INTEGER,
  bestRunHas INTEGER,
  proximitySensingEnabled BOOLEAN,
  landscapeModeEnabled BOOLEAN,
  weight DOUBLE,
  runViewSlots TEXT,
  remoteControl BOOLEAN,
  appMapType INTEGER,
  distanceMarkersEnabled BOOLEAN,
  graphsLimitEnabled BOOLEAN,
  badGPSTimeEnabled BOOLEAN,
  badGPSTimeTimeLimit DOUBLE,
  badGPSTimePercentTime INTEGER,
  appOffline BOOLEAN,
  batterySaverTime DOUBLE,
  stopDetection BOOLEAN,
  periodicMapUpload BOOLEAN,
  useLocationServices BOOLEAN,
  screenOn INTEGER,
  gpxImportUseLocalTimeZone BOOLEAN,
  newRouteOfficialDistance DOUBLE,
  newRouteOfficialTime DOUBLE,
  defaultRouteID INTEGER,
  importCompetitorMe BOOLEAN,
  appUseCalories BOOLEAN
);
INSERT INTO settings (key, appDistanceMeasure, appWeightMeasure, bestRunHas, proximitySensingEnabled,
  landscapeModeEnabled, weight, runViewSlots, remoteControl, appMapType, distanceMarkersEnabled, graphsLimitEnabled,
  badGPSTimeEnabled, badGPSTimeTimeLimit, badGPSTimePercentTime, appOffline, batterySaverTime, stopDetection,
  periodicMapUpload, useLocationServices, screenOn, gpxImportUseLocalTimeZone, newRouteOfficialDistance,
  newRouteOfficialTime, defaultRouteID, importCompetitorMe, appUseCalories)
VALUES (1, 1, 0, 0, 1, 1, 0.0, '7,9,10,13,15,0', 0, 0, 1, 1, 1, 300.0, 20, 0, 1800.0, 0, 1, 1, 0, 0, 0.0, 0.0, 0,
  0, 1);

CREATE TABLE support (
  key INTEGER PRIMARY KEY,
  debugMode BOOLEAN,
  showRunID BOOLEAN,
  demo BOOLEAN,
  demoRunID INTEGER,
  demoTimeRatio DOUBLE,
  fauxLocation BOOLEAN,
  fauxLocationRunID INTEGER,
  fauxlocationTimeRatio DOUBLE,
  locationRecords BOOLEAN
);
INSERT INTO support (key, debugMode, showRunID, demo, demoRunID, demoTimeRatio, fauxLocation, fauxLocationRunID,
  fauxlocationTimeRatio, locationRecords)
VALUES (1, 0, 0, 0, 0, 0.0, 0, 0, 1.0, 1);

CREATE TABLE register (
  key INTEGER PRIMARY KEY,
  status BOOLEAN,
  emailAddr TEXT,
  firstName TEXT,
  lastName TEXT,
  receiveNews BOOLEAN,
  regEmailAddr TEXT,
  emailEveryRun BOOLEAN
);
INSERT INTO register (key, status, emailAddr, firstName, lastName, receiveNews, regEmailAddr, emailEveryRun)
VALUES (1, 0, '', '', '', 1, '', 1);

CREATE TABLE announcements (
  key INTEGER PRIMARY KEY,
  remoteControl INTEGER,
  timeIntervalID INTEGER,
  distanceIntervalID INTEGER,
  onPassingEvent BOOLEAN,
  shorten BOOLEAN,
  volume DOUBLE,
  itemList TEXT,
  interruptMusic BOOLEAN
);
INSERT INTO announcements (key, remoteControl, timeIntervalID, distanceIntervalID, onPassingEvent, shorten, volume,
  itemList, interruptMusic)
VALUES (1, 1, NULL, NULL, 0, 0, 1.0, '-1', 0);

CREATE TABLE calendar (
  key INTEGER PRIMARY KEY,
  syncEnabled BOOL,
  calendarTitle TEXT,
  calendarType INTEGER,
  titleItems TEXT,
  noteItems TEXT,
  allDayEnabled BOOLEAN
);
INSERT INTO calendar (key, syncEnabled, calendarTitle, calendarType, titleItems, noteItems, allDayEnabled)
VALUES (1, 0, '', 0, '-1', '-1', 0);

CREATE TABLE twitter (
  key INTEGER PRIMARY KEY,
  requestToken TEXT,
  requestTokenSecret TEXT,
  accessToken TEXT,
  accessTokenSecret TEXT,
  userID TEXT,
  screenName TEXT,
  twitterEnabled BOOL,
  tweetOnStart BOOL,
  tweetOnStartItems TEXT,
  tweetOnStop BOOL,
  tweetOnStopItems TEXT,
  tweetOnContinue BOOL,
  tweetOnContinueItems TEXT,
  tweetOnDone BOOL,
  tweetOnDoneItems TEXT,
  tweetAtTimeInterval INTEGER,
  tweetAtTimeIntervalItems TEXT,
  tweetAtDistanceInterval INTEGER,
  tweetAtDistanceIntervalItems TEXT,
  twitterAnnouncementsType INTEGER,
  userWhiteList TEXT,
  promptOnDone BOOLEAN
);
INSERT INTO twitter (key, requestToken, requestTokenSecret, accessToken, accessTokenSecret, userID, screenName,
  twitterEnabled, tweetOnStart, tweetOnStartItems, tweetOnStop, tweetOnStopItems, tweetOnContinue,
  tweetOnContinueItems, tweetOnDone, tweetOnDoneItems, tweetAtTimeInterval, tweetAtTimeIntervalItems,
  tweetAtDistanceInterval, tweetAtDistanceIntervalItems, twitterAnnouncementsType, userWhiteList, promptOnDone)
VALUES (1, '', '', '', '', '', '', 1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', 1, '', 0);

CREATE TABLE facebook (
  key INTEGER PRIMARY KEY,
  facebookEnabled BOOL,
  userName TEXT,
  postOnStart BOOL,
  postOnStartItems TEXT,
  postOnStop BOOL,
  postOnStopItems TEXT,
  postOnContinue BOOL,
  postOnContinueItems TEXT,
  postOnDone BOOL,
  postOnDoneItems TEXT,
  postAtTimeInterval INTEGER,
  postAtTimeIntervalItems TEXT,
  postAtDistanceInterval INTEGER,
  postAtDistanceIntervalItems TEXT,
  facebookAnnouncementsType INTEGER,
  userWhiteList TEXT,
  promptOnDone BOOLEAN,
  accessToken TEXT,
  expirationInterval DOUBLE,
  uid TEXT
);
INSERT INTO facebook (key, facebookEnabled, userName, postOnStart, postOnStartItems, postOnStop, postOnStopItems,
  postOnContinue, postOnContinueItems, postOnDone, postOnDoneItems, postAtTimeInterval, postAtTimeIntervalItems,
  postAtDistanceInterval, postAtDistanceIntervalItems, facebookAnnouncementsType, userWhiteList, promptOnDone,
  accessToken, expirationInterval, uid)
VALUES (1, 1, '', 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', 1, '', 0, '', 0.0, '');

CREATE TABLE dailymile (
  key INTEGER PRIMARY KEY,
  dailymileEnabled BOOLEAN,
  accessToken TEXT,
  username TEXT,
  displayName TEXT,
  sendOnStart BOOLEAN,
  sendOnStartTitleItems TEXT,
  sendOnStartMessageItems TEXT,
  sendOnStop BOOLEAN,
  sendOnStopTitleItems TEXT,
  sendOnStopMessageItems TEXT,
  sendOnContinue BOOLEAN,
  sendOnContinueTitleItems TEXT,
  sendOnContinueMessageItems TEXT,
  sendOnDone BOOLEAN,
  sendOnDoneTitleItems TEXT,
  sendOnDoneMessageItems TEXT,
  sendAtTimeInterval INTEGER,
  sendAtTimeIntervalTitleItems TEXT,
  sendAtTimeIntervalMessageItems TEXT,
  sendAtDistanceInterval INTEGER,
  sendAtDistanceIntervalTitleItems TEXT,
  sendAtDistanceIntervalMessageItems TEXT,
  dailymileAnnouncementsType INTEGER,
  userWhiteList TEXT,
  promptOnDone BOOLEAN
);
INSERT INTO dailymile (key, dailymileEnabled, accessToken, username, displayName, sendOnStart, sendOnStartTitleItems,
  sendOnStartMessageItems, sendOnStop, sendOnStopTitleItems, sendOnStopMessageItems, sendOnContinue,
  sendOnContinueTitleItems, sendOnContinueMessageItems, sendOnDone, sendOnDoneTitleItems, sendOnDoneMessageItems,
  sendAtTimeInterval, sendAtTimeIntervalTitleItems, sendAtTimeIntervalMessageItems, sendAtDistanceInterval,
  sendAtDistanceIntervalTitleItems, sendAtDistanceIntervalMessageItems, dailymileAnnouncementsType, userWhiteList,
  promptOnDone)
VALUES (1, 1, '', '', '', 1, '-1', '-1', 0, '-1', '-1', 0, '-1', '-1', 1, '-1', '-1', 0, '-1', '-1', 0, '-1', '-1',
  1, '', 1);

CREATE TABLE emailUpdates (
  key INTEGER PRIMARY KEY,
  emailUpdatesEnabled BOOL,
  sendOnStart BOOL,
  sendOnStartItems TEXT,
  sendOnStop BOOL,
  sendOnStopItems TEXT,
  sendOnContinue BOOL,
  sendOnContinueItems TEXT,
  sendOnDone BOOL,
  sendOnDoneItems TEXT,
  sendAtTimeInterval INTEGER,
  sendAtTimeIntervalItems TEXT,
  sendAtDistanceInterval INTEGER,
  sendAtDistanceIntervalItems TEXT,
  toList TEXT,
  promptOnDone BOOLEAN,
  fromNoReply BOOLEAN
);
INSERT INTO emailUpdates (key, emailUpdatesEnabled, sendOnStart, sendOnStartItems, sendOnStop, sendOnStopItems,
  sendOnContinue, sendOnContinueItems, sendOnDone, sendOnDoneItems, sendAtTimeInterval, sendAtTimeIntervalItems,
  sendAtDistanceInterval, sendAtDistanceIntervalItems, toList, promptOnDone, fromNoReply)
VALUES (1, 1, 1, '-1', 0, '-1', 0, '-1', 1, '-1', 0, '-1', 0, '-1', '', 0, 0);

CREATE INDEX idxAltitudeRunIDSequenceID ON altitude (runID, sequenceID);
CREATE INDEX idxAltitudeRunIDTimeOffset ON altitude (runID, timeOffset);
CREATE INDEX idxCoordinateRunIDSequenceID ON coordinate (runID, sequenceID);
CREATE INDEX idxCoordinateRunIDTimeOffset ON coordinate (runID, timeOffset);
CREATE INDEX idxStopDetectionRunIDSequenceID ON stopDetection (runID, sequenceID);
CREATE INDEX idxStopDetectionRunIDTimeOffset ON stopDetection (runID, timeOffset);
CREATE INDEX idxLocationBlobRunIDBlobID ON locationBlob (runID, blobID);
CREATE INDEX idxRouteName ON route (name);
CREATE INDEX idxRunRunTime ON run (runTime);
CREATE INDEX idxRunStartTime ON run (startTime);
CREATE INDEX idxRunRouteID ON run (routeID);
CREATE INDEX idxRunStateRunIDTimeOffset ON runState (runID, timeOffset);
)SQL";

}  // namespace

const char* SeedDatabaseSQL() { return kSeedDatabaseSQL; }

// A change of format has to move the table text, the 140 in the kelvo row and the upgrade chain
// together. A file built here already says 140, the version the last step leaves behind, so no
// upgrade step would add a column forgotten in the script. The support row's ratios, 0.0 and 1.0,
// likewise have to agree with the two new-home constants in SettingsRows. The folder of the path
// must exist, as SQLite creates the file but no directories. A null errorMessage is accepted, and
// on success the string is left as it was.
bool createSeedDatabaseAtPath(const std::string& path, std::string* errorMessage) {
  // The flag `created` tells whether the file at the path is this call's own. The refusal of an
  // existing file passes false, which is what keeps somebody else's file from being removed; once
  // SQLite has been asked to create the file, the failures pass true. The message arrives as a
  // finished string, so text taken from sqlite3_errmsg, which belongs to the connection, has been
  // copied before the connection is closed here.
  auto fail = [&](sqlite3* db, const std::string& message, bool created) {
    if (errorMessage) *errorMessage = message;
    // The connection has to go before the file does: some systems refuse to delete an open file,
    // and on the others the connection would go on holding a file that no longer has a name.
    if (db) sqlite3_close(db);
    // Removing the file also makes a second attempt possible, because a leftover would be refused
    // at the next call as a file that exists already.
    if (created) {
      std::remove(path.c_str());
      // SQLite pairs a journal with its database by name alone, so one left here could be taken
      // for the journal of a later file at the same path. Normally there is none, and the result
      // of the removal is ignored for that reason.
      std::remove((path + "-journal").c_str());
    }
    // The constant result lets each failing step report, tidy up and leave the function in a
    // single return statement.
    return false;
  };
  // SQLite has no "create only if new" open flag, so refuse an existing file first.
  // Looked at, not opened: a FIFO there would hold an open.
  std::error_code ec;
  // symlink_status looks at the entry itself and does not follow a link. A link whose target is
  // missing therefore counts as existing and is refused, where an open would have created the file
  // at the far end of the link. If the look itself fails, for example in a folder that may not be
  // searched, the status is unknown and exists gives false; the open below then meets the problem
  // and reports it.
  if (std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
    return fail(nullptr, "the file exists already: " + path, false);
  sqlite3* db = nullptr;
  // Both flags are needed, since SQLite accepts CREATE only together with READWRITE. The last
  // argument picks the platform's default file layer.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a connection even when the open fails, so that its message can be
    // read, and that connection still has to be closed; this is why db goes to the lambda. It is
    // null only when there was no memory for it, and then the text comes from the result code
    // alone.
    return fail(db, std::string("cannot create ") + path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), true);
  }
  // SQLite makes the file with the umask; it will hold the accounts' credentials.
  ns::makePrivateIfInHome(path);
  // Nobody else opens the file until the caller moves it into place, and a half-built one is
  // removed, so a rollback journal buys nothing here; the commit still syncs the finished seed.
  // The journal mode is not stored in the file.
  std::string script = std::string("PRAGMA journal_mode=OFF;\nBEGIN TRANSACTION;\n") + kSeedDatabaseSQL + "COMMIT;\n";
  char* message = nullptr;
  rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // The message may be null even on an error, when SQLite had no memory for it; the general text
    // of the result code serves then.
    std::string text = message ? message : sqlite3_errstr(rc);
    // The text comes from SQLite's own allocator, so it goes back through sqlite3_free and not
    // free or delete, and only after the copy above was made.
    sqlite3_free(message);
    return fail(db, "cannot write the seed schema: " + text, true);
  }
  // The result counts here, unlike in the lambda: success promises the caller a finished file with
  // no connection on it, which is what a move into place needs. sqlite3_close answers SQLITE_BUSY
  // while statements are unfinished; sqlite3_exec finalizes its own, so none is expected.
  rc = sqlite3_close(db);
  // Null is passed in place of db so that the lambda does not close a second time, and the text
  // comes from sqlite3_errstr, which needs no connection.
  if (rc != SQLITE_OK) return fail(nullptr, std::string("cannot close the seed: ") + sqlite3_errstr(rc), true);
  return true;
}

}  // namespace kelvo
