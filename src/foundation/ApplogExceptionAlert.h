#pragma once
// Shows a failure on screen in debug mode: a button-less alert, while the
// raising thread waits 10 s so the alert is seen before the process ends.

#include <memory>
#include <string>

namespace kelvo {

class ApplogExceptionAlert {
 public:
  ApplogExceptionAlert(std::string title, std::string message) : title_(std::move(title)), message_(std::move(message)) {}
  static void alertWithTitle_andMessage(const std::string& title, const std::string& message);

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }

 private:
  std::string title_;
  std::string message_;
};

}  // namespace kelvo
