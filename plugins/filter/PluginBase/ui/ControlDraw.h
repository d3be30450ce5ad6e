// The toolkit's colour themes and the drawing operations every control uses.
//
// ControlDraw derives every colour of the user interface from a table of 13
// colours in two themes (0 dark, 1 light) and the appearance preferences of
// the control's application; it draws button faces, 3D frames and tree
// expanders from the primitives that MacControlDC implements.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "ui/UIText.h"
#include "ui/UITypes.h"

TARVELLO_NS_BEGIN

class CApplication;
class CGenericControl;

class ControlDraw {
 public:
  explicit ControlDraw(CGenericControl* control);
  virtual ~ControlDraw();

  virtual int GetColorTheme();
  virtual int* GetColorThemePtr();
  virtual void SetColorTheme(int theme);
  virtual int GetPrefBlackThemeLight();
  virtual int* GetPrefBlackThemeLightPtr();
  virtual void SetPrefBlackThemeLight(int lightness);
  virtual int GetPrefPreviewBgColor();
  virtual int* GetPrefPreviewBgColorPtr();
  virtual void SetPrefPreviewBgColor(int percent);
  virtual int GetPrefThumbBgColor();
  virtual int* GetPrefThumbBgColorPtr();
  virtual void SetPrefThumbBgColor(int percent);

  virtual CApplication* GetApplication();
  virtual void* GetHandle() = 0;
  virtual CGenericControl* GetControl();
  // Stores the control and reads its application's preferences again.
  virtual void SetControl(CGenericControl* control);
  // 'prTm', 'prBl', 'prPb' and 'prTb' of the control's application; 0 for a
  // missing key or without a control.
  virtual void InitPrefs();

  virtual CDColor GetBackgroundColor() = 0;
  virtual CDColor GetLightColor() = 0;
  virtual CDColor GetShadowColor() = 0;
  virtual CDColor GetBlackColor() = 0;
  virtual CDColor GetRedColor() = 0;
  // Packs the high bytes of three 16-bit channels.
  virtual CDColor GetRGBColor(int r, int g, int b) = 0;

  virtual CDColor GetRealWhiteColor();
  virtual CDColor GetWhiteColor();
  virtual CDColor GetTextColor();
  virtual CDColor GetInactiveTextColor();
  virtual CDColor GetDialogColor();
  virtual CDColor GetTextShadowColor();
  virtual CDColor GetScrollBgColor();
  virtual CDColor GetTabBgColor();
  virtual CDColor GetPreviewBgColor();
  virtual CDColor GetThumbBgColor();

  virtual CDColor Get3DLightColor();
  virtual CDColor Get3DDarkColor();
  virtual CDColor Get3DFaceColor();
  virtual CDColor Get3DDarkFaceColor();
  virtual CDColor Get3DLightFaceColor();
  virtual CDColor Get3DDarkBorderColor();
  virtual CDColor Get3DShadowColor();

  virtual CDColor Darken3DColor(CDColor color);
  virtual CDColor Lighten3DColor(CDColor color);
  // color2 x (1 - weight) + color1 x weight per channel.
  virtual CDColor Combine3DColors(CDColor color1, CDColor color2, float weight);

  virtual void DrawLine(CDPoint* p1, CDPoint* p2, CDColor color) = 0;
  virtual void DrawLineSmooth(CDPoint* p1, CDPoint* p2, CDColor color) = 0;
  virtual void DrawRect(CDRect* rect, CDColor color) = 0;
  virtual void DrawSelectRect(CDRect* rect, CDColor color) = 0;
  virtual void DrawDashRect(CDRect* rect, CDColor color) = 0;
  virtual void FillRect(CDRect* rect, CDColor color) = 0;
  virtual void FillRect(CDRect* rect, CDColor color, int alpha) = 0;
  virtual void DrawEllipse(CDRect* rect, CDColor color) = 0;
  virtual void FillEllipse(CDRect* rect, CDColor color) = 0;
  virtual void DrawImage(CDRect* rect, int imageId) = 0;
  virtual void FillPolygon(CDPoint* points, int count, CDColor color) = 0;
  virtual void DrawPolygon(CDPoint* points, int count, CDColor color) = 0;
  virtual void DrawCurve(CDPoint* points, int count, CDColor color) = 0;
  virtual void DrawLines(CDPoint* points, int count, CDColor color) = 0;
  virtual void FillRectGradient(CDRect* rect, CDColor color1, CDColor color2, bool vertical) = 0;
  virtual void DrawTextAlign(const UIChar* text, CDFont font, CDRect* rect, CDColor color, CDTextAlign align,
                             bool shadow, CDColor shadowColor, bool multiline, int unused) = 0;
  virtual void DrawBitmap(const uint8_t* rgb, int width, int height, CDPoint* point, CDRect* rect) = 0;
  virtual void BeginDraw() = 0;
  virtual void EndDraw() = 0;
  virtual void SetClipRect(CDRect* rect) = 0;
  virtual void* CreateMemoryContext(CDRect* rect) = 0;
  virtual void DestroyMemoryContext(void* layer) = 0;
  virtual void BeginMemoryContext(void* layer) = 0;
  virtual void EndMemoryContext(CDRect* src, CDRect* dst) = 0;

  // A button face: flat for style 2 unless pressed or checked, else raised.
  virtual void DrawButton(CDRect* rect, bool enabled, bool hot, bool pressed, bool checked, bool focus,
                          CDColor* baseColor, int style, CDColor* focusColor);
  // Two rings; moves the caller's bottom and right in by one.
  virtual void Draw3DFrame(CDRect* rect, bool outer, bool raised, CDColor* color);
  // Row `index` of the theme table; black for an index outside 0..12.
  virtual CDColor GetThemeColor(CDThemeColor index);
  // The id of the current theme's variant of a theme image; unknown ids
  // come back unchanged.
  virtual int GetThemeImageResourceID(int imageId);
  virtual bool IsHIDPI();

  // The expander triangle of trees and collapsible groups, centred in the
  // rectangle: pointing down when expanded, right when collapsed; filled and
  // outlined in the colour.
  void DrawExpander(CDRect* rect, bool expanded, CDColor color);

 protected:
  CGenericControl* m_control;
  int m_colorTheme;
  int m_blackThemeLight;
  int m_previewBgColor;
  int m_thumbBgColor;

 private:
  bool IsLightTheme() const { return m_colorTheme == 1; }
  // Theme scaling factor of dark-theme text and white.
  double DarkLightnessFactor() const;
};

TARVELLO_NS_END
