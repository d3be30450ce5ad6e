// CPreferencesFile: reads and writes the preferences document
// "Preferences.xml" in the product's settings folder.
#pragma once

#include "core/FrameworkNamespace.h"
#include "core/GenericFile.h"

TARVELLO_NS_BEGIN

class CPreferences;

class CPreferencesFile : public CGenericFile {
 public:
  // Resets the preset location to the default, then reads the document;
  // false (defaults kept) when there is no readable document.
  bool Load(CPreferences& preferences);
  // Writes every preference and the preset location; value blocks of keys
  // the list does not declare (written by another build) are kept. True only
  // when the document was written.
  bool Save(CPreferences& preferences);
  // The settings folder's path (created when missing), owned by this object;
  // empty when it cannot be made.
  const wchar_t* GetPreferencesPath();
};

TARVELLO_NS_END
