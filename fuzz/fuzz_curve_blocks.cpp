// Fuzzes the data blocks that presets and host state hand to the data-block editors (the step
// editor and the scale editor): the first input byte picks the parameters' size (shorter than,
// equal to and longer than the 512 bytes of steps, up to 8 KB) and the "NumSteps" parameter's
// range, the second a menu command; the rest is the block, zero-filled or cut to the parameter's
// size as the engine holds it. The editor then draws in each step style, runs the command, and is
// dragged over itself and its margins with each modifier; every value it sends must be a number
// within -1 .. +1. The scale editor takes the same bytes and is dragged from each of its points far
// outside. The segment envelope (an overview and its magnifier) takes them as its block in each
// usage profile: drawn plain and hexagon-clipped, a shape command, drags over every tool, the
// wheel and a double click; the bytes it sends past its 904 must be those it received. The
// multi-stage envelope editor takes them as its envelope block, draws, runs a menu command and is
// pressed, dragged and released with each modifier over its points, curves, loop strip and icons;
// every block it sends holds its counts within the record.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AM_CurveControls.h"
#include "AM_MenuCommand.h"
#include "AM_MultiStageEnvelope.h"
#include "AM_StandardControls.h"
#include "AM_ViewMenuItem.h"
#include "AM_View_GenericStep.h"
#include "AM_View_MultiStage.h"
#include "AM_View_Scale4.h"
#include "AM_View_SegmentEnvelope.h"
#include "ViewTestSupport.h"

namespace {

constexpr std::int32_t kSizes[] = {4, 8, 511, 512, 4096, 8192};
constexpr float kNumMaxima[] = {17, 16, 32, 1000};
constexpr std::int32_t kCommands[] = {1,  2,  10, 11, 12, 13, 14, 15,  16,  17, 20, 25,
                                      50, 51, 52, 53, 54, 55, 56, 60,  61,  62, 63, 64,
                                      70, 71, 72, 73, 74, 75, 76, 100, 111, 117};
constexpr std::int32_t kEnvelopeCommands[] = {1,  2,  3,  4,  5,  10, 11, 14, 20, 21,
                                              25, 30, 31, 32, 40, 42, 50, 51, 52};

struct Fixture {
  Fixture(std::int32_t bytes, float numMax) : screen(300, 220), vi(&provider) {
    registerStandardControlTypes();
    registerCurveControlTypes();
    const std::int32_t m = provider.addModule("MMap1");
    steps = provider.addParameter(m, "Stps", "Steps", 0x904, 0, float(bytes), 0);
    num = provider.addParameter(m, "Num", "Number", k_int, 0, numMax, numMax);
    run = provider.addParameter(m, "Run", "Running", k_meter, 0, 127, 0);
    mode = provider.addParameter(m, "Mode", "Mode", k_int, 0, 3, 2);
    scale = provider.addParameter(m, "KScl", "Key Scale", 0x304, 0, float(bytes), 0);
    segments = provider.addParameter(m, "Seg", "Segments", 4, 0, float(bytes), 0);
    envelope = provider.addParameter(m, "Env", "Envelope", 0x504, 0, float(bytes), 0);
    phase = provider.addParameter(m, "Pos", "Position", k_meter, 0, 128, 0);
    viewMan = std::make_unique<AM_OffscreenViewMan>(&vi, &screen);
    viewMan->registerVocabulary();
    AM_View_Pane* editRoot = viewMan->createEditRoot({0, 0, 300, 220});
    editRoot->setVisible(true, AM_ViewControl::kAllLayers, false);
    vi.attachViewMan(viewMan.get());
    std::string setup =
        "CONTROL type='GenericStep' name='S' bounds='4 4 132 68' parent='root'\n"
        "PARAMETER control='S' port='Steps' module='MMap1' parameter='Stps'\n"
        "PARAMETER control='S' port='NumSteps' module='MMap1' parameter='Num'\n"
        "PARAMETER control='S' port='Meter' module='MMap1' parameter='Run'\n"
        "PARAMETER control='S' port='StepMode' module='MMap1' parameter='Mode'\n"
        "CONTROL type='Scale4' name='K' bounds='150 4 132 68' parent='root'\n"
        "PARAMETER control='K' port='Scale' module='MMap1' parameter='KScl'\n"
        "CONTROL type='SegmentEnvelope' name='E' bounds='4 4 256 64' parent='root'\n"
        "PARAMETER control='E' port='Envelope' module='MMap1' parameter='Seg'\n"
        "CONTROL type='SegmentEnvelope' name='EM' bounds='4 30 256 64' parent='root'\n"
        "PARAMETER control='EM' port='Envelope' module='MMap1' parameter='Seg'\n"
        "PROPERTY control='E' name='magnifier' id='0' value='EM'\n"
        "COLOUR name='c' rgba='808080ff'\n"
        "GRAPHIC name='i' path='1' type='rounded rect'\n"
        "CONTROL type='MultiStage' name='M' bounds='4 100 200 100' parent='root'\n"
        "PARAMETER control='M' port='MSEG1' module='MMap1' parameter='Env'\n"
        "PARAMETER control='M' port='Phase1' module='MMap1' parameter='Pos'\n";
    for (int slot = 0; slot < 14; ++slot)
      setup += "PROPERTY control='M' name='colours' id='" + std::to_string(slot) + "' value='c'\n";
    for (int slot = 1; slot < 4; ++slot)
      setup += "PROPERTY control='M' name='graphics' id='" + std::to_string(slot) + "' value='i'\n";
    viewMan->parseSetup(setup.c_str(), std::int32_t(setup.size()), false);
    s = dynamic_cast<AM_View_GenericStep*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "S"));
    k = dynamic_cast<AM_View_Scale4*>(AM_ViewControl::findControlByName(viewMan->getRoot(), "K"));
    e = dynamic_cast<AM_View_SegmentEnvelope*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "E"));
    em = dynamic_cast<AM_View_SegmentEnvelope*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "EM"));
    ms = dynamic_cast<AM_View_MultiStage*>(
        AM_ViewControl::findControlByName(viewMan->getRoot(), "M"));
    if (!s || !k || !e || !em || !ms || e->magnifier() != em) std::abort();
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(s), static_cast<AM_ViewControl*>(k),
                              static_cast<AM_ViewControl*>(e), static_cast<AM_ViewControl*>(em),
                              static_cast<AM_ViewControl*>(ms)})
      c->setFlags(c->getFlags() & ~AM_ViewControl::kFlagEditable);
  }
  // The editor's steps, and the block when it sent one since the last look.
  void checkSent() {
    for (std::int32_t i = 0; i < AM_View_GenericStep::kMaxSteps; ++i)
      if (!(s->step(i) >= -1.0f && s->step(i) <= 1.0f)) std::abort();
    const bool sent = std::any_of(vi.sent.begin() + std::ptrdiff_t(looked), vi.sent.end(),
                                  [&](const auto& entry) { return entry.first == steps; });
    looked = vi.sent.size();
    if (!sent) return;
    const auto* block = static_cast<const float*>(provider.valuePointer(steps));
    const std::int32_t n = std::min<std::int32_t>(size / 4, 128);
    for (std::int32_t i = 0; i < n; ++i)
      if (!(block[i] >= -1.0f && block[i] <= 1.0f)) std::abort();
  }
  view_test::StandInTypes types;
  AM_MemoryContext screen;
  view_test::TestProvider provider;
  view_test::TestInterface vi;
  std::unique_ptr<AM_OffscreenViewMan> viewMan;
  // The envelope the editor holds, and the block when it sent one since the last look: counts
  // within the record, points in use within their ranges.
  void checkEnvelope() {
    const auto valid = [](const MultiStageEnvelope& v, bool points) {
      if (v.numSegments < 1 || v.numSegments > 32 || v.loopStart < 0 || v.loopStart > v.loopEnd ||
          v.loopEnd > v.numSegments)
        return false;
      for (std::int32_t i = 0; points && i <= v.numSegments; ++i)
        if (!(v.points[i].x >= 0.0f && v.points[i].x <= 128.0f && v.points[i].y >= 0.0f &&
              v.points[i].y <= 1.0f))
          return false;
      return true;
    };
    if (!valid(ms->current(), true)) std::abort();
    const bool sent = std::any_of(vi.sent.begin() + std::ptrdiff_t(looked), vi.sent.end(),
                                  [&](const auto& entry) { return entry.first == envelope; });
    looked = vi.sent.size();
    if (!sent || size < std::int32_t(sizeof(MultiStageEnvelope))) return;
    MultiStageEnvelope block;
    std::memcpy(&block, provider.valuePointer(envelope), sizeof block);
    if (!valid(block, true)) std::abort();
  }
  std::int32_t steps = -1, num = -1, run = -1, mode = -1, scale = -1, segments = -1;
  std::int32_t envelope = -1, phase = -1, size = 0;
  std::size_t looked = 0;
  AM_View_GenericStep* s = nullptr;
  AM_View_Scale4* k = nullptr;
  AM_View_SegmentEnvelope* e = nullptr;
  AM_View_SegmentEnvelope* em = nullptr;
  AM_View_MultiStage* ms = nullptr;
};

// The segment envelope over the block: every profile's gestures on each segment's tools, the
// shape menu's commands, the wheel and a double click, drawn plain and clipped.
void driveSegmentEnvelope(Fixture& f, const std::uint8_t* data, std::size_t size) {
  const std::size_t n = std::size_t(f.size);
  auto* block = static_cast<std::uint8_t*>(f.provider.valuePointer(f.segments));
  std::memset(block, 0, n);
  std::memcpy(block, data, std::min(size, n));
  const std::vector<std::uint8_t> received(block, block + n);
  f.vi.extern_setParameter(f.segments, block, false);
  static const char* const kProfiles[] = {"select only", "level+select", "hover tools", "mouse all",
                                          "mouse+menu"};
  const char* clip = size > 0 && (data[0] & 1) ? "10" : "0";
  for (AM_View_SegmentEnvelope* c : {f.e, f.em}) c->setProperty("hexagonClip", 0, clip);
  for (const char* profile : kProfiles) {
    for (AM_View_SegmentEnvelope* c : {f.e, f.em}) c->setProperty("usage profile", 0, profile);
    f.viewMan->redrawAll();
    for (float x = 2.0f; x < 270.0f; x += 23.0f) {
      for (float y : {6.0f, 36.0f, 60.0f}) {
        for (std::uint32_t modifiers : {0u, 2u}) {
          f.viewMan->handleMouseDown({x, y}, modifiers);
          f.viewMan->handleMouseDrag({x + 40.0f, y - 90.0f});
          f.viewMan->handleMouseDrag({x - 300.0f, y + 200.0f});
          f.viewMan->handleMouseUp({x, y});
        }
      }
      f.viewMan->handleScrollWheel({x, 20.0f}, x < 130.0f ? 1.0f : -1.0f, 0);
      f.viewMan->handleMouseDoubleClick({x, 40.0f}, 0);
    }
    f.viewMan->endPointerGestures();
    for (std::int32_t shape = 1; shape <= 3; ++shape) {
      AM_ViewMenuItem item;
      item.value = std::int32_t(AM_MenuCommand::own(shape));
      f.e->performEditMenuCommand({20, 20}, 0, 1, &item);
    }
    f.viewMan->redrawAll();
  }
  // Whatever it sent, the bytes past its record are those it received.
  const auto* held = static_cast<const std::uint8_t*>(f.provider.valuePointer(f.segments));
  for (std::size_t i = sizeof(AM_SegmentEnvelopeBlock); i < n; ++i)
    if (held[i] != received[i]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr std::size_t kSizeCount = std::size(kSizes), kMaxCount = std::size(kNumMaxima);
  static Fixture* fixtures[kSizeCount * kMaxCount] = {};
  const std::size_t pick = data[0] % (kSizeCount * kMaxCount);
  if (!fixtures[pick])
    fixtures[pick] = new Fixture(kSizes[pick % kSizeCount], kNumMaxima[pick / kSizeCount]);
  Fixture& f = *fixtures[pick];
  f.size = kSizes[pick % kSizeCount];
  const std::int32_t command = kCommands[data[1] % std::size(kCommands)];
  const std::int32_t envelopeCommand = kEnvelopeCommands[data[1] % std::size(kEnvelopeCommands)];
  data += 2;
  size -= 2;
  auto* chunk = static_cast<std::uint8_t*>(f.provider.valuePointer(f.steps));
  const std::size_t n = std::size_t(f.size);
  std::memset(chunk, 0, n);
  std::memcpy(chunk, data, std::min(size, n));
  f.vi.extern_setParameter(f.steps, chunk, false);
  f.looked = f.vi.sent.size();
  // The engine's step count, playing step and style, from the block's first bytes (any value,
  // NaN included).
  float word = 0.0f;
  std::memcpy(&word, data, std::min<std::size_t>(size, sizeof word));
  for (std::int32_t index : {f.num, f.run, f.mode}) {
    f.provider.value(index) = word;
    f.vi.extern_setParameter(index, f.provider.valuePointer(index), false);
  }
  f.s->timer();
  for (float style = 0.0f; style < 4.0f; style += 1.0f) {
    f.s->setParameterValue(AM_View_GenericStep::kStepMode, &style);
    f.viewMan->redrawAll();
  }
  f.s->performCommand(command);
  f.checkSent();
  for (std::uint32_t modifiers : {0u, 1u, 4u, 8u}) {
    f.viewMan->handleMouseDown({6.0f, 40.0f}, modifiers);
    f.viewMan->handleMouseDrag({70.0f, -20.0f});
    f.viewMan->handleMouseDrag({150.0f, 90.0f});
    f.viewMan->handleMouseUp({150.0f, 90.0f});
    f.checkSent();
  }
  // The scale editor over the same bytes: each point dragged far out, both curves drawn; every
  // byte it sends has bit 7 clear.
  auto* scaleBlock = static_cast<std::uint8_t*>(f.provider.valuePointer(f.scale));
  std::memset(scaleBlock, 0, n);
  std::memcpy(scaleBlock, data, std::min(size, n));
  f.vi.extern_setParameter(f.scale, scaleBlock, false);
  for (bool velocity : {false, true}) {
    f.k->setVelocityMode(velocity);
    for (std::int32_t point = 0; point < 4; ++point) {
      const AM_Point at = f.k->pointOnScreen(point);
      f.viewMan->handleMouseDown(at, 0);
      f.viewMan->handleMouseDrag({at.x + 500.0f * float(point - 2), at.y - 300.0f});
      f.viewMan->handleMouseUp({at.x, at.y});
      f.k->mouseHover(at);
    }
    f.viewMan->redrawAll();
    const bool sent = std::any_of(f.vi.sent.begin() + std::ptrdiff_t(f.looked), f.vi.sent.end(),
                                  [&](const auto& entry) { return entry.first == f.scale; });
    for (std::size_t i = 0; sent && i < std::min<std::size_t>(n, 16); ++i)
      if (scaleBlock[i] & 0x80) std::abort();
    f.looked = f.vi.sent.size();
  }
  driveSegmentEnvelope(f, data, size);
  MultiStageEnvelope envelope = newMultiStageEnvelope();
  envelope.readFrom(data, size);
  const MultiStageView view{0, 0, 200, 100, word == word ? std::fmod(word, 64.0f) : 0.0f, 16};
  for (float x = -10.0f; x < 220.0f; x += 23.0f) {
    hitTestPoint(envelope, view, {x, 50.0f});
    hitTestSegment(envelope, view, {x, 50.0f});
  }
  insertPoint(envelope, word, word);
  removePoint(envelope, size ? std::int32_t(data[0] % 40) : 1);
  for (std::int32_t t = 0; t <= std::int32_t(MultiStageTransform::kEvenSpacing); ++t)
    transformEnvelope(envelope, MultiStageTransform(t));
  if (envelope.numSegments < 1 || envelope.numSegments > 32 || envelope.loopStart < 0 ||
      envelope.loopStart > envelope.loopEnd || envelope.loopEnd > envelope.numSegments)
    std::abort();
  // The multi-stage editor over the same bytes, its pointer at the block's first word.
  auto* envelopeBlock = static_cast<std::uint8_t*>(f.provider.valuePointer(f.envelope));
  std::memset(envelopeBlock, 0, n);
  std::memcpy(envelopeBlock, data, std::min(size, n));
  f.vi.extern_setParameter(f.envelope, envelopeBlock, false);
  f.looked = f.vi.sent.size();
  f.provider.value(f.phase) = word;
  f.ms->timer();
  f.viewMan->redrawAll();
  f.ms->performCommand(envelopeCommand);
  f.checkEnvelope();
  const MultiStageEnvelope& shown = f.ms->current();
  const AM_Point presses[] = {{6.0f, 150.0f},  {100.0f, 103.0f}, {30.0f, 195.0f},
                              {60.0f, 190.0f}, {150.0f, 150.0f}, {9.0f, 188.0f}};
  for (std::uint32_t modifiers : {0u, 1u, 2u, 4u, 8u, 12u}) {
    for (std::int32_t i = 0; i < 6; ++i) {
      // Every third press on a point of the envelope, the others on the places above.
      AM_Point from = presses[i];
      if (i % 3 == 0) {
        AM_CubicSegment piece{};
        if (f.ms->segmentToScreenCubic(f.ms->currentEnvelope(), i % shown.numSegments, piece))
          from = piece.p0;
      }
      f.viewMan->handleMouseDown(from, modifiers);
      f.viewMan->handleMouseDrag({from.x + 40.0f, from.y - 30.0f});
      f.viewMan->handleMouseDrag({-300.0f, 900.0f});
      f.viewMan->handleMouseDrag({900.0f, -300.0f});
      f.viewMan->handleMouseUp({from.x, from.y});
      f.checkEnvelope();
    }
  }
  f.viewMan->handleMouseDoubleClick({100.0f, 150.0f}, 0);
  f.viewMan->redrawAll();
  return 0;
}
