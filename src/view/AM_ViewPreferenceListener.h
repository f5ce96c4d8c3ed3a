#pragma once
// What an editor object that keeps settings in the editor preference store declares and answers:
// a list of preference descriptions (section, key, default, id, kind, scope and the names the
// value may take), the change notification of the landed AM_View_IPreferenceListener, and whether
// a key wants that notification.
//
// Controls use the scope to choose the section a key is stored under: the control's own name
// (kScopeControlName), its type name (kScopeTypeName, skipped for types without one) or "All"
// (kScopeAll); any other scope uses the description's section as it is. The view manager's own
// descriptions use kind 1 (editor) and 3 (engine) with their sections.
//
//   static const AM_ViewPreferenceDescription kKeys[] = {
//       {"", "Iterative Mode", "NO", 0, 1, AM_ViewPreferenceDescription::kScopeTypeName}};
//   void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>& out)
//       override { out.push_back(&kKeys[0]); }
//
// Thread: [editor].
#include <cstdint>
#include <vector>

#include "AM_View_IPreferenceListener.h"

struct AM_ViewPreferenceDescription {
  static constexpr std::int32_t kScopeControlName = 0;
  static constexpr std::int32_t kScopeTypeName = 1;
  // The description's own section (the view manager's and the preset browser's descriptions).
  static constexpr std::int32_t kScopeSection = 2;
  static constexpr std::int32_t kScopeAll = 4;

  char section[32];
  char key[32];
  char defaultValue[32];
  std::int32_t id;
  std::int32_t kind;
  std::int32_t scope;
  const char (*options)[32] = nullptr;  // optionCount names, or null
  std::int32_t optionCount = 0;
};

class AM_View_PreferenceListener : public AM_View_IPreferenceListener {
 public:
  // Appends the object's descriptions (none in the base).
  virtual void getPreferenceDescriptions(std::vector<const AM_ViewPreferenceDescription*>&) {}
  // Whether the object wants preferenceChanged for the key (never in the base).
  virtual bool wantsPreference(const char* /*key*/) { return false; }
};
