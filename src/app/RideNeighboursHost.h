#pragma once
// The shell's answer to the recorder (recording/RideNeighbours.h): the run
// screens, the announcements, the message senders, the calendar copy and the
// done prompt's leaderboard and share menu. Registered with the shell's other
// answers when the first application delegate is made.

namespace kelvo {

void registerRideNeighboursHost();

}  // namespace kelvo
