#pragma once
// AM_IViewTextEntry: the editor's one-line text entry as a control sees it. The platform shows an
// edit field over the owner on the owner's buffer; the end of the entry, committed or not, comes
// to the owner as message kTextInputFinished (67) with the commit flag and the user data.
//
//   if (entry.beginTextInput(this, mBuffer, sizeof mBuffer, nullptr, false)) ...
//   entry.abortTextInput(true);   // ends it now, as Enter would
//
// A control that goes away while it owns the entry calls forgetTextEntryOwner first.
//
// Thread: [editor].
#include <cstdint>

class AM_ViewControl;

class AM_IViewTextEntry {
 public:
  // maxLength 1-1024 with the NUL.
  virtual bool beginTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                              void* userData, bool multiLine) = 0;
  // Nothing while an entry is open.
  virtual bool requestTextInput(AM_ViewControl* owner, char* buffer, std::int32_t maxLength,
                                void* userData) = 0;
  virtual void abortTextInput(bool commit) = 0;
  virtual AM_ViewControl* textEntryOwner() const = 0;
  virtual void forgetTextEntryOwner() = 0;

 protected:
  ~AM_IViewTextEntry() = default;
};
