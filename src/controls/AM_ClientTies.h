#pragma once
// AM_ClientTies: the client slots of a control that serves up to eight controls through an
// interface of its own (the palette and the range slider), and what such an owner does with
// them:
// - a client is tied to at most one owner; tying it here unties it from another first, and the
//   two forget each other when either goes (the owner's ties untie every client as they end);
// - the design menu lists every control that is a client, checked when tied here, and choosing
//   one toggles its tie;
// - the description has one line per filled slot, which the owner's setProperty reads back:
//
//   PROPERTY control='Zoom' name='client' id='0' value='Wave'
//
// Ties is the owner's traits record: the two classes and the names its log lines and menu use.
// The client interface derives from AM_TiedClient<Owner>, the link back to its owner that the
// ties set and read:
//
//   class iPaletteClient : public AM_TiedClient<AM_View_Palette> { ... };
//   struct PaletteTies {
//     using Owner = AM_View_Palette;
//     using Client = iPaletteClient;
//     static constexpr const char* kName = "Palette";  // "Palette %X -> NULL"
//     static constexpr const char* kMenuTitle = "Palette Clients";
//     static constexpr const char* kMenuLog = "Palette_MenuMaker visitied %d controls, ...";
//     static constexpr const char* kNotAClientLog = "NULL -> ...";
//   };
//   AM_ClientTies<PaletteTies> mClients{*this};
//
// The owner's connectClient(client, false) unties a client from its previous owner, so that an
// owner may add its own work to a tie.
//
// An owner control derives from AM_ClientTiesControl<Ties>, which keeps the ties and answers
// the design menu's client submenu, the choice of its items, the "client" lines and their
// reading; the owner only names it a friend and overrides connectClient to add its own work:
//
//   class AM_View_Palette : public AM_ClientTiesControl<PaletteTies> {
//     friend class AM_ClientTiesControl<PaletteTies>;
//     ...
//   };
//
// Thread: [editor].
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "AM_ControlWalk.h"
#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_MenuCommand.h"
#include "AM_PropertyLine.h"
#include "AM_ViewControl.h"
#include "AM_ViewMenuItem.h"

template <class Ties>
class AM_ClientTies;

// A client's link back to the one owner it is tied to (null when untied). Only the owner's ties
// set it; a client unties itself through it as it ends.
template <class Owner>
class AM_TiedClient {
 public:
  Owner* tiedOwner() const { return mTiedOwner; }

 private:
  template <class>
  friend class AM_ClientTies;
  Owner* mTiedOwner = nullptr;
};

template <class Ties>
class AM_ClientTies {
 public:
  using Owner = typename Ties::Owner;
  using Client = typename Ties::Client;
  static constexpr std::size_t kSlots = 8;

  explicit AM_ClientTies(Owner& owner) : mOwner(owner) {}
  ~AM_ClientTies() {
    for (Client*& slot : mSlots)
      if (slot) forget(slot);
  }
  AM_ClientTies(const AM_ClientTies&) = delete;
  AM_ClientTies& operator=(const AM_ClientTies&) = delete;

  Client* operator[](std::size_t slot) const { return mSlots[slot]; }
  const auto& slots() const { return mSlots; }

  bool contains(const Client* client) const {
    if (!client) return false;
    for (const Client* slot : mSlots)
      if (slot == client) return true;
    return false;
  }

  // Unties the client everywhere here; with connect, ties it to the first free slot (untying it
  // from another owner first) and returns true. With all slots taken the client stays untied.
  bool tie(Client* client, bool connect) {
    if (!client) return false;
    for (Client*& slot : mSlots)
      if (slot == client) forget(slot);
    if (!connect) return false;
    for (Client*& slot : mSlots) {
      if (slot) continue;
      AM_STD::debugPrintf("inConnect! %X", low32(&mOwner));
      Owner* previous = link(*client).mTiedOwner;
      if (previous && previous != &mOwner) {
        AM_STD::debugPrintf("disconnecting");
        previous->connectClient(client, false);
      }
      AM_STD::debugPrintf("%s %X", Ties::kName, low32(&mOwner));
      link(*client).mTiedOwner = &mOwner;
      slot = client;
      return true;
    }
    return false;
  }

  // The design menu's submenu of every client control, each checked when tied here; the items
  // carry the command and the control.
  void addMenu(AM_IViewParts& v, std::uint32_t command) const {
    const std::int32_t submenu = v.menus().addSubMenu(0, Ties::kMenuTitle, 0, false);
    std::int32_t visited = 0, found = 0;
    forEachControlFrom(v.tree().getRoot(), [&](AM_ViewControl* control) {
      ++visited;
      if (control->getFlags() & AM_ViewControl::kFlagDisposed) return;
      Client* client = dynamic_cast<Client*>(control);
      if (!client || submenu < 0) return;
      ++found;
      v.menus().addMenuItem(submenu, command, control->getName(), 0,
                            contains(client) ? AM_ViewMenuItem::kCheckedItem : 0,
                            AM_ViewMenuItem::dataOf(control));
    });
    AM_STD::debugPrintf(Ties::kMenuLog, visited, found);
  }

  // The chosen item of addMenu's submenu: toggles the tie of its control.
  void toggle(const AM_ViewMenuItem& item) {
    if (Client* client = dynamic_cast<Client*>(item.dataPointer<AM_ViewControl>()))
      mOwner.connectClient(client, !contains(client));
  }

  void appendLines(std::string* out) const {
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      const auto* tied = dynamic_cast<const AM_ViewControl*>(mSlots[slot]);
      if (!tied) continue;
      AM_STD::debugPrintf("Name %d %s", int(slot), tied->getName());
      appendPropertyLine(*out, mOwner.getName(), "client", std::int32_t(slot), "%s",
                         tied->getName());
    }
  }

  // A "client" line naming a control in the tree ties it (when it is a client) and is taken;
  // any other line is left to the owner's base.
  bool readLine(const char* name, const char* value) {
    AM_IViewParts* v = mOwner.viewParts();
    if (!name || !value || !v || std::strcmp(name, "client") != 0) return false;
    AM_ViewControl* named = AM_ViewControl::findControlByName(v->tree().getRoot(), value);
    if (!named) return false;
    if (Client* client = dynamic_cast<Client*>(named))
      mOwner.connectClient(client, true);
    else
      AM_STD::debugPrintf(Ties::kNotAClientLog);
    return true;
  }

 private:
  static AM_TiedClient<Owner>& link(Client& client) { return client; }
  static std::uint32_t low32(const void* p) {
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(p));
  }

  void forget(Client*& slot) {
    Client* gone = slot;
    slot = nullptr;
    AM_STD::debugPrintf("disConnect!");
    if (link(*gone).mTiedOwner != &mOwner) return;
    AM_STD::debugPrintf("%s %X -> NULL", Ties::kName, low32(&mOwner));
    link(*gone).mTiedOwner = nullptr;
  }

  Owner& mOwner;
  Client* mSlots[kSlots] = {};
};

template <class Ties>
class AM_ClientTiesControl : public AM_ViewControl {
 public:
  using Client = typename Ties::Client;
  static constexpr std::int32_t kMaxClients = std::int32_t(AM_ClientTies<Ties>::kSlots);

  AM_ClientTiesControl(AM_ViewMan* viewMan, const AM_Rect& bounds)
      : AM_ViewControl(viewMan, bounds) {}

  // Unties the client everywhere here; with connect, ties it to the first free slot (untying it
  // from another owner first). With all slots taken the client stays untied.
  virtual void connectClient(Client* client, bool connect) { ties().tie(client, connect); }
  virtual bool isClientConnected(const Client* client) const { return ties().contains(client); }
  Client* client(std::int32_t slot) const { return ties()[std::size_t(slot)]; }

  // The base's design menu, then the submenu of every client control.
  bool buildEditMenu(const AM_Point& point, bool open) override {
    if (!mViewMan) return false;
    AM_IViewParts& v = *viewParts();
    beginDesignMenu(point, open);
    ties().addMenu(v, kClientCommand);
    return open ? v.menus().showMenu() : true;
  }
  // A chosen item of the client submenu toggles the tie of its control.
  bool performEditMenuCommand(const AM_Point& point, std::int32_t ownerTag, std::int32_t chosen,
                              const AM_ViewMenuItem* item) override {
    if (!item || ownerTag != AM_ViewMenuItem::kDesignOwnerTag ||
        std::uint32_t(item->value) != kClientCommand)
      return AM_ViewControl::performEditMenuCommand(point, ownerTag, chosen, item);
    ties().toggle(*item);
    return true;
  }
  // The base's lines, then one "client" line per tied client.
  void outputProperties(std::string* out) override {
    AM_ViewControl::outputProperties(out);
    if (!out) return;
    ties().appendLines(out);
  }
  void setProperty(const char* name, std::int32_t id, const char* value) override {
    if (!ties().readLine(name, value)) AM_ViewControl::setProperty(name, id, value);
  }

 protected:
  static constexpr std::uint32_t kClientCommand =
      AM_MenuCommand::encode(AM_MenuCommand::kChooseData, 0);

  // The owner's ties (a member of the owner, so that they end before the owner's base).
  AM_ClientTies<Ties>& ties() { return static_cast<typename Ties::Owner&>(*this).mClients; }
  const AM_ClientTies<Ties>& ties() const {
    return static_cast<const typename Ties::Owner&>(*this).mClients;
  }
};
