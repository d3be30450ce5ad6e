// CImageLVView: the portrait dialog's preview, the workbench's zoomable,
// pannable image view with a colour picker on top. In the pick or expand
// mode the user points at the unfiltered image: the view averages the
// pixels around the pointer, shows the colour read-out while the pointer
// moves and previews in the mask thumbnail what a click would do, edits
// the mask colour on a click and while the button is held, and undoes the
// drag on a right click. It also tells the view's drawing when the values
// that shape the mask have changed, so that filtered tiles are filtered
// again.
#pragma once

#include "core/ValueList.h"
#include "ui/UITypes.h"
#include "workbench/ImageView.h"

TARVELLO_NS_BEGIN

class CImageLVMaskPreview;

// What the portrait preview asks of its dialog.
class CLVPickerHooks {
 public:
  virtual ~CLVPickerHooks() = default;
  // The pick or the expand mode is on.
  virtual bool IsPickerMode() = 0;
  virtual bool IsSkinColor(CDColor* color) = 0;
  // The colour read-out; null clears it.
  virtual void ShowColorInfo(CDColor* color) = 0;
  // The colour into the mask colour of the list (the current values when
  // null), picked (mode 1) or expanded towards (mode 2).
  virtual void AddColorToMask(CDColor* color, int mode, CValueDataList* list) = 0;
  // After a pick, when the preferences ask for it, the next click expands.
  virtual void SwitchToExpandMode() = 0;
  // The mask thumbnail, or null.
  virtual CImageLVMaskPreview* GetMaskPreview() = 0;
};

class CImageLVView : public CImageView {
 public:
  enum { kNoPicker = 0, kPick = 1, kExpand = 2 };

  CImageLVView(CGenericControl* parent, const UIChar* text);
  ~CImageLVView() override;

  void OnMouseMove(CDPoint* point) override;
  void OnMouseDown(CDPoint* point) override;
  void OnMouseTrack(CDPoint* point) override;
  void OnMouseUp(CDPoint* point) override;
  void OnRMouseDown(CDPoint* point) override;
  void OnMouseLeave() override;
  bool OnSetCursor(CDPoint* point) override;
  void OnDraw(MacControlDC* dc) override;
  // Whether the mask values changed since the mask was last drawn: the
  // colour ('lvSh', 'lvSs', 'lvSt', 'lvSr'), the opacity, the fuzziness and
  // the matte of the values the view filters with.
  bool IsMaskChanged() override;

  virtual int GetPickerMode() { return m_pickerMode; }
  virtual int* GetPickerModePtr() { return &m_pickerMode; }
  virtual void SetPickerMode(int mode) { m_pickerMode = mode; }

  // The mean colour of the unfiltered image's 7 x 7 pixels around the view
  // point (those inside the image); false outside the image.
  bool GetPickColor(CDPoint* point, CDColor* color);
  // The image pixel (full size) under a point of either area.
  CDLongPoint ImagePointAt(CDPoint* point);
  // Puts the current mask colour into the list (the press-time copy).
  void LoadFromCurrentMaskColors(CValueDataList* list);

  int GetDragMode() const { return m_dragMode; }
  CValueDataList* GetPressMaskColors() { return &m_pressColors; }

  // The four values of the mask colour, in their order.
  static const long kMaskColorKeys[4];
  // The values whose change is a mask change.
  static const long kMaskShapeKeys[7];

 private:
  CLVPickerHooks* Hooks();
  CValueList* Current();
  // Copies the four mask colour values of the list into the current values.
  void StoreMaskColors(CValueDataList* list);

  int m_pickerMode;
  CValueDataList m_pressColors;
  int m_dragMode;
};

TARVELLO_NS_END
