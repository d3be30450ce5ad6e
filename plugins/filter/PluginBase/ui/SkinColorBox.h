// The two controls with which the user sets one colour range of the
// portrait product's skin mask, drawn on the HSL colour bed:
//
// - CSkinColorBox, bound to the range's luminance: for the range's hue it
//   shows lightness from left to right and saturation from bottom to top,
//   with a square whose centre is the range's luminance and saturation and
//   whose size follows the range's latitude;
// - CSkinColorHueBox, bound to the range's hue: every hue of the range's
//   scale at the range's saturation and luminance, with a window whose
//   position is the hue and whose width follows the latitude.
//
// Dragging the square or the window moves it, dragging one of its edges
// resizes it; every change is written into the values at once and the
// dialog filters its preview again. A press inside the square or window
// grabs it where it is: only moving the pointer changes the values.
#pragma once

#include "ui/FilterSlider.h"
#include "ui/HSLColorBed.h"

TARVELLO_NS_BEGIN

// What the two boxes share: the four mask colour values they draw and
// edit (not owned; the owner sets them before the box is drawn or
// clicked), the horizontal thumb geometry on the bound value, drawing and
// the preview update after every change.
class CSkinColorRangeBox : public CFilterTrackBar, protected CGenericHSLColorBed {
 public:
  // Drag modes.
  enum { kMove = 0, kLeftEdge = 1, kRightEdge = 2, kTopEdge = 3, kBottomEdge = 4 };

  CSkinColorRangeBox(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CSkinColorRangeBox() override;

  bool IsColorManaged() override { return true; }
  void OnDraw(MacControlDC* dc) override;
  // Asks the dialog for a preview update that redraws the view and
  // processes the controls first, on every call, changed or not.
  void OnValueChanged() override;

  virtual CValue* GetHueParam() { return m_hue; }
  virtual void SetHueParam(CValue* value) { m_hue = value; }
  virtual CValue* GetSaturationParam() { return m_saturation; }
  virtual void SetSaturationParam(CValue* value) { m_saturation = value; }
  virtual CValue* GetLuminanceParam() { return m_luminance; }
  virtual void SetLuminanceParam(CValue* value) { m_luminance = value; }
  virtual CValue* GetLatitudeParam() { return m_latitude; }
  virtual void SetLatitudeParam(CValue* value) { m_latitude = value; }
  CImage* GetImage() override { return CGenericHSLColorBed::GetImage(); }
  void SetImage(CImage& image) override { CGenericHSLColorBed::SetImage(image); }

  // Centre of the thumb on the bound value: L + 2 + v x (W - 6) / max.
  virtual int GetThumbPos();
  // Half the thumb's size from the latitude.
  virtual int GetThumbWidth() = 0;
  // The bound value at a horizontal position, in the value's range.
  virtual int GetValueFromPos(int x);
  // The latitude for a distance from the centre, in the latitude's range.
  virtual int GetValueFromWidth(int distance) = 0;

  int GetDragMode() const { return m_dragMode; }
  // The real value (integer x step x maximum real value / 100) of a value.
  static int RealValue(CValue* value);

 protected:
  // All four values are there.
  bool HasParams() const { return m_hue && m_saturation && m_luminance && m_latitude; }
  CDRect Bounds();
  // Where a point lies against the thumb: outside it, inside it or on one
  // of its edges (a drag mode); boxes without a vertical thumb look at x
  // alone.
  enum Zone { kOutside = -2, kInterior = -1 };
  int HitZone(CDPoint* point);
  // The thumb's vertical centre, for the boxes that have one.
  virtual bool HasVerticalThumb() { return false; }
  virtual int GetThumbCentreY() { return 0; }
  // The thumb frame inside the bed's rectangle, and the two lines of its
  // cross as end points (from, to, from, to).
  virtual CDRect ThumbFrame(const CDRect& inner) = 0;
  virtual void CrossLines(const CDRect& inner, CDPoint ends[4]) = 0;
  // The values a move of the thumb writes, for a pointer position less the
  // grab offset.
  virtual void MoveTo(int x, int y) = 0;
  // The values the grab left, so that the pointer back where it pressed
  // gives them back (a click in the thumb changes nothing).
  virtual void RememberGrab(CDPoint* point) = 0;
  virtual void RestoreGrab() = 0;
  // A move of the thumb: the grab again at the press point, else the
  // values of the position.
  void MoveThumb(CDPoint* point);
  // The latitude for a distance, as the edge drags set it.
  void SetLatitudeFromWidth(int distance);

  CValue* m_hue;
  CValue* m_saturation;
  CValue* m_luminance;
  CValue* m_latitude;
  int m_dragMode;
  int m_offsetX;
  int m_offsetY;
  // A press inside the thumb grabs it: the point pressed.
  bool m_grabbed;
  CDPoint m_grabPoint;
};

class CSkinColorBox : public CSkinColorRangeBox {
 public:
  // 180 x 90, bound to the range's luminance.
  CSkinColorBox(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CSkinColorBox() override;

  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  bool OnSetCursor(CDPoint* point) override;

  // For the range's hue: saturation falling from top to bottom, lightness
  // rising from left to right, both up to 61440.
  void GetHSL(CDRect* rect, int x, int y, int& h, int& s, int& l) override;
  // Centre of the square on the saturation: B - 4 - s x (H - 6) / max.
  virtual int GetThumbPosY();
  bool HasVerticalThumb() override { return true; }
  int GetThumbCentreY() override { return GetThumbPosY(); }
  // Latitude x 0.005 x (W - 6), for both directions.
  int GetThumbWidth() override;
  // The saturation at a vertical position, in its range.
  virtual int GetValueFromPosY(int y);
  int GetValueFromWidth(int distance) override;

 protected:
  CDRect ThumbFrame(const CDRect& inner) override;
  void CrossLines(const CDRect& inner, CDPoint ends[4]) override;
  void MoveTo(int x, int y) override;
  void RememberGrab(CDPoint* point) override;
  void RestoreGrab() override;

 private:
  int m_grabLuminance;
  int m_grabSaturation;
};

class CSkinColorHueBox : public CSkinColorRangeBox {
 public:
  // 180 x 20 with the pointing hand, bound to the range's hue.
  CSkinColorHueBox(CGenericControl* parent, const UIChar* text, CValue* value);
  ~CSkinColorHueBox() override;

  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  bool OnSetCursor(CDPoint* point) override;

  // Every hue of the hue value's range (left to right) at the range's
  // saturation and luminance.
  void GetHSL(CDRect* rect, int x, int y, int& h, int& s, int& l) override;
  // Latitude x 0.002 x (W - 6).
  int GetThumbWidth() override;
  int GetValueFromWidth(int distance) override;

 protected:
  CDRect ThumbFrame(const CDRect& inner) override;
  void CrossLines(const CDRect& inner, CDPoint ends[4]) override;
  void MoveTo(int x, int y) override;
  void RememberGrab(CDPoint* point) override;
  void RestoreGrab() override;

 private:
  int m_grabHue;
};

TARVELLO_NS_END
