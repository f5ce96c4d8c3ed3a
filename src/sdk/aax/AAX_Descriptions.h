#pragma once
// The descriptions a plug-in library gives the host when the host registers it: a collection of
// effects, each with its name, category, create callbacks, meters and components; a component
// declares the fields of its render context and its render callback with a property map.
//
// These are the host's records: the library fills them, the host (our test host) reads them.
// Descriptors made by a parent belong to it; AddComponent and AddProcessProc_Native take copies,
// so a plug-in may clear and refill one component descriptor for the next component.
//
// Thread: [host], while the host registers the library.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "AAX_Types.h"

// The render callback of a component: called with the contexts of the instances to render.
using AAX_RenderProc = void (*)(void* const instancesBegin[], const void* instancesEnd);
// A create callback (proc pointer) of an effect.
using AAX_CreateProc = void* (*)();

class AAX_PropertyMap {
 public:
  void AddProperty(std::int32_t id, std::int32_t value) { mProperties.emplace_back(id, value); }
  // The value last added under the id; false when there is none.
  bool GetProperty(std::int32_t id, std::int32_t* value) const;
  // In the order they were added.
  const std::vector<std::pair<std::int32_t, std::int32_t>>& properties() const {
    return mProperties;
  }

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> mProperties;
};

// One field of a render context as a component declared it.
struct AAX_FieldDeclaration {
  enum class Kind {
    AudioIn,
    AudioOut,
    BufferLength,
    SideChainIn,
    Meters,
    DataInPort,
    MidiNode,
    PrivateData
  };
  Kind kind = Kind::AudioIn;
  AAX_CFieldIndex field = 0;
  std::int32_t size = 0;          // data-in port and private data: bytes
  std::int32_t type = 0;          // data-in port: port type; MIDI node: node type; private: options
  std::string name;               // MIDI node
  std::uint32_t channelMask = 0;  // MIDI node
  std::vector<AAX_CTypeID> meterIds;
};

struct AAX_ProcessProcRecord {
  AAX_RenderProc proc;
  AAX_PropertyMap properties;
};

class AAX_ComponentDescriptor {
 public:
  AAX_ComponentDescriptor() = default;
  AAX_ComponentDescriptor(AAX_ComponentDescriptor&&) = default;
  AAX_ComponentDescriptor& operator=(AAX_ComponentDescriptor&&) = default;
  virtual ~AAX_ComponentDescriptor() = default;
  void Clear();
  void AddAudioIn(AAX_CFieldIndex field);
  void AddAudioOut(AAX_CFieldIndex field);
  void AddAudioBufferLength(AAX_CFieldIndex field);
  void AddSideChainIn(AAX_CFieldIndex field);
  void AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* ids, std::uint32_t count);
  void AddDataInPort(AAX_CFieldIndex field, std::uint32_t size, std::int32_t portType);
  void AddMIDINode(AAX_CFieldIndex field, std::int32_t nodeType, const char* name,
                   std::uint32_t channelMask);
  void AddPrivateData(AAX_CFieldIndex field, std::int32_t size, std::int32_t options);
  // A property map of this descriptor, or null when the host has none to give.
  virtual AAX_PropertyMap* NewPropertyMap();
  void AddProcessProc_Native(AAX_RenderProc proc, const AAX_PropertyMap* properties);

  const std::vector<AAX_FieldDeclaration>& fields() const { return mFields; }
  const AAX_FieldDeclaration* field(AAX_CFieldIndex index) const;
  const std::vector<AAX_ProcessProcRecord>& processProcs() const { return mProcs; }

 private:
  friend class AAX_EffectDescriptor;
  std::vector<AAX_FieldDeclaration> mFields;
  std::vector<AAX_ProcessProcRecord> mProcs;
  std::vector<std::unique_ptr<AAX_PropertyMap>> mMaps;
};

struct AAX_MeterDescription {
  AAX_CTypeID id;
  std::string name;
  AAX_PropertyMap properties;
};

class AAX_EffectDescriptor {
 public:
  virtual ~AAX_EffectDescriptor() = default;
  // Null when the host has none to give.
  virtual AAX_ComponentDescriptor* NewComponentDescriptor();
  virtual AAX_PropertyMap* NewPropertyMap();
  void AddName(const char* name) { mNames.emplace_back(name ? name : ""); }
  void AddCategory(std::uint32_t category) { mCategories.push_back(category); }
  void AddComponent(const AAX_ComponentDescriptor* component);
  void AddProcPtr(AAX_CreateProc proc, std::int32_t procId) {
    mProcPtrs.emplace_back(procId, proc);
  }
  void AddMeterDescription(AAX_CTypeID id, const char* name, const AAX_PropertyMap* properties);

  const std::vector<std::string>& names() const { return mNames; }
  const std::vector<std::uint32_t>& categories() const { return mCategories; }
  const std::vector<AAX_ComponentDescriptor>& components() const { return mComponents; }
  // The callback added under the number, or null.
  AAX_CreateProc procPtr(std::int32_t procId) const;
  const std::vector<AAX_MeterDescription>& meters() const { return mMeters; }

 private:
  std::vector<std::string> mNames;
  std::vector<std::uint32_t> mCategories;
  std::vector<AAX_ComponentDescriptor> mComponents;
  std::vector<std::pair<std::int32_t, AAX_CreateProc>> mProcPtrs;
  std::vector<AAX_MeterDescription> mMeters;
  std::vector<std::unique_ptr<AAX_ComponentDescriptor>> mMadeComponents;
  std::vector<std::unique_ptr<AAX_PropertyMap>> mMaps;
};

class AAX_Collection {
 public:
  virtual ~AAX_Collection() = default;
  // A new effect descriptor owned by the collection, or null when the host has none to give.
  virtual AAX_EffectDescriptor* NewDescriptor();
  // Adds the effect under its id; a second effect with the same id is refused.
  AAX_Result AddEffect(const char* effectId, AAX_EffectDescriptor* descriptor);
  void SetManufacturerName(const char* name) { mManufacturer = name ? name : ""; }
  void AddPackageName(const char* name) { mPackageNames.emplace_back(name ? name : ""); }
  void SetPackageVersion(std::uint32_t version) { mPackageVersion = version; }

  const std::vector<std::pair<std::string, const AAX_EffectDescriptor*>>& effects() const {
    return mEffects;
  }
  const std::string& manufacturerName() const { return mManufacturer; }
  const std::vector<std::string>& packageNames() const { return mPackageNames; }
  std::uint32_t packageVersion() const { return mPackageVersion; }

 private:
  std::vector<std::unique_ptr<AAX_EffectDescriptor>> mDescriptors;
  std::vector<std::pair<std::string, const AAX_EffectDescriptor*>> mEffects;
  std::string mManufacturer;
  std::vector<std::string> mPackageNames;
  std::uint32_t mPackageVersion = 0;
};
