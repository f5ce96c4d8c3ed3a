#pragma once
// AM_UserDataMixIn: a map from text keys to values of any type, for objects that carry values
// other code attaches and reads by name (an archive reader keeps its sound-set description
// here, the editor's objects their own annotations).
//
//   reader.setUserData("title", std::string("Bass Set"));
//   if (const auto* title = reader.userData<std::string>("title")) show(*title);
//
// Setting a key again replaces its value. A value read with the wrong type is "missing"
// through userData<T> and throws std::bad_any_cast through userDataOrThrow<T>.
//
// Thread: none of its own; the owner's thread rules apply.
#include <any>
#include <map>
#include <string>
#include <utility>

class AM_UserDataMixIn {
 public:
  virtual ~AM_UserDataMixIn() = default;

  void setUserData(const std::string& key, std::any value) { mUserData[key] = std::move(value); }
  bool hasUserData(const std::string& key) const { return mUserData.count(key) != 0; }
  void removeUserData(const std::string& key) { mUserData.erase(key); }

  // The value under key when it holds a T, else null.
  template <class T>
  const T* userData(const std::string& key) const {
    const auto it = mUserData.find(key);
    return it == mUserData.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  // The value under key; std::bad_any_cast when it is missing or holds another type.
  template <class T>
  const T& userDataOrThrow(const std::string& key) const {
    if (const T* value = userData<T>(key)) return *value;
    throw std::bad_any_cast();
  }

 private:
  std::map<std::string, std::any> mUserData;
};
