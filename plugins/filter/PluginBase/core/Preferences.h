// CPreferences: the product's preference values (declared by its
// preference table) and the folder of the user's preset files, written as
// the preferences document "Preferences.xml" in the settings folder:
//
//   <rdf:RDF ...>
//   <rdf:Document rdf:about="" xmlns:zps="...prefs/">
//   <zps:PresetLocation><![CDATA[folder, empty for the default]]></zps:PresetLocation>
//   value blocks of every preference
//   </rdf:Document></rdf:RDF>
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"
#include "core/ValueList.h"

TARVELLO_NS_BEGIN

class CApplicationSettings;

class CPreferences : public CValueList {
 public:
  explicit CPreferences(CApplicationSettings* application = nullptr) : m_Application(application) {}
  CPreferences(const CPreferences&) = default;
  CPreferences& operator=(const CPreferences&) = default;
  ~CPreferences() override = default;

  // The document with every preference value.
  bool ToXML(std::wstring& out) override;
  // The same, keeping after its own the value blocks of previousDocument
  // whose keys this list does not declare (another build's preferences),
  // unchanged.
  bool ToXMLKeeping(std::wstring& out, const std::wstring& previousDocument);
  // Reads every preference present (clamped) and the preset location; an
  // empty location becomes the settings folder. True.
  bool FromXML(std::wstring& text) override;
  virtual CApplicationSettings* GetApplication() { return m_Application; }
  virtual void SetApplication(CApplicationSettings* application) { m_Application = application; }

  // The preset location becomes the settings folder; values are untouched.
  void Default();
  // The current integer of the first preference with the key; the fallback
  // when there is none.
  int GetPrefParam(long key, int fallback = 0);
  // Sets it; nothing when there is none.
  void SetPrefParam(long key, int value);

  const wchar_t* GetPresetsLocation() { return m_PresetsLocation.c_str(); }
  void SetPresetsLocation(const wchar_t* location) { m_PresetsLocation = location ? location : L""; }
  void SetPresetsLocation(const std::wstring& location) { m_PresetsLocation = location; }

  int GetColorTheme() { return GetPrefParam('prTm'); }
  int GetBlackThemeLight() { return GetPrefParam('prBl'); }
  int GetPreviewBgColor() { return GetPrefParam('prPb'); }
  int GetThumbBgColor() { return GetPrefParam('prTb'); }
  int GetCollapsedGroups() { return GetPrefParam('prCg'); }
  void SetCollapsedGroups(int groups) { SetPrefParam('prCg', groups); }
  int GetPresetsImported() { return GetPrefParam('prIm'); }
  void SetPresetsImported(int imported) { SetPrefParam('prIm', imported); }

 private:
  std::wstring DefaultLocation();

  CApplicationSettings* m_Application;
  std::wstring m_PresetsLocation;
};

TARVELLO_NS_END
