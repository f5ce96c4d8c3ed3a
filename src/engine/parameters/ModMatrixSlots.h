#pragma once
// ModMatrixSlots: the slots of one modulation-matrix module, as the editor's modulation
// assigner, the modulation menus of controls and the module list see them.
//
// A matrix module is named "MM" followed by digits ("MM2") and has the parameters "Source" and
// "Via" and, per slot s from 1, the fields "Dest"s, "Depth"s, "Curve"s, "Qntze"s, "Rect"s,
// "Slew"s and "SH"s (field name and slot number without separator: "Dest1", "Depth12"). All
// access goes through a parameter provider with plain (not published) indices.
//
//   ModMatrixSlots matrix(provider, "MM2", undo);
//   if (matrix.isValid()) matrix.resetSlot(0);   // slots are counted from 0 here
//   auto routed = ModMatrixSlots::findAssignmentsFromSource(matrices, source);
//
// A plain value: copies share the provider, module name and undo history, none of them owned.
//
// Thread: [editor].
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "AM_IParameterProvider.h"
#include "AM_IParameterUndo.h"
#include "AM_ModuleDescription.h"
#include "ParameterInfo.h"

class ModMatrixSlots {
 public:
  // Field numbers.
  enum Field : std::int32_t { kDest, kDepth, kCurve, kQntze, kRect, kSlew, kSH, kFieldCount };

  // One slot routing a source to a target parameter.
  struct Assignment {
    std::int32_t source = 0;
    const ModMatrixSlots* matrix = nullptr;  // the entry of the list searched
    std::int32_t slot = 0;                   // from 0
    AM_ModuleDescription targetModule;
    ParameterInfo target;
  };

  // A null name, a name that is not "MM" and digits, or a module without "Source", "Via" and
  // "Dest1" gives an invalid set without provider, name or slots.
  ModMatrixSlots(AM_IParameterProvider* provider, const char* moduleName,
                 AM_IParameterUndo* undo = nullptr);

  bool isValid() const { return mValid; }
  std::uint32_t slotCount() const { return mSlotCount; }
  const char* moduleName() const { return mModuleName; }

  // The parameter named by the field name and slot + 1, or null.
  const ParameterInfo* slotParameterName(const char* fieldName, std::int32_t slot) const;
  // The same by field number; other numbers give null.
  const ParameterInfo* fieldParameter(std::int32_t field, std::int32_t slot) const;
  // Pushes a "Change Parameter" undo step and sets the field to its default.
  void resetField(std::int32_t field, std::int32_t slot);
  // Resets "Dest", "Depth", "Qntze", "Curve", "Rect", "SH" and "Slew", in this order.
  void resetSlot(std::int32_t slot);

  // Slots whose "Dest" is above 0 in every matrix whose "Source" is the source, in list and
  // slot order.
  static std::vector<Assignment> findAssignmentsFromSource(const std::vector<ModMatrixSlots>& list,
                                                           std::int32_t source);
  // Slots whose "Dest" is the parameter index, with their matrix's "Source" as source.
  static std::vector<Assignment> findAssignmentsToTarget(const std::vector<ModMatrixSlots>& list,
                                                         std::int32_t parameterIndex);

 private:
  const ParameterInfo* findParameter(const char* shortName) const;
  float value(const ParameterInfo& record) const;
  bool fillTarget(Assignment& assignment, std::int32_t targetIndex) const;
  // The slots of the valid matrices with a "Dest" that `takes` (given the matrix's "Source",
  // none without one, and the slot's "Dest" value), each with its matrix's source (0 without
  // one) and its "Dest" as the target.
  static std::vector<Assignment> collectAssignments(
      const std::vector<ModMatrixSlots>& list,
      const std::function<bool(std::optional<std::int32_t> source, float dest)>& takes);

  AM_IParameterProvider* mProvider = nullptr;
  const char* mModuleName = nullptr;
  AM_IParameterUndo* mUndo = nullptr;
  std::int32_t mModuleId = -1;
  std::uint32_t mSlotCount = 0;
  bool mValid = false;
};
