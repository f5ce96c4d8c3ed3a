#pragma once
// A stand-in for the editor that shows a preset library: its "Scripts" folder, the product
// identity, a timer that runs its tasks when ticked, and the message boxes it was asked to
// show, kept as texts.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "AM_EditorServices.h"

namespace trx_test {

class FakeEditor : public AM_Presets::EditorServices {
 public:
  std::optional<std::filesystem::path> scripts;
  ProductIdentity identity =
      makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);
  std::vector<std::string> queued;  // "title|text"
  std::vector<std::string> modal;   // "caption|text"
  std::vector<AM_TimerClient*> tasks;

  std::optional<std::filesystem::path> scriptsFolder() const override { return scripts; }
  ProductIdentity productIdentity() const override { return identity; }
  void queueMessageBox(const std::string& title, const std::string& text) override {
    queued.push_back(title + "|" + text);
  }
  void showModalMessageBox(const std::string& caption, const std::string& text) override {
    modal.push_back(caption + "|" + text);
  }
  void addTimerTask(AM_TimerClient* client) override {
    if (std::find(tasks.begin(), tasks.end(), client) == tasks.end()) tasks.push_back(client);
  }
  void removeTimerTask(AM_TimerClient* client) override { std::erase(tasks, client); }
  void tick() {
    for (AM_TimerClient* task : std::vector<AM_TimerClient*>(tasks)) task->timerTask();
  }
};

}  // namespace trx_test
