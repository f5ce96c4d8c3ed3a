#pragma once
// What the preset library asks of the editor that shows it: its "Scripts" folder, the product
// identity, its timer, and message boxes. The editor's view manager implements it; until the
// editor exists the tests use a double that records the messages.
//
// Thread: [editor].
#include <filesystem>
#include <optional>
#include <string>

#include "AM_TimerClient.h"
#include "ProductIdentity.h"

namespace AM_Presets {

class EditorServices : public AM_TimerHost {
 public:
  // The editor's "Scripts" folder, when it has one.
  virtual std::optional<std::filesystem::path> scriptsFolder() const = 0;
  virtual ProductIdentity productIdentity() const = 0;
  // An in-editor message box with one "OK" button, shown by the editor's timer.
  virtual void queueMessageBox(const std::string& title, const std::string& text) = 0;
  // A modal message box shown at once.
  virtual void showModalMessageBox(const std::string& caption, const std::string& text) = 0;
};

}  // namespace AM_Presets
