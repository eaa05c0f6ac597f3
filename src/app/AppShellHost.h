#pragma once
// The shell's answers to the layers below: the delegate's class methods and
// the event log's composed entries (foundation/AppShell.h), the features the
// recorder tells of a ride (recording/RideNeighbours.h, app/RideNeighboursHost.h)
// and the upload queue's file work in the database upgrade
// (storage/SQLUpgradeFuncs.h).
// Registered once, when the first application delegate is made.

namespace kelvo {

void registerAppShellHost();
// Only the upgrade's file work, for hosts that open the database without an
// application delegate (`kelvo db`).
void registerUpgradeWork();

}  // namespace kelvo
