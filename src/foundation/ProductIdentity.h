#pragma once
// ProductIdentity: the names under which a product keeps its files, as the engine and the editor
// hand them to the folder service and the preference stores: the maker ("Qorv"), the product
// folder name and the product name ("Trommelux"), plus whether the product is an instrument with
// the two assignable controls (Control A and Control B).
//
//   ProductIdentity id = makeProductIdentity("Trommelux", "Qorv", "Trommelux", "Trommelux", true);
//   SFindProductDirectory(kFolderSupport, 1, &id, kCreateMissing);
//
// Each text holds at most 31 characters and its terminator. A plain value: copy it freely.
// Thread: [any].
#include "AM_FieldText.h"

struct ProductIdentity {
  char name[32] = {};
  char makerName[32] = {};
  char productFolderName[32] = {};
  char productName[32] = {};
  bool instrument = false;          // the product's plug-in definition row has kind 0
  bool assignableControls = false;  // set together with instrument
};

// Copies text into a 32-character field, cut to 31 bytes of whole characters; null counts as
// empty.
inline void setIdentityText(char (&field)[32], const char* text) {
  AM_STD::copyTextToField(field, sizeof field, text);
}

inline ProductIdentity makeProductIdentity(const char* name, const char* makerName,
                                           const char* productFolderName, const char* productName,
                                           bool instrument) {
  ProductIdentity identity;
  setIdentityText(identity.name, name);
  setIdentityText(identity.makerName, makerName);
  setIdentityText(identity.productFolderName, productFolderName);
  setIdentityText(identity.productName, productName);
  identity.instrument = instrument;
  identity.assignableControls = instrument;
  return identity;
}
