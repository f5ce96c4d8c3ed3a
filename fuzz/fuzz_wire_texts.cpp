// Fuzzes the patch cables' texts as presets and host state hand them to an editor: random
// "WireSequence" and "WireColorMap" values (up to megabytes from a hostile state, cut by the
// engine to their 2,048 bytes)
// into an editor with a wire boss and six input jacks, before and after the setup message,
// outside and inside a wiring gesture, then the boss's own writing and a redraw in a random
// cable weight.
//
// Input: six selector values, a flags byte (weight, gesture), then the sequence text up to the
// first newline and the colour text after it.
#include <cstdint>
#include <cstring>
#include <string>

#include "AM_DebugOutput.h"
#include "WireTestSupport.h"

namespace {

class QuietOutput final : public AM_Platform::DebugOutput {
 public:
  void write(std::string_view) override {}
};

const char kMoreJacks[] =
    "CONTROL type='Wire In' name='In4' bounds='60 120 24 24' parent='root'\n"
    "CONTROL type='Wire In' name='In5' bounds='200 140 24 24' parent='root'\n"
    "CONTROL type='Wire In' name='In6' bounds='340 160 24 24' parent='root'\n"
    "PARAMETER control='In4' port='Wire Param' module='Osc' parameter='Src'\n"
    "PARAMETER control='In5' port='Wire Param' module='Flt' parameter='Src'\n"
    "PARAMETER control='In6' port='Wire Param' module='Amp' parameter='Src'\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietOutput quiet;
  AM_Platform::installDebugOutput(&quiet);
  if (size < 7 || size > (std::size_t(4) << 20)) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 7, size - 7);
  const std::size_t split = rest.find('\n');
  const std::string sequence = rest.substr(0, split);
  const std::string colours = split == std::string::npos ? std::string() : rest.substr(split + 1);
  const std::uint8_t flags = data[6];

  wire_test::WireDesk desk;
  desk.parse(kMoreJacks);
  WireLook::setWeight(flags % 6);
  WireLook::setTransparency((flags >> 3) % 5);
  const std::int32_t selectors[3] = {desk.osc, desk.flt, desk.amp};
  for (int i = 0; i < 3; ++i) desk.hostSets(selectors[i], float(data[i] % 5));
  // Half the texts arrive with the preset before the editor's setup, half after it.
  const bool early = (flags & 0x40) != 0;
  if (early) {
    desk.hostSetsText(desk.colours, colours);
    desk.hostSetsText(desk.sequence, sequence);
  }
  desk.setupLoaded();
  for (int i = 3; i < 6; ++i) desk.hostSets(selectors[i - 3], float(data[i] % 5));
  AM_View_WireIn::sGestureRunning = (flags & 0x80) != 0;
  desk.hostSetsText(desk.colours, colours);
  desk.hostSetsText(desk.sequence, sequence);
  AM_View_WireIn::sGestureRunning = false;
  desk.ticks(2);
  AM_View_WireIn* jacks[6] = {desk.oscIn,       desk.fltIn,       desk.ampIn,
                              desk.jack("In4"), desk.jack("In5"), desk.jack("In6")};
  AM_View_WireIn* changed = jacks[data[0] % 6];
  if (!changed || !desk.oscIn) std::abort();
  desk.oscIn->writeWireTexts(changed);
  if (desk.text(desk.sequence).size() >= 2048 || desk.text(desk.colours).size() >= 2048)
    std::abort();
  // A stacked plug always sits on a jack with its own value.
  for (AM_View_WireIn* jack : jacks)
    if (jack && jack->stackedOn() && jack->stackedOn() == jack) std::abort();
  desk.viewMan->redrawAll();
  return 0;
}
