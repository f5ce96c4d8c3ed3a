#pragma once
// AM_PresetFile: finds the preset/state text inside the bytes of a preset file and checks that
// it can be read before the engine lets it replace the current state.
//
//   AM_PresetFile::Payload payload = AM_PresetFile::extract(".fxp", bytes, size);
//   if (payload.error.empty()) engine->setStateInfo(payload.text, payload.length, 0);
//
// Kinds by extension (compared exactly): ".qvp" the text itself; ".fxp" the text after the
// 60-byte header of a VST 2 program file (a file of 60 bytes or less is refused); anything else
// as an unknown preset type. NKS files (".nksf", ".nksfx") are RIFF files read with readNks:
// their state is the plug-in state of their "PCHK" chunk.
//
// A text is accepted when it is not empty, starts as text does (a printable ASCII character or
// white space: bytes put in front of a state are refused), holds a "#AM=" line (every state text
// names its product) and, when it carries a packed binary section ("$$$$" and its size), that
// section decodes with its checksum. A text cut short inside its binary section is therefore
// refused; one cut between two parameter lines cannot be told from a shorter preset.
//
// The check takes time in proportion to the text, whatever it holds, and logs nothing: the caller
// reports a refused text once.
//
// makeFxp writes the same kind of file the other way round, for every format that hands the
// state to a host as a program file:
//
//   std::vector<char> file = AM_PresetFile::makeFxp(state, length, pluginId, parameters, "Pad");
//
// Thread: [any]; works on its arguments only; readNks reads a file: never on the audio thread;
// makeFxp allocates: never on the audio thread.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class AM_PresetFile {
 public:
  static constexpr std::size_t kFxpHeaderSize = 60;

  struct Payload {
    const char* text = nullptr;  // inside the given bytes
    std::int32_t length = 0;
    std::string error;  // empty when the text can be loaded
  };

  // The state text of a file with this extension (".qvp", ...) and these bytes.
  static Payload extract(std::string_view extension, const char* bytes, std::size_t size);
  // The state of an NKS file, read into storage (NKS_File.h) and checked like a text; the
  // file's plug-in id ("VST.magic") is not compared with pluginId. The error is the NKS
  // reader's message when the file cannot be read.
  static Payload readNks(const std::filesystem::path& path, std::int32_t pluginId,
                         std::vector<char>& storage);
  // The check of a state text alone; an empty answer accepts it.
  static std::string checkStateText(const char* text, std::size_t length);

  static constexpr std::size_t kFxpNameSize = 28;
  // A VST 2 program file with an opaque chunk: the big-endian header "CcnK", the byte count
  // behind that field, "FPCh", format version 1, the plug-in id, program version 1, the
  // parameter count, the program name (at most 27 bytes cut on a UTF-8 character boundary,
  // zero-filled to 28), the chunk's size; then the state's bytes as they are. Empty for an empty
  // state or one too large for the header's counts.
  static std::vector<char> makeFxp(const char* state, std::size_t length, std::uint32_t pluginId,
                                   std::uint32_t parameterCount, std::string_view name);

 private:
  // The payload of a text that checkStateText accepts.
  static Payload checked(const char* text, std::size_t length);
};
