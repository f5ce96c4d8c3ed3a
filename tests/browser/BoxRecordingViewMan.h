#pragma once
// A view manager that keeps the message boxes it is asked to queue, as "title: text".
#include <string>
#include <vector>

#include "AM_OffscreenViewMan.h"

namespace trx_test {

class BoxRecordingViewMan : public AM_OffscreenViewMan {
 public:
  using AM_OffscreenViewMan::AM_OffscreenViewMan;
  void queueMessageBox(const std::string& title, const std::string& text) override {
    boxes.push_back(title + ": " + text);
  }
  std::vector<std::string> boxes;
};

}  // namespace trx_test
