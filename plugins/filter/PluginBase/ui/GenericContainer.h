// A control that manages a list of child elements as one, and the layout
// engine that places them.
#pragma once

#include <vector>

#include "core/ValueList.h"
#include "ui/GenericControl.h"

TARVELLO_NS_BEGIN

class CGenericContainer : public CGenericControl {
 public:
  CGenericContainer(CGenericControl* parent, const UIChar* text);
  ~CGenericContainer() override;

  void UnFreeze() override;
  void CreateControl(bool update) override;
  void UpdateControl() override;
  void UpdateParamControl() override;
  void ShowControl(bool show) override;
  void ShowControlIfVisible() override;
  void EnableControl(bool enable) override;
  void SetCanShow(bool canShow) override;
  void RedrawControl(bool all, bool now) override;
  void OnMonitorChanged() override;
  void SetChanging(bool changing) override;

  virtual CGenericControl* GetTrackControl() { return m_trackControl; }
  virtual void SetTrackControl(CGenericControl* control) { m_trackControl = control; }
  // Places the children inside `area` (the local rectangle when null) along
  // `direction`. With `bounds` nothing moves: the union of the rectangles
  // the children would get is returned there. `only` restricts the layout
  // to the listed children.
  virtual void AlignControls(CDRect* area, AlignDirection direction, int spacing, CDRect* bounds = nullptr,
                             std::vector<CGenericControl*>* only = nullptr, bool reverse = false);
  virtual void EnableElements(bool enable);

  // A parameter control of class T bound to the value with the key in the
  // list, captioned with the text or, when it is null, the value's name, and
  // added to this container. Null when the list has no such value or the
  // container refused the control.
  template <class T>
  T* AddParam(const UIChar* text, long key, CValueList* list) {
    CValue* value = list ? list->GetByKey(key) : nullptr;
    if (!value) return nullptr;
    const UIString caption = text ? UIString(text) : UIText(value->GetValueName());
    T* control = new T(this, caption.c_str(), value);
    return AddElementSafe(control->GetMainControl()) ? control : nullptr;
  }
  // The same with the display format chosen from the value: a percentage
  // (1) or a plain number (0), signed (3 or 2) when the minimum is below 0.
  template <class T>
  T* AddParam(const UIChar* text, long key, bool percent, CValueList* list) {
    CValue* value = list ? list->GetByKey(key) : nullptr;
    if (!value) return nullptr;
    ValueFormat format = value->GetMinValue() < 0 ? (percent ? VF_SignedPercent : VF_Signed)
                                                  : (percent ? VF_Percent : VF_Plain);
    const UIString caption = text ? UIString(text) : UIText(value->GetValueName());
    T* control = new T(this, caption.c_str(), value, format);
    return AddElementSafe(control->GetMainControl()) ? control : nullptr;
  }

 protected:
  CGenericControl* m_trackControl;
};

TARVELLO_NS_END
