#pragma once
// RideNeighbours: what the recorder tells and asks of the features above it.
// The run screens are refreshed; the announcements and the automatic message
// senders hear of a ride's start, stop and done; the done sequence asks for the
// run-done e-mail address, the calendar copy and the map link's consumers; the
// done prompt shows the route's leaderboard and offers the share menu. The
// application shell (app/) registers the host when the application delegate is
// made; until then every call does nothing and every question answers no.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class View;
}

namespace kelvo {

class RideNeighbours {
 public:
  // What the shell implements; the calls below forward to it.
  class Host {
   public:
    virtual ~Host() = default;
    virtual void updateVCs() = 0;
    virtual void startRun(bool continued) = 0;
    virtual void stopRun() = 0;
    virtual void doneRun(bool autoSend, bool send) = 0;
    virtual std::optional<std::string> runDoneToEmailAddr() = 0;
    virtual bool calendarSyncEnabled() = 0;
    virtual bool messagesHaveMapLink() = 0;
    virtual bool calendarHasMapLink() = 0;
    virtual std::string mapLinkURLForRun(std::int32_t runID) = 0;
    virtual void mapLinkUpdate() = 0;
    virtual void urlShortened() = 0;
    virtual std::shared_ptr<ui::View> leaderboardViewWithRouteID(std::int32_t routeID) = 0;
    virtual bool shareForOnDoneWithRunID(std::int32_t runID) = 0;
  };

  // The shell's host (it lives as long as the process), or nullptr to take it away.
  static void setHost(Host* host);
  static Host* host();

  // The run, map and graphs screens show the present values.
  static void updateVCs();
  // The announcements and the automatic message senders, in that order.
  // continued: a resume. With autoSend, the senders post (send) or drop their
  // done messages; the announcements always hear of the done.
  static void startRun(bool continued);
  static void stopRun();
  static void doneRun(bool autoSend, bool send);
  // Where the run-done e-mail goes; none when it is not wanted.
  static std::optional<std::string> runDoneToEmailAddr();
  // Finished rides are copied into the device calendar.
  static bool calendarSyncEnabled();
  // An enabled automatic message, or the calendar copy's title or note, carries the map link.
  static bool messagesHaveMapLink();
  static bool calendarHasMapLink();
  // The map page of the run's track, to be shortened; "" when there is none.
  static std::string mapLinkURLForRun(std::int32_t runID);
  // The messages that wait for the map link take it now.
  static void mapLinkUpdate();
  static void urlShortened();
  // The route's leaderboard, sized to its rows; nullptr without the shell.
  static std::shared_ptr<ui::View> leaderboardViewWithRouteID(std::int32_t routeID);
  // Opens the share menu for the finished ride; false when it is not shown.
  static bool shareForOnDoneWithRunID(std::int32_t runID);
};

}  // namespace kelvo
