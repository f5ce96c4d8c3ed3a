#pragma once
// AM_View_Button ("Button On-Off"): the editor's general-purpose switch. It toggles its
// parameter between the minimum and its on value, pushes (push only: held at least three timer
// ticks, so a quick click is seen by the engine), shows and hides a client pane, acts as one of
// a radio group through a master button (message 46), sends a view-manager command (its action
// id: "_web" opens the help menu, "_lnk" opens its text as an address), and runs the button
// actions other controls offer (View_ButtonAction.h).
//
//   PROPERTY control='Osc Page' name='clientpane' id='1' value='OscPane'
//   PROPERTY control='Sine' name='master' id='1' value='Wave Master'
//   PROPERTY control='Panic' name='ActionID' id='1' value='70616E69'
//   PROPERTY control='Trigger' name='PushOnly' id='1' value='Yes'
//
// A "Context Menu" port takes the engine's menu block in the layout of the label's "Menu" block
// (AM_View_Label.h): a click outside design mode shows the menu it holds and sends the block back
// with the chosen entry.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AM_ViewControl.h"
#include "AM_ViewValueName.h"
#include "AM_View_ITextControl.h"
#include "View_ButtonAction.h"
#include "iView_PropertyInterface.h"

// The user guide in a documentation folder: "<product> user guide.pdf" when it is a regular
// file, else the first regular file (by name) whose name ends in "user guide.pdf"; none
// otherwise. Only names ending in ".pdf" ever qualify.
std::optional<std::filesystem::path> findUserGuide(const std::filesystem::path& folder,
                                                   const char* productName);

class AM_View_Button;

// Something that may take a button's press before the button does (an assignment mode laid over
// the editor, say).
class AM_ButtonMouseDownFilter {
 public:
  virtual ~AM_ButtonMouseDownFilter() = default;
  // True when it took the press; answer is then what the button's mouseDown answers.
  virtual bool filterMouseDown(AM_View_Button& button, const AM_Point& point,
                               std::uint32_t modifiers, bool& answer) = 0;
};

class AM_View_Button : public AM_ViewControl,
                       public View_ButtonActionClient,
                       public AM_View_ITextControl {
 public:
  // Ports.
  static constexpr std::int32_t kValuePort = 0;
  static constexpr std::int32_t kMirrorPort = 1;
  static constexpr std::int32_t kMenuPort = 2;
  // Colour slots.
  static constexpr std::int32_t kBackground = 0, kBorder = 1, kText = 2, kBackgroundHilite = 3,
                                kTextHilite = 4;
  // Graphic slots.
  static constexpr std::int32_t kButtonBackground = 0, kButtonForeground = 1, kButtonOn = 2,
                                kButtonOff = 3;
  // Group message of radio buttons: the master's value to every button of its group.
  static constexpr std::int32_t kMasterValue = 46;
  // Help menu commands (owner tag 0, AM_MenuCommand::kOwn).
  static constexpr std::int32_t kHelpWebsite = 616, kHelpForum = 617, kHelpTwitter = 618,
                                kHelpFacebook = 619, kHelpYouTube = 620, kHelpGuide = 621,
                                kHelpInstall = 623;

  // The colour slots (the button group has the same).
  static const char kColourSlotNames[5][32];

  static const AM_ControlTraits kTraits;

  AM_View_Button(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Button() override;

  bool isMidiLearnable() const override { return true; }
  void receive(AM_Object* sender, std::int32_t code, std::int32_t argument, void* data) override;
  void connectParameterPort(std::int32_t port, const ParameterInfo* parameter) override;
  void setParameterValue(std::int32_t port, void* value) override;
  const AM_ViewValueName* getValueNames() override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseUp(const AM_Point& point, std::uint32_t modifiers) override;
  bool mouseEntered(const AM_Point& point) override;
  void timer() override;
  void draw(AM_Context* context) override;
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;
  AM_ViewControl* clone(bool withSiblings, AM_ViewControl* parent, float dx, float dy) override;
  void copyPropertiesTo(AM_ViewControl* other) override;
  void outputProperties(std::string* out) override;
  void setProperty(const char* name, std::int32_t id, const char* value) override;
  std::int32_t propertyCount() const override { return 2; }
  AM_View_Property* propertyAt(std::int32_t index) override;

  // View_ButtonActionClient.
  const char* getClientName() const override { return getName(); }

  // AM_View_ITextControl: the text of both states, the font size, the action.
  void setControlText(const char* text) override;
  const char* getControlText() const override { return mOnText; }
  void setControlFontSize(float size) override { mFontSize = size; }
  bool setControlAction(const char* actionId, const char* argument) override;

  // The action id (four characters, as in "_lnk"), the text of both states, push only.
  void setAction(std::uint32_t actionId, const char* text, bool pushOnly);
  // Stores the pane, redraws it, joins the timer chain and watches the pane.
  void attachClientPane(AM_ViewControl* pane);
  // Shows the client pane for a value other than 0, hides it for 0 (message 45 either way).
  void updateClientPane();
  // The help menu ("_web") at the point, shown at once.
  bool openHelpMenu(const AM_Point& point);

  float value() const { return mValue; }
  float onValue() const { return mOnValue; }
  void setOnValue(float on) { mOnValue = on; }
  bool isPushOnly() const { return mPushOnly != 0; }
  bool isMaster() const { return mIsMaster; }
  void setIsMaster(bool on) { mIsMaster = on; }
  std::int32_t pushCountdown() const { return mPushCountdown; }
  std::uint32_t actionId() const { return mActionId; }
  // Null when unset or when the control is no longer in the tree.
  AM_ViewControl* clientPane() const;
  AM_View_Button* master() const;
  void setMaster(AM_View_Button* master);
  const char* offText() const { return mOffText; }
  // The button keeps the filter (null removes it).
  void setMouseDownFilter(std::unique_ptr<AM_ButtonMouseDownFilter> filter) {
    mMouseDownFilter = std::move(filter);
  }

 private:
  // Value info: module, long name and the value's name into state record 0.
  void publishButtonInfo();
  // Push only: back to the minimum, published.
  void release();
  void rebuildValueNames(const ParameterInfo& parameter);
  // The engine's menu block behind "Context Menu": shown when it holds a menu, answered with
  // the chosen entry (the label's "Menu" block, AM_View_Label.h, in the same layout).
  void showContextMenuRequest(const AM_Point& point);
  // The block's declared size; 0 when unbound or when it can hold no menu.
  std::int32_t menuBlockSize() const;
  // A pointer that is only trusted while its name still finds it in the tree.
  AM_ViewControl* liveControl(AM_ViewControl* control, const std::string& name) const;
  bool performHelpCommand(std::int32_t number);

  float mMinimum = 0.0f, mMaximum = 1.0f, mDefault = 0.0f;
  float mValue = 0.0f;
  float mOnValue = 1.0f;
  char mOffText[128] = "Off";
  char mOnText[128] = "On";
  std::int32_t mTextAlignment[2] = {1, 1};
  float mFontSize = 9.0f;
  float mTextOffset = -2.0f;
  std::uint8_t mPushOnly = 0;
  std::uint32_t mActionId = 0;
  AM_ViewControl* mClientPane = nullptr;
  std::string mClientPaneName;
  bool mIsMaster = false;
  AM_View_Button* mMaster = nullptr;
  std::string mMasterName;
  std::int32_t mPushCountdown = 0;
  std::uint8_t mClientPaneWatch = 0;
  std::vector<AM_ViewValueName> mValueNames;  // ends with an empty name
  std::unique_ptr<AM_ButtonMouseDownFilter> mMouseDownFilter;
  AM_View_Property mProperties[2];
};
