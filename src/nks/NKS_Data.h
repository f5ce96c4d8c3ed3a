#pragma once
// The content of an NKS preset file: the three metadata chunks (sound information, controller
// assignments, plug-in identity) and the plug-in state, the bytes the plug-in restores. A
// reader or saver builds one on its stack for one file (NKS_File.h reads and writes it,
// NKS_PresetConverter.h fills the sound information from a preset).
//
//   NKS_Data data;
//   data.pluginInfo().setIntValue(&PluginInfoChunkProperty::VST_magic, pluginId);
//   data.addBankChain("Trommelux");
//   data.setPluginState(text, length);
//
// Thread: none of its own; a value used by one thread.
#include <cstdint>
#include <string>
#include <vector>

#include "NKS_Chunks.h"

class NKS_Data {
 public:
  static constexpr std::size_t kMaxBankChain = 3;

  SoundInfoChunk& soundInfo() { return mSoundInfo; }
  const SoundInfoChunk& soundInfo() const { return mSoundInfo; }
  ControllerAssignmentChunk& controllerAssignments() { return mControllerAssignments; }
  const ControllerAssignmentChunk& controllerAssignments() const { return mControllerAssignments; }
  PluginInfoChunk& pluginInfo() { return mPluginInfo; }
  const PluginInfoChunk& pluginInfo() const { return mPluginInfo; }

  // setStringValue on the sound information.
  void setSoundInfoString(const MsgPackKeyValuePairDefinition* definition, std::string text);
  // Appends to the bank chain while it holds fewer than three entries; otherwise nothing.
  void addBankChain(std::string text);
  // Replaces entry index, or appends when the chain is shorter; IndexOutOfBoundsException "max
  // index is 2" above 2.
  void setBankChain(std::string text, int index);
  void addMode(std::string mode);
  void addType(std::string type);
  void addType(std::string type, std::string subType);

  // Replaces the plug-in state by a copy of the bytes.
  void setPluginState(const void* bytes, std::uint32_t length);
  // Replaces the plug-in state by length bytes to fill; returns them.
  char* allocPluginState(std::uint32_t length);
  // The plug-in state, or null when there is none.
  const char* pluginState() const { return mHasState ? mState.data() : nullptr; }
  std::uint32_t pluginStateLength() const { return std::uint32_t(mState.size()); }

 private:
  SoundInfoChunk mSoundInfo;
  ControllerAssignmentChunk mControllerAssignments;
  PluginInfoChunk mPluginInfo;
  std::vector<char> mState;
  bool mHasState = false;
};
