#include "AM_View_ControlsRegistrar.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "AM_DebugLog.h"
#include "AM_FieldText.h"
#include "AM_Object.h"
#include "AM_ValueToStringObject.h"

namespace {

constexpr std::uint32_t kCentredBelow = 0x1700;
constexpr std::uint32_t kLeftBelow = 0x1100;

AM_View_ControlsRegistrar* gRegistrar = nullptr;
std::int32_t gCreationCount = 0;

struct CreatorRow {
  AM_ControlCreator creator;
  std::int32_t objectSize;
};

std::unordered_map<std::string, CreatorRow>& creatorTable() {
  static auto* table = new std::unordered_map<std::string, CreatorRow>;
  return *table;
}

}  // namespace

// The product's control types in the order the design menu lists them, with their default sizes
// and the caption placement of default controls.
const ControlTypeVocabularyRow kControlTypeVocabulary[kControlTypeVocabularySize] = {
    {"Knob", 48, 48, kCentredBelow},
    {"Rotary Switch", 28, 28, kCentredBelow},
    {"Pane", 200, 200, 0},
    {"RoundedPane", 200, 200, 0},
    {"Display", 64, 12, kLeftBelow},
    {"ValueDisplay", 64, 12, kLeftBelow},
    {"Label", 64, 12, 0},
    {"EditMenus", 64, 12, kLeftBelow},
    {"LayerSelector", 200, 16, 0},
    {"Meter", 103, 16, kCentredBelow},
    {"Button On-Off", 26, 12, kCentredBelow},
    {"ModAssigner", 64, 12, 0},
    {"EncoderRGB", 64, 64, kCentredBelow},
    {"Radio/Buttongroup", 30, 100, kCentredBelow},
    {"Wire Out", 24, 24, kCentredBelow},
    {"Wire In", 24, 24, kCentredBelow},
    {"DataGraph", 128, 128, kCentredBelow},
    {"MultiDataGraph", 128, 128, kCentredBelow},
    {"Slider", 24, 103, kCentredBelow},
    {"RangeSlider", 24, 103, kCentredBelow},
    {"GraphicsScene", 100, 103, kCentredBelow},
    {"PresetManager", 400, 400, 0},
    {"PresetSelector", 400, 400, 0},
    {"PresetSaver", 26, 12, kCentredBelow},
    {"PresetTagger", 64, 12, kLeftBelow},
    {"WavetableSelector On-Off", 26, 12, kCentredBelow},
    {"Keyboard", 720, 108, kCentredBelow},
    {"KeyboardV2", 720, 108, kCentredBelow},
    {"MetaXY", 28, 28, kCentredBelow},
    {"MultiXY", 128, 128, kLeftBelow},
    {"UnoSplineWave", 256, 64, kLeftBelow},
    {"SplineWave", 256, 64, kLeftBelow},
    {"Palette", 24, 103, kCentredBelow},
    {"CompositeView", 128, 128, 0},
    {"Surface", 32, 32, 0},
    {"ViewPrimitive", 128, 32, kCentredBelow},
    {"ViewLight", 128, 32, 0},
    {"StandardFilter", 128, 32, 0},
    {"Shadow", 128, 32, 0},
    {"PNoise", 128, 32, 0},
    {"BumpFilter", 128, 32, 0},
    {"RadiusDial", 64, 64, kCentredBelow},
    {"EQView", 221, 117, kCentredBelow},
    {"EQ6_View", 221, 117, kCentredBelow},
    {"GenericEQ_View", 221, 117, kCentredBelow},
    {"SplineEQ_View", 221, 117, kCentredBelow},
    {"SnapshotDial", 129, 129, kCentredBelow},
    {"MultiPoint", 200, 100, kCentredBelow},
    {"MultiOrder", 200, 16, kCentredBelow},
    {"Grid", 200, 100, kCentredBelow},
    {"Rack", 200, 400, 0},
    {"Scale4", 132, 68, kCentredBelow},
    {"CollPane", 200, 200, 0},
    {"MultiStage", 200, 100, kCentredBelow},
    {"XY", 167, 167, kCentredBelow},
    {"MetaRange", 167, 167, kCentredBelow},
    {"Rec_Knob", 28, 28, kCentredBelow},
    {"GenericStep", 132, 68, kCentredBelow},
    {"FaderBox16", 161, 103, kCentredBelow},
    {"InfoDisplay", 200, 24, 0},
    {"GSwitch", 16, 16, kLeftBelow},
    {"ColourView", 100, 100, kCentredBelow},
    {"ShapeEditView", 300, 100, kCentredBelow},
    {"Hotspot", 24, 24, kCentredBelow},
    {"ControlLink", 28, 28, kCentredBelow},
    {"MidiLearnPane", 200, 200, 0},
    {"MidiAssignMenu", 430, 12, kLeftBelow},
    {"PreferencesMenu", 430, 12, kLeftBelow},
    {"ModulationTable", 430, 12, kLeftBelow},
    {"GraphicControl", 128, 128, kCentredBelow},
    {"TreeGraph", 24, 24, kCentredBelow},
    {"NodeView", 240, 240, kCentredBelow},
    {"TagFilter", 200, 100, 0},
    {"PresetBrowser", 200, 100, 0},
    {"PresetInspector", 200, 100, 0},
    {"Layout-Spacer", 10, 10, 0},
    {"Layout-Stack", 100, 100, 0},
    {"Layout-LineFlow", 100, 100, 0},
    {"TextInput", 64, 12, 0},
    {"Header", 64, 12, 0},
    {"StateButton", 26, 12, 0},
    {"SegmentEnvelope", 256, 64, kCentredBelow},
    {"SegmentSelector", 256, 64, kCentredBelow},
    {"PresetBar", 400, 24, 0},
    {"ADSREnvelope", 228, 68, kCentredBelow},
    {"SequencerSteps", 228, 68, kCentredBelow},
};

AM_View_ControlsRegistrar* AM_View_ControlsRegistrar::getInstance() {
  if (!gRegistrar) {
    ++gCreationCount;
    AM_STD::debugPrintf("AM_View_ControlsRegistrar instanceCounter: %d", gCreationCount);
    gRegistrar = new AM_View_ControlsRegistrar;
  }
  return gRegistrar;
}

void AM_View_ControlsRegistrar::release() {
  delete gRegistrar;
  gRegistrar = nullptr;
}

bool AM_View_ControlsRegistrar::exists() { return gRegistrar != nullptr; }

void AM_View_ControlsRegistrar::addCreator(const char* typeName, AM_ControlCreator creator,
                                           std::int32_t objectSize) {
  if (!typeName || !creator) return;
  creatorTable()[typeName] = CreatorRow{creator, objectSize};
}

void registerControlRows(std::span<const AM_ControlRegistration> rows) {
  for (const AM_ControlRegistration& row : rows)
    AM_View_ControlsRegistrar::addCreator(row.typeName, row.creator, row.objectSize);
}

AM_ControlCreator AM_View_ControlsRegistrar::findCreator(const char* typeName,
                                                         std::int32_t* objectSize) {
  if (!typeName) return nullptr;
  const auto it = creatorTable().find(typeName);
  if (it == creatorTable().end()) return nullptr;
  if (objectSize) *objectSize = it->second.objectSize;
  return it->second.creator;
}

void AM_View_ControlsRegistrar::removeCreator(const char* typeName) {
  if (typeName) creatorTable().erase(typeName);
}

AM_View_ControlsRegistrar::AM_View_ControlsRegistrar()
    : mHost(std::make_unique<AM_ObjectHost>(256)) {}

AM_View_ControlsRegistrar::~AM_View_ControlsRegistrar() {
  ControlTypeInfo* record = mFirst;
  while (record) {
    ControlTypeInfo* next = record->next;
    delete record;
    record = next;
  }
  // The first formatter deletes the rest of the chain (tree rule), each leaving the host.
  delete mFirstValueToString;
  mFirstValueToString = nullptr;
  mHost.reset();
}

void AM_View_ControlsRegistrar::registerControlType(const ControlTypeInfo& record,
                                                    std::int32_t objectSize) {
  if (findType(record.typeName)) {
    AM_STD::debugPrintf(
        "warning: control type already registered (call will be ignored. This might be ok, if "
        "multiple ui instances are initialized)");
    return;
  }
  auto* copy = new ControlTypeInfo(record);
  copy->objectSize = objectSize;
  copy->next = nullptr;
  if (mLast)
    mLast->next = copy;
  else
    mFirst = copy;
  mLast = copy;
  ++mCount;
}

const ControlTypeInfo* AM_View_ControlsRegistrar::findType(const char* typeName) const {
  if (!typeName) return nullptr;
  for (const ControlTypeInfo* record = mFirst; record; record = record->next)
    if (std::strcmp(record->typeName, typeName) == 0) return record;
  return nullptr;
}

std::int32_t AM_View_ControlsRegistrar::objectSizeOf(AM_ControlCreator creator) const {
  for (const ControlTypeInfo* record = mFirst; record; record = record->next)
    if (record->creator == creator) return record->objectSize;
  return 0;
}

bool AM_View_ControlsRegistrar::registerValueToString(AM_ValueToStringObject* object) {
  if (!object) return false;
  if (findValueToString(object->getName())) {
    AM_STD::debugPrintf(
        "warning: ValueToStringObject already registered (call will be ignored. This might be "
        "ok, if multiple ui instances are initialized)");
    return false;
  }
  if (mFirstValueToString)
    mFirstValueToString->appendSibling(object);
  else
    mFirstValueToString = object;
  object->setHost(mHost.get());
  return true;
}

AM_ValueToStringObject* AM_View_ControlsRegistrar::findValueToString(const char* name) const {
  return mFirstValueToString && name ? mFirstValueToString->findFormatter(name) : nullptr;
}
