#pragma once
// The keys of the NKS metadata maps. Each key is one process-wide definition: its text, the type
// of its value and whether a chunk must hold it. The definitions of one map form a property
// class; a chunk names its key set by any one definition of the class and lists the set through
// it (SmartEnum), always in the order below, which is also the order in which entries are
// written and required keys are tested.
//
//   SoundInfoChunkProperty        "author" "name"* "comment" "vendor"* "deviceType"* "UUID"
//                                 "uuid" "bankchain"* (array) "types" (array) "modes" (array)
//   ParameterAssignmetChunkProperty  "id" (int) "name"* "section" "autoname" (bool) "vflag" (bool)
//   ControllerAssignmetChunkProperty "ni8"* (array)
//   PluginInfoChunkProperty       "VST.magic" (int)
//   (* required; types not given are strings)
//
//   const MsgPackKeyValuePairDefinition* d = SoundInfoChunkProperty::name.findDefinition("vendor");
//
// Keys compare byte for byte: "UUID" and "uuid" are two keys.
//
// Thread: [any]. The definitions are built by the static initialisers and never change; each
// listing is built once, on first use, under SmartEnum's lock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AM_SmartEnum.h"

class MsgPackKeyValuePairDefinition : public SmartEnum {
 public:
  // Value types. Array values live in the chunk kind's own lists, never in an entry.
  static constexpr std::int32_t kInt = 0;
  static constexpr std::int32_t kBool = 1;
  static constexpr std::int32_t kFloat = 2;
  static constexpr std::int32_t kString = 3;
  static constexpr std::int32_t kArray = 4;

  MsgPackKeyValuePairDefinition(std::string key, std::int32_t valueType, bool required)
      : SmartEnum(std::move(key)), mValueType(valueType), mRequired(required ? 1 : 0) {}

  std::int32_t valueType() const { return mValueType; }
  bool isRequired() const { return mRequired != 0; }
  // The key text (the SmartEnum name).
  std::string key() const { return getName(); }

  // The definitions of this key's property class, in listing order.
  std::vector<const MsgPackKeyValuePairDefinition*> definitions() const;
  // The definition of this key's class whose key equals the text, or null.
  const MsgPackKeyValuePairDefinition* findDefinition(std::string_view key) const;

 private:
  std::int32_t mValueType;
  std::uint8_t mRequired;
};

// A property class: its definitions are Derived::all(), in order.
template <class Derived>
class MsgPackPropertyOf : public MsgPackKeyValuePairDefinition {
 public:
  using MsgPackKeyValuePairDefinition::MsgPackKeyValuePairDefinition;

 protected:
  void buildValues(std::vector<const SmartEnum*>& values) const override {
    for (const Derived* definition : Derived::all()) values.push_back(definition);
  }
};

class SoundInfoChunkProperty final : public MsgPackPropertyOf<SoundInfoChunkProperty> {
 public:
  using MsgPackPropertyOf::MsgPackPropertyOf;
  static const SoundInfoChunkProperty author, name, comment, vendor, deviceType, UUID, uuid,
      bankchain, types, modes;
  static const std::vector<const SoundInfoChunkProperty*>& all();
};

class ParameterAssignmetChunkProperty final
    : public MsgPackPropertyOf<ParameterAssignmetChunkProperty> {
 public:
  using MsgPackPropertyOf::MsgPackPropertyOf;
  static const ParameterAssignmetChunkProperty id, name, section, autoname, vflag;
  static const std::vector<const ParameterAssignmetChunkProperty*>& all();
};

class ControllerAssignmetChunkProperty final
    : public MsgPackPropertyOf<ControllerAssignmetChunkProperty> {
 public:
  using MsgPackPropertyOf::MsgPackPropertyOf;
  static const ControllerAssignmetChunkProperty ni8;
  static const std::vector<const ControllerAssignmetChunkProperty*>& all();
};

class PluginInfoChunkProperty final : public MsgPackPropertyOf<PluginInfoChunkProperty> {
 public:
  using MsgPackPropertyOf::MsgPackPropertyOf;
  static const PluginInfoChunkProperty VST_magic;  // "VST.magic"
  static const std::vector<const PluginInfoChunkProperty*>& all();
};
