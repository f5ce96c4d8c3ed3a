// The wire boss's part of AM_View_WireIn: the wire table and keys, the two texts ("WireSequence":
// "k>k:" pairs of stacked plugs; "WireColorMap": key/value map of colour indices) written after
// the user's changes and applied when they come back from presets, the host or undo, and the
// removal of stacked cables whose chain lost its connected cable.
//
// Both texts are outside input (presets, host state): they are read within their buffers, keys
// are looked up only in the table, and a text that would stack plugs in a circle is not
// followed.
//
// Thread: [editor].
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AM_DebugLog.h"
#include "AM_IViewParts.h"
#include "AM_KeyValueMap.h"
#include "AM_ModuleDescription.h"
#include "AM_View_Interface.h"
#include "AM_View_WireIn.h"
#include "AM_View_WireOut.h"
#include "ParameterInfo.h"

namespace {

constexpr char kWireKeySymbols[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::int32_t kWireOrphanEntries = 500;

// Whether stacking plug s onto b would close a circle (b's chain reaches s).
bool wireClosesCircle(const AM_View_WireIn* s, const AM_View_WireIn* b, std::size_t limit) {
  for (std::size_t steps = 0; b && steps <= limit; ++steps, b = b->stackedOn())
    if (b == s) return true;
  return b != nullptr;  // a chain longer than the table is a circle of others
}

}  // namespace

std::string wireKeyOf(std::uint32_t hash) {
  return {kWireKeySymbols[hash % 62], kWireKeySymbols[(hash / 62) % 62],
          kWireKeySymbols[(hash / 3844) % 62]};
}

std::uint32_t wireHash(const char* parameterName, const char* moduleName) {
  std::uint32_t h = 0;
  for (const char* text : {parameterName, moduleName})
    for (const char* c = text; c && *c; ++c) h = h * 37u + std::uint32_t(std::int32_t(*c));
  return h;
}

// --- the table -----------------------------------------------------------------------------------

void AM_View_WireIn::buildWireTable() {
  std::int32_t count = 1;
  send(0, kCountWires, kCountAll, &count);
  mTable.assign(std::size_t(count), TableEntry{});
  registerWith(this, mTable);
  send(0, kRegister, count, &mTable);
}

void AM_View_WireIn::registerWith(AM_View_WireIn* boss, std::vector<TableEntry>& table) {
  mBoss = boss;
  std::uint32_t h = 0;
  if (const ParameterInfo* p = getParamInfo(kWireParam)) {
    AM_View_Interface* provider = viewInterface();
    const AM_ModuleDescription* module = provider ? provider->getModuleInfo(p->moduleID) : nullptr;
    h = wireHash(p->longName, module ? module->idText : "");
  }
  std::string key = wireKeyOf(h);
  for (bool again = true; again;) {
    again = false;
    for (TableEntry& entry : table) {
      if (entry.key[0] == '\0') {
        std::memcpy(entry.key, key.c_str(), key.size() + 1);
        entry.jack = this;
        std::memcpy(mKey, key.c_str(), key.size() + 1);
        return;
      }
      if (key == entry.key) {
        key = wireKeyOf(++h);
        again = true;
        break;
      }
    }
  }
  AM_STD::debugPrintf("%s: the wire table is full", getName());
}

AM_View_WireIn* AM_View_WireIn::findWireByKey(const char* key) const {
  if (!key || !*key) return nullptr;
  for (const TableEntry& entry : mTable)
    if (entry.jack && std::strcmp(entry.key, key) == 0) return entry.jack;
  return nullptr;
}

// --- texts arriving
// --------------------------------------------------------------------------------

void AM_View_WireIn::sequenceTextArrived(const char* text) {
  if (mSequenceBuffer.empty()) return;
  // The text may be this buffer itself (the boss's own write coming back): copy it first.
  const std::string arrived(text, strnlen(text, mSequenceBuffer.size() - 1));
  // Only a text that differs from the one held needs re-sequencing.
  const bool same = arrived == mSequenceBuffer.data();
  std::fill(mSequenceBuffer.begin(), mSequenceBuffer.end(), '\0');
  if (arrived.empty())
    AM_STD::debugPrintf("empty wire sequence set");
  else
    std::memcpy(mSequenceBuffer.data(), arrived.data(), arrived.size());
  if (sGestureRunning) {
    removeOrphanWires();
    return;
  }
  if (!same) mTextsChanged = true;
}

void AM_View_WireIn::colourTextArrived(const char* text) {
  if (mColourBuffer.empty()) return;
  const std::string arrived(text, strnlen(text, mColourBuffer.size() - 1));
  const bool same = arrived == mColourBuffer.data();
  std::fill(mColourBuffer.begin(), mColourBuffer.end(), '\0');
  if (arrived.empty()) return;
  std::memcpy(mColourBuffer.data(), arrived.data(), arrived.size());
  // Colours may change now: queued renderings of this editor's cables are stale.
  dropWirePaintJobs([this](const void* owner) {
    for (const TableEntry& entry : mTable)
      if (entry.jack == owner) return true;
    return false;
  });
  if (mColourMap) mColourMap->fromString(arrived);
  if (sGestureRunning) return;
  if (!same) mTextsChanged = true;
}

void AM_View_WireIn::sendText(std::int32_t port, const std::string& text) {
  std::vector<char>& buffer = port == kSequenceText ? mSequenceBuffer : mColourBuffer;
  if (buffer.empty()) return;
  // The buffer holds the engine's text. A colour text it already holds is not sent again (every
  // jack records its colour when the editor opens); the sequence text always goes, as its echo
  // during a gesture is what removes orphaned plugs.
  const std::size_t kept = std::min(text.size(), buffer.size() - 1);
  if (port == kColourText && strnlen(buffer.data(), buffer.size()) == kept &&
      std::memcmp(buffer.data(), text.data(), kept) == 0)
    return;
  std::fill(buffer.begin(), buffer.end(), '\0');
  std::memcpy(buffer.data(), text.data(), kept);
  setValue(port, buffer.data());
}

void AM_View_WireIn::sendColourText() {
  // A gesture's texts go at once: their echoes belong to it.
  if (mColourMap && (!mColourTextHeld || sGestureRunning))
    sendText(kColourText, mColourMap->toString());
}

void AM_View_WireIn::endSetupColourHold() {
  if (!mColourTextHeld) return;
  for (const TableEntry& entry : mTable)
    if (entry.jack && entry.jack->mColourProvisional) return;
  mColourTextHeld = false;
  sendColourText();
}

// --- writing -------------------------------------------------------------------------------------

void AM_View_WireIn::writeWireTexts(AM_View_WireIn* changed) {
  // Followers re-plug themselves and ask again; a chain deeper than the table is a circle.
  if (mWriteDepth > std::int32_t(mTable.size()) + 1) {
    AM_STD::debugPrintf("AM_View_WireIn::writeWireTexts: stacked plugs form a circle");
    return;
  }
  ++mWriteDepth;
  for (const TableEntry& entry : mTable)
    if (entry.jack && entry.jack != changed && changed && entry.jack->mStackedOn == changed)
      entry.jack->receive(changed, kPlugMoved, 0, changed);
  --mWriteDepth;
  if (mTable.empty() || mSequenceBuffer.empty()) return;
  const std::size_t room = mSequenceBuffer.size() - 1;
  std::string sequence;
  for (const TableEntry& entry : mTable) {
    AM_View_WireIn* q = entry.jack;
    if (!q || !q->mStackedOn || !q->mStackedOn->mKey[0]) continue;
    std::string pair = std::string(q->mKey) + ">" + q->mStackedOn->mKey + ":";
    if (sequence.size() + pair.size() > room) {
      AM_STD::debugPrintf("wire sequence full: %s left out", pair.c_str());
      continue;
    }
    sequence += pair;
    if (mColourMap) mColourMap->set(q->mKey, std::to_string(q->mColourIndex));
  }
  AM_STD::debugPrintf("%s", sequence.c_str());
  sendColourText();
  sendText(kSequenceText, sequence);
}

void AM_View_WireIn::recordStackedColours(AM_View_WireIn* changed) {
  if (!mColourMap || !changed) return;
  for (const TableEntry& entry : mTable) {
    AM_View_WireIn* p = entry.jack;
    if (!p || p == changed || p->mStackedOn != changed) continue;
    // A plug stacked on the recoloured one shows, and is stored with, the same colour.
    if (p->mKey[0]) mColourMap->set(p->mKey, std::to_string(changed->mColourIndex));
    p->applyColourIndex(changed->mColourIndex);
  }
  if (changed->mKey[0]) mColourMap->set(changed->mKey, std::to_string(changed->mColourIndex));
  sendColourText();
}

void AM_View_WireIn::notifyBossAboutWireColourRemoval(AM_View_WireIn* jack) {
  AM_STD::debugPrintf("AM_View_WireIn::notifyBossAboutWireColourRemoval");
  if (!mColourMap || !jack) return;
  mColourMap->remove(jack->mKey);
  sendColourText();
}

// --- applying ------------------------------------------------------------------------------------

void AM_View_WireIn::reSequenceWires() {
  if (mSequenceBuffer.empty()) return;
  for (const TableEntry& entry : mTable) {
    AM_View_WireIn* w = entry.jack;
    if (!w) continue;
    if (mColourMap && mColourMap->contains(w->mKey))
      w->setProperty("WireColor", 0, mColourMap->get(w->mKey).c_str());
    w->mSequenced = true;
    if (!w->mStackedOn) continue;
    w->invalidatePath();
    w->mStackedOn = nullptr;
    w->updatePath(true);
    if (WireLook::isNatural() && mSequenced) w->queuePaintJob();
    w->invalidatePath();
  }
  const std::size_t length = strnlen(mSequenceBuffer.data(), mSequenceBuffer.size());
  if (length >= std::size_t(kSequenceWorkSize)) {
    AM_STD::debugPrintf("AM_View_WireIn::reSequenceWires exceeds max length of 10kB");
    return;
  }
  std::string work(mSequenceBuffer.data(), length);
  AM_View_WireIn* stacked = nullptr;
  std::int32_t state = 0;
  std::size_t tokenStart = 0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const char c = work[i];
    if (c != ':' && c != '>') continue;
    work[i] = '\0';
    const char* token = work.c_str() + tokenStart;
    if (state == 0) {
      stacked = findWireByKey(token);
    } else if (AM_View_WireIn* base = findWireByKey(token);
               stacked && base && stacked->mValue == base->mValue) {
      if (wireClosesCircle(stacked, base, mTable.size())) {
        AM_STD::debugPrintf("wire sequence: %s on %s would stack in a circle", stacked->mKey,
                            base->mKey);
      } else {
        stacked->mStackedOn = base;
        stacked->updatePath(true);
        stacked->invalidatePath();
        if (WireLook::isNatural() && stacked->mSequenced) stacked->queuePaintJob();
      }
    }
    tokenStart = i + 1;
    state = c == ':' ? 0 : 1;
  }
  // The colours recorded here leave as one text.
  const bool held = mColourTextHeld;
  mColourTextHeld = true;
  for (const TableEntry& entry : mTable) {
    AM_View_WireIn* w = entry.jack;
    // A jack still on its provisional colour records its own at its setup message.
    if (w && !w->mColourProvisional && !(mColourMap && mColourMap->contains(w->mKey)))
      w->setProperty("WireColor", 0, std::to_string(w->mColourIndex).c_str());
  }
  mColourTextHeld = held;
  sendColourText();
}

void AM_View_WireIn::removeOrphanWires() {
  AM_KeyValueMap chains(kWireOrphanEntries);
  for (const TableEntry& entry : mTable)
    if (entry.jack && entry.jack->mStackedOn && entry.jack->mKey[0])
      chains.set(entry.jack->mKey, entry.jack->mStackedOn->mKey);
  // Every chain that ends at a connected, unstacked cable goes from the map; a worklist keeps
  // long chains off the stack.
  std::vector<std::string> roots;
  for (const TableEntry& entry : mTable)
    if (entry.jack && entry.jack->mSource && !entry.jack->mStackedOn && entry.jack->mKey[0])
      roots.emplace_back(entry.jack->mKey);
  while (!roots.empty()) {
    const std::string root = std::move(roots.back());
    roots.pop_back();
    for (const std::string& key : chains.getKeys())
      if (chains.get(key) == root) {
        chains.remove(key);
        roots.push_back(key);
      }
  }
  const std::vector<std::string> orphans = chains.getKeys();
  if (orphans.empty()) return;
  AM_STD::debugPrintf("orphan wires:\n");
  for (const std::string& key : orphans) {
    AM_STD::debugPrintf("will remove orphan wire: %s\n", key.c_str());
    AM_View_WireIn* jack = findWireByKey(key.c_str());
    if (!jack) continue;
    jack->setSourceValue(0);
    jack->setProperty("WireColor", 0, nullptr);
  }
}
