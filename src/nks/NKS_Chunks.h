#pragma once
// The kinds of NKS metadata chunk (MsgPackChunk.h):
//
//   SoundInfoChunk             "NISI": name, vendor, device type, author, comment, the UUIDs, the
//                              bank chain, the (type, sub-type) entries and the modes
//   ControllerAssignmentChunk  "NICA": the controller pages, each a list of slots ("ni8")
//   ParameterAssignmetChunk    one controller slot: "id" (published parameter index), "name",
//                              "section" (the group that begins at the slot), "autoname", "vflag"
//   PluginInfoChunk            "PLID": "VST.magic", the plug-in's 32-bit id
//
// Packing validates first: a sound-info chunk needs "name", "vendor", "deviceType" and a
// non-empty first bank-chain entry; a controller-assignment chunk needs at least one page and
// may not give one section name to two section-carrying slots in a row on a page (the NKS
// browsers refuse such pages). A plug-in-info chunk is valid only with its "VST.magic".
//
// Reading caps what a file can make us hold: at most kMaxListEntries bank-chain entries, types
// and modes, and kMaxPages controller pages (FormatException beyond); slots after the eighth
// of a page are not read. Packing refuses the same (IndexOutOfBoundsException), so that every
// file we write reads back whole.
//
// Thread: none of their own; values used by one thread.
#include <cstddef>
#include <string>
#include <vector>

#include "AM_ControllerLayout.h"
#include "MsgPackChunk.h"

class SoundInfoChunk final : public MsgPackChunk {
 public:
  static constexpr std::size_t kMaxListEntries = 4096;

  SoundInfoChunk() : MsgPackChunk(SoundInfoChunkProperty::name) {}

  // Validates, then writes the entries, "bankchain", and "types" and "modes" when not empty.
  std::size_t pack(MsgPackStream& stream) const override;
  // The first bank-chain entry is not empty; else ValueNotSetException "bankChain has to have at
  // least one entry\n". A list of more than kMaxListEntries: IndexOutOfBoundsException.
  bool validate() const override;
  // "bankchain" and "modes" append strings; "types" appends one entry per inner array (its
  // first two strings); any other key is logged ("Error: unexpected array, key <key>"), false.
  bool arrayForKey(std::string_view key, const msgpack::object& value) override;

  std::vector<std::string>& bankChain() { return mBankChain; }
  const std::vector<std::string>& bankChain() const { return mBankChain; }
  // Each entry holds one string (a type) or two (type, sub-type).
  std::vector<std::vector<std::string>>& types() { return mTypes; }
  const std::vector<std::vector<std::string>>& types() const { return mTypes; }
  std::vector<std::string>& modes() { return mModes; }
  const std::vector<std::string>& modes() const { return mModes; }

 private:
  std::vector<std::string> mBankChain;
  std::vector<std::vector<std::string>> mTypes;
  std::vector<std::string> mModes;
};

class ParameterAssignmetChunk final : public MsgPackChunk {
 public:
  ParameterAssignmetChunk() : MsgPackChunk(ParameterAssignmetChunkProperty::name) {}
  bool validate() const override { return true; }
  // Slots take no arrays: ignored.
  bool arrayForKey(std::string_view, const msgpack::object&) override { return true; }
};

class ControllerAssignmentChunk final : public MsgPackChunk {
 public:
  static constexpr std::size_t kSlotsPerPage = 8;
  static constexpr std::size_t kMaxPages = 1024;
  using Page = std::vector<ParameterAssignmetChunk>;

  ControllerAssignmentChunk() : MsgPackChunk(ControllerAssignmetChunkProperty::ni8) {}

  // The pages of a controller layout: each layout page becomes a page of eight slots named
  // "unassigned"; its parameters fill them in order across its sections. A parameter with a
  // record gets "id", "name", "section" (on its section's first such parameter), "autoname"
  // and "vflag" false; one without gets "name" "unset" and the two flags. A page with more
  // than eight parameters logs "Too many param on page <p>, param <i>" and throws
  // IndexOutOfBoundsException "Error: index <i> out of bounds, only 8 params exist".
  static ControllerAssignmentChunk buildPages(const std::vector<AM_ControllerLayoutPage>& layout);

  // Validates, then writes {"ni8": [page, ...]}, each page an array of its slots' maps.
  std::size_t pack(MsgPackStream& stream) const override;
  // ValueNotSetException "no pages!" without pages; IndexOutOfBoundsException for more than
  // kMaxPages pages or a page of more than eight slots; NotStandardConformException when two
  // section-carrying slots in a row on one page carry the same name.
  bool validate() const override;
  // "ni8": one page per element, each of its first eight maps a slot (named "unassigned" until
  // the map says otherwise); other keys are ignored.
  bool arrayForKey(std::string_view key, const msgpack::object& value) override;

  std::vector<Page>& pages() { return mPages; }
  const std::vector<Page>& pages() const { return mPages; }

 private:
  std::vector<Page> mPages;
};

class PluginInfoChunk final : public MsgPackChunk {
 public:
  PluginInfoChunk() : MsgPackChunk(PluginInfoChunkProperty::VST_magic) {}
  // True when "VST.magic" has an entry (no exception).
  bool validate() const override;
  // The plug-in info takes no arrays: false.
  bool arrayForKey(std::string_view, const msgpack::object&) override { return false; }
};
