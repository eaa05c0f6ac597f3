/*
 * Keeps the form of each table at each schema version and answers questions about it: which
 * columns a table had at a version, which tables existed then, and what the single columns of a
 * list are. All of it rests on one constant array, sorted by version, where an entry holds from
 * its version until a later entry for the same name replaces it or ends it with a null list. The
 * version queries walk that array from the start and stop at the first entry that is too new, so
 * the sort order is part of their correctness. The list of tables is gathered by name first and
 * then filtered through the column query, so the two cannot differ on whether a table exists. The
 * column parser works on the text alone and accepts the null that the column query gives for an
 * absent table, so the two can be chained without a check between them. Nothing here changes after
 * start-up, and the calls can come in any order.
 */
#include "storage/SQLSchemaHistory.h"

#include <cctype>
#include <cstring>

namespace kelvo {

namespace {

// Every form every table has had, oldest first. The upgrade steps build their
// CREATE, ALTER and copy statements from these lists, so a step and the history
// cannot disagree. A null column list: the table does not exist from that
// version on. Tables renamed by a step appear under both names.
constexpr SQLTableForm kHistory[] = {
    // ---- version 1: what no step adds ----
    {1, "run",
     "runID INTEGER PRIMARY KEY, routeID INTEGER, startTimeUTC TIMESTAMP, startTimeZone TEXT, runTime DOUBLE, "
     "pauseTime DOUBLE, distance DOUBLE, elevationGain DOUBLE, inProgress BOOLEAN"},
    {1, "route", "routeID INTEGER PRIMARY KEY, selected BOOLEAN, name TEXT"},
    {1, "location",
     "runID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, altitude DOUBLE, "
     "horizontalAccuracy DOUBLE, verticalAccuracy DOUBLE"},
    {1, "coordinate", "runID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE"},
    {1, "altitude", "runID INTEGER, timeOffset DOUBLE, altitude DOUBLE"},
    {1, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, selectedTabIndex INTEGER, runState INTEGER, "
     "previousRunState INTEGER"},

    {2, "runState", "runID INTEGER, timeOffset DOUBLE, runState INTEGER"},
    {4, "run",
     "runID INTEGER PRIMARY KEY, routeID INTEGER, startTimeUTC TIMESTAMP, startTimeZone TEXT, runTime DOUBLE, "
     "pauseTime DOUBLE, distance DOUBLE, climb DOUBLE, inProgress BOOLEAN"},
    {4, "location",
     "runID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, altitude DOUBLE, "
     "hAccuracy DOUBLE, vAccuracy DOUBLE"},
    {6, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, previousRunState INTEGER, suspendUnderLock BOOLEAN"},
    {7, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTimeUTC TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, pauseTime DOUBLE, distance DOUBLE, climb DOUBLE, inProgress BOOLEAN"},
    {7, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, previousRunState INTEGER, suspendUnderLock BOOLEAN, lastStoppedRunID INTEGER"},
    {8, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, currentRunID INTEGER"},
    {8, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTimeUTC TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE"},
    {8, "route", "routeID INTEGER PRIMARY KEY AUTOINCREMENT, selected BOOLEAN, name TEXT"},
    {10, "route", nullptr},
    {10, "Route", "routeID INTEGER PRIMARY KEY AUTOINCREMENT, selected BOOLEAN, name TEXT, auto BOOLEAN"},
    {11, "Route", nullptr},
    {11, "route", "routeID INTEGER PRIMARY KEY AUTOINCREMENT, selected BOOLEAN, name TEXT, auto BOOLEAN"},
    {12, "map",
     "mapID INTEGER PRIMARY KEY, latitude DOUBLE, longitude DOUBLE, widthDegrees DOUBLE, "
     "heightDegrees DOUBLE, zoom int, lastUseTime TIMESTAMP"},
    {13, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, currentRunID INTEGER, tabOrder TEXT"},
    {14, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTimeUTC TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, stopPace DOUBLE, stopElevation DOUBLE"},
    {15, "settings", "key INTEGER PRIMARY KEY, metricUnits BOOLEAN, bestRunHas INTEGER"},
    {15, "debug",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, fauxLocation BOOLEAN, "
     "fauxLocationRunID INTEGER, fauxlocationTimeRatio DOUBLE"},
    {16, "route", "routeID INTEGER PRIMARY KEY AUTOINCREMENT, selected BOOLEAN, name TEXT"},
    {17, "map",
     "mapID INTEGER PRIMARY KEY, latitude DOUBLE, longitude DOUBLE, widthDegrees DOUBLE, "
     "heightDegrees DOUBLE, zoom int, fetchTime TIMESTAMP, lastUseTime TIMESTAMP"},
    {17, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, stopPace DOUBLE, stopElevation DOUBLE, "
     "excludeFromTotals BOOLEAN"},
    {18, "settings",
     "key INTEGER PRIMARY KEY, metricUnits BOOLEAN, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN"},
    {19, "activity", "activityID INTEGER PRIMARY KEY, type TEXT, name TEXT, mph BOOLEAN, distanceMeasure INTEGER"},
    {20, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, stopPace DOUBLE, stopElevation DOUBLE, "
     "activityID INTEGER"},
    {21, "activity",
     "activityID INTEGER PRIMARY KEY, type TEXT, name TEXT, speedBased BOOLEAN, distanceMeasure INTEGER"},
    {22, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER"},
    {23, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, currentRunID INTEGER, tabOrder TEXT, selectedActivityID INTEGER"},
    {24, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN"},
    {25, "activity",
     "activityID INTEGER PRIMARY KEY, type TEXT, name TEXT, speedBased BOOLEAN, distanceMeasure INTEGER, "
     "selected BOOLEAN, inSummaries BOOLEAN"},
    {25, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, currentRunID INTEGER, tabOrder TEXT"},
    {26, "map",
     "mapID INTEGER PRIMARY KEY, latitude DOUBLE, longitude DOUBLE, widthDegrees DOUBLE, "
     "heightDegrees DOUBLE, widthPixels DOUBLE, heightPixels DOUBLE, zoom int, fetchTime TIMESTAMP, "
     "lastUseTime TIMESTAMP"},
    {28, "register", "key INTEGER PRIMARY KEY, emailAddr TEXT, firstName TEXT, lastName TEXT"},
    {29, "register",
     "key INTEGER PRIMARY KEY, emailAddr TEXT, firstName TEXT, lastName TEXT, status BOOLEAN, "
     "optOutNews BOOLEAN"},
    {30, "register",
     "key INTEGER PRIMARY KEY, status BOOLEAN, emailAddr TEXT, firstName TEXT, lastName TEXT, "
     "receiveNews BOOLEAN, regEmailAddr TEXT"},
    {31, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, supportKey TEXT"},
    {32, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabIndex INTEGER, "
     "runState INTEGER, currentRunID INTEGER, tabOrder TEXT, selectedRouteID INTEGER"},
    {32, "route", "routeID INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT"},
    {33, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN"},
    {35, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN"},
    {36, "debug", nullptr},
    {36, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, fauxLocation BOOLEAN, "
     "fauxLocationRunID INTEGER, fauxlocationTimeRatio DOUBLE"},
    {37, "location",
     "runID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, altitude DOUBLE, "
     "hAccuracy DOUBLE, vAccuracy DOUBLE, demoWaypoint BOOLEAN"},
    {37, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, fauxLocation BOOLEAN, "
     "fauxLocationRunID INTEGER, fauxlocationTimeRatio DOUBLE, demoMode BOOLEAN"},
    {38, "location",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, "
     "altitude DOUBLE, hAccuracy DOUBLE, vAccuracy DOUBLE, demoWaypoint BOOLEAN, "
     "PRIMARY KEY (runID, sequenceID)"},
    {39, "route", "routeID INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, compareRuns BOOLEAN"},
    {40, "location",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, "
     "altitude DOUBLE, hAccuracy DOUBLE, vAccuracy DOUBLE, waypoint BOOLEAN, "
     "PRIMARY KEY (runID, sequenceID)"},
    {40, "coordinate",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, "
     "waypoint BOOLEAN, PRIMARY KEY (runID, sequenceID)"},
    {40, "altitude",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, altitude DOUBLE, waypoint BOOLEAN, "
     "PRIMARY KEY (runID, sequenceID)"},
    {41, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE"},
    {42, "coordinate",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, "
     "PRIMARY KEY (runID, sequenceID)"},
    {42, "altitude",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, altitude DOUBLE, "
     "PRIMARY KEY (runID, sequenceID)"},
    {43, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN"},
    {44, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER"},
    {46, "activity",
     "activityID INTEGER PRIMARY KEY, type TEXT, name TEXT, speedBased BOOLEAN, distanceMeasure INTEGER, "
     "selected BOOLEAN, inSummaries BOOLEAN, filterLocations BOOLEAN"},
    {47, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE"},
    {47, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER"},
    {48, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN"},
    {49, "coordinate",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, "
     "distanceDelta DOUBLE, PRIMARY KEY (runID, sequenceID)"},
    {50, "announcements",
     "key INTEGER PRIMARY KEY, onDemand BOOLEAN, every5Minutes BOOLEAN, everyMile BOOLEAN, "
     "onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {51, "announcements",
     "key INTEGER PRIMARY KEY, whenMusicPaused BOOLEAN, every5Minutes BOOLEAN, everyMile BOOLEAN, "
     "onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {51, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN"},
    {52, "announcements",
     "key INTEGER PRIMARY KEY, whenMusicPaused BOOLEAN, everyTimeInterval BOOLEAN, "
     "everyDistanceInterval BOOLEAN, timeInterval DOUBLE, distanceInterval DOUBLE, "
     "onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {53, "announcements",
     "key INTEGER PRIMARY KEY, whenMusicPaused BOOLEAN, everyTimeInterval BOOLEAN, "
     "everyDistanceInterval BOOLEAN, timeInterval DOUBLE, distanceInterval DOUBLE, "
     "onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT, voice INTEGER"},
    {53, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER"},
    {54, "announcements",
     "key INTEGER PRIMARY KEY, whenMusicPaused BOOLEAN, everyTimeInterval BOOLEAN, "
     "everyDistanceInterval BOOLEAN, timeInterval DOUBLE, distanceInterval DOUBLE, "
     "onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {55, "announcements",
     "key INTEGER PRIMARY KEY, whenMusicPaused BOOLEAN, timeInterval DOUBLE, "
     "distanceInterval DOUBLE, onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {56, "announcements",
     "key INTEGER PRIMARY KEY, whenMusicPaused BOOLEAN, timeIntervalID INTEGER, "
     "distanceIntervalID INTEGER, onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {57, "announcements",
     "key INTEGER PRIMARY KEY, remoteControl INTEGER, timeIntervalID INTEGER, "
     "distanceIntervalID INTEGER, onPassingEvent BOOLEAN, shorten BOOLEAN, itemList TEXT"},
    {58, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID"},
    {59, "announcements",
     "key INTEGER PRIMARY KEY, remoteControl INTEGER, timeIntervalID INTEGER, "
     "distanceIntervalID INTEGER, onPassingEvent BOOLEAN, shorten BOOLEAN, volume DOUBLE, "
     "itemList TEXT"},
    {60, "twitter", "key INTEGER PRIMARY KEY, requestToken TEXT, requestTokenSecret TEXT"},
    {61, "twitter",
     "key INTEGER PRIMARY KEY, requestToken TEXT, requestTokenSecret TEXT, accessToken TEXT, "
     "accessTokenSecret TEXT, userID TEXT, screenName TEXT"},
    {62, "twitter",
     "key INTEGER PRIMARY KEY, requestToken TEXT, requestTokenSecret TEXT, accessToken TEXT, "
     "accessTokenSecret TEXT, userID TEXT, screenName TEXT, twitterEnabled BOOL, tweetOnStart BOOL, "
     "tweetOnStartItems TEXT, tweetOnStop BOOL, tweetOnStopItems TEXT, tweetOnContinue BOOL, "
     "tweetOnContinueItems TEXT, tweetOnDone BOOL, tweetOnDoneItems TEXT, tweetAtTimeInterval INTEGER, "
     "tweetAtTimeIntervalItems TEXT, tweetAtDistanceInterval INTEGER, "
     "tweetAtDistanceIntervalItems TEXT, announceMentions BOOL"},
    {63, "twitter",
     "key INTEGER PRIMARY KEY, requestToken TEXT, requestTokenSecret TEXT, accessToken TEXT, "
     "accessTokenSecret TEXT, userID TEXT, screenName TEXT, twitterEnabled BOOL, tweetOnStart BOOL, "
     "tweetOnStartItems TEXT, tweetOnStop BOOL, tweetOnStopItems TEXT, tweetOnContinue BOOL, "
     "tweetOnContinueItems TEXT, tweetOnDone BOOL, tweetOnDoneItems TEXT, tweetAtTimeInterval INTEGER, "
     "tweetAtTimeIntervalItems TEXT, tweetAtDistanceInterval INTEGER, "
     "tweetAtDistanceIntervalItems TEXT, twitterAnnouncementsType INTEGER"},
    {64, "twitter",
     "key INTEGER PRIMARY KEY, requestToken TEXT, requestTokenSecret TEXT, accessToken TEXT, "
     "accessTokenSecret TEXT, userID TEXT, screenName TEXT, twitterEnabled BOOL, tweetOnStart BOOL, "
     "tweetOnStartItems TEXT, tweetOnStop BOOL, tweetOnStopItems TEXT, tweetOnContinue BOOL, "
     "tweetOnContinueItems TEXT, tweetOnDone BOOL, tweetOnDoneItems TEXT, tweetAtTimeInterval INTEGER, "
     "tweetAtTimeIntervalItems TEXT, tweetAtDistanceInterval INTEGER, "
     "tweetAtDistanceIntervalItems TEXT, twitterAnnouncementsType INTEGER, userWhiteList TEXT"},
    {65, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID, appInstanceID TEXT"},
    {66, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN, "
     "userHash TEXT"},
    {68, "activity",
     "activityID INTEGER PRIMARY KEY, type TEXT, name TEXT, speedBased BOOLEAN, distanceMeasure INTEGER, "
     "selected BOOLEAN, inSummaries BOOLEAN, filterLocations BOOLEAN, nameIsType BOOLEAN"},
    {69, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN, langFlags INTEGER"},
    {71, "register",
     "key INTEGER PRIMARY KEY, status BOOLEAN, emailAddr TEXT, firstName TEXT, lastName TEXT, "
     "receiveNews BOOLEAN, regEmailAddr TEXT, emailEveryRun BOOLEAN"},
    {72, "facebook",
     "key INTEGER PRIMARY KEY, facebookEnabled BOOL, userName TEXT, postOnStart BOOL, "
     "postOnStartItems TEXT, postOnDone BOOL, postOnDoneItems TEXT"},
    {73, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN, "
     "userHash TEXT, notes TEXT"},
    {74, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN"},
    {75, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN, "
     "graphsLimitEnabled BOOLEAN"},
    {76, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN, "
     "userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE"},
    {77, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN, "
     "userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, badGPSTime DOUBLE"},
    {78, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN, "
     "graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN"},
    {79, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN, "
     "userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, badGPSTime DOUBLE, batteryUsage DOUBLE"},
    {81, "locationBlob", "runID INTEGER, blobID INTEGER, blob BLOB, PRIMARY KEY (runID, blobID)"},
    {82, "activityType",
     "activityTypeID INTEGER PRIMARY KEY, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, "
     "rateDistanceThreshold DOUBLE, stoppedTimeThreshold DOUBLE, "
     "stoppedLocationCountThreshold INTEGER, stoppedDistanceThreshold DOUBLE, modified BOOLEAN"},
    {83, "facebook",
     "key INTEGER PRIMARY KEY, facebookEnabled BOOL, userName TEXT, postOnStart BOOL, "
     "postOnStartItems TEXT, postOnStop BOOL, postOnStopItems TEXT, postOnContinue BOOL, "
     "postOnContinueItems TEXT, postOnDone BOOL, postOnDoneItems TEXT, postAtTimeInterval INTEGER, "
     "postAtTimeIntervalItems TEXT, postAtDistanceInterval INTEGER, postAtDistanceIntervalItems TEXT, "
     "facebookAnnouncementsType INTEGER, userWhiteList TEXT"},
    {83, "email",
     "key INTEGER PRIMARY KEY, emailEnabled BOOL, emailOnStart BOOL, emailOnStartItems TEXT, "
     "emailOnStop BOOL, emailOnStopItems TEXT, emailOnContinue BOOL, emailOnContinueItems TEXT, "
     "emailOnDone BOOL, emailOnDoneItems TEXT, emailAtTimeInterval INTEGER, "
     "emailAtTimeIntervalItems TEXT, emailAtDistanceInterval INTEGER, emailAtDistanceIntervalItems TEXT, "
     "toList TEXT"},
    {84, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN, langFlags INTEGER, facebookEnabled BOOLEAN"},
    {85, "location", nullptr},
    {86, "email", nullptr},
    {86, "autoEmail",
     "key INTEGER PRIMARY KEY, autoEmailEnabled BOOL, sendOnStart BOOL, sendOnStartItems TEXT, "
     "sendOnStop BOOL, sendOnStopItems TEXT, sendOnContinue BOOL, sendOnContinueItems TEXT, "
     "sendOnDone BOOL, sendOnDoneItems TEXT, sendAtTimeInterval INTEGER, "
     "sendAtTimeIntervalItems TEXT, sendAtDistanceInterval INTEGER, sendAtDistanceIntervalItems TEXT, "
     "toList TEXT"},
    {87, "autoEmail", nullptr},
    {87, "emailUpdates",
     "key INTEGER PRIMARY KEY, emailUpdatesEnabled BOOL, sendOnStart BOOL, sendOnStartItems TEXT, "
     "sendOnStop BOOL, sendOnStopItems TEXT, sendOnContinue BOOL, sendOnContinueItems TEXT, "
     "sendOnDone BOOL, sendOnDoneItems TEXT, sendAtTimeInterval INTEGER, "
     "sendAtTimeIntervalItems TEXT, sendAtDistanceInterval INTEGER, "
     "sendAtDistanceIntervalItems TEXT, toList TEXT"},
    {87, "emailUpdatesMailbox", "messageID INTEGER PRIMARY KEY, timestamp TIMESTAMP, toList TEXT, message TEXT"},
    {88, "map", nullptr},
    {88, "emailUpdatesMailbox",
     "messageID INTEGER PRIMARY KEY AUTOINCREMENT, timestamp TIMESTAMP, subject TEXT, "
     "toList TEXT, message TEXT"},
    {89, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID, appInstanceID TEXT, "
     "onStartPostID TEXT"},
    {90, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN, "
     "graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, badGPSTimeTimeLimit DOUBLE, "
     "badGPSTimePercentTime INTEGER"},
    {91, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN"},
    {92, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN, facebookEnabled BOOLEAN"},
    {93, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN, "
     "graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, badGPSTimeTimeLimit DOUBLE, "
     "badGPSTimePercentTime INTEGER, appOffline BOOLEAN"},
    {95, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, bestRunHas INTEGER, "
     "proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, distanceMarkersEnabled BOOLEAN, "
     "graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, badGPSTimeTimeLimit DOUBLE, "
     "badGPSTimePercentTime INTEGER, appOffline BOOLEAN, batterySaverTime DOUBLE"},
    {96, "announcements",
     "key INTEGER PRIMARY KEY, remoteControl INTEGER, timeIntervalID INTEGER, "
     "distanceIntervalID INTEGER, onPassingEvent BOOLEAN, shorten BOOLEAN, volume DOUBLE, "
     "itemList TEXT, interruptMusic BOOLEAN"},
    {96, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, dontLoadRunData BOOLEAN, "
     "userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, badGPSTime DOUBLE, batteryUsage DOUBLE, "
     "competitorID INTEGER"},
    {97, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID INTEGER, appInstanceID TEXT, "
     "onStartPostID TEXT, noNoGPSWarning BOOLEAN"},
    {98, "activityType",
     "activityTypeID INTEGER PRIMARY KEY, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, "
     "rateDistanceThreshold DOUBLE, stoppedTimeThreshold DOUBLE, "
     "stoppedLocationCountThreshold INTEGER, stoppedDistanceThreshold DOUBLE, modified BOOLEAN, "
     "maxABDistance DOUBLE"},
    {99, "competitor",
     "competitorID INTEGER PRIMARY KEY AUTOINCREMENT, competitorIconID INTEGER, firstName TEXT, "
     "lastName TEXT"},
    {100, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN"},
    {100, "stopDetection",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, stopped BOOLEAN, "
     "PRIMARY KEY (runID, sequenceID)"},
    {100, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, "
     "dontLoadRunData BOOLEAN, userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, "
     "badGPSTime DOUBLE, batteryUsage DOUBLE, competitorID INTEGER, stopDetection BOOLEAN"},
    {101, "activityType",
     "activityTypeID INTEGER PRIMARY KEY, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, "
     "rateDistanceThreshold DOUBLE, minStoppedTimeThreshold DOUBLE, "
     "stoppedLocationCountThreshold INTEGER, stoppedDistanceThreshold DOUBLE, modified BOOLEAN, "
     "maxABDistance DOUBLE, maxStoppedTimeThreshold DOUBLE"},
    {102, "activityType",
     "activityTypeID INTEGER PRIMARY KEY, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, "
     "rateDistanceThreshold DOUBLE, stoppedTimeThreshold DOUBLE, stoppedDistanceThreshold DOUBLE, "
     "modified BOOLEAN, maxABDistance DOUBLE"},
    {103, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN"},
    {104, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN"},
    {105, "calendar", "key INTEGER PRIMARY KEY, syncEnabled BOOL, calendar TEXT, titleItems TEXT, noteItems TEXT"},
    {105, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, "
     "dontLoadRunData BOOLEAN, userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, "
     "badGPSTime DOUBLE, batteryUsage DOUBLE, competitorID INTEGER, stopDetection BOOLEAN, "
     "calendarEventID TEXT"},
    {106, "calendar",
     "key INTEGER PRIMARY KEY, syncEnabled BOOL, calendar TEXT, titleItems TEXT, noteItems TEXT, "
     "allDayEnabled BOOLEAN"},
    {107, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, "
     "dontLoadRunData BOOLEAN, userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, "
     "badGPSTime DOUBLE, batteryUsage DOUBLE, competitorID INTEGER, stopDetection BOOLEAN, "
     "calendarEventID TEXT, pathOnly BOOLEAN, import BOOLEAN, importDict TEXT"},
    {107, "competitor",
     "competitorID INTEGER PRIMARY KEY AUTOINCREMENT, competitorIconID INTEGER, name TEXT, "
     "share BOOLEAN"},
    {108, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER"},
    {108, "competitor",
     "competitorID INTEGER PRIMARY KEY AUTOINCREMENT, competitorIconID INTEGER, name TEXT, "
     "shortName TEXT, share BOOLEAN"},
    {109, "calendar",
     "key INTEGER PRIMARY KEY, syncEnabled BOOL, calendarTitle TEXT, calendarType INTEGER, "
     "titleItems TEXT, noteItems TEXT, allDayEnabled BOOLEAN"},
    {110, "activity",
     "activityID INTEGER PRIMARY KEY, type TEXT, name TEXT, speedBased BOOLEAN, "
     "distanceMeasure INTEGER, selected BOOLEAN, inSummaries BOOLEAN, filterLocations BOOLEAN, "
     "nameIsDefaultName BOOLEAN"},
    {111, "competitor",
     "competitorID INTEGER PRIMARY KEY AUTOINCREMENT, competitorIconID INTEGER, name TEXT, "
     "initials TEXT, share INTEGER"},
    {112, "altitude",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, altitude DOUBLE, distanceDelta DOUBLE, "
     "PRIMARY KEY (runID, sequenceID)"},
    {113, "route",
     "routeID INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, bmwEnabled BOOLEAN, "
     "competitorsEnabled BOOLEAN, officialRouteEnabled BOOLEAN, showMapIcons BOOLEAN, "
     "showGraphsIcons BOOLEAN"},
    {114, "altitude",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, altitude DOUBLE, distanceDelta DOUBLE, "
     "climbSpeed DOUBLE, PRIMARY KEY (runID, sequenceID)"},
    {114, "coordinate",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, latitude DOUBLE, longitude DOUBLE, "
     "distanceDelta DOUBLE, speed DOUBLE, PRIMARY KEY (runID, sequenceID)"},
    {115, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, climb DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, "
     "dontLoadRunData BOOLEAN, userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, "
     "badGPSTime DOUBLE, batteryUsage DOUBLE, competitorID INTEGER, stopDetection BOOLEAN, "
     "calendarEventID TEXT, pathOnly BOOLEAN, import BOOLEAN, importDict TEXT, "
     "coordinateHasSpeed BOOLEAN, altitudeHasDistanceDelta BOOLEAN, altitudeHasClimbSpeed BOOLEAN"},
    {115, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN"},
    {116, "activityType",
     "activityTypeID INTEGER PRIMARY KEY, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, "
     "oldRateTimeThreshold DOUBLE, oldRateDistanceThreshold DOUBLE, stoppedTimeThreshold DOUBLE, "
     "stoppedDistanceThreshold DOUBLE, modified BOOLEAN, maxABDistance DOUBLE"},
    {117, "stopDetection",
     "runID INTEGER, sequenceID INTEGER, timeOffset DOUBLE, action INTEGER, "
     "PRIMARY KEY (runID, sequenceID)"},
    {118, "route",
     "routeID INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, bmwEnabled BOOLEAN, "
     "competitorsEnabled BOOLEAN, officialRouteEnabled BOOLEAN, showMapIcons BOOLEAN, "
     "showGraphsIcons BOOLEAN, officialDistance DOUBLE, officialTime DOUBLE"},
    {118, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN, "
     "newRouteOfficialDistance DOUBLE, newRouteOfficialTime DOUBLE"},
    {119, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewDisplay INTEGER, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN, "
     "newRouteOfficialDistance DOUBLE, newRouteOfficialTime DOUBLE, defaultRouteID INTEGER"},
    {120, "route",
     "routeID INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, bmwEnabled BOOLEAN, "
     "competitorsEnabled BOOLEAN, officialRouteEnabled BOOLEAN, showMapIcons BOOLEAN, "
     "showGraphsIcons BOOLEAN, officialDistance DOUBLE, officialTime DOUBLE, useOfficialDistance BOOLEAN"},
    {121, "activityType",
     "activityTypeID INTEGER PRIMARY KEY, maxSpeed DOUBLE, rateTimeThreshold DOUBLE, "
     "rateDistanceThreshold DOUBLE, oldRateTimeThreshold DOUBLE, oldRateDistanceThreshold DOUBLE, "
     "stoppedTimeThreshold DOUBLE, stoppedDistanceThreshold DOUBLE, modified BOOLEAN, "
     "maxABDistance DOUBLE"},
    {122, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewSlots TEXT, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN, "
     "newRouteOfficialDistance DOUBLE, newRouteOfficialTime DOUBLE, defaultRouteID INTEGER"},
    {123, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stopTime DOUBLE, distance DOUBLE, ascent DOUBLE, descent DOUBLE, activityID INTEGER, "
     "officialRoute BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, "
     "dontLoadRunData BOOLEAN, userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, "
     "badGPSTime DOUBLE, batteryUsage DOUBLE, competitorID INTEGER, stopDetection BOOLEAN, "
     "calendarEventID TEXT, pathOnly BOOLEAN, import BOOLEAN, importDict TEXT, "
     "coordinateHasSpeed BOOLEAN, altitudeHasDistanceDelta BOOLEAN, altitudeHasClimbSpeed BOOLEAN"},
    {124, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID INTEGER, "
     "appInstanceID TEXT, onStartPostID TEXT, noNoGPSWarning BOOLEAN, askedToFollow BOOLEAN"},
    {125, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID INTEGER, "
     "appInstanceID TEXT, onStartPostID TEXT, noNoGPSWarning BOOLEAN, askedToFollow BOOLEAN, notes TEXT"},
    {126, "dailymile", "key INTEGER PRIMARY KEY, dailymileEnabled BOOLEAN, accessToken TEXT, displayName TEXT"},
    {127, "dailymile",
     "key INTEGER PRIMARY KEY, dailymileEnabled BOOLEAN, accessToken TEXT, displayName TEXT, "
     "sendOnStart BOOLEAN, sendOnStartTitleItems TEXT, sendOnStartMessageItems TEXT, "
     "sendOnDone BOOLEAN, sendOnDoneTitleItems TEXT, sendOnDoneMessageItems TEXT"},
    {128, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, startTime TIMESTAMP, startTimeZone TEXT, "
     "runTime DOUBLE, stoppedTime DOUBLE, distance DOUBLE, ascent DOUBLE, descent DOUBLE, "
     "activityID INTEGER, official BOOLEAN, runEditFlags INTEGER, calories DOUBLE, weight DOUBLE, "
     "dontLoadRunData BOOLEAN, userHash TEXT, notes TEXT, maxSpeed DOUBLE, minPace DOUBLE, "
     "badGPSTime DOUBLE, batteryUsage DOUBLE, competitorID INTEGER, stopDetection BOOLEAN, "
     "calendarEventID TEXT, pathOnly BOOLEAN, import BOOLEAN, importDict TEXT, "
     "coordinateHasSpeed BOOLEAN, altitudeHasDistanceDelta BOOLEAN, altitudeHasClimbSpeed BOOLEAN, "
     "dailymileFeelID INTEGER"},
    {128, "route",
     "routeID INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, bmwEnabled BOOLEAN, "
     "competitorsEnabled BOOLEAN, officialEnabled BOOLEAN, showMapIcons BOOLEAN, "
     "showGraphsIcons BOOLEAN, officialDistance DOUBLE, officialTime DOUBLE, useOfficialDistance BOOLEAN"},
    {129, "dailymile",
     "key INTEGER PRIMARY KEY, dailymileEnabled BOOLEAN, accessToken TEXT, displayName TEXT, "
     "sendOnStart BOOLEAN, sendOnStartTitleItems TEXT, sendOnStartMessageItems TEXT, "
     "sendOnDone BOOLEAN, sendOnDoneTitleItems TEXT, sendOnDoneMessageItems TEXT, "
     "dailymileAnnouncementsType INTEGER, userWhiteList TEXT"},
    {129, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN, dailymileEnabled BOOLEAN"},
    {130, "dailymile",
     "key INTEGER PRIMARY KEY, dailymileEnabled BOOLEAN, accessToken TEXT, username TEXT, "
     "displayName TEXT, sendOnStart BOOLEAN, sendOnStartTitleItems TEXT, "
     "sendOnStartMessageItems TEXT, sendOnDone BOOLEAN, sendOnDoneTitleItems TEXT, "
     "sendOnDoneMessageItems TEXT, dailymileAnnouncementsType INTEGER, userWhiteList TEXT"},
    {131, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewSlots TEXT, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN, "
     "newRouteOfficialDistance DOUBLE, newRouteOfficialTime DOUBLE, defaultRouteID INTEGER, "
     "importCompetitorMe BOOLEAN"},
    {132, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID INTEGER, "
     "appInstanceID TEXT, onStartPostID TEXT, noNoGPSWarning BOOLEAN, askedToFollow BOOLEAN, notes TEXT, "
     "lastImportCompetitorID INTEGER"},
    // The final forms of dailymile (without promptOnDone, which the next step
    // adds), run and support.
    {133, "dailymile",
     "key INTEGER PRIMARY KEY, dailymileEnabled BOOLEAN, accessToken TEXT, username TEXT, "
     "displayName TEXT, sendOnStart BOOLEAN, sendOnStartTitleItems TEXT, "
     "sendOnStartMessageItems TEXT, sendOnStop BOOLEAN, sendOnStopTitleItems TEXT, "
     "sendOnStopMessageItems TEXT, sendOnContinue BOOLEAN, sendOnContinueTitleItems TEXT, "
     "sendOnContinueMessageItems TEXT, sendOnDone BOOLEAN, sendOnDoneTitleItems TEXT, "
     "sendOnDoneMessageItems TEXT, sendAtTimeInterval INTEGER, sendAtTimeIntervalTitleItems TEXT, "
     "sendAtTimeIntervalMessageItems TEXT, sendAtDistanceInterval INTEGER, "
     "sendAtDistanceIntervalTitleItems TEXT, sendAtDistanceIntervalMessageItems TEXT, "
     "dailymileAnnouncementsType INTEGER, userWhiteList TEXT"},
    {133, "run",
     "runID INTEGER PRIMARY KEY AUTOINCREMENT, routeID INTEGER, activityID INTEGER, startTime TIMESTAMP, "
     "startTimeZone TEXT, runTime DOUBLE, stoppedTime DOUBLE, badGPSTime DOUBLE, distance DOUBLE, "
     "ascent DOUBLE, descent DOUBLE, calories DOUBLE, maxSpeed DOUBLE, minPace DOUBLE, weight DOUBLE, "
     "official BOOLEAN, runEditFlags INTEGER, dontLoadRunData BOOLEAN, batteryUsage DOUBLE, "
     "competitorID INTEGER, pathOnly BOOLEAN, import BOOLEAN, importDict TEXT, stopDetection BOOLEAN, "
     "calendarEventID TEXT, coordinateHasSpeed BOOLEAN, altitudeHasDistanceDelta BOOLEAN, "
     "altitudeHasClimbSpeed BOOLEAN, userHash TEXT, dailymileEntryID TEXT, notes TEXT"},
    {133, "support",
     "key INTEGER PRIMARY KEY, debugMode BOOLEAN, showRunID BOOLEAN, demo BOOLEAN, demoRunID INTEGER, "
     "demoTimeRatio DOUBLE, fauxLocation BOOLEAN, fauxLocationRunID INTEGER, "
     "fauxlocationTimeRatio DOUBLE, locationRecords BOOLEAN"},
    {134, "twitter",
     "key INTEGER PRIMARY KEY, requestToken TEXT, requestTokenSecret TEXT, accessToken TEXT, "
     "accessTokenSecret TEXT, userID TEXT, screenName TEXT, twitterEnabled BOOL, tweetOnStart BOOL, "
     "tweetOnStartItems TEXT, tweetOnStop BOOL, tweetOnStopItems TEXT, tweetOnContinue BOOL, "
     "tweetOnContinueItems TEXT, tweetOnDone BOOL, tweetOnDoneItems TEXT, tweetAtTimeInterval INTEGER, "
     "tweetAtTimeIntervalItems TEXT, tweetAtDistanceInterval INTEGER, "
     "tweetAtDistanceIntervalItems TEXT, twitterAnnouncementsType INTEGER, userWhiteList TEXT, "
     "promptOnDone BOOLEAN"},
    {134, "facebook",
     "key INTEGER PRIMARY KEY, facebookEnabled BOOL, userName TEXT, postOnStart BOOL, "
     "postOnStartItems TEXT, postOnStop BOOL, postOnStopItems TEXT, postOnContinue BOOL, "
     "postOnContinueItems TEXT, postOnDone BOOL, postOnDoneItems TEXT, postAtTimeInterval INTEGER, "
     "postAtTimeIntervalItems TEXT, postAtDistanceInterval INTEGER, postAtDistanceIntervalItems TEXT, "
     "facebookAnnouncementsType INTEGER, userWhiteList TEXT, promptOnDone BOOLEAN"},
    {134, "dailymile",
     "key INTEGER PRIMARY KEY, dailymileEnabled BOOLEAN, accessToken TEXT, username TEXT, "
     "displayName TEXT, sendOnStart BOOLEAN, sendOnStartTitleItems TEXT, "
     "sendOnStartMessageItems TEXT, sendOnStop BOOLEAN, sendOnStopTitleItems TEXT, "
     "sendOnStopMessageItems TEXT, sendOnContinue BOOLEAN, sendOnContinueTitleItems TEXT, "
     "sendOnContinueMessageItems TEXT, sendOnDone BOOLEAN, sendOnDoneTitleItems TEXT, "
     "sendOnDoneMessageItems TEXT, sendAtTimeInterval INTEGER, sendAtTimeIntervalTitleItems TEXT, "
     "sendAtTimeIntervalMessageItems TEXT, sendAtDistanceInterval INTEGER, "
     "sendAtDistanceIntervalTitleItems TEXT, sendAtDistanceIntervalMessageItems TEXT, "
     "dailymileAnnouncementsType INTEGER, userWhiteList TEXT, promptOnDone BOOLEAN"},
    {134, "emailUpdates",
     "key INTEGER PRIMARY KEY, emailUpdatesEnabled BOOL, sendOnStart BOOL, sendOnStartItems TEXT, "
     "sendOnStop BOOL, sendOnStopItems TEXT, sendOnContinue BOOL, sendOnContinueItems TEXT, "
     "sendOnDone BOOL, sendOnDoneItems TEXT, sendAtTimeInterval INTEGER, "
     "sendAtTimeIntervalItems TEXT, sendAtDistanceInterval INTEGER, "
     "sendAtDistanceIntervalItems TEXT, toList TEXT, promptOnDone BOOLEAN"},
    {135, "settings",
     "key INTEGER PRIMARY KEY, appDistanceMeasure INTEGER, appWeightMeasure INTEGER, "
     "bestRunHas INTEGER, proximitySensingEnabled BOOLEAN, landscapeModeEnabled BOOLEAN, weight DOUBLE, "
     "runViewSlots TEXT, remoteControl BOOLEAN, appMapType INTEGER, "
     "distanceMarkersEnabled BOOLEAN, graphsLimitEnabled BOOLEAN, badGPSTimeEnabled BOOLEAN, "
     "badGPSTimeTimeLimit DOUBLE, badGPSTimePercentTime INTEGER, appOffline BOOLEAN, "
     "batterySaverTime DOUBLE, stopDetection BOOLEAN, periodicMapUpload BOOLEAN, "
     "useLocationServices BOOLEAN, screenOn INTEGER, gpxImportUseLocalTimeZone BOOLEAN, "
     "newRouteOfficialDistance DOUBLE, newRouteOfficialTime DOUBLE, defaultRouteID INTEGER, "
     "importCompetitorMe BOOLEAN, appUseCalories BOOLEAN"},
    {136, "emailUpdates",
     "key INTEGER PRIMARY KEY, emailUpdatesEnabled BOOL, sendOnStart BOOL, sendOnStartItems TEXT, "
     "sendOnStop BOOL, sendOnStopItems TEXT, sendOnContinue BOOL, sendOnContinueItems TEXT, "
     "sendOnDone BOOL, sendOnDoneItems TEXT, sendAtTimeInterval INTEGER, "
     "sendAtTimeIntervalItems TEXT, sendAtDistanceInterval INTEGER, "
     "sendAtDistanceIntervalItems TEXT, toList TEXT, promptOnDone BOOLEAN, fromNoReply BOOLEAN"},
    {137, "facebook",
     "key INTEGER PRIMARY KEY, facebookEnabled BOOL, userName TEXT, postOnStart BOOL, "
     "postOnStartItems TEXT, postOnStop BOOL, postOnStopItems TEXT, postOnContinue BOOL, "
     "postOnContinueItems TEXT, postOnDone BOOL, postOnDoneItems TEXT, postAtTimeInterval INTEGER, "
     "postAtTimeIntervalItems TEXT, postAtDistanceInterval INTEGER, postAtDistanceIntervalItems TEXT, "
     "facebookAnnouncementsType INTEGER, userWhiteList TEXT, promptOnDone BOOLEAN, accessToken TEXT, "
     "expirationInterval DOUBLE, uid TEXT"},
    {138, "voice", "voiceID TEXT PRIMARY KEY, voiceLocale TEXT, nameDict TEXT, descriptionDict TEXT"},
    {138, "kelvo",
     "key INTEGER PRIMARY KEY, dbVersion INTEGER, appLaunchCount INTEGER, selectedTabNumber INTEGER, "
     "tabOrder TEXT, runState INTEGER, currentRunID INTEGER, selectedRouteID INTEGER, "
     "appInstanceID TEXT, onStartPostID TEXT, noNoGPSWarning BOOLEAN, askedToFollow BOOLEAN, notes TEXT, "
     "lastImportCompetitorID INTEGER, selectedVoiceID TEXT"},
    {139, "voice",
     "voiceID TEXT PRIMARY KEY, voiceLocale TEXT, nameDict TEXT, descriptionDict TEXT, "
     "voiceFileName TEXT, voiceSampleFileName TEXT, productIDSuffix TEXT"},
    {140, "voice",
     "voiceID TEXT PRIMARY KEY, voiceLocale TEXT, voiceFileName TEXT, voiceSampleFileName TEXT, "
     "productIDSuffix TEXT, nameDict TEXT, descriptionDict TEXT"},
};

// Compares the characters, because two equal names in different string literals or buffers need
// not share an address, so comparing the pointers could fail. Case counts, and the history depends
// on that: at version 10 "route" ends and "Route" begins, and at version 11 it goes the other way.
// Folding case would make both spellings look present at version 10. Neither argument may be null,
// since strcmp reads through both.
bool sameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Strips spaces from both ends and leaves those inside alone, so " runID INTEGER " becomes "runID
// INTEGER". Space is the one character it strips; a tab or line break in a column list would stay
// in the item and end up in a name or type. The lists above separate their words with plain
// spaces, and new ones have to do the same.
std::string trim(const std::string& s) {
  // Gives npos when the string is empty or holds nothing but spaces, which is the case the return
  // line has to catch.
  std::size_t b = s.find_first_not_of(' ');
  // When a first non-space exists, a last one does too, at the same index or a later one, so
  // testing b alone is enough and the length computed from the pair is at least 1.
  std::size_t e = s.find_last_not_of(' ');
  // Both indices are inclusive, hence the + 1: for " name TEXT" b is 1 and e is 9, and 9 - 1 + 1
  // takes the 9 characters of "name TEXT". The npos test has to come first, because substr throws
  // std::out_of_range when its start lies beyond the end of the string, which npos does for a
  // blank input.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

// Hands out the raw history for a caller that wants to walk every form itself. The pointer is to
// the array itself, which has static storage, so it stays valid for the whole run and must not be
// freed. The count covers every entry, including those with a null column list that mark the end
// of a table, so a caller has to test columns before reading it. count is written without a check
// and must point to a real std::size_t.
const SQLTableForm* SQLSchemaHistoryForms(std::size_t* count) {
  *count = sizeof(kHistory) / sizeof(kHistory[0]);
  // The array decays to a pointer to its first entry here and loses its length, which is why the
  // count has to travel separately. It also has to be worked out in this file, where kHistory is
  // still seen as an array: sizeof on the returned pointer would give the size of a pointer. The
  // division keeps the count right when entries are added.
  return kHistory;
}

// Finds the column list in force for a table at a version by replaying the history up to that
// version and keeping the last entry that names the table. Forms are complete lists, not
// differences, so nothing is merged: "run" at version 5 gives the version 4 list, with climb in
// place of elevationGain, since no entry for it lies between. Null means that the table does not
// exist at that version, whether it is not there yet, has ended, or was never known under that
// name; the result does not tell these apart.
const char* SQLSchemaHistoryColumns(const char* table, std::int32_t version) {
  // Starting from null makes an unknown table, or a version before the table's first entry, come
  // out as absent without a special case: "locationBlob" gives null at version 80 and its list at
  // 81. A version below 1 ends the loop at the first entry and returns this null as well.
  const char* columns = nullptr;
  // Goes forward from the oldest entry and does not stop at a match, because a later entry for the
  // same table may still replace it. For a version above the newest entry the loop runs to the end
  // of the array, so the result is the table's latest form.
  for (const SQLTableForm& form : kHistory) {
    // Stopping here is right only while the array is sorted by version: an entry placed after a
    // newer one would be missed for the versions between the two. Entries of equal version may
    // stand in any order among different tables, as with "run" and "location" at version 4. A new
    // form therefore goes in after the last entry of its version or of a lower one. The test is a
    // strict >, so a form counts from its own version onwards.
    if (form.version > version) break;
    // The assignment is made for a null list too, and that is how a table ends: "debug" keeps its
    // version 15 list up to version 35, and at 36 the null entry overwrites it. Skipping null
    // entries here would bring every dropped or renamed table back with its last columns. Because
    // the last match wins, a table should have one entry per version; with two, the first would
    // have no effect.
    if (sameName(form.table, table)) columns = form.columns;
  }
  // The text belongs to a string literal of the history, so the pointer needs no freeing and
  // outlives the caller. It does not depend on the table argument, which may be a temporary
  // buffer.
  return columns;
}

// Lists the tables that exist at a version, in the order in which their names first appear in the
// history and not alphabetically. It works in two steps: collect every name mentioned up to the
// version, then keep those that still have columns there. At version 10 the names include both
// "route" and "Route", and the second step drops "route". A version below 1 gives an empty vector.
std::vector<std::string> SQLSchemaHistoryTables(std::int32_t version) {
  // Candidates, not results: a name stays in here even when a later entry ends the table, for
  // instance "email" from version 83 when the question is about 86.
  std::vector<std::string> tables;
  // Null column lists are not looked at in this pass. Whether a table exists depends on its last
  // entry up to the version, and at a given entry it is not yet known whether another will follow:
  // "route" ends at version 10 and is back at 11.
  for (const SQLTableForm& form : kHistory) {
    // The same cut-off as in SQLSchemaHistoryColumns, resting on the same sort order. The two have
    // to agree, so that the names gathered are judged on the same stretch of the history. For
    // version 1 the loop stops at the "runState" entry of version 2, with six names gathered.
    if (form.version > version) break;
    // Reset for each entry, since it answers whether this entry's name was already gathered from
    // an older one. A table such as "settings" or "run" has many forms, and without the check it
    // would be returned once for each of them.
    bool known = false;
    // Here == compares the text of a std::string with a C string, case included, which matches
    // what sameName does. The two comparisons must stay alike: if this one folded case, "Route"
    // would be taken for the known "route", never reach the second pass, and be lacking from the
    // list at version 10. Once known is true, the || keeps it true for the rest of the loop.
    for (const std::string& t : tables) known = known || t == form.table;
    // Makes a std::string copy of the name, so the vector that is returned owns its text and does
    // not point into the history. Adding at the end, and only at the first sighting, is what fixes
    // the order of the result.
    if (!known) tables.emplace_back(form.table);
  }
  // A second vector is filled instead of erasing from the first while walking it, which would
  // shift the elements under the loop. It also keeps the order of first appearance without further
  // work.
  std::vector<std::string> existing;
  // Each candidate costs one more walk through the history. That is quadratic in form, but over a
  // fixed table of this size it is a small price for having a single place that decides whether a
  // table exists.
  for (const std::string& t : tables) {
    // A non-null list is the test for existence, so a table that was ended and later came back is
    // judged by its latest entry. At version 11 "route" passes and "Route" fails, the reverse of
    // version 10. At version 87 "email" and "autoEmail" both fail and "emailUpdates" passes, which
    // is how a table renamed twice shows up under its current name alone.
    if (SQLSchemaHistoryColumns(t.c_str(), version)) existing.push_back(t);
  }
  // A name that comes back keeps its old place: "route" is second in the list at versions 1 to 9,
  // absent at 10, and second again at 11. A caller that compares the lists of two versions should
  // therefore go by name and not by position.
  return existing;
}

// Splits a column list, as the history holds it, into one entry per column or table constraint, in
// the order written. It cuts at commas outside parentheses and sorts out each piece in flush. The
// version 81 list of "locationBlob" gives four entries: runID, blobID and blob as columns, then
// PRIMARY KEY (runID, blobID) as a constraint. It is no general SQL parser: quotes and comments
// are not recognised, so a comma inside a quoted default would split the item. The history has no
// such text, and new lists should stay within these limits.
std::vector<SQLColumnDef> SQLParseColumns(const char* columns) {
  std::vector<SQLColumnDef> out;
  // Null is a normal input, being what SQLSchemaHistoryColumns returns for a table that does not
  // exist, and it yields no columns. The test must come before the std::string is built, because
  // constructing one from a null pointer is undefined behaviour. An empty text also gives an empty
  // vector, by way of the empty-item check in flush.
  if (!columns) return out;
  // The copy gives the loop below a length to run to; a bare const char* cannot be used in a
  // range-based for.
  std::string text(columns);
  // Counts the parentheses open at the current character. A comma separates items only when this
  // is 0. It relies on balanced text: one unclosed parenthesis would keep the count above 0 and
  // run all later columns together into a single item.
  int depth = 0;
  // Collects the characters of the item being read, across loop turns, until a separating comma or
  // the end of the text hands it to flush. It includes the space that follows the previous comma,
  // which trim removes later.
  std::string part;
  // Turns the collected text into one entry and empties the buffer for the next. It is a lambda
  // because it is needed in two places, at each separating comma and once after the last
  // character. It captures by reference, so it works directly on part and out, and it must not
  // outlive this call.
  auto flush = [&] {
    // Trimming comes before the prefix test and the split below, and both need it. After the first
    // comma the items start with a space, as in " runTime DOUBLE"; untrimmed, the first space
    // would be at index 0 and the name would come out empty, and " PRIMARY KEY (...)" would not be
    // recognised as a constraint.
    std::string item = trim(part);
    // Can be cleared at once, since item is a copy of its own. Doing it ahead of the early return
    // means that the buffer starts empty for the next item on either way out; otherwise the next
    // column would be appended to the text of this one.
    part.clear();
    // Drops blank pieces, so an empty list, a doubled comma or a comma at the very end adds no
    // entry with an empty name.
    if (item.empty()) return;
    // A fresh object for each item, so nothing set for one column can carry over to the next. The
    // column branch below does not touch constraint, so a column relies on SQLColumnDef starting
    // that flag as false.
    SQLColumnDef def;
    // With a start position of 0, rfind can match only at the very beginning, so this asks whether
    // the item starts with these words. The position matters: "runID INTEGER PRIMARY KEY
    // AUTOINCREMENT" contains them too, but further in, and has to stay a column. The match is
    // exact in case and spacing. PRIMARY KEY is the one table constraint the history uses; another
    // kind, such as UNIQUE (...), would be read as a column named by its first word unless it is
    // added here.
    if (item.rfind("PRIMARY KEY", 0) == 0) {
      // The flag is what tells the two kinds of entry apart. A caller that lists or copies columns
      // has to skip entries with it set, since they name no column of their own.
      def.constraint = true;
      // The whole text is kept, parentheses and column names included, and name and type are not
      // set in this branch. A caller that wants the key columns has to read them from here.
      def.definition = item;
    } else {
      // The first space ends the name; everything after it is treated as the type. This holds for
      // unquoted names without spaces, which is how the history writes them. A column may also
      // stand without a type, and then there is no space and the result is npos.
      std::size_t space = item.find(' ');
      // With npos as the length, substr takes the whole item, so a column without a type still
      // gets its full name and needs no branch here.
      def.name = item.substr(0, space);
      // The type is the entire rest of the item, not one word: "routeID INTEGER PRIMARY KEY
      // AUTOINCREMENT" gives "INTEGER PRIMARY KEY AUTOINCREMENT". The npos test is needed for
      // "selectedRouteID", which the "kelvo" forms of versions 58, 65 and 89 give without a type.
      // There space + 1 would wrap round to 0 and substr would return the column's name as its
      // type. The trim removes extra spaces between name and type.
      def.type = space == std::string::npos ? std::string() : trim(item.substr(space + 1));
      // Name and type together as written, so the piece can go back into a statement unchanged.
      // Joining the definitions of all entries with ", " gives a column list equivalent to the one
      // parsed.
      def.definition = item;
    }
    // Reached by columns and constraints alike, so the vector keeps the order of the text. In the
    // history a table constraint stands last in its list, which SQL asks for as well, so a
    // statement built from the entries in order keeps the columns ahead of it.
    out.push_back(def);
  };
  // Takes one pass over the text, with each character either ending an item or joining it. The
  // version 114 list of "altitude" has seven commas: six lie outside parentheses and one inside
  // the key, which gives seven entries, six columns and the constraint.
  for (char c : text) {
    // The parenthesis itself is not consumed here. It goes on to the comma test, fails it and is
    // added to the item, so the definition keeps its parentheses.
    if (c == '(') ++depth;
    // The count falls back as soon as the parenthesis closes, so a comma straight after it
    // separates items again.
    if (c == ')') --depth;
    // In "PRIMARY KEY (runID, sequenceID)" the comma is met at depth 1 and stays in the item.
    // Without the depth test the key would fall into "PRIMARY KEY (runID" and "sequenceID)", the
    // second of them taken for a column. The same rule would keep a type with two arguments in one
    // piece.
    if (c == ',' && depth == 0) {
      // The separating comma is dropped, not stored, so neither the type nor the definition ends
      // with one.
      flush();
    } else {
      // Takes in spaces and commas inside parentheses as well, so the inner spacing of a
      // definition is just as the list has it.
      part += c;
    }
  }
  // The last item has no comma after it, so the loop leaves it in the buffer. Without this call
  // the final entry would be lost: for "runID INTEGER, timeOffset DOUBLE, runState INTEGER" that
  // is runState, and for a table with a composite key it is the key. If the text ended in a comma,
  // the buffer is blank here and nothing is added.
  flush();
  return out;
}

}  // namespace kelvo
