#pragma once
// AM_View_Palette ("Palette"): a strip of square tool cells whose entries come from another
// control, its client (iPaletteClient). The palette draws the first client's entries as cells,
// fills those that are on with "Highlite", and forwards a click on a clickable cell (kind 1, a
// toggle, or 2, one of a group) to the client, which changes its state and asks the palette to
// rebuild. Up to eight clients can be tied to a palette; only the first is shown.
//
//   CONTROL type='Palette' name='Tools' bounds='0 0 24 103' parent='root'
//   PROPERTY control='Tools' name='client' id='0' value='Wave'
//
// A client is tied to at most one palette; ties are made in design mode ("Palette Clients") or
// by the "client" lines above, and forgotten when either side goes.
//
// Thread: [editor].
#include <cstdint>

#include "AM_ClientTies.h"
#include "AM_ViewControl.h"

class AM_View_Palette;

// One cell's entry, owned by the client; the palette copies it whole. The second label, the
// second flag and the user value are the client's own and pass through the palette unread.
struct PaletteEntry {
  static constexpr std::int32_t kToggle = 1;
  static constexpr std::int32_t kGroup = 2;

  std::int32_t identifier = 0;  // 0 ends a client's array
  char label[32] = {};
  char secondLabel[32] = {};
  std::uint8_t shown = 0;
  std::uint8_t secondFlag = 0;
  std::uint8_t on = 0;
  std::int32_t kind = 0;
  std::uint64_t userValue = 0;
};

// The side of a control whose tools a palette shows.
class iPaletteClient : public AM_TiedClient<AM_View_Palette> {
 public:
  // Unties itself from its palette.
  virtual ~iPaletteClient();
  // The entries, ended by one with identifier 0; the client may refresh their states first.
  virtual const PaletteEntry* getPaletteEntries() = 0;
  // The user clicked the entry; newState is the inverse of its on state.
  virtual void paletteEntryClicked(std::int32_t identifier, bool newState) = 0;

  AM_View_Palette* palette() const { return tiedOwner(); }
};

// The palette's traits for its client slots (AM_ClientTies.h).
struct AM_PaletteTies {
  using Owner = AM_View_Palette;
  using Client = iPaletteClient;
  static constexpr const char* kName = "Palette";
  static constexpr const char* kMenuTitle = "Palette Clients";
  static constexpr const char* kMenuLog =
      "Palette_MenuMaker visitied %d controls, found %d Palettes";
  static constexpr const char* kNotAClientLog =
      "NULL -> iPaletteClient* client = dynamic_cast<iPaletteClient*>( inClient );";
};

// The client submenu, the "client" lines and the ties come from AM_ClientTiesControl.
class AM_View_Palette : public AM_ClientTiesControl<AM_PaletteTies> {
  friend class AM_ClientTiesControl<AM_PaletteTies>;

 public:
  static constexpr std::int32_t kMaxEntries = 16;

  static const AM_ControlTraits kTraits;

  AM_View_Palette(AM_ViewMan* viewMan, const AM_Rect& bounds);
  // Its clients forget it.
  ~AM_View_Palette() override;

  bool mouseDown(const AM_Point& point, std::uint32_t modifiers) override;
  // Wheel events stop here.
  bool mouseWheel(float, std::uint32_t) override { return false; }
  void draw(AM_Context* context) override;

  // Copies the first client's shown entries into cells (at most 16) and repaints; without a
  // first client the last cells stay.
  virtual void rebuildEntries();

  std::int32_t entryCount() const { return mEntryCount; }
  const PaletteEntry& entry(std::int32_t i) const { return mEntries[i].entry; }
  const AM_Rect& cell(std::int32_t i) const { return mEntries[i].cell; }

 private:
  struct Cell {
    PaletteEntry entry;
    AM_Rect cell;
  };
  bool mVertical = true;
  AM_ClientTies<AM_PaletteTies> mClients{*this};
  Cell mEntries[kMaxEntries];
  std::int32_t mEntryCount = 0;
  AM_View_Property mProperties[1];
};
