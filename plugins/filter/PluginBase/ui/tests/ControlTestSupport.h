// Helpers of the value-bound control tests: values with ranges, a dialog
// that counts the changes its controls announce, key presses through the
// proxy with modifiers held, and for the products' dialogs: their controls
// found by class and value, a dialog run once it is on screen, and its
// window as a picture.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "core/Value.h"
#include "ui/GenericDropDown.h"
#include "ui/Keys.h"

namespace uitest {

// A drop-down whose place on the screen a test sets, with a list of named
// items, recording what it is told.
class CTestDropDown : public CGenericDropDown {
 public:
  CTestDropDown(CGenericControl* parent, const UIChar* text) : CGenericDropDown(parent, text, nullptr) {}
  void GetScreenRect(CDRect* rect) override {
    if (placed)
      *rect = screen;
    else
      CGenericDropDown::GetScreenRect(rect);
  }
  void Reload() override {
    CTreeControl* tree = GetTree();
    if (!tree) return;
    tree->SetSelection(nullptr, false, false);
    tree->GetRoot()->Clear();
    for (int i = 0; i < items; ++i) tree->GetRoot()->Add((L"Item " + std::to_wstring(i)).c_str(), nullptr);
    if (items > 1) tree->GetRoot()->GetItem(1)->selectable = false;
  }
  void OnSelectionChange(CTreeItem* item, bool final) override {
    chosen.push_back(GetTree()->GetRoot()->IndexOf(item));
    finals.push_back(final);
  }
  bool placed = false;
  CDRect screen{0, 0, 0, 0};
  int items = 5;
  std::vector<int> chosen;
  std::vector<bool> finals;
};

// A parameter with a range, as the product tables declare them.
inline CValue MakeRangeValue(long key, int minValue, int maxValue, int value, ValueFormat format = VF_Plain,
                             int step = 1, const wchar_t* toolTip = L"") {
  CValue v(key, L"Value", toolTip, L"", minValue, maxValue, value, step, 100, format, 2, 0, 0, L"", false);
  v.SetInt(value);
  return v;
}

// A dialog that records every announcement its parameter controls make.
class CAnnounceDialog : public CTestDialog {
 public:
  struct Announcement {
    int step;
    bool instant;
    bool processControls;
  };
  std::vector<Announcement> announcements;
  std::function<void()> onAnnounce;

  void PostUpdatePreview(int step, bool instant, bool processControls) override {
    announcements.push_back({step, instant, processControls});
    if (onAnnounce) onAnnounce();
  }
  int Count() const { return static_cast<int>(announcements.size()); }
};

// Holds modifier keys down (as the window's key tracking records them) for
// its lifetime.
class CHeldKeys {
 public:
  explicit CHeldKeys(std::vector<int> codes) : m_codes(std::move(codes)) {
    for (int c : m_codes) CKeyState::NoteKey(c, true);
  }
  ~CHeldKeys() {
    for (int c : m_codes) CKeyState::NoteKey(c, false);
  }

 private:
  std::vector<int> m_codes;
};

// A key press and release through the proxy, as the dialog's window delivers
// a key that no text field takes.
inline void PressKey(CGenericDialog* dialog, int code) {
  CUIPoint mouse = At(0, 0);
  CKeyState::NoteKey(code, true);
  CCocoaUI::proxy->Dialog_DoKeyDown(dialog, &mouse, code);
  CKeyState::NoteKey(code, false);
  if (CGenericDialog::IsValidDialog(dialog)) CCocoaUI::proxy->Dialog_DoKeyUp(dialog, &mouse, code);
}

inline void PressKeys(CGenericDialog* dialog, std::initializer_list<int> codes) {
  for (int c : codes) PressKey(dialog, c);
}

// A left click through the proxy at a point of the control.
inline void ClickAt(CGenericControl* control, int x, int y, int clicks = 1) {
  CUIPoint p = At(x, y);
  CCocoaUI::proxy->Control_DoMouseDown(control, &p, clicks);
  CCocoaUI::proxy->Control_DoMouseUp(control, &p);
}

// A press at one point, a drag to another and the release there.
inline void DragFromTo(CGenericControl* control, int x0, int y0, int x1, int y1) {
  CUIPoint a = At(x0, y0), b = At(x1, y1);
  CCocoaUI::proxy->Control_DoMouseDown(control, &a, 1);
  CCocoaUI::proxy->Control_DoMouseTrack(control, &b);
  CCocoaUI::proxy->Control_DoMouseUp(control, &b);
}

inline void Wheel(CGenericControl* control, int dx, int dy) {
  CUIPoint p = At(5, 5);
  CCocoaUI::proxy->Control_DoMouseWheel(control, &p, dx, dy);
}

// Waits past the double-click time, so the next press is a single click.
inline void PastDoubleClickTime() { RunUntil([] { return false; }, 450); }

inline std::wstring ToolTipOf(CGenericControl* control) { return control->GetToolTip(nullptr); }

// The first registered control of the dialog of class T that the test
// accepts.
template <class T>
T* FindControl(CGenericDialog& d, const std::function<bool(T*)>& test = [](T*) { return true; }) {
  for (int i = 0; i < d.GetControlRegistry()->GetControlCount(); ++i)
    if (auto* c = dynamic_cast<T*>(d.GetControlRegistry()->GetControl(i)))
      if (test(c)) return c;
  return nullptr;
}

// The dialog's control of class T bound to the value with the key.
template <class T>
T* BoundControl(CGenericDialog& d, long key) {
  return FindControl<T>(d, [key](T* c) { return c->GetValue() && c->GetValue()->GetValueKey() == key; });
}

// Runs the dialog modally; the script runs once its window is on screen.
inline bool RunShown(CGenericDialog& d, const std::function<void()>& script, bool resizable = false,
                     int watchdogMs = 60000) {
  return RunModal(&d, [&] {
    RunUntil([&] { return d.GetWindowHandle() && gtk_widget_get_mapped(GTK_WIDGET(d.GetWindowHandle())); });
    IsolateFromThePointer(GTK_WIDGET(d.GetWindowHandle()));
    script();
  }, nullptr, resizable, watchdogMs);
}

// A window (a dialog's, a drop-down list's, a menu's) as a PNG file: under a
// window manager the screen where it is, in a folder named after the
// manager (SaveScreenPicture), else as GTK draws it.
inline void ShootWidget(GtkWidget* window, const std::string& name) {
  if (SaveScreenPicture(window, name)) return;
  if (cairo_surface_t* shot = Screenshot(window)) {
    cairo_surface_write_to_png(shot, name.c_str());
    cairo_surface_destroy(shot);
  }
}

// The dialog's window as a PNG file.
inline void ShootWindow(CGenericDialog& d, const std::string& name) { ShootWidget(GTK_WIDGET(d.GetWindowHandle()), name); }

}  // namespace uitest
