// CPreset: a named list of stored values with group, description, file name
// and a built-in flag, written and read as a settings document:
//
//   <rdf:RDF xmlns:rdf="...">
//   <rdf:Document rdf:about="" xmlns:zps="...">
//   <zps:ID>1234</zps:ID>
//   <zps:Name><![CDATA[name]]></zps:Name>
//   <zps:Group><![CDATA[group]]></zps:Group>
//   <zps:Description><![CDATA[description]]></zps:Description>
//   value blocks (CValueSerializer)
//   </rdf:Document></rdf:RDF>          (every line ends CR LF but this one)
//
// The document kind (a behaviour kind) chooses the values: 1 preset files,
// 2 the last-used document, 4 the descriptor's settings text.
#pragma once

#include <string>

#include "core/FrameworkNamespace.h"
#include "core/ValueList.h"
#include "tvsdk/SettingsOwnership.h"

TARVELLO_NS_BEGIN

class CApplicationSettings;
class XMLTagIndex;

// Whether a settings document holds the filter's own settings and not
// another filter's: at least one and at least half of its parameter values
// are parameters the definitions declare (the rule of
// tvsdk/SettingsOwnership.h; values declared at other levels, such as the
// preset choice and the group headings, are left out). The filter's own
// older documents, with values added since missing and a few retired ones,
// stay its own.
bool IsOwnSettingsDocument(const XMLTagIndex& document, CValueList* definitions);
bool IsOwnSettingsDocument(const std::wstring& text, CValueList* definitions);
// The count behind IsOwnSettingsDocument: the document's parameter values
// and how many of them the definitions declare. A value of the definitions
// counts when the reader finds it (read: the values read from the document
// with the definitions; read here when null), any other when its element is
// there.
tvsdk::SettingsOwnership MeasureSettingsOwnership(const XMLTagIndex& document, CValueList* definitions,
                                                  CValueDataList* read = nullptr);

class CPreset : public CValueDataList {
 public:
  explicit CPreset(CApplicationSettings* application = nullptr);
  // The values are filled from values (FillFrom) when it is not null.
  CPreset(CApplicationSettings* application, const wchar_t* name, const wchar_t* group, const wchar_t* description,
          CValueDataList* values);
  CPreset(const CPreset&) = default;
  CPreset& operator=(const CPreset&) = default;
  ~CPreset() override = default;

  // Appends the document of the given kind, its identifier first refreshed
  // from the preset-identifier value when the preset holds one. True.
  bool ToXML(std::wstring& out, CValueList* definitions, int kind) override;
  // Reads the values, then identifier, name, group and description. False
  // (nothing else changed) when no value was found or the document holds
  // another filter's settings (IsOwnSettingsDocument); otherwise whether the
  // document has a name, so last-used and descriptor documents read their
  // values and report false.
  bool FromXML(std::wstring& text, CValueList* definitions) override;

  virtual CApplicationSettings* GetApplication() { return m_Application; }
  virtual void SetApplication(CApplicationSettings* application) { m_Application = application; }
  virtual const wchar_t* GetName() { return m_Name.c_str(); }
  virtual void SetName(const wchar_t* text) { m_Name = text ? text : L""; }
  virtual void SetName(const std::wstring& text) { m_Name = text; }
  virtual const wchar_t* GetGroupName() { return m_GroupName.c_str(); }
  virtual void SetGroupName(const wchar_t* text) { m_GroupName = text ? text : L""; }
  virtual void SetGroupName(const std::wstring& text) { m_GroupName = text; }
  virtual const wchar_t* GetDescription() { return m_Description.c_str(); }
  virtual void SetDescription(const wchar_t* text) { m_Description = text ? text : L""; }
  virtual void SetDescription(const std::wstring& text) { m_Description = text; }
  // Full path of the preset's file; empty for built-in and unsaved presets.
  virtual const wchar_t* GetFileName() { return m_FileName.c_str(); }
  virtual void SetFileName(const wchar_t* text) { m_FileName = text ? text : L""; }
  virtual void SetFileName(const std::wstring& text) { m_FileName = text; }
  virtual bool IsPredefined() { return m_Predefined; }
  virtual void SetPredefined(bool predefined) { m_Predefined = predefined; }

  // The application's preset-identifier key ('stvS' in the filters), 0
  // without an application.
  long GetPresetIDKey();
  // The identifier of a legacy ".zps" file named "...<digits>.zps", else a
  // fresh unique identifier.
  long GetCustomPresetId();

 private:
  CApplicationSettings* m_Application;
  std::wstring m_Name;
  std::wstring m_GroupName;
  std::wstring m_Description;
  std::wstring m_FileName;
  bool m_Predefined;
};

TARVELLO_NS_END
