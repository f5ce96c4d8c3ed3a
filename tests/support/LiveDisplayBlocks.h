#pragma once
// LiveDisplayBlocks: what the live-display benches and tests give their displays: the description
// lines of a display with the shared look (colours "b", "l", "v", "e", "w" and the rounded
// rectangle "g"), and the engine's blocks at a step t, so that every step shows something new:
// a sine moving along the 512-byte scope, a spectrum (N 2048 at 48 kHz) with one peak, two data
// curves of 512 values, and render data of three curves of 128 points with a frame number.
//
//   std::string text = trx_test::live_blocks::kLook;
//   text += trx_test::live_blocks::display("DataGraph", "Scope", 10, 10, 140, 120,
//                                         "Oscilloscope", "Osc");
//   trx_test::live_blocks::fillScope(scopeBytes, t);
//   provider.setChunk(spectrum, trx_test::live_blocks::spectrum(40 + t).data());
//
// Thread: [any]; pure functions.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace trx_test::live_blocks {

template <class T>
void put(std::vector<char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

inline const std::string kLook =
    "COLOUR name='b' rgba='1c2028ff'\nCOLOUR name='l' rgba='6ab4e8ff'\n"
    "COLOUR name='v' rgba='e8c36aff'\nCOLOUR name='e' rgba='5a6070ff'\n"
    "COLOUR name='w' rgba='f0f0f0c0'\n"
    "GRAPHIC name='g' path='1' type='rounded rect'\n"
    "GR_PROPERTY graphic='g' name='width' id='0' value='24'\n"
    "GR_PROPERTY graphic='g' name='height' id='0' value='24'\n"
    "GR_PROPERTY graphic='g' name='colour' id='0' value='v'\n";

// A display of the type with its port on the parameter of module "Ana" and the look's colours
// (a multi data graph also its background and blur, a scene plotter the graphic "g").
inline std::string display(const std::string& type, const std::string& name, float x, float y,
                           float w, float h, const std::string& port,
                           const std::string& parameter) {
  std::string text = "CONTROL type='" + type + "' name='" + name + "' bounds='" +
                     std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                     std::to_string(h) + "' parent='root'\n";
  const char* colours[] = {"b", "e", "v", "l", "w", "e", "l", "v"};
  for (int slot = 0; slot < 8; ++slot)
    text += "PROPERTY control='" + name + "' name='colours' id='" + std::to_string(slot) +
            "' value='" + colours[slot] + "'\n";
  if (type == "MultiDataGraph")
    text += "PROPERTY control='" + name +
            "' name='colours' id='10' value='b'\n"
            "PROPERTY control='" +
            name + "' name='colours' id='14' value='w'\n";
  if (type == "GraphicsScene")
    text += "PROPERTY control='" + name + "' name='graphics' id='0' value='g'\n";
  text += "PARAMETER control='" + name + "' port='" + port + "' module='Ana' parameter='" +
          parameter + "'\n";
  return text;
}

// 512 scope bytes: a sine moved on by 7 bytes a step.
inline void fillScope(unsigned char* osc, int t) {
  for (int i = 0; i < 512; ++i)
    osc[i] = static_cast<unsigned char>(127 + 100 * std::sin(0.05 * (i + 7 * t)));
}

// A plain spectrum (8200 bytes) whose bins fall off around the peak bin.
inline std::vector<char> spectrum(int peak) {
  std::vector<char> spc(8200, 0);
  put(spc, 0, std::int32_t(2048));
  put(spc, 4, 48000.0f);
  for (int k = 0; k < 1024; ++k)
    put(spc, 8 + 4 * std::size_t(k), float(40000.0 / (1.0 + std::abs(k - peak))));
  return spc;
}

// Two data curves of 512 values (160 + 8 x 512 bytes), moved on by t; no names, no label lines.
inline std::vector<char> curves(int t) {
  std::vector<char> crv(160 + 8 * 512, 0);
  put(crv, 0, std::int32_t(2));
  put(crv, 4, std::int32_t(512));
  for (int i = 0; i < 1024; ++i)
    put(crv, 160 + 4 * std::size_t(i), float(0.5 + 0.4 * std::sin(0.02 * (i + t))));
  return crv;
}

// Render data (4096 bytes) of three shown curves of 128 points on 0..1, curve c in colour c with
// draw mode modes[c], the frame number given, the points moved on by t.
inline std::vector<char> renderData(std::int32_t frame, int t,
                                    const std::array<std::int32_t, 3>& modes = {0, 1, 2}) {
  std::vector<char> dat(4096, 0);
  put(dat, 8, std::uint32_t(3));
  put(dat, 16, std::int64_t(64));
  put(dat, 24, std::int64_t(40));
  put(dat, 60, std::uint8_t(1));
  put(dat, 64, frame);
  for (int c = 0; c < 3; ++c) {
    const std::size_t record = 64 + 40 * std::size_t(c), points = 256 + 1200 * std::size_t(c);
    put(dat, record + 8, std::int64_t(points - record));
    put(dat, record + 20, std::uint32_t(128));
    put(dat, record + 24, std::uint8_t(1));
    put(dat, record + 28, std::int32_t(c));
    put(dat, record + 32, modes[std::size_t(c)]);
    for (int i = 0; i < 128; ++i) {
      put(dat, points + 8 * std::size_t(i), float(i) / 127.0f);
      put(dat, points + 8 * std::size_t(i) + 4, float(0.5 + 0.3 * std::sin(0.1 * (i + t) + c)));
    }
  }
  return dat;
}

}  // namespace trx_test::live_blocks
