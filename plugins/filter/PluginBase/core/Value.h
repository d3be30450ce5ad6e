// The value model: every filter parameter and every preference is a value
// addressed by a value key, a four-character code packed big-endian into the
// low 32 bits of a long ('stvS' = 0x73747653).
//
// CValueData is the stored state of one value (what presets, previews,
// history steps, scheduler entries and documents carry): the key, the current
// map key (-1 for the unmapped entry), integers under map keys and lists of
// foreign keys. CValue adds the definition the product tables declare: range,
// step, default, display format, texts, tree position and behaviour flags.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

// Display format of a value.
enum ValueFormat : int {
  VF_Plain = 0,          // plain integer; range 0..1 shows as on/off
  VF_Percent = 1,        // shown with "%"; a unit float in host scripting
  VF_Signed = 2,         // "+" before positive numbers
  VF_SignedPercent = 3,  // signed percentage
  VF_List = 4,           // the value indexes its enum entries
};

// Behaviour kinds: one bit each in the low 16 bits of the behaviour flags.
// When any low bit is set, a value takes part only in the kinds whose bits
// are set; the kind's bit shifted left by 16 excludes it (CheckValueBehaviour).
enum ValueBehaviourKind : int {
  VB_PresetDocument = 0x0001,
  VB_LastUsedDocument = 0x0002,
  VB_DescriptorSettings = 0x0004,
  VB_Previews = 0x0008,
  VB_History = 0x0010,
  VB_FinalApply = 0x0020,
  VB_PreviewChangeCheck = 0x0040,
  VB_Bracketing = 0x0080,
  // High forms asked directly.
  VB_CopyToAllPreviews = 0x080000,   // a change is copied into every preview
  VB_ApplyToAllHistory = 0x100000,   // a change is applied to every history step
  VB_DefaultOnFinalApply = 0x200000, // the final apply filters with the default
};

// The map key of the unmapped entry.
constexpr long kUnmappedKey = -1;

// Builds a value key from four characters ('s','t','v','S').
constexpr long MakeValueKey(char a, char b, char c, char d) {
  return static_cast<long>((static_cast<unsigned long>(static_cast<unsigned char>(a)) << 24) |
                           (static_cast<unsigned long>(static_cast<unsigned char>(b)) << 16) |
                           (static_cast<unsigned long>(static_cast<unsigned char>(c)) << 8) |
                           static_cast<unsigned long>(static_cast<unsigned char>(d)));
}

// A key as documents write it: the decimal of its low 32 bits, signed.
inline int ValueKeyToInt32(long key) { return static_cast<int>(static_cast<unsigned int>(key)); }

class CValueList;

// The definitions by which CValueData::ToString formats values: the current
// values of the running application, registered by the application object
// for its lifetime (null: numbers are shown plain).
void SetCurrentDefinitions(CValueList* definitions);
CValueList* GetCurrentDefinitions();

class CValueData {
 public:
  using MappedInts = std::map<long, int>;
  using ForeignKeyList = std::vector<long>;
  using ForeignKeyMap = std::map<long, ForeignKeyList>;

  // Key 0, map key -1, the single entry -1 -> 0.
  CValueData();
  // Key, map key -1, the single entry -1 -> value.
  CValueData(long key, int value);
  CValueData(const CValueData&) = default;
  CValueData& operator=(const CValueData&) = default;
  virtual ~CValueData() = default;

  virtual long GetValueKey() { return m_ValueKey; }
  virtual long* GetValueKeyPtr() { return &m_ValueKey; }
  virtual void SetValueKey(long key) { m_ValueKey = key; }
  virtual long GetMapKey() { return m_MapKey; }
  virtual long* GetMapKeyPtr() { return &m_MapKey; }
  virtual void SetMapKey(long key) { m_MapKey = key; }
  // Copies key, map key, mapped ints and foreign keys (a definition is untouched).
  virtual void CopyDataFrom(CValueData* other);
  // Same map key, mapped ints and foreign keys; the value keys are not compared.
  virtual bool EqualsTo(CValueData* other);
  virtual long GetUnmappedDataKey() { return kUnmappedKey; }
  virtual bool IsUnmappedDataKey(long key) { return key == kUnmappedKey; }
  // The integer of the current map key (falls back to the unmapped entry).
  virtual int GetInt();
  // Sets the entry of the current map key (when not -1) and always the
  // unmapped entry.
  virtual void SetInt(int value);
  virtual MappedInts& GetMappedInts() { return m_MappedInts; }
  // Appends every map key, ascending; the list is not cleared.
  virtual void GetMapKeys(std::vector<long>* keys);
  virtual int GetUnmappedInt() { return GetMappedInt(kUnmappedKey); }
  virtual void SetUnmappedInt(int value) { SetMappedInt(kUnmappedKey, value); }
  // The entry of key; else 0 for -1, else the unmapped entry (0 when absent).
  virtual int GetMappedInt(long key);
  virtual void SetMappedInt(long key, int value);
  // Turns the fallback of key into an entry of its own.
  virtual void RefreshMappedInt(long key);
  virtual void RemoveIntMap(long key);
  // Keeps only key -> GetMappedInt(key); with key 0 the map ends up empty.
  virtual void RemoveAllMappedInts(long key);
  virtual ForeignKeyList* GetForeignKeys() { return GetMappedForeignKeys(m_MapKey); }
  virtual ForeignKeyList* GetUnmappedForeignKeys() { return GetMappedForeignKeys(kUnmappedKey); }
  // The list of key; else null for -1, else the unmapped list (may be null).
  virtual ForeignKeyList* GetMappedForeignKeys(long key);
  virtual ForeignKeyMap& GetMappedForeignKeys() { return m_ForeignKeys; }
  virtual void AddForeignKey(long foreignKey) { AddMappedForeignKey(m_MapKey, foreignKey); }
  virtual void AddUnmappedForeignKey(long foreignKey) { AddMappedForeignKey(kUnmappedKey, foreignKey); }
  virtual void AddMappedForeignKey(long key, long foreignKey);
  virtual void RemoveForeignKey(long foreignKey) { RemoveMappedForeignKey(m_MapKey, foreignKey); }
  virtual void RemoveUnmappedForeignKey(long foreignKey) { RemoveMappedForeignKey(kUnmappedKey, foreignKey); }
  virtual void RemoveMappedForeignKey(long key, long foreignKey);
  virtual void RemoveForeignKeyMap(long key) { m_ForeignKeys.erase(key); }
  virtual void RemoveMapKey(long key);

  // Appends the display text of the current integer, or of value, as the
  // running application's current definition of this key formats it.
  void ToString(std::wstring& out);
  void ToString(int value, std::wstring& out);

  // Whole seconds since 1 January 2001: the identifier of a parameter list
  // queued with a tile.
  static long GetUniqueMapKey();

 protected:
  long m_ValueKey;
  long m_MapKey;
  MappedInts m_MappedInts;
  ForeignKeyMap m_ForeignKeys;
};

class CValue : public CValueData {
 public:
  CValue();
  CValue(int minValue, int maxValue, int defaultValue, int step, int maxRealValue);
  // The declaration constructor of the product tables.
  CValue(long key, const wchar_t* name, const wchar_t* toolTip, const wchar_t* description, int minValue,
         int maxValue, int defaultValue, int step, int maxRealValue, ValueFormat format, int level, long parentKey,
         long grandParentKey, const wchar_t* scriptingName, bool mapped);
  // The same with the format given as its number (the tables' plain 0..4).
  CValue(long key, const wchar_t* name, const wchar_t* toolTip, const wchar_t* description, int minValue,
         int maxValue, int defaultValue, int step, int maxRealValue, int format, int level, long parentKey,
         long grandParentKey, const wchar_t* scriptingName, bool mapped)
      : CValue(key, name, toolTip, description, minValue, maxValue, defaultValue, step, maxRealValue,
               static_cast<ValueFormat>(format), level, parentKey, grandParentKey, scriptingName, mapped) {}
  // Copies every field; a copy of a bound value is bound to the same integer.
  CValue(const CValue&) = default;
  CValue& operator=(const CValue&) = default;
  ~CValue() override = default;

  // The bound integer when a value pointer is set, else the stored entries.
  int GetInt() override;
  void SetInt(int value) override;

  virtual int GetMinValue() { return m_MinValue; }
  virtual int* GetMinValuePtr() { return &m_MinValue; }
  virtual void SetMinValue(int v) { m_MinValue = v; }
  virtual int GetMaxValue() { return m_MaxValue; }
  virtual int* GetMaxValuePtr() { return &m_MaxValue; }
  virtual void SetMaxValue(int v) { m_MaxValue = v; }
  virtual int GetValueStep() { return m_ValueStep; }
  virtual int* GetValueStepPtr() { return &m_ValueStep; }
  virtual void SetValueStep(int v) { m_ValueStep = v; }
  virtual int GetMaxRealValue() { return m_MaxRealValue; }
  virtual int* GetMaxRealValuePtr() { return &m_MaxRealValue; }
  virtual void SetMaxRealValue(int v) { m_MaxRealValue = v; }
  virtual int GetDefaultValue() { return m_DefaultValue; }
  virtual int* GetDefaultValuePtr() { return &m_DefaultValue; }
  virtual void SetDefaultValue(int v) { m_DefaultValue = v; }
  virtual ValueFormat GetFormat() { return m_Format; }
  virtual ValueFormat* GetFormatPtr() { return &m_Format; }
  virtual void SetFormat(ValueFormat f) { m_Format = f; }
  virtual const wchar_t* GetValueName() { return m_ValueName.c_str(); }
  virtual void SetValueName(const wchar_t* text) { m_ValueName = text ? text : L""; }
  virtual void SetValueName(const std::wstring& text) { m_ValueName = text; }
  virtual const wchar_t* GetValueScriptingName() { return m_ValueScriptingName.c_str(); }
  virtual void SetValueScriptingName(const wchar_t* text) { m_ValueScriptingName = text ? text : L""; }
  virtual void SetValueScriptingName(const std::wstring& text) { m_ValueScriptingName = text; }
  virtual const wchar_t* GetValueToolTip() { return m_ValueToolTip.c_str(); }
  virtual void SetValueToolTip(const wchar_t* text) { m_ValueToolTip = text ? text : L""; }
  virtual void SetValueToolTip(const std::wstring& text) { m_ValueToolTip = text; }
  virtual const wchar_t* GetValueDescription() { return m_ValueDescription.c_str(); }
  virtual void SetValueDescription(const wchar_t* text) { m_ValueDescription = text ? text : L""; }
  virtual void SetValueDescription(const std::wstring& text) { m_ValueDescription = text; }
  virtual int GetValueLevel() { return m_ValueLevel; }
  virtual int* GetValueLevelPtr() { return &m_ValueLevel; }
  virtual void SetValueLevel(int v) { m_ValueLevel = v; }
  virtual long GetValueParentKey() { return m_ValueParentKey; }
  virtual long* GetValueParentKeyPtr() { return &m_ValueParentKey; }
  virtual void SetValueParentKey(long v) { m_ValueParentKey = v; }
  virtual long GetValueGrandParentKey() { return m_ValueGrandParentKey; }
  virtual long* GetValueGrandParentKeyPtr() { return &m_ValueGrandParentKey; }
  virtual void SetValueGrandParentKey(long v) { m_ValueGrandParentKey = v; }
  virtual int GetValueBehaviour() { return m_ValueBehaviour; }
  virtual int* GetValueBehaviourPtr() { return &m_ValueBehaviour; }
  virtual void SetValueBehaviour(int v) { m_ValueBehaviour = v; }
  virtual bool IsMapped() { return m_Mapped; }
  virtual void SetMapped(bool v) { m_Mapped = v; }
  // SetInt(GetDefaultValue()).
  virtual void ResetDefault();
  // Full assignment: data and definition.
  virtual void CopyDataFrom(CValue* other);
  using CValueData::CopyDataFrom;

  // Whether the value takes part in kind (a low kind bit or a high form).
  bool CheckValueBehaviour(int kind) const;

  // Binds GetInt/SetInt to an external integer (not owned); null unbinds.
  void SetValuePtr(int* value) { m_ValuePtr = value; }
  int* GetValuePtr() const { return m_ValuePtr; }
  void AddMappedValueKey(long key) { m_MappedValueKeys.push_back(key); }
  const std::vector<long>& GetMappedValueKeys() const { return m_MappedValueKeys; }
  void AddEnumEntry(const wchar_t* text) { m_EnumEntries.emplace_back(text ? text : L""); }
  // Entry index, or null when out of range.
  const wchar_t* GetEnumEntry(int index) const;
  int GetEnumEntriesCount() const { return static_cast<int>(m_EnumEntries.size()); }

 private:
  int m_MinValue;
  int m_MaxValue;
  int m_ValueStep;
  int m_MaxRealValue;
  int m_DefaultValue;
  ValueFormat m_Format;
  std::wstring m_ValueName;
  std::wstring m_ValueScriptingName;
  std::wstring m_ValueToolTip;
  std::wstring m_ValueDescription;
  int m_ValueLevel;
  long m_ValueParentKey;
  long m_ValueGrandParentKey;
  int m_ValueBehaviour;
  bool m_Mapped;
  int* m_ValuePtr;
  std::vector<long> m_MappedValueKeys;
  std::vector<std::wstring> m_EnumEntries;
};

class CValueConverter {
 public:
  // The 16-bit hue of a stored hue value: v x step x maxReal / 100 (32-bit,
  // truncated), minus 4608 when shifted, plus 65535 when negative. v is the
  // current integer when current is true, else the entry of mapKey.
  static int GetHueValue(CValueData* data, CValue* definition, bool shifted, bool current, long mapKey);
};

TARVELLO_NS_END
