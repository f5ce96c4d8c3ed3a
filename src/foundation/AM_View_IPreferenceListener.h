#pragma once
// AM_View_IPreferenceListener: a GUI object that wants to hear when a preference changes. It
// registers with a preference record of the editor's store (AM_PreferencesView) and is called
// with the record's key and new value each time the store sets an existing record with
// notification on.
//
// Thread: [editor].
class AM_View_IPreferenceListener {
 public:
  virtual ~AM_View_IPreferenceListener() = default;
  virtual void preferenceChanged(const char* key, const char* value) = 0;
};
