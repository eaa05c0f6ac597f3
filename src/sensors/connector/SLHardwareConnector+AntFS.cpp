// ANT-FS file managers handed out by the connector.
//
// Creation and release start on short detached threads, as callers expect, but
// the connector and its controllers are main-thread objects: the threads hand
// the work to the main loop, where it runs only while the connector exists.
#include "antfs/SLAntFileManager.h"
#include "connector/SLHardwareConnector.h"
#include "ns/RunLoop.h"
#include "ns/Thread.h"

namespace sl {

// A true result means only that the request was accepted; the manager, or nullptr, arrives later
// through the delegate. An inactive connector, a null delegate or an unknown kind is refused
// before anything is stored, and then no callback follows.
bool SLHardwareConnector::requestAntFileManager_toDelegate(std::int32_t kind, SLAntFileManagerDelegate* delegate) {
  if (!(currentState_ & SLHardwareConnectorStateActive) || !delegate) return false;
  std::shared_ptr<SLAntFileManager> manager;
  switch (kind) {
    case 0: manager = std::make_shared<SLWeightScaleManager>(); break;
    case 1: manager = std::make_shared<SLBloodPressureManager>(); break;
    case 2: manager = std::make_shared<SLPedometerManager>(); break;
    case 3: manager = std::make_shared<SLGenericFitDeviceManager>(); break;
    case 4: manager = std::make_shared<SLFitDeviceKind4Manager>(); break;
    case 5: manager = std::make_shared<SLFitDeviceKind5Manager>(); break;
    default: return false;
  }
  // A single raw pointer, read at delivery: the delegate must still exist then, and a later
  // accepted request replaces it for a manager still on its way.
  afmDelegate_ = delegate;
  ns::Thread::detachNewThread(
      [alive = alive_, manager] {
        ns::RunLoop::main().post([alive, manager] {
          // The cell is read on the main loop, where the connector is destroyed, so the pointer
          // cannot go stale between this test and the call.
          if (SLHardwareConnectorBase* connector = *alive) {
            static_cast<SLHardwareConnector*>(connector)->initAntFileManager_TM(manager);
          }
        });
      },
      "initAntFileManager");
  return true;
}

void SLHardwareConnector::initAntFileManager_TM(std::shared_ptr<SLAntFileManager> manager) {
  // Comes before the channel is taken, so the controller reset inside it cannot hit a channel
  // already handed to the new manager.
  resetConnections();
  std::shared_ptr<SLAntFSChannel> channel = antController_ ? antController_->getAntFSChannel() : nullptr;
  if (channel && manager) {
    manager->setAntFSChannel(channel);
    manager->setAntController(antController_);
  } else {
    // Dropping the manager turns a missing controller or channel into the nullptr answer.
    manager.reset();
  }
  ns::RunLoop::main().post([alive = alive_, manager] {
    if (SLHardwareConnectorBase* connector = *alive) {
      static_cast<SLHardwareConnector*>(connector)->delegateAntFMInstanceCreated(manager);
    }
  });
}

void SLHardwareConnector::delegateAntFMInstanceCreated(std::shared_ptr<SLAntFileManager> manager) {
  // Set before the callback, so the manager already reports to its delegate when the caller first
  // uses it.
  if (manager) manager->setDelegate(afmDelegate_);
  if (afmDelegate_) afmDelegate_->antFileManager_instanceCreated(manager, manager != nullptr);
}

bool SLHardwareConnector::releaseAntFileManager(std::shared_ptr<SLAntFileManager> manager) {
  if (!manager) return false;
  ns::Thread::detachNewThread(
      [alive = alive_, manager] {
        ns::RunLoop::main().post([alive, manager] {
          if (SLHardwareConnectorBase* connector = *alive) {
            static_cast<SLHardwareConnector*>(connector)->releaseAntFileManager_TM(manager);
          } else {
            // The manager can outlive the connector, so its channel is still closed when no
            // connector is left to reset.
            manager->close();
          }
        });
      },
      "releaseAntFileManager");
  return true;
}

void SLHardwareConnector::releaseAntFileManager_TM(std::shared_ptr<SLAntFileManager> manager) {
  // Clearing the active bit makes new manager requests fail while the connections are being reset.
  currentState_ |= SLHardwareConnectorStateReset;
  currentState_ &= ~SLHardwareConnectorStateActive;
  postStateChange(currentState_);
  if (manager) manager->close();
  manager.reset();
  resetConnections();
}

}  // namespace sl
