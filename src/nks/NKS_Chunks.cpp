/*
 * Adds to the base chunk what its scalar entries cannot hold: the string lists of a sound-info
 * chunk and the pages of a controller-assignment chunk. When packing, doValidateState runs first,
 * then the map header, scalar entries and lists are written by hand. When reading, parseMap hands
 * each array value to arrayForKey, which appends to the same lists. Both directions apply the same
 * size limits, and buildPages fills the controller pages from a layout instead of from a file.
 */
#include "NKS_Chunks.h"

#include <utility>

#include "AM_DebugLog.h"
#include "AM_Exception.h"
#include "ParameterInfo.h"

namespace {

// The size is the total the list would reach, and the limit itself is allowed: with a limit of
// 4096, 4096 passes and 4097 throws.
void checkListSize(std::size_t size, std::size_t most, std::string_view key) {
  if (size > most)
    throw FormatException(AM_STD::format("Broken NKS file (more than %d entries under \"%s\")",
                                         std::int64_t(most), key));
}

// A value that is not an array counts as 0 and so passes the size check; the conversion that
// follows then throws msgpack's type error.
std::size_t arraySize(const msgpack::object& value) {
  return value.type == msgpack::type::ARRAY ? value.via.array.size : 0;
}

// Appends the strings of an array value (every element must be a string).
void appendStrings(const msgpack::object& value, std::vector<std::string>& list,
                   std::string_view key) {
  // Counting what the list already holds keeps the limit across repeated keys: 4000 entries plus
  // 100 more make 4100 and are refused before any string is copied.
  checkListSize(list.size() + arraySize(value), SoundInfoChunk::kMaxListEntries, key);
  // The whole array is converted before the first append, so an element that does not convert
  // leaves the list as it was.
  for (std::string& text : value.as<std::vector<std::string>>()) list.push_back(std::move(text));
}

}  // namespace

// ---- sound information ---------------------------------------------------------------------

std::size_t SoundInfoChunk::pack(MsgPackStream& stream) const {
  // The result needs no test because a broken rule throws here, before the first byte reaches the
  // stream.
  doValidateState();
  // The stream may already hold other data, so the byte count is taken as a difference.
  const std::size_t start = stream.size();
  MsgPackWriter writer(stream);
  // The header must match the pairs written below, or a reader would take the wrong number of
  // them. Three entries, no types and two modes give 3 + 1 + 0 + 1 = 5.
  writer.mapHeader(entries().size() + 1 + (mTypes.empty() ? 0 : 1) + (mModes.empty() ? 0 : 1));
  packEntries(stream);
  writer.string("bankchain");
  packStringArray(mBankChain, stream);
  if (!mTypes.empty()) {
    writer.string("types");
    // Types nest one level deeper: {"Bass", "Sub"} and {"Pad"} become an outer array of 2 holding
    // arrays of 2 and 1 strings.
    writer.arrayHeader(mTypes.size());
    for (const std::vector<std::string>& type : mTypes) packStringArray(type, stream);
  }
  if (!mModes.empty()) {
    writer.string("modes");
    packStringArray(mModes, stream);
  }
  return stream.size() - start;
}

bool SoundInfoChunk::validate() const {
  // The emptiness test must come first, as front is undefined on an empty vector. Later entries
  // may be empty strings.
  if (mBankChain.empty() || mBankChain.front().empty())
    throw ValueNotSetException("bankChain has to have at least one entry\n");
  // What reading refuses is never written.
  const std::pair<const char*, std::size_t> lists[] = {
      {"bankchain", mBankChain.size()}, {"types", mTypes.size()}, {"modes", mModes.size()}};
  for (const auto& [key, size] : lists)
    if (size > kMaxListEntries)
      throw IndexOutOfBoundsException(
          AM_STD::format("more than %d entries under \"%s\"", std::int64_t(kMaxListEntries), key));
  return true;
}

bool SoundInfoChunk::arrayForKey(std::string_view key, const msgpack::object& value) {
  if (key == "bankchain") {
    appendStrings(value, mBankChain, key);
  } else if (key == "modes") {
    appendStrings(value, mModes, key);
  } else if (key == "types") {
    checkListSize(mTypes.size() + arraySize(value), kMaxListEntries, key);
    for (const std::vector<msgpack::object>& element :
         value.as<std::vector<std::vector<msgpack::object>>>()) {
      // The entry is added before its strings are converted, so a failing string leaves a partly
      // filled entry behind, and an empty inner array leaves an empty one.
      std::vector<std::string>& type = mTypes.emplace_back();
      // Elements after the second are never converted, so a number in third place does not fail
      // the read.
      for (std::size_t i = 0; i < element.size() && i < 2; ++i)
        type.push_back(element[i].as<std::string>());
    }
  } else {
    AM_STD::debugPrintf("Error: unexpected array, key %s", key);
    return false;
  }
  return true;
}

// ---- controller assignments ----------------------------------------------------------------

ControllerAssignmentChunk ControllerAssignmentChunk::buildPages(
    const std::vector<AM_ControllerLayoutPage>& layout) {
  using Key = ParameterAssignmetChunkProperty;
  ControllerAssignmentChunk chunk;
  for (std::size_t p = 0; p < layout.size(); ++p) {
    const AM_ControllerLayoutPage& layoutPage = layout[p];
    Page& page = chunk.mPages.emplace_back(kSlotsPerPage);
    // Gives each slot its required "name", so that a page with fewer than eight parameters still
    // validates.
    for (ParameterAssignmetChunk& slot : page) slot.setStringValue(&Key::name, "unassigned");
    // Runs on across the sections of a page: sections of 3 and 2 parameters take slots 0 to 2 and
    // 3 to 4, and slots 5 to 7 stay "unassigned".
    std::size_t i = 0;
    for (const AM_ControllerLayoutPageSection& section : layoutPage.sections) {
      bool sectionNamed = false;
      for (const AM_ControllerLayoutParameter& parameter : section.parameters) {
        // Tested before the slot is accessed; the ninth parameter arrives with i = 8. Parameters
        // without a record use up a slot too.
        if (i >= kSlotsPerPage) {
          AM_STD::debugPrintf("Too many param on page %d, param %d", std::int64_t(p),
                              std::int64_t(i));
          throw IndexOutOfBoundsException(AM_STD::format(
              "Error: index %d out of bounds, only 8 params exist", std::int64_t(i)));
        }
        ParameterAssignmetChunk& slot = page[i];
        if (parameter.info) {
          slot.setIntValue(&Key::id, parameter.info->publishedIndex);
          slot.setStringValue(&Key::name, parameter.name);
          // The flag starts anew for each section, so two neighbouring sections of the same name
          // both write it, and validate later refuses the page.
          if (!sectionNamed) slot.setStringValue(&Key::section, section.name);
          sectionNamed = true;
          AM_STD::debugPrintf("added %s to section %s on page %s", parameter.name, section.name,
                              layoutPage.name);
        } else {
          slot.setStringValue(&Key::name, "unset");
          AM_STD::debugPrintf("added empty controller slot section %s on page %s", section.name,
                              layoutPage.name);
        }
        slot.setBoolValue(&Key::autoname, false);
        slot.setBoolValue(&Key::vflag, false);
        ++i;
      }
    }
  }
  return chunk;
}

std::size_t ControllerAssignmentChunk::pack(MsgPackStream& stream) const {
  doValidateState();
  const std::size_t start = stream.size();
  MsgPackWriter writer(stream);
  writer.mapHeader(1);
  writer.string("ni8");
  writer.arrayHeader(mPages.size());
  for (const Page& page : mPages) {
    // The header counts the slots written: eight on a built page, what was read on another.
    writer.arrayHeader(page.size());
    // The base pack writes a slot without checking it; the slots were already checked by validate,
    // through doValidateState above.
    for (const ParameterAssignmetChunk& slot : page) slot.pack(stream);
  }
  return stream.size() - start;
}

bool ControllerAssignmentChunk::validate() const {
  if (mPages.empty()) throw ValueNotSetException("no pages!");
  // What reading refuses (or cuts) is never written.
  if (mPages.size() > kMaxPages)
    throw IndexOutOfBoundsException(
        AM_STD::format("more than %d controller pages", std::int64_t(kMaxPages)));
  const auto* sectionKey = &ParameterAssignmetChunkProperty::section;
  for (const Page& page : mPages) {
    if (page.size() > kSlotsPerPage)
      throw IndexOutOfBoundsException(
          AM_STD::format("a page of %d slots, only 8 params exist", std::int64_t(page.size())));
    // Starts empty on each page, so the last section of one page may be repeated at the start of
    // the next.
    std::string previous;
    for (const ParameterAssignmetChunk& slot : page) {
      if (!slot.doValidateState()) return false;
      // A slot without a section leaves the previous name standing: "A", none, "A" is refused,
      // while "A", "B", "A" passes. An empty section name matches nothing and replaces the
      // previous one.
      if (!slot.findEntry(*sectionKey)) continue;
      std::string section = slot.getStringValue(sectionKey);
      if (!previous.empty() && previous == section)
        throw NotStandardConformException(
            AM_STD::format("Two controllers with same section name \"%s\" next to each other, on "
                           "the same page. NI really doesn't like that.. Death by snu snu!!",
                           section));
      previous = std::move(section);
    }
  }
  return true;
}

bool ControllerAssignmentChunk::arrayForKey(std::string_view key, const msgpack::object& value) {
  if (key != "ni8") return true;
  if (mPages.size() + arraySize(value) > kMaxPages)
    throw FormatException(
        AM_STD::format("Broken NKS file (more than %d controller pages)", std::int64_t(kMaxPages)));
  for (const std::vector<msgpack::object>& element :
       value.as<std::vector<std::vector<msgpack::object>>>()) {
    Page& page = mPages.emplace_back();
    for (std::size_t i = 0; i < element.size() && i < kSlotsPerPage; ++i) {
      ParameterAssignmetChunk& slot = page.emplace_back();
      // Set before parsing so that a map without "name" still yields a valid slot; a "name" in the
      // map replaces it.
      slot.setStringValue(&ParameterAssignmetChunkProperty::name, "unassigned");
      // The result is not tested: a slot whose map stops at a nested map keeps the values read up
      // to that point.
      slot.parseMap(element[i]);
    }
  }
  return true;
}

// ---- plug-in information -------------------------------------------------------------------

bool PluginInfoChunk::validate() const {
  // Tests that the entry exists, not what it holds, so a stored 0 counts as set.
  return findEntry(PluginInfoChunkProperty::VST_magic) != nullptr;
}
