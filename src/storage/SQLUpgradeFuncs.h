#pragma once
// The upgrade chain of the database file: entry v - 1 takes a file from version
// v to v + 1 (v = 1 to 139); after the last step the file is at version 140.
//
// Steps are appended here, never changed: they are the history of the format,
// kept so that a file of any older release can still be opened. Their table
// forms come from the schema history (SQLSchemaHistory.h). An entry that is
// empty stops the upgrade before anything is written: the loop logs
// "no upgradeFunc found to upgrade version %d database" and raises, so the file
// stays at its old version.
//
// The table is writable only so that tests can put stand-in steps in it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvo {

// Returns true when done. A statement that fails inside a step raises instead.
using SQLUpgradeFunc = bool (*)(std::int32_t oldVersion, std::int32_t newVersion);

inline constexpr std::int32_t kSQLUpgradeFuncCount = 139;

extern SQLUpgradeFunc gSQLUpgradeFuncs[kSQLUpgradeFuncCount];

// The name of step `version` (the one that leaves version `version`), for the log.
const char* SQLUpgradeFuncName(std::int32_t version);

// Set by steps that change the built-in activity types; the loop then resets
// the activityType table after the last step. Lives for the process.
extern bool gResetActivityTypes;
// The support row's facebookEnabled, kept across the rebuild of steps 90 and 91.
extern bool gOldFacebookEnabled;
// Set when Facebook was enabled with a user name as its access token was added;
// the Facebook client asks the user to log in again.
extern bool gSQLFacebookLogin;

// The file work of the steps (SQLUpgradeFileWork.h) is owed from before the chain's commit: the loop does it
// after its commit and drops it, with what the steps staged for it, when the chain fails.
void SQLUpgradeRunAfterCommitWork();
void SQLUpgradeDiscardAfterCommitWork();
// While held, the loop keeps that work after its commit instead of running it: a file upgraded beside the home
// touches the home's files only once it has become the home's database, and its holder runs the work then.
void SQLUpgradeHoldAfterCommitWork(bool hold);
// The upload queue's rewrite of the queued registration requests, one step's file work: each request it
// changes, by its name in Documents, with the text that takes its place. The queue lives above the database,
// so the application registers it before it opens the database; without it the step rewrites nothing.
using SQLUpgradeRequestRewrite = std::vector<std::pair<std::string, std::string>> (*)();
void SQLUpgradeSetRegisterUploadFilesFix(SQLUpgradeRequestRewrite fix);

// Tests and the benchmark: runs steps fromVersion .. toVersion - 1 in one
// transaction, writes toVersion as the file's version and commits; without the
// loop's activity-type reset and indexes. Raises like the loop.
void SQLUpgradeRunSteps(std::int32_t fromVersion, std::int32_t toVersion);

}  // namespace kelvo
