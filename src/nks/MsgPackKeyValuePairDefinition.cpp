/*
 * Builds the keys of the four NKS maps as static objects and gives each property class an ordered
 * list of pointers to its own keys. A chunk holds just one definition of its class; definitions
 * and findDefinition go from there through SmartEnum, whose values come from buildValues and so
 * from the class's all. The pointers handed out refer to static objects, so they need no owner.
 */
#include "MsgPackKeyValuePairDefinition.h"

using Def = MsgPackKeyValuePairDefinition;

const SoundInfoChunkProperty SoundInfoChunkProperty::author("author", Def::kString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::name("name", Def::kString, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::comment("comment", Def::kString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::vendor("vendor", Def::kString, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::deviceType("deviceType", Def::kString, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::UUID("UUID", Def::kString, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::uuid("uuid", Def::kString, false);
// The required test of doValidateState passes over array keys, so the flag alone does not enforce
// a bank chain; SoundInfoChunk::validate does that.
const SoundInfoChunkProperty SoundInfoChunkProperty::bankchain("bankchain", Def::kArray, true);
const SoundInfoChunkProperty SoundInfoChunkProperty::types("types", Def::kArray, false);
const SoundInfoChunkProperty SoundInfoChunkProperty::modes("modes", Def::kArray, false);

const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::id("id", Def::kInt, false);
// Required even for an unused slot, which is why slots are named "unassigned" before anything else
// is stored in them.
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::name("name", Def::kString,
                                                                            true);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::section("section",
                                                                               Def::kString, false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::autoname("autoname",
                                                                                Def::kBool, false);
const ParameterAssignmetChunkProperty ParameterAssignmetChunkProperty::vflag("vflag", Def::kBool,
                                                                             false);

const ControllerAssignmetChunkProperty ControllerAssignmetChunkProperty::ni8("ni8", Def::kArray,
                                                                             true);

// Not marked as required, so a missing value makes PluginInfoChunk::validate answer false instead
// of raising ValueNotSetException.
const PluginInfoChunkProperty PluginInfoChunkProperty::VST_magic("VST.magic", Def::kInt, false);

// A new key needs its static object and a place in this list. With the object alone, lookups by
// text would not find it, since they see just what is listed here.
const std::vector<const SoundInfoChunkProperty*>& SoundInfoChunkProperty::all() {
  static const std::vector<const SoundInfoChunkProperty*> list{
      &author, &name, &comment, &vendor, &deviceType, &UUID, &uuid, &bankchain, &types, &modes};
  return list;
}

const std::vector<const ParameterAssignmetChunkProperty*>& ParameterAssignmetChunkProperty::all() {
  static const std::vector<const ParameterAssignmetChunkProperty*> list{&id, &name, &section,
                                                                        &autoname, &vflag};
  return list;
}

const std::vector<const ControllerAssignmetChunkProperty*>&
ControllerAssignmetChunkProperty::all() {
  static const std::vector<const ControllerAssignmetChunkProperty*> list{&ni8};
  return list;
}

const std::vector<const PluginInfoChunkProperty*>& PluginInfoChunkProperty::all() {
  static const std::vector<const PluginInfoChunkProperty*> list{&VST_magic};
  return list;
}

std::vector<const MsgPackKeyValuePairDefinition*> MsgPackKeyValuePairDefinition::definitions()
    const {
  std::vector<const MsgPackKeyValuePairDefinition*> list;
  // Every value of a property class is one of its definitions.
  for (const SmartEnum* value : values())
    list.push_back(static_cast<const MsgPackKeyValuePairDefinition*>(value));
  return list;
}

// A null result passes through the cast unchanged, so an unknown key comes back as null.
const MsgPackKeyValuePairDefinition* MsgPackKeyValuePairDefinition::findDefinition(
    std::string_view key) const {
  return static_cast<const MsgPackKeyValuePairDefinition*>(findValue(std::string(key)));
}
