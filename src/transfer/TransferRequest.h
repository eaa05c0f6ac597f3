#pragma once
// TransferRequest: what an upload and a download share while their one request
// runs: the connection, the progress alert with its Cancel button, and the hold
// that keeps the device awake. The owner is the alert's and the connection's
// delegate; the destructor cancels the connection, takes the alert away without
// telling that delegate, and releases the hold.

#include <memory>
#include <string>

#include "foundation/net/HTTPAsyncConnection.h"
#include "ui/AlertView.h"

namespace kelvo {

class ProgressAlertView;

class TransferRequest {
 public:
  TransferRequest() = default;
  ~TransferRequest();
  TransferRequest(const TransferRequest&) = delete;
  TransferRequest& operator=(const TransferRequest&) = delete;

  std::shared_ptr<HTTPAsyncConnection> connection;

  // Keeps the device awake until releaseIdleTimer (once each).
  void holdIdleTimer();
  void releaseIdleTimer();

  void showProgressAlert(const std::string& title, ui::AlertViewDelegate* delegate);
  void setProgress(float progress);
  bool isProgressAlert(const ui::AlertView* alert) const;
  // Its button was tapped: it goes away by itself.
  void forgetProgressAlert();
  void closeAlert();
  void closeConnection();

 private:
  std::shared_ptr<ProgressAlertView> progressAlertView_;
  bool idleTimerHeld_ = false;
  bool idleTimerReleased_ = false;
};

}  // namespace kelvo
