// Drop-downs in a window: the caption and arrow button beside the control,
// where the list opens and how large, opening and closing by clicks, keys,
// the wheel and deactivation, and the drop-down family built on them: the
// combo, the editable combo with its filtered list, the spin drop-down and
// the list drop-down of a value.
#include <gtest/gtest.h>

#include "ControlTestSupport.h"
#include "ui/ComboDropDown.h"
#include "ui/EditDropDown.h"
#include "ui/FilterDropDown.h"
#include "ui/FilterLabel.h"
#include "ui/Label.h"
#include "ui/SpinDropDown.h"
#include "ui/ValueDropDownBox.h"

using namespace uitest;

namespace {

class DropDownWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CKeyState::Reset();
  }
  void TearDown() override { CKeyState::Reset(); }
  template <class T>
  T* Add(CTestDialog* d, T* control, CDRect r) {
    auto* added = static_cast<T*>(d->AddElementSafe(control));
    added->SetRect(&r);
    return added;
  }
  // Runs the script once the window is on the screen and holds the focus.
  void Run(const std::function<void()>& script) {
    RunModal(&dialog, [&] {
      ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(Window()); }));
      IsolateFromThePointer(Window());
      HoldFocus(Window());
      script();
      if (CGenericDialog::IsValidDialog(&dialog) && dialog.GetDialogResult() == 0) dialog.CloseDialog(1);
    });
  }
  GtkWidget* Window() { return GTK_WIDGET(dialog.GetWindowHandle()); }
  static GtkWidget* View(CGenericControl* c) { return GTK_WIDGET(c->GetControlHandle()); }
  static bool ListShown(CGenericDropDown* d) {
    return d->GetListWindow()->GetWindowHandle() && gtk_widget_get_visible(GTK_WIDGET(d->GetListWindow()->GetWindowHandle()));
  }
  // A real click on the arrow button, the pointer moving onto it first.
  void ClickArrow(CGenericDropDown* d) {
    GtkWidget* arrow = View(d->GetArrowButton());
    SendCrossing(arrow, GDK_ENTER_NOTIFY, 8, 8);
    SendMotion(arrow, 9, 9);
    SendClick(arrow, 9, 9);
    // The list takes only the events the test gives it.
    if (ListShown(d)) IsolateFromThePointer(GTK_WIDGET(d->GetListWindow()->GetWindowHandle()));
  }

  CTestDialog dialog;
};

TEST_F(DropDownWindow, TheCaptionTakesItsWidthAndTheArrowTheRightmost19Pixels) {
  CTestDropDown* labelled = nullptr;
  CTestDropDown* bare = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    labelled = Add(d, new CTestDropDown(d, UI_TEXT("Preset")), MakeCDRect(10, 10, 33, 260));
    bare = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(50, 10, 73, 260));
  };
  Run([&] {
    EXPECT_EQ(*labelled->GetLabel()->GetRect(), MakeCDRect(10, 10, 33, 90));
    EXPECT_EQ(*labelled->GetRect(), MakeCDRect(10, 90, 33, 260));
    EXPECT_EQ(*labelled->GetArrowButton()->GetRect(), MakeCDRect(10, 241, 33, 260));
    CDRect client;
    labelled->GetClientRect(&client);
    EXPECT_EQ(client, MakeCDRect(10, 90, 33, 241));
    EXPECT_EQ(bare->GetLabel(), nullptr);
    EXPECT_EQ(*bare->GetRect(), MakeCDRect(50, 10, 73, 260));
    labelled->SetLabelWidth(100);
    EXPECT_EQ(*labelled->GetRect(), MakeCDRect(10, 110, 33, 260));
    // The part buttons stay out of the dialog's layout.
    EXPECT_EQ(labelled->GetArrowButton()->GetHAlign(), CONTROL_ALIGN_NONE);
    EXPECT_EQ(labelled->GetLabel()->GetVAlign(), CONTROL_ALIGN_NONE);
  });
}

TEST_F(DropDownWindow, TheListOpensBelowAboveOrMovedLeftSizedToItsContent) {
  CTestDropDown* dd = nullptr;
  dialog.declare = [&](CTestDialog* d) { dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210)); };
  Run([&] {
    CDRect work;
    dialog.GetMonitorWorkAreaRect(&work);
    ASSERT_GT(RectHeight(work), 600);
    CGenericDropDownDlg* list = dd->GetListWindow();
    dd->placed = true;
    // Room below: under the control, as wide as it, as high as five rows
    // and the tree's padding.
    dd->screen = MakeCDRect(work.top + 100, work.left + 100, work.top + 123, work.left + 300);
    dd->ShowDropDown(true);
    EXPECT_TRUE(ListShown(dd));
    EXPECT_EQ(*list->GetRect(), MakeCDRect(work.top + 123, work.left + 100, work.top + 123 + 102, work.left + 300));
    EXPECT_EQ(dialog.GetOpenDropDown(), list);
    dd->ShowDropDown(false);
    EXPECT_EQ(dialog.GetOpenDropDown(), nullptr);
    EXPECT_FALSE(ListShown(dd));
    // Near the bottom with more room above: upward, its bottom at the
    // control's top.
    dd->screen = MakeCDRect(work.bottom - 40, work.left + 100, work.bottom - 17, work.left + 300);
    dd->ShowDropDown(true);
    EXPECT_EQ(list->GetRect()->bottom, work.bottom - 40);
    dd->ShowDropDown(false);
    // Wider than the room to the right: moved left to the work area's edge.
    dd->SetDropWidth(250);
    dd->screen = MakeCDRect(work.top + 100, work.right - 100, work.top + 123, work.right);
    dd->ShowDropDown(true);
    EXPECT_EQ(list->GetRect()->right, work.right);
    EXPECT_EQ(RectWidth(*list->GetRect()), 100);  // no more room than that
    dd->ShowDropDown(false);
    dd->SetDropWidth(0);
    // More items than fit: the larger room, a vertical bar, rows 17 narrower.
    dd->items = 200;
    dd->Reload();
    dd->SetMaxDropHeight(300);
    dd->screen = MakeCDRect(work.top + 100, work.left + 100, work.top + 123, work.left + 300);
    dd->ShowDropDown(true);
    EXPECT_EQ(RectHeight(*list->GetRect()), 300);
    CTreeControl* tree = dd->GetTree();
    EXPECT_EQ(tree->GetFullWidth(), 198 - 17);
    EXPECT_GT(tree->GetVerticalPosition()->GetMaxValue(), 0);
    dd->ShowDropDown(false);
  });
}

TEST_F(DropDownWindow, ClicksOnTheArrowOpenAndCloseAndAClickInTheListChooses) {
  CTestDropDown* dd = nullptr;
  CRecordingControl* elsewhere = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210));
    elsewhere = Add(d, new CRecordingControl(d, "elsewhere", nullptr), MakeCDRect(100, 10, 130, 100));
  };
  Run([&] {
    ClickArrow(dd);
    EXPECT_TRUE(ListShown(dd));
    // A second click on the arrow closes the list and does not reopen it.
    ClickArrow(dd);
    EXPECT_FALSE(ListShown(dd));
    EXPECT_FALSE(dd->IsClosedByClick());
    ClickArrow(dd);
    EXPECT_TRUE(ListShown(dd));
    // A press elsewhere in the dialog closes it too.
    SendCrossing(View(elsewhere), GDK_ENTER_NOTIFY, 5, 5);
    SendClick(View(elsewhere), 5, 5);
    EXPECT_FALSE(ListShown(dd));
    ClickArrow(dd);
    // A click on a row of the list chooses it and closes the list.
    CTreeControl* tree = dd->GetTree();
    ASSERT_TRUE(RunUntil([&] { return tree->GetControlHandle() && gtk_widget_get_mapped(View(tree)); }));
    SendClick(View(tree), 40, 50);  // the third row
    EXPECT_FALSE(ListShown(dd));
    EXPECT_EQ(dd->chosen, (std::vector<int>{2}));
    EXPECT_EQ(dd->finals, (std::vector<bool>{true}));
  });
}

TEST_F(DropDownWindow, ReturnAndEscapeCloseTheListWithoutClosingTheDialog) {
  CTestDropDown* dd = nullptr;
  dialog.declare = [&](CTestDialog* d) { dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210)); };
  Run([&] {
    for (guint key : {GDK_KEY_Return, GDK_KEY_Escape}) {
      ClickArrow(dd);
      ASSERT_TRUE(ListShown(dd));
      SendKeyStroke(Window(), key);
      EXPECT_FALSE(ListShown(dd));
      EXPECT_EQ(dialog.GetDialogResult(), 0) << key;
    }
    // With the list closed, Return confirms.
    SendKeyStroke(Window(), GDK_KEY_Return);
    EXPECT_EQ(dialog.GetDialogResult(), 1);
  });
}

TEST_F(DropDownWindow, ArrowKeysAndTheWheelChooseWithoutOpeningSkippingWhatCannotBeChosen) {
  CTestDropDown* dd = nullptr;
  dialog.declare = [&](CTestDialog* d) { dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210)); };
  Run([&] {
    dd->GetArrowButton()->SetFocus();
    PressKeys(&dialog, {KEY_DOWN, KEY_DOWN, KEY_END, KEY_UP, KEY_HOME});
    Wheel(dd->GetArrowButton(), 0, -1);
    Wheel(dd->GetArrowButton(), 0, -1);
    Wheel(dd->GetArrowButton(), 0, 1);
    EXPECT_FALSE(ListShown(dd));
    // Item 1 cannot be chosen: Down from 0 goes to 2.
    EXPECT_EQ(dd->chosen, (std::vector<int>{0, 2, 4, 3, 0, 2, 3, 2}));
    for (bool final : dd->finals) EXPECT_FALSE(final);
  });
}

TEST_F(DropDownWindow, LeavingTheApplicationClosesAndHidesThePopUps) {
  CTestDropDown* dd = nullptr;
  dialog.declare = [&](CTestDialog* d) { dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210)); };
  Run([&] {
    ClickArrow(dd);
    ASSERT_TRUE(ListShown(dd));
    SendFocusChange(Window(), false);
    Flush();
    EXPECT_FALSE(ListShown(dd));
    EXPECT_TRUE(dd->IsClosed());
    EXPECT_EQ(dialog.GetOpenDropDown(), nullptr);
    // A pop-up that does not close itself is hidden when no window of the
    // application is active any more.
    CTestDialog popup;
    ASSERT_TRUE(popup.DoModeless(&dialog, nullptr, false, false));
    CDRect r = MakeCDRect(100, 100, 200, 200);
    popup.SetRect(&r);
    popup.ShowControl(true);
    Flush();
    ASSERT_TRUE(gtk_widget_get_visible(GTK_WIDGET(popup.GetWindowHandle())));
    SendFocusChange(Window(), false);
    Flush();
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(popup.GetWindowHandle())));
    SendFocusChange(Window(), true);
  });
}

// A pop-up hidden only because the application lost activation (a list its
// lock holds open, a plain pop-up) is shown again when the application is
// active again; one closed meanwhile stays closed.
TEST_F(DropDownWindow, PopUpsHiddenWithTheApplicationComeBackWithIt) {
  CTestDropDown* dd = nullptr;
  dialog.declare = [&](CTestDialog* d) { dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210)); };
  Run([&] {
    CTestDialog popup;
    ASSERT_TRUE(popup.DoModeless(&dialog, nullptr, false, false));
    CDRect r = MakeCDRect(100, 100, 200, 200);
    popup.SetRect(&r);
    GtkWidget* plain = GTK_WIDGET(popup.GetWindowHandle());
    struct Case {
      const char* what;
      bool closeWhileAway;
    } cases[] = {{"left open", false}, {"closed while the application was away", true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      dd->GetListWindow()->SetDropDownLocked(true);
      dd->ShowDropDown(true);
      popup.ShowControl(true);
      Flush();
      ASSERT_TRUE(ListShown(dd));
      SendFocusChange(Window(), false);
      Flush();
      EXPECT_FALSE(ListShown(dd));
      EXPECT_FALSE(gtk_widget_get_visible(plain));
      EXPECT_FALSE(dd->IsClosed());
      if (c.closeWhileAway) {
        dd->ShowDropDown(false);
        popup.ShowControl(false);
      }
      SendFocusChange(Window(), true);
      Flush();
      EXPECT_EQ(ListShown(dd), !c.closeWhileAway);
      EXPECT_EQ(dd->IsClosed(), c.closeWhileAway);
      EXPECT_EQ(gtk_widget_get_visible(plain), !c.closeWhileAway);
      // Unlocked, the list closes when its dialog becomes active.
      dd->GetListWindow()->SetDropDownLocked(false);
      SendFocusChange(Window(), false);
      SendFocusChange(Window(), true);
      Flush();
      EXPECT_FALSE(ListShown(dd));
      EXPECT_TRUE(dd->IsClosed());
      popup.ShowControl(false);
    }
  });
}

TEST_F(DropDownWindow, APopUpsOwnFocusChangesDoNotCloseIt) {
  CTestDropDown* dd = nullptr;
  dialog.declare = [&](CTestDialog* d) { dd = Add(d, new CTestDropDown(d, UI_TEXT("")), MakeCDRect(10, 10, 33, 210)); };
  Run([&] {
    ClickArrow(dd);
    ASSERT_TRUE(ListShown(dd));
    // Where the focus follows the pointer, a list under the pointer seems to
    // get the focus and to lose it again: it stays open.
    GtkWidget* list = GTK_WIDGET(dd->GetListWindow()->GetWindowHandle());
    SendFocusChange(list, true);
    SendFocusChange(list, false);
    Flush();
    EXPECT_TRUE(ListShown(dd));
    EXPECT_FALSE(dd->IsClosed());
  });
}

TEST(DropDownLifetime, ADropDownOutlivingItsDialogLeavesItAlone) {
  REQUIRE_DISPLAY();
  auto* dialog = new CTestDialog();
  CGenericContainer holder(nullptr, nullptr);
  auto* dd = new CTestDropDown(&holder, UI_TEXT("Kept"));
  holder.AddElementSafe(dd);
  // The drop-down's dialog is the one given, not the holder's (it has none).
  class CDialogDropDown : public CGenericDropDown {
   public:
    CDialogDropDown(CGenericControl* parent, CGenericDialog* d) : CGenericDropDown(parent, UI_TEXT(""), d) {}
  };
  auto* other = static_cast<CDialogDropDown*>(holder.AddElementSafe(new CDialogDropDown(&holder, dialog)));
  EXPECT_EQ(other->GetParentDialog(), dialog);
  other->CreateControl(false);
  other->ShowDropDown(true);
  EXPECT_FALSE(other->IsClosed());
  delete dialog;
  // Deleting the holder deletes both drop-downs after their dialog.
}

// The drop-down family.
class DropDownFamily : public DropDownWindow {};

TEST_F(DropDownFamily, TheComboShowsTheSelectedEntryOnItsButton) {
  CComboDropDown* combo = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    combo = Add(d, new CComboDropDown(d, UI_TEXT("Preset"), nullptr), MakeCDRect(10, 10, 33, 260));
  };
  Run([&] {
    CSelectionButton* button = combo->GetSelectionButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(*button->GetRect(), MakeCDRect(10, 90, 33, 241));
    EXPECT_EQ(button->GetTextAlign(), TEXT_ALIGN_LEFT);
    button->Refresh();
    EXPECT_EQ(std::wstring(button->GetText()), L"  ");
    CTreeControl* tree = combo->GetTree();
    for (const UIChar* name : {UI_TEXT("Default"), UI_TEXT("Night Scene")}) tree->GetRoot()->Add(name, nullptr);
    // A click on the face opens the list; a choice there shows on the face.
    SendCrossing(View(button), GDK_ENTER_NOTIFY, 20, 8);
    SendClick(View(button), 20, 8);
    EXPECT_TRUE(ListShown(combo));
    ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(View(tree)); }));
    SendClick(View(tree), 40, 30);
    EXPECT_FALSE(ListShown(combo));
    EXPECT_EQ(std::wstring(button->GetText()), L"  Night Scene");
    combo->SetFocus();
    EXPECT_TRUE(button->HasFocus());
  });
}

TEST_F(DropDownFamily, TheEditComboFiltersItsListByThePrefixTyped) {
  CEditDropDown* edit = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    edit = Add(d, new CEditDropDown(d, UI_TEXT("Name"), nullptr), MakeCDRect(10, 10, 33, 260));
  };
  Run([&] {
    for (const UIChar* name : {UI_TEXT("Alpha"), UI_TEXT("alpine"), UI_TEXT("Beta")}) edit->AddEntry(name);
    CEditDropDownTextBox* box = edit->GetTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*box->GetRect(), MakeCDRect(11, 89, 32, 240));
    box->SetFocus();
    Flush();
    auto type = [&](guint key) { SendKeyStroke(Window(), key); };
    auto names = [&] {
      std::vector<std::wstring> all;
      for (int i = 0; i < edit->GetNumberOfEntries(); ++i) all.emplace_back(edit->GetEntry(i));
      return all;
    };
    type(GDK_KEY_A);
    type(GDK_KEY_l);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(View(box))), "Al");
    EXPECT_TRUE(ListShown(edit));
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"Alpha", L"alpine"}));
    // A letter that matches nothing closes the list; deleting it shows the
    // matches again.
    type(GDK_KEY_z);
    EXPECT_FALSE(ListShown(edit));
    EXPECT_EQ(edit->GetNumberOfEntries(), 3);
    type(GDK_KEY_BackSpace);
    EXPECT_TRUE(ListShown(edit));
    EXPECT_EQ(edit->GetNumberOfEntries(), 2);
    // Down browses the matches without changing the text; its release does
    // not filter the highlight away. Return takes the highlighted entry and
    // closes the list, and does not confirm the dialog.
    type(GDK_KEY_Down);
    type(GDK_KEY_Down);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(View(box))), "Al");
    ASSERT_NE(edit->GetTree()->GetSelection(), nullptr);
    EXPECT_EQ(edit->GetTree()->GetSelection()->name, L"alpine");
    type(GDK_KEY_Return);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(View(box))), "alpine");
    EXPECT_FALSE(ListShown(edit));
    EXPECT_EQ(edit->GetNumberOfEntries(), 3);
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    // Down with the list closed opens the whole list; Escape closes it and
    // does not cancel the dialog.
    type(GDK_KEY_Down);
    EXPECT_TRUE(ListShown(edit));
    EXPECT_EQ(edit->GetNumberOfEntries(), 3);
    type(GDK_KEY_Escape);
    EXPECT_FALSE(ListShown(edit));
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    // An empty text matches every entry.
    gtk_entry_set_text(GTK_ENTRY(View(box)), "");
    edit->ShowDropDown(true, true);
    EXPECT_EQ(edit->GetNumberOfEntries(), 3);
    edit->ShowDropDown(false);
    EXPECT_EQ(edit->GetEntry(-1), nullptr);
    EXPECT_EQ(edit->GetEntry(3), nullptr);
    // With the list closed, Escape is the dialog's.
    type(GDK_KEY_Escape);
    EXPECT_EQ(dialog.GetDialogResult(), 2);
  });
}

TEST_F(DropDownFamily, TheEditComboMatchesOnly63CharactersAndSortsByCode) {
  CEditDropDown* edit = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    edit = Add(d, new CEditDropDown(d, UI_TEXT(""), nullptr), MakeCDRect(10, 10, 33, 260));
  };
  Run([&] {
    std::wstring long63(63, L'x');
    edit->AddEntry((long63 + L"yes").c_str());
    edit->AddEntry(L"\u0416\u0443\u043a");  // letters beyond one byte are compared as well
    std::string typed(63, 'x');
    typed += "NO";
    gtk_entry_set_text(GTK_ENTRY(View(edit->GetTextBox())), typed.c_str());
    edit->ShowDropDown(true, true);
    EXPECT_EQ(edit->GetNumberOfEntries(), 1);
    edit->ShowDropDown(false);
    gtk_entry_set_text(GTK_ENTRY(View(edit->GetTextBox())), "\xd0\x96");  // the same first letter
    edit->ShowDropDown(true, true);
    EXPECT_EQ(edit->GetNumberOfEntries(), 1);
    edit->ShowDropDown(false);
    edit->RemoveAll();
    for (const UIChar* name : {UI_TEXT("b"), UI_TEXT("B"), UI_TEXT("a")}) edit->AddEntry(name);
    edit->SortAll();
    EXPECT_EQ(std::wstring(edit->GetEntry(0)), L"B");
    EXPECT_EQ(std::wstring(edit->GetEntry(1)), L"a");
    EXPECT_EQ(std::wstring(edit->GetEntry(2)), L"b");
    UIChar buffer[4];
    edit->SetText(UI_TEXT("Portrait"));
    edit->SetBuffer(buffer, 4);
    edit->ReadControl();
    EXPECT_EQ(std::wstring(buffer), L"Por");
  });
}

class CCountingSpin : public CSpinDropDown {
 public:
  CCountingSpin(CGenericControl* parent) : CSpinDropDown(parent, UI_TEXT(""), nullptr) {}
  void Next() override { ++position; }
  void Previous() override { --position; }
  bool HasNext() override { return position < 3; }
  bool HasPrevious() override { return position > 0; }
  int position = 0;
};

TEST_F(DropDownFamily, SpinButtonsSplitTheClientAreaAndFollowWhatTheyCanDo) {
  CCountingSpin* spin = nullptr;
  dialog.declare = [&](CTestDialog* d) { spin = Add(d, new CCountingSpin(d), MakeCDRect(10, 10, 33, 111)); };
  Run([&] {
    CSpinDropDownButton* next = spin->GetNextButton();
    CSpinDropDownButton* previous = spin->GetPreviousButton();
    EXPECT_EQ(*previous->GetRect(), MakeCDRect(10, 10, 33, 51));
    EXPECT_EQ(*next->GetRect(), MakeCDRect(10, 51, 33, 92));
    spin->EnableControl(true);
    EXPECT_TRUE(next->IsEnabled());
    EXPECT_FALSE(previous->IsEnabled());
    EXPECT_TRUE(spin->GetArrowButton()->IsEnabled());
    ClickAt(next, 5, 5);
    ClickAt(next, 5, 5);
    ClickAt(next, 5, 5);
    ClickAt(next, 5, 5);  // nothing follows the third: no fourth step
    EXPECT_EQ(spin->position, 3);
    spin->Refresh();
    EXPECT_FALSE(next->IsEnabled());
    EXPECT_TRUE(previous->IsEnabled());
    // A repeating button steps at the press and at every tick.
    previous->SetTimerRepeatable(true);
    CUIPoint p = At(5, 5);
    CCocoaUI::proxy->Control_DoMouseDown(previous, &p, 1);
    EXPECT_EQ(spin->position, 2);
    previous->OnRepeatTimer();
    EXPECT_EQ(spin->position, 1);
    CCocoaUI::proxy->Control_DoMouseUp(previous, &p);
    EXPECT_FALSE(previous->GetRepeatTimer()->IsRunning());
  });
}

TEST_F(DropDownFamily, AListValueGivesItsEntriesAndStepsWithinItsRange) {
  CValue mode = MakeRangeValue('tstM', 0, 2, 0, VF_List);
  for (const wchar_t* e : {L"A", L"B", L"C"}) mode.AddEnumEntry(e);
  CFilterDropDown* dd = nullptr;
  CFilterDropDown* bare = nullptr;
  CAnnounceDialog announcing;
  announcing.declare = [&](CTestDialog* d) {
    dd = Add(d, new CFilterDropDown(d, UI_TEXT("Mode"), &mode), MakeCDRect(10, 10, 33, 260));
    bare = Add(d, new CFilterDropDown(d, UI_TEXT(""), &mode), MakeCDRect(40, 10, 63, 260));
  };
  RunModal(&announcing, [&] {
    EXPECT_EQ(dd->GetHeight(), 23);
    ASSERT_EQ(dd->GetEntriesCount(), 3);
    EXPECT_EQ(dd->GetBox()->GetEntryValue(2), 2u);
    EXPECT_EQ(*dd->GetBox()->GetRect(), MakeCDRect(0, 80, 23, 250));
    EXPECT_EQ(bare->GetLabel(), nullptr);
    EXPECT_EQ(bare->GetBox()->GetRect()->left, 80);
    // The wheel: down (negative) steps to the next entry, held at the last.
    mode.SetInt(2);
    Wheel(dd, 0, -1);
    EXPECT_EQ(mode.GetInt(), 2);
    Wheel(dd, 0, 1);
    EXPECT_EQ(mode.GetInt(), 1);
    dd->SetFocus();
    PressKey(&announcing, KEY_HOME);
    EXPECT_EQ(mode.GetInt(), 0);
    PressKey(&announcing, KEY_END);
    EXPECT_EQ(mode.GetInt(), 2);
    PressKey(&announcing, KEY_UP);
    EXPECT_EQ(mode.GetInt(), 1);
    EXPECT_EQ(announcing.Count(), 5);
    EXPECT_EQ(std::wstring(dd->GetBox()->GetSelectionText()), L"B");
    announcing.CloseDialog(1);
  });
}

TEST(ValueDropDownBox, EntriesNumbersSeparatorsAndTheSelectedText) {
  CTestDialog dialog;
  int value = 0;
  CFilterDropDown dd(&dialog, UI_TEXT("Quality"), &value);
  CValueDropDownBox* box = dd.GetBox();
  EXPECT_EQ(std::wstring(box->GetSelectionText()), L"");  // no entries: ""
  dd.AddEntry(UI_TEXT("Draft"));
  dd.AddSeparator();
  dd.AddEntry(UI_TEXT("Best"));
  EXPECT_EQ(box->GetEntryValue(0), 0u);
  EXPECT_EQ(box->GetEntryValue(1), 65535u);
  EXPECT_EQ(box->GetEntryValue(2), 2u);
  EXPECT_TRUE(box->IsSeparator(1));
  value = 2;
  EXPECT_EQ(std::wstring(box->GetSelectionText()), L"Best");
  value = 7;  // no entry: entry 0's text
  EXPECT_EQ(box->GetSelection(), 0);
  EXPECT_EQ(std::wstring(box->GetSelectionText()), L"Draft");
  dd.SelectEntry(1234);
  EXPECT_EQ(value, 1234);
  dd.RemoveAll();
  for (int i = 0; i < 205; ++i) dd.AddEntry(UI_TEXT("e"));
  EXPECT_EQ(dd.GetEntriesCount(), 200);
  // The arrow part by the owner's font.
  EXPECT_EQ(box->GetArrowWidth(), 19);
  dd.SetFont(8);
  EXPECT_EQ(box->GetArrowWidth(), 15);
}

}  // namespace
