#pragma once
// The upgrade chain of the database file: entry v - 1 takes a file from version
// v to v + 1 (v = 1 to 139); after the last step the file is at version 140.
//
// Steps are appended here, never changed: they are the history of the format,
// kept so that a file of any older release can still be opened. An entry that is
// still empty stops the upgrade before anything is written: the loop logs
// "no upgradeFunc found to upgrade version %d database" and raises, so the file
// stays at its old version.
//
// The table is writable only so that tests can put stand-in steps in it.

#include <cstdint>

namespace kelvo {

// Returns true when done. A statement that fails inside a step raises instead.
using SQLUpgradeFunc = bool (*)(std::int32_t oldVersion, std::int32_t newVersion);

inline constexpr std::int32_t kSQLUpgradeFuncCount = 139;

extern SQLUpgradeFunc gSQLUpgradeFuncs[kSQLUpgradeFuncCount];

// Set by steps that change the built-in activity types; the loop then resets
// the activityType table after the last step. Lives for the process.
extern bool gResetActivityTypes;

}  // namespace kelvo
