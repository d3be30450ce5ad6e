// A control that manages a list of child elements as one, and the layout
// engine that places them.
#pragma once

#include <vector>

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

 protected:
  CGenericControl* m_trackControl;
};

TARVELLO_NS_END
