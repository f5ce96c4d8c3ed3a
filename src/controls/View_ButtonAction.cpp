/*
 * Links buttons to actions that other controls offer, and writes and reads these links as text.
 * Each link is held twice, in the client's mAttached and the action's mClients. attachAction and
 * detachAction change both lists together, and the destructors of both sides cut their links
 * through detachAction, so neither list keeps a pointer to a deleted object. Text names are
 * resolved through the control tree to a provider, whose offered actions are then compared by
 * name.
 */
#include "View_ButtonAction.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "AM_ControlWalk.h"
#include "AM_DebugLog.h"
#include "AM_Format.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ViewControl.h"
#include "AM_ViewMenuItem.h"

namespace {

constexpr const char* kDelimiter = "->";

}  // namespace

// --- View_ButtonAction ------------------------------------------------------------------------

View_ButtonAction::View_ButtonAction(View_AbstractButtonActionProvider* provider, const char* name,
                                     std::int32_t flag)
    : mProvider(provider), mName(name ? name : ""), mFlag(flag) {}

View_ButtonAction::~View_ButtonAction() {
  // The clients must not keep a pointer to an action that is gone.
  const std::vector<View_ButtonActionClient*> clients = mClients;
  // detachAction erases from mClients, which would invalidate a loop over the member itself, hence
  // the copy.
  for (View_ButtonActionClient* client : clients) client->detachAction(this);
}

void View_ButtonAction::setActionName(const char* name) { mName = name ? name : ""; }

// Without a provider, or with a null provider name, the id is a colon and the action name, such as
// ":Reset".
std::string View_ButtonAction::id() const {
  const char* providerName = nullptr;
  if (mProvider)
    providerName = mFlag ? mProvider->getProviderSecondName() : mProvider->getProviderName();
  return std::string(providerName ? providerName : "") + ":" + mName;
}

// --- View_AbstractButtonActionProvider --------------------------------------------------------

View_AbstractButtonActionProvider::~View_AbstractButtonActionProvider() { mActions.clear(); }

// The pointers stay owned by mActions. out is not cleared, so a caller that reuses its vector must
// empty it first.
void View_AbstractButtonActionProvider::collectActions(std::vector<View_ButtonAction*>& out) {
  for (const std::unique_ptr<View_ButtonAction>& action : mActions) out.push_back(action.get());
}

View_ButtonAction* View_AbstractButtonActionProvider::addAction(
    std::unique_ptr<View_ButtonAction> action) {
  if (!action) return nullptr;
  // The returned pointer stays valid when the vector grows, since only the owning pointers move
  // and not the actions.
  mActions.push_back(std::move(action));
  return mActions.back().get();
}

// --- View_ButtonActionClient ------------------------------------------------------------------

View_ButtonActionClient::~View_ButtonActionClient() {
  // Copied because detachAction shrinks mAttached during the loop.
  const std::vector<View_ButtonAction*> attached = mAttached;
  for (View_ButtonAction* action : attached) detachAction(action);
}

void View_ButtonActionClient::attachAction(View_ButtonAction* action) {
  // Keeps at most one entry per pair, which detachAction relies on when it erases a single entry
  // from mAttached.
  if (!action || isAttached(action)) return;
  mAttached.push_back(action);
  action->mClients.push_back(this);
}

void View_ButtonActionClient::detachAction(View_ButtonAction* action) {
  // The search compares pointers only, so a null or unattached action returns before it is
  // dereferenced.
  auto at = std::find(mAttached.begin(), mAttached.end(), action);
  if (at == mAttached.end()) return;
  mAttached.erase(at);
  auto& clients = action->mClients;
  clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
}

bool View_ButtonActionClient::isAttached(const View_ButtonAction* action) const {
  return std::find(mAttached.begin(), mAttached.end(), action) != mAttached.end();
}

void View_ButtonActionClient::performActions() {
  // An action may attach or detach (or delete controls); run over a copy and skip the ones
  // that left meanwhile.
  const std::vector<View_ButtonAction*> actions = mAttached;
  // isAttached does not dereference the action, so one deleted by an earlier action, which has
  // left mAttached by then, is skipped without being touched.
  for (View_ButtonAction* action : actions)
    if (isAttached(action)) action->perform(this);
}

void View_ButtonActionClient::setButtonActionProperty(AM_IViewParts* viewMan, const char* value) {
  const char* text = value ? value : "";
  // The split is at the first "->": "MyPane->Next Page" gives "MyPane" and "Next Page".
  const char* delimiter = std::strstr(text, kDelimiter);
  if (!delimiter) {
    AM_STD::debugPrintf(
        "View_ButtonActionClient::setButtonActionProperty no delimiter '->' found, will ignore: %s",
        text);
    return;
  }
  // Both buffers start zeroed and the copies leave the last byte alone, so the names stay
  // terminated. A provider name is cut at 31 characters, an action name at 30.
  char providerName[32] = {};
  char actionName[31] = {};
  std::memcpy(providerName, text, std::min<std::size_t>(std::size_t(delimiter - text), 31));
  std::strncpy(actionName, delimiter + 2, sizeof actionName - 1);
  AM_ViewControl* control =
      viewMan ? AM_ViewControl::findControlByName(viewMan->tree().getRoot(), providerName)
              : nullptr;
  if (!control) {
    AM_STD::debugPrintf("Okay.. provider control with name %s totally not found..", providerName);
    return;
  }
  View_AbstractButtonActionProvider* provider = control->getButtonActionProvider();
  if (!provider) return;
  std::vector<View_ButtonAction*> offered;
  provider->collectActions(offered);
  for (View_ButtonAction* action : offered)
    if (action->name() == actionName) {
      attachAction(action);
      AM_STD::debugPrintf("yo, action found");
    }
}

void View_ButtonActionClient::writeButtonActionProperties(std::string* out) const {
  if (!out) return;
  for (const View_ButtonAction* action : mAttached) {
    // The first name is written even when the action's id uses the second, because reading looks
    // the provider up by control name.
    const char* providerName = action->provider() ? action->provider()->getProviderName() : nullptr;
    const std::string provider = providerName ? providerName : "";
    // A provider called "A->B" would be split after "A" on reading and the wrong control looked
    // up.
    if (provider.find(kDelimiter) != std::string::npos ||
        action->name().find(kDelimiter) != std::string::npos) {
      AM_STD::debugPrintf(
          "ERROR! And the lord said: You shall not use \"->\" in your action or control names "
          "for that will be see as a separator in the script file! Now go forth and multiply..");
      AM_STD::debugPrintf("provider: %s", provider.c_str());
      AM_STD::debugPrintf("provider: %s", action->name().c_str());
      continue;
    }
    appendPropertyLine(*out, getClientName(), "buttonAction", 0, "%s->%s", provider.c_str(),
                       action->name().c_str());
  }
}

void View_ButtonActionClient::addButtonActionItems(AM_IViewParts& viewMan, std::int32_t submenu,
                                                   const AM_ViewControl* owner) const {
  std::vector<const View_ButtonAction*> listed;
  std::vector<View_ButtonAction*> offered;
  forEachControlFrom(viewMan.tree().getRoot(), [&](AM_ViewControl* control) {
    if (control == owner) return;
    View_AbstractButtonActionProvider* provider = control->getButtonActionProvider();
    if (!provider) return;
    // collectActions appends, so without this the actions of earlier controls would come up again
    // under the current one.
    offered.clear();
    provider->collectActions(offered);
    for (View_ButtonAction* action : offered) {
      // Provider and name are all the saved text can tell apart, so of several actions sharing
      // both only the first is listed.
      const bool seen = std::any_of(listed.begin(), listed.end(), [&](const auto* other) {
        return other->provider() == action->provider() && other->name() == action->name();
      });
      if (seen) continue;
      listed.push_back(action);
      viewMan.menus().addMenuItem(submenu, AM_MenuCommand::own(2), action->name().c_str(), 0,
                                  AM_ViewMenuItem::checkedIf(isAttached(action)),
                                  AM_ViewMenuItem::dataOf(action));
    }
  });
}
