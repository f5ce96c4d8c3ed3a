// The message-box queue on its own, with boxes that write what happens to them into one log: one
// box on screen at a time in queue order, a box whose layout fails is never shown and costs its
// step, a box goes only once done, and a click reaches only the box on screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AM_ViewMessageBoxQueue.h"

namespace message_box_queue_test_cpp {
namespace {

using Log = std::vector<std::string>;

class ScriptedBox : public AM_View_IModalMessageBox {
 public:
  ScriptedBox(Log& log, std::string name, bool builds = true)
      : mLog(log), mName(std::move(name)), mBuilds(builds) {}
  ~ScriptedBox() override { mLog.push_back(mName + " deleted"); }
  std::string getHeadline() const override { return mName; }
  std::string getMessage() const override { return {}; }
  std::string getConfirmText() const override { return "OK"; }
  std::string getAbortText() const override { return "Cancel"; }
  std::string getDisagreeText() const override { return "No"; }
  void show() override { mLog.push_back(mName + " shown"); }
  void hide() override { mLog.push_back(mName + " hidden"); }
  bool init() override {
    mLog.push_back(mName + " init");
    return mBuilds;
  }
  void onConfirmButtonClicked() override { mLog.push_back(mName + " confirm"); }
  void onAbortButtonClicked() override { mLog.push_back(mName + " abort"); }
  void onDisagreeButtonClicked() override { mLog.push_back(mName + " disagree"); }
  void close() override {
    hide();
    mDone = 1;
  }
  const char* getSetupText() const override { return ""; }
  std::int32_t isDone() const override { return mDone; }

 private:
  Log& mLog;
  std::string mName;
  bool mBuilds;
  std::int32_t mDone = 0;
};

TEST(MessageBoxQueue, ShowsOneBoxAtATimeInOrderAndDropsBoxesThatDoNotBuild) {
  Log log;
  AM_ViewMessageBoxQueue queue;
  queue.push(std::make_unique<ScriptedBox>(log, "A"));
  queue.push(nullptr);  // ignored
  queue.push(std::make_unique<ScriptedBox>(log, "broken", false));
  queue.push(std::make_unique<ScriptedBox>(log, "C"));
  EXPECT_EQ(queue.waiting(), 3);
  EXPECT_EQ(queue.front(), nullptr);

  queue.step();
  ASSERT_NE(queue.front(), nullptr);
  EXPECT_EQ(queue.front()->getHeadline(), "A");
  queue.step();  // A is not done: nothing else comes up
  EXPECT_EQ(queue.front()->getHeadline(), "A");
  EXPECT_EQ(log, (Log{"A init", "A shown"}));

  log.clear();
  EXPECT_TRUE(queue.clickFront(&AM_View_IModalMessageBox::onConfirmButtonClicked));
  EXPECT_EQ(log, (Log{"A confirm", "A hidden"}));
  ASSERT_NE(queue.front(), nullptr);  // done, deleted by the next step

  log.clear();
  queue.step();  // A goes; the broken box is tried and deleted unshown: nothing on screen
  EXPECT_EQ(queue.front(), nullptr);
  EXPECT_EQ(log, (Log{"A deleted", "broken init", "broken deleted"}));
  EXPECT_EQ(queue.waiting(), 1);

  log.clear();
  queue.step();
  ASSERT_NE(queue.front(), nullptr);
  EXPECT_EQ(queue.front()->getHeadline(), "C");
  EXPECT_EQ(log, (Log{"C init", "C shown"}));
  EXPECT_EQ(queue.waiting(), 0);
}

TEST(MessageBoxQueue, ClicksNeedABoxOnScreenAndClearDeletesEveryBox) {
  Log log;
  AM_ViewMessageBoxQueue queue;
  EXPECT_FALSE(queue.clickFront(&AM_View_IModalMessageBox::onAbortButtonClicked));
  queue.push(std::make_unique<ScriptedBox>(log, "shown"));
  queue.push(std::make_unique<ScriptedBox>(log, "waiting"));
  // A waiting box hears no click.
  EXPECT_FALSE(queue.clickFront(&AM_View_IModalMessageBox::onAbortButtonClicked));
  queue.step();
  log.clear();
  EXPECT_TRUE(queue.clickFront(&AM_View_IModalMessageBox::onDisagreeButtonClicked));
  EXPECT_EQ(log, (Log{"shown disagree", "shown hidden"}));

  log.clear();
  queue.clear();
  EXPECT_EQ(queue.front(), nullptr);
  EXPECT_EQ(queue.waiting(), 0);
  EXPECT_EQ(log, (Log{"shown deleted", "waiting deleted"}));
}

}  // namespace
}  // namespace message_box_queue_test_cpp
