#pragma once
// AM_ViewPreferenceAccess: the view manager's door to the editor preference store. The store is
// the one of the editor's instance record (shared by every editor of the product name, written
// to the preference file when the last of them closes); a name that found no store (a 33rd name)
// gets a store of this editor's own in memory, which is never written, and says so once in the
// log. A description that names no product ("AM_Plugin" or empty) has no record and keeps no
// preferences: reads answer null, writes are logged and dropped.
//
//   AM_ViewPreferenceAccess preferences(description);   // the view manager's process description
//   preferences.join();                                   // the editor counts in its record
//   preferences.getInt("AllViews", "Width", 0, 800, 1);   // 800, stored as the default
//   preferences.leave();                                  // the last editor writes the file
//
// Thread: [editor].
#include <cstdint>
#include <memory>
#include <string>

class AM_PreferencesView;
class AM_View_IPreferenceListener;
struct AM_ViewInstanceRecord;
struct ProcessDescription;

class AM_ViewPreferenceAccess {
 public:
  // The description is read at every use (it names the product and its preference file).
  explicit AM_ViewPreferenceAccess(const ProcessDescription& description);
  ~AM_ViewPreferenceAccess();
  AM_ViewPreferenceAccess(const AM_ViewPreferenceAccess&) = delete;
  AM_ViewPreferenceAccess& operator=(const AM_ViewPreferenceAccess&) = delete;

  // The record of the product name (made with use count 0 when missing); null without a name.
  AM_ViewInstanceRecord* instanceRecord();
  std::int32_t instanceUseCount();
  // The record is looked up again at its next use (the description changed, or the records
  // were destroyed).
  void forgetInstanceRecord() { mRecord = nullptr; }
  // Counts the editor in its record once ("numInstances %d"); nothing without a record.
  void join();
  // Counts it out again; when no editor of the name is left the shared store is written with
  // the author text. Logs what happened.
  void leave();

  // The record's store, else the editor's own; null without a record.
  AM_PreferencesView* store();
  // Sets a record (creating it), telling its listeners when asked; with saveNow the preference
  // file is written at once (never for the editor's own store).
  void set(const char* section, const char* key, const char* value, std::int32_t id,
           std::int32_t kind, bool saveNow, bool notify);
  const char* get(const char* section, const char* key, std::int32_t id);
  // The value of a record of id 0 without logging a missing one or storing a default.
  const char* peek(const char* section, const char* key);
  // The stored value read as a number or text; a missing one is stored as the default (written
  // at once) and answered.
  std::int32_t getInt(const char* section, const char* key, std::int32_t id,
                      std::int32_t defaultValue, std::int32_t kind);
  float getFloat(const char* section, const char* key, std::int32_t id, float defaultValue,
                 std::int32_t kind);
  const char* getString(const char* section, const char* key, std::int32_t id,
                        const char* defaultValue, std::int32_t kind);
  // Attaches option names (count x 32 characters) to an existing record; logged when missing.
  void setValueNames(const char* section, const char* key, std::int32_t id,
                     const char (*options)[32], std::int32_t count);
  void registerListener(const char* section, const char* key, std::int32_t id,
                        AM_View_IPreferenceListener* listener);
  void unregisterListener(const char* section, const char* key, std::int32_t id,
                          AM_View_IPreferenceListener* listener);
  // Takes a listener out of every record of both stores (a control that goes away).
  void forgetListener(AM_View_IPreferenceListener* listener);
  // The process-wide author text, made from the description's maker the first time.
  const char* authorName();

 private:
  const ProcessDescription& mDescription;
  AM_ViewInstanceRecord* mRecord = nullptr;
  bool mJoined = false;
  std::unique_ptr<AM_PreferencesView> mOwnStore;  // for a name without a shared store
  bool mOwnStoreLogged = false;
  std::string mAuthorText;
};
