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
// AM_View_Radio ("Radio/Buttongroup") shows the bits of up to eight integer parameters as rows
// of "On"/"Off"; a click flips the row's bit.
//
// Thread: [editor].
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "AM_ViewControl.h"
#include "AM_ViewValueName.h"
#include "AM_View_ITextControl.h"
#include "View_ButtonAction.h"
#include "iView_PropertyInterface.h"

// The record behind a "Context Menu" port (a chunk the engine fills when it wants the button to
// show a menu): the button clears pending, shows the entries and writes the chosen entry back.
struct AM_ButtonMenuRequest {
  static constexpr std::int32_t kMaxEntries = 16;
  std::uint8_t pending = 0;
  std::uint8_t count = 0;              // entries used (at most kMaxEntries)
  std::uint16_t checkedMask = 0;       // bit i: entry i shown checked
  std::int32_t chosen = 0;             // written back: 1 + the chosen entry, 0 none
  char entries[kMaxEntries][32] = {};  // "-" is a separator
};

// The user guide in a documentation folder: "<product> user guide.pdf" when it is a regular
// file, else the first regular file (by name) whose name ends in "user guide.pdf"; none
// otherwise. Only names ending in ".pdf" ever qualify.
std::optional<std::filesystem::path> findUserGuide(const std::filesystem::path& folder,
                                                   const char* productName);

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
  // Help menu commands (owner tag 0, kind 5).
  static constexpr std::int32_t kHelpWebsite = 616, kHelpForum = 617, kHelpTwitter = 618,
                                kHelpFacebook = 619, kHelpYouTube = 620, kHelpGuide = 621,
                                kHelpInstall = 623;

  // Registers "Button On-Off" and "Radio/Buttongroup" in the creator table.
  static void addCreators();

  AM_View_Button(AM_ViewMan* viewMan, const AM_Rect& bounds);
  ~AM_View_Button() override;

  const char* getTypeName() const override { return "Button On-Off"; }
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

 private:
  // Value info: module, long name and the value's name into state record 0.
  void publishButtonInfo();
  // Push only: back to the minimum, published.
  void release();
  void rebuildValueNames(const ParameterInfo& parameter);
  void showContextMenuRequest(const AM_Point& point);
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
  AM_View_Property mProperties[2];
};

class AM_View_Radio : public AM_ViewControl {
 public:
  static constexpr std::int32_t kPorts = 8;

  AM_View_Radio(AM_ViewMan* viewMan, const AM_Rect& bounds);

  const char* getTypeName() const override { return "Radio/Buttongroup"; }
  void draw(AM_Context* context) override;
  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  void mouseDoubleClick(const AM_Point& point, std::uint32_t modifiers) override {
    mouseDown(point, modifiers);
  }
  bool buildEditMenu(const AM_Point& point, bool open) override;
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override;

  // The rows of the bound ports (bits of their maxima), as the last draw or click counted them.
  std::int32_t rowCount();
  std::int32_t menuPort() const { return mMenuPort; }

 private:
  struct Row {
    std::int32_t port;
    std::int32_t bit;
  };
  // The rows in order: each bound port's set bits of its maximum, lowest first.
  std::vector<Row> rows();

  std::int32_t mTextAlignment[2] = {1, 1};
  float mFontSize = 9.0f;
  float mTextOffset = -2.0f;
  std::int32_t mRows = 0;
  std::int32_t mMenuPort = 0;
};
