#pragma once
// Named button actions: a control that can do something on a button's click (a table's next
// page, an info display's reset) offers View_ButtonAction objects through
// View_AbstractButtonActionProvider; a button (View_ButtonActionClient) attaches some of them and
// runs them when it is clicked. The GUI description keeps the attachment as a PROPERTY line
// "buttonAction" whose value is the provider control's name, "->" and the action's name:
//
//   PROPERTY control='Next' name='buttonAction' id='0' value='MyPane->Next Page'
//
//   class NextPage : public View_ButtonAction {
//    public:
//     using View_ButtonAction::View_ButtonAction;
//     void perform(View_ButtonActionClient*) override { table->nextPage(); }
//   };
//   provider.addAction(std::make_unique<NextPage>(&provider, "Next Page", 0));
//
// Ownership: a provider owns its actions; a client only points at the ones it attached. Both
// sides keep the link in step, so an action that goes (its provider deleted) leaves every client
// it was attached to, and a client that goes leaves its actions.
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AM_ViewControl;
class AM_IViewParts;
class View_AbstractButtonActionProvider;
class View_ButtonActionClient;

class View_ButtonAction {
 public:
  // flag non-zero: the id is made with the provider's second name, else its first.
  View_ButtonAction(View_AbstractButtonActionProvider* provider, const char* name,
                    std::int32_t flag);
  virtual ~View_ButtonAction();
  View_ButtonAction(const View_ButtonAction&) = delete;
  View_ButtonAction& operator=(const View_ButtonAction&) = delete;

  virtual void perform(View_ButtonActionClient* client) = 0;

  // Stores the name (the id follows).
  void setActionName(const char* name);
  const std::string& name() const { return mName; }
  // "<provider name>:<action name>", with the provider's name as it is now (controls are
  // renamed in design mode).
  std::string id() const;
  View_AbstractButtonActionProvider* provider() const { return mProvider; }

 private:
  friend class View_ButtonActionClient;

  View_AbstractButtonActionProvider* mProvider;
  std::string mName;
  std::int32_t mFlag;
  std::vector<View_ButtonActionClient*> mClients;  // where it is attached
};

class View_AbstractButtonActionProvider {
 public:
  View_AbstractButtonActionProvider() = default;
  View_AbstractButtonActionProvider(const View_AbstractButtonActionProvider&) = delete;
  View_AbstractButtonActionProvider& operator=(const View_AbstractButtonActionProvider&) = delete;
  // Deletes the actions (they leave their clients).
  virtual ~View_AbstractButtonActionProvider();
  // Appends every offered action.
  virtual void collectActions(std::vector<View_ButtonAction*>& out);
  // The first name is the control name GUI texts use; the second an alternative one.
  virtual const char* getProviderName() const = 0;
  virtual const char* getProviderSecondName() const = 0;

  View_ButtonAction* addAction(std::unique_ptr<View_ButtonAction> action);

 protected:
  std::vector<std::unique_ptr<View_ButtonAction>> mActions;
};

class View_ButtonActionClient {
 public:
  View_ButtonActionClient() = default;
  View_ButtonActionClient(const View_ButtonActionClient&) = delete;
  View_ButtonActionClient& operator=(const View_ButtonActionClient&) = delete;
  // Leaves every attached action.
  virtual ~View_ButtonActionClient();
  virtual const char* getClientName() const = 0;
  // Appends the action (once).
  virtual void attachAction(View_ButtonAction* action);
  void detachAction(View_ButtonAction* action);
  bool isAttached(const View_ButtonAction* action) const;
  const std::vector<View_ButtonAction*>& attachedActions() const { return mAttached; }
  // Runs every attached action with this client, in attachment order.
  void performActions();

  // The PROPERTY "buttonAction": "<provider control>-><action>"; the provider is looked up below
  // the view manager's root and every offered action of that name is attached. Anything that
  // does not resolve is logged and ignored.
  void setButtonActionProperty(AM_IViewParts* viewMan, const char* value);
  // One PROPERTY line per attached action (an action or provider whose name holds "->" could not
  // be read back: logged and left out).
  void writeButtonActionProperties(std::string* out) const;
  // The "Button Actions" submenu: every action that the controls of the tree offer (the owner's
  // own excepted), each once, checked when attached; item AM_MenuCommand::own(2) with the action as
  // data.
  void addButtonActionItems(AM_IViewParts& viewMan, std::int32_t submenu,
                            const AM_ViewControl* owner) const;

 private:
  std::vector<View_ButtonAction*> mAttached;
};
