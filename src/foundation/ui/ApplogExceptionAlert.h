#pragma once
// Shows a failure on screen in debug mode: a button-less alert, put up by a
// short thread of its own while the raising thread waits 10 s, so that it is
// seen before the process ends. The alert stays up; nothing can dismiss it.

#include <memory>
#include <string>

#include "ui/AlertView.h"

namespace kelvo {

class ApplogExceptionAlert : public ui::AlertViewDelegate {
 public:
  ApplogExceptionAlert(std::string title, std::string message)
      : title_(std::move(title)), message_(std::move(message)) {}
  // The alert outlives this object: it is told to forget its delegate.
  ~ApplogExceptionAlert() override;
  ApplogExceptionAlert(const ApplogExceptionAlert&) = delete;
  ApplogExceptionAlert& operator=(const ApplogExceptionAlert&) = delete;

  static void alertWithTitle_andMessage(const std::string& title, const std::string& message);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  const std::shared_ptr<ui::AlertView>& uiAlertView() const { return uiAlertView_; }
  void setUiAlertView(std::shared_ptr<ui::AlertView> alert) { uiAlertView_ = std::move(alert); }

 private:
  std::string title_;
  std::string message_;
  std::shared_ptr<ui::AlertView> uiAlertView_;
};

}  // namespace kelvo
