// A read-only, scrolling rich-text control that shows an RTF document from
// the bundle's resources (the licence agreement).
#pragma once

#include <string>

#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

class CRichEdit : public CGenericControl {
 public:
  CRichEdit(CGenericControl* parent, const UIChar* text);
  ~CRichEdit() override;

  int GetPlatformControlType() override { return PLATFORM_VIEW_RICH_TEXT; }
  void CreatePlatformControl() override;
  bool IsCustomDrawControl() override { return false; }
  void SetRect(CDRect* rect) override;

  // Shows <bundle>/Contents/Resources/<name> (RTF, or an RTFD folder's
  // TXT.rtf); stored and shown when the view is made when there is none yet.
  // A missing or unreadable document leaves the view as it was.
  void ShowResource(const char* name);
  const std::string& GetResourceName() const { return m_resourceName; }
  // The text shown, as plain UTF-8 (empty without a view).
  std::string GetShownText();

 private:
  std::string m_resourceName;
};

TARVELLO_NS_END
