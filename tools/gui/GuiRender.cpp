/*
 * Turns script arguments into host events and runs them through the source's render().
 * renderToWav() keeps the sound and writes it to a file, while sendMidiToEngine() renders only so
 * that the engine takes the message, and drops the sound. Both check their text arguments before
 * the engine is touched.
 */
#include "GuiRender.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "GuiParameterSource.h"
#include "HostEvents.h"
#include "HostWav.h"

bool renderToWav(GuiParameterSource& source, const std::filesystem::path& file,
                 const std::string& seconds, const std::string& notes, std::string& error) {
  char* end = nullptr;
  const double length = std::strtod(seconds.c_str(), &end);
  // The whole text must be a number, and the negated range test also turns away NaN.
  if (seconds.empty() || *end != 0 || !(length >= 0.01 && length <= 60.0)) {
    error = "render SECONDS is 0.01 to 60";
    return false;
  }
  const double rate = source.sampleRate();
  if (!(rate > 0.0)) {
    error = "render needs --engine";
    return false;
  }
  HostEvents events;
  if (!notes.empty() && !parseNoteList(notes, rate, events, error)) return false;
  events.sort();
  const double last = events.events.empty() ? 0.0 : double(events.events.back().frame) / rate;
  if (last >= length) {
    error = "render: a note of the list ends after " + seconds + " s";
    return false;
  }
  std::vector<float> left, right;
  // After sorting, the last event's time is known, and render() gets only what remains: for 4
  // seconds with the last event at 3, that is 1.
  if (!source.render(events, length - last, left, right)) {
    error = "render needs --engine";
    return false;
  }
  return writeWav(file.string(), left, right, rate, 32, error);
}

bool sendMidiToEngine(GuiParameterSource& source, const std::string& hexBytes, std::string& error) {
  // Set in advance so that each early return below carries the usage text; success clears it.
  error = "midi HEXBYTES: one to three bytes as hexadecimal pairs, a status byte first";
  if (hexBytes.empty() || hexBytes.size() % 2 != 0 || hexBytes.size() > 6) return false;
  std::uint8_t bytes[3] = {};
  for (std::size_t i = 0; i < hexBytes.size(); i += 2) {
    const std::string pair = hexBytes.substr(i, 2);
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (*end != 0 || value < 0 || value > 255) return false;
    bytes[i / 2] = std::uint8_t(value);
  }
  if (bytes[0] < 0x80 || bytes[0] > 0xEF) return false;
  for (std::size_t i = 1; i < hexBytes.size() / 2; ++i)
    if (bytes[i] > 0x7F) return false;
  HostEvents events;
  // Bytes not given stay zero: "C005" is sent as C0 05 00.
  events.add(0, bytes[0], bytes[1], bytes[2]);
  std::vector<float> left, right;
  if (!source.render(events, 0.001, left, right)) {
    error = "midi needs --engine";
    return false;
  }
  error.clear();
  return true;
}
