#pragma once
// Test support: the bytes of the preset files a preset list loads: the instrument's own text
// presets, and the host-format files built around a state from the formats' published layouts
// (integers of the program and AAX headers big-endian, those of the VST 3 preset file
// little-endian).
//
//   writeFile(dir / "Pad.qvp", nativePresetFile("Trommelux"));
//   writeFile(dir / "Pad.fxp", fxpFile(state));
//   writeFile(dir / "Pad.vstpreset", vstPresetFile(vstComponentState(state, true)));
#include <cstdint>
#include <string>
#include <vector>

namespace trx_test {

// A preset of the instrument: the meta comment with its author and bank, the identity lines of
// product and module, then the values.
inline std::string nativePresetFile(const std::string& product, const std::string& module = "main",
                                    const std::string& values = "PCore=1\n",
                                    const std::string& author = "Ann",
                                    const std::string& bank = "Factory") {
  return "/*@Meta\n\nAuthor:\n'" + author + "'\n\nBank:\n'" + bank + "'\n\n*/\n#AM=" + product +
         "\n#cm=" + module + "\n" + values;
}

inline void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

inline void appendLittleEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 0xFF);
}

// A VST 2 program file with an opaque chunk: 60 bytes of header, then the state.
inline std::string fxpFile(const std::string& state, std::uint32_t pluginId = 0x4B715478) {
  std::string out = "CcnK";
  appendBigEndian(out, std::uint32_t(52 + state.size()));
  out += "FPCh";
  appendBigEndian(out, 1);
  appendBigEndian(out, pluginId);
  appendBigEndian(out, 1);
  appendBigEndian(out, 0);
  out += std::string("Pad").append(25, '\0');
  appendBigEndian(out, std::uint32_t(state.size()));
  return out + state;
}

// The component state of a VST 3 preset: the instrument's own (its byte count, then the state),
// or, wrapped, the wrapper's 16-byte header and a 160-byte bank header before the state.
inline std::string vstComponentState(const std::string& state, bool wrapped) {
  std::string out;
  if (!wrapped) {
    appendLittleEndian(out, state.size(), 4);
    return out + state;
  }
  out = "VstW";
  appendBigEndian(out, 8);
  appendBigEndian(out, 1);
  appendBigEndian(out, 0);
  std::string bank = "CcnK";
  appendBigEndian(bank, std::uint32_t(152 + state.size()));
  bank += "FBCh";
  bank.resize(156, '\0');
  appendBigEndian(bank, std::uint32_t(state.size()));
  return out + bank + state;
}

// One chunk of a VST 3 preset: its id and bytes.
struct VstPresetChunk {
  std::string id;
  std::string bytes;
};

// A VST 3 preset file: the header, the chunks in order, then the chunk list naming them.
inline std::string vstPresetFile(const std::vector<VstPresetChunk>& chunks) {
  std::string body;
  std::vector<std::uint64_t> offsets;
  for (const VstPresetChunk& chunk : chunks) {
    offsets.push_back(48 + body.size());
    body += chunk.bytes;
  }
  std::string out = "VST3";
  appendLittleEndian(out, 1, 4);
  out += "0123456789ABCDEF0123456789ABCDEF";
  appendLittleEndian(out, 48 + body.size(), 8);
  out += body;
  out += "List";
  appendLittleEndian(out, chunks.size(), 4);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    out += chunks[i].id;
    appendLittleEndian(out, offsets[i], 8);
    appendLittleEndian(out, chunks[i].bytes.size(), 8);
  }
  return out;
}

// An AAX chunk file: the 56-byte header (the file's size, version 1, "KqMf", "KqTx", the plug-in
// id, "Qorv", 32 unread bytes), then the state.
inline std::string tfxFile(const std::string& state, std::uint32_t pluginId = 0x4B715478) {
  std::string out;
  appendBigEndian(out, std::uint32_t(56 + state.size()));
  appendBigEndian(out, 1);
  out += "KqMf";
  out += "KqTx";
  appendBigEndian(out, pluginId);
  out += "Qorv";
  out.append(32, '\0');
  return out + state;
}

}  // namespace trx_test
