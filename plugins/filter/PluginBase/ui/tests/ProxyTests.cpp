// The UI proxy: the order in which mouse, wheel and key events reach dialogs
// and controls, the OK/Cancel protocol, nested modal loops, menus and
// message boxes running nested. The dialogs run in real windows (the suite
// runs under a virtual X server); events are delivered by calling the proxy
// as the window classes do.
#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "core/PluginMain.h"
#include "core/tests/FakeApplication.h"
#include "core/Timer.h"
#include "ui/ContextMenu.h"
#include "ui/FilterParamGroup.h"
#include "ui/Keys.h"
#include "ui/MessageBox.h"
#include "ui/TextBox.h"

using namespace uitest;

namespace {

using Log = std::vector<std::string>;

// A control whose view is a text field.
class CTestTextBox : public CGenericControl {
 public:
  // The log is optional. Without one the box answers keys in the same way but records nothing.
  CTestTextBox(CGenericControl* parent, Log* log = nullptr) : CGenericControl(parent, nullptr), m_log(log) {}
  int GetPlatformControlType() override { return PLATFORM_VIEW_TEXT_FIELD; }
  bool OnKeyDown(int key) override {
    if (m_log) m_log->push_back("text.keyDown(" + std::to_string(key) + ")");
    return consumeKeys;
  }
  // What OnKeyDown answers: true tells the caller that the control used the key, so the dialog
  // must not act on it as well.
  bool consumeKeys = false;

 private:
  Log* m_log;
};

// The key state is static and shared by the whole process, so it is cleared both before and after
// a test. Otherwise a modifier left down by one test would change how the next one handles Tab or
// reset mode.
class Proxy : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_DISPLAY();
    CKeyState::Reset();
  }
  void TearDown() override { CKeyState::Reset(); }

  // Rectangles are given as top, left, bottom, right, while At takes x before y. With A at (10,
  // 10, 30, 60), the window point At(20, 20) is 10,10 inside A.
  CRecordingControl* AddRecorder(CTestDialog* d, const std::string& name, CDRect rect) {
    auto* c = static_cast<CRecordingControl*>(d->AddElementSafe(new CRecordingControl(d, name, &log)));
    c->SetRect(&rect);
    return c;
  }
  // The pointer is fetched anew for each call, since the proxy exists only while a modal dialog
  // runs and is null after the last one closes.
  CCommonUIProxy* proxy() { return CCocoaUI::proxy; }

  // Declared before the dialog so that it is destroyed after it: the recorders in the dialog keep
  // a pointer to this log.
  Log log;
  CTestDialog dialog;
};

TEST_F(Proxy, HoverDeliversLeaveBeforeEnterThenTheMove) {
  dialog.declare = [&](CTestDialog* d) {
    AddRecorder(d, "A", MakeCDRect(10, 10, 30, 60))->logPoints = true;
    AddRecorder(d, "B", MakeCDRect(10, 70, 30, 120))->logPoints = true;
  };
  bool ok = RunModal(&dialog, [&] {
    // Points are truncated before they are made local: (25.9, 21.7) becomes 25,21 and then 15,11
    // in A, whose corner is at 10,10. For B, with its left edge at 70, (80, 20) becomes 10,10.
    CUIPoint a1 = At(20, 20), a2 = At(25.9, 21.7), b = At(80, 20), empty = At(300, 300);
    proxy()->Dialog_DoMouseMove(&dialog, &a1);
    proxy()->Dialog_DoMouseMove(&dialog, &a2);
    proxy()->Dialog_DoMouseMove(&dialog, &b);
    proxy()->Dialog_DoMouseMove(&dialog, &empty);
    EXPECT_EQ(dialog.GetHotControl(), nullptr);
    dialog.CloseDialog(1);
  });
  EXPECT_TRUE(ok);
  // The new control is asked for its cursor before the old one hears that the pointer left. A
  // second move inside A brings no further enter, and the move to an empty spot produces just B's
  // leave.
  EXPECT_EQ(log, (Log{"A.cursor@10,10", "A.enter", "A.move@10,10", "A.cursor@15,11", "A.move@15,11",
                      "B.cursor@10,10", "A.leave", "B.enter", "B.move@10,10", "B.leave"}));
}

TEST_F(Proxy, APressTracksUntilTheReleaseAndGivesTheFocusBack) {
  CRecordingControl* a = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    a = AddRecorder(d, "A", MakeCDRect(10, 10, 30, 60));
    a->logPoints = true;
    AddRecorder(d, "B", MakeCDRect(10, 70, 30, 120));
  };
  RunModal(&dialog, [&] {
    // Dialog calls take window points and control calls take points local to the control. So overB
    // (80, 20) and up (70, 10) are the same spot: A's corner is at 10,10, and 80-10, 20-10 gives
    // 70,10.
    CUIPoint down = At(5, 5), overB = At(80, 20), up = At(70, 10);
    proxy()->Control_DoMouseDown(a, &down, 1);
    EXPECT_TRUE(a->IsTracking());
    EXPECT_EQ(dialog.GetHotControl(), a);
    // Moves go to the tracking control, local to it, also over another control.
    proxy()->Dialog_DoMouseMove(&dialog, &overB);
    proxy()->Control_DoMouseTrack(a, &up);
    proxy()->Control_DoMouseUp(a, &up);
    EXPECT_FALSE(a->IsTracking());
    // It cannot keep the focus: the dialog has it again.
    EXPECT_EQ(dialog.GetStoredFocusControl(), &dialog);
    dialog.CloseDialog(1);
  });
  // The press itself already sends one track at the point of the press. B lies under the pointer
  // during the move yet logs nothing, and the blur comes after the up because A does not keep the
  // focus.
  EXPECT_EQ(log, (Log{"A.focus", "A.down@5,5", "A.track@5,5", "A.cursor@70,10", "A.move@70,10", "A.track@70,10",
                      "A.up@70,10", "A.blur"}));
}

TEST_F(Proxy, DoubleClickDeliversOnlyTheDoubleClickAndATripleClickIsAPress) {
  CRecordingControl* a = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    a = AddRecorder(d, "A", MakeCDRect(10, 10, 30, 60));
    // A control that can have the focus keeps it after the release, so no blur appears in the log
    // below.
    a->canHaveFocus = true;
  };
  RunModal(&dialog, [&] {
    CUIPoint p = At(3, 3);
    proxy()->Control_DoMouseDown(a, &p, 1);
    proxy()->Control_DoMouseUp(a, &p);
    // The last argument is the click count. Two gives a double click without a press and without
    // tracking; three is handled like one, with down and track.
    proxy()->Control_DoMouseDown(a, &p, 2);
    EXPECT_FALSE(a->IsTracking());
    proxy()->Control_DoMouseUp(a, &p);
    proxy()->Control_DoMouseDown(a, &p, 3);
    proxy()->Control_DoMouseUp(a, &p);
    dialog.CloseDialog(1);
  });
  // Every press gives the control the focus again.
  EXPECT_EQ(log, (Log{"A.focus", "A.down", "A.track", "A.up", "A.focus", "A.dblclick", "A.up", "A.focus", "A.down",
                      "A.track", "A.up"}));
}

// The control is first disabled before any event, then disabled in the middle of a press. In the
// second case tracking still has to end, or the dialog would go on sending moves to a control that
// no longer reacts.
TEST_F(Proxy, ADisabledControlTakesNoPressReleaseOrWheel) {
  CRecordingControl* a = nullptr;
  CGenericButton* button = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    a = AddRecorder(d, "A", MakeCDRect(10, 10, 30, 60));
    a->canHaveFocus = true;
    button = static_cast<CGenericButton*>(d->AddElementSafe(new CPushButton(d, UI_TEXT("Add"))));
    CDRect r = MakeCDRect(40, 10, 63, 100);
    button->SetRect(&r);
    // The id a press and release send to the dialog. It is checked through dialog.actions: empty
    // while the button is disabled, then a single 140.
    button->SetActionID(140);
  };
  RunModal(&dialog, [&] {
    CUIPoint p = At(3, 3);
    a->EnableControl(false);
    proxy()->Control_DoMouseDown(a, &p, 1);
    proxy()->Control_DoMouseDown(a, &p, 2);
    proxy()->Control_DoRMouseDown(a, &p);
    proxy()->Control_DoMouseTrack(a, &p);
    proxy()->Control_DoMouseUp(a, &p);
    proxy()->Control_DoMouseWheel(a, &p, 0, 1);
    EXPECT_FALSE(a->IsTracking());
    // Disabled while held: the release only lets go of the mouse.
    a->EnableControl(true);
    proxy()->Control_DoMouseDown(a, &p, 1);
    a->EnableControl(false);
    proxy()->Control_DoMouseUp(a, &p);
    EXPECT_FALSE(a->IsTracking());
    // A greyed-out button sends no action; enabled again, it does.
    button->EnableControl(false);
    proxy()->Control_DoMouseDown(button, &p, 1);
    proxy()->Control_DoMouseUp(button, &p);
    EXPECT_TRUE(dialog.actions.empty());
    button->EnableControl(true);
    proxy()->Control_DoMouseDown(button, &p, 1);
    proxy()->Control_DoMouseUp(button, &p);
    EXPECT_EQ(dialog.actions, (std::vector<int>{140}));
    dialog.CloseDialog(1);
  });
  // Only the press made while enabled reached A; the button's press took the
  // focus from it.
  EXPECT_EQ(log, (Log{"A.focus", "A.down", "A.track", "A.blur"}));
}

// P and Q are marked as parameter controls, B is not. While P has the focus, a wheel over Q or
// over a plain control goes to P, but B keeps its own wheel.
TEST_F(Proxy, TheWheelGoesToTheFocusedParameterControl) {
  CRecordingControl *param = nullptr, *other = nullptr, *button = nullptr;
  CGenericControl* noMouse = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    param = AddRecorder(d, "P", MakeCDRect(0, 0, 20, 50));
    param->param = true;
    other = AddRecorder(d, "Q", MakeCDRect(30, 0, 50, 50));
    other->param = true;
    button = AddRecorder(d, "B", MakeCDRect(60, 0, 80, 50));
    noMouse = d->AddElementSafe(new CGenericControl(d, nullptr));
  };
  RunModal(&dialog, [&] {
    CUIPoint p = At(1, 1);
    // No parameter control has the focus: the wheel stays where it is.
    proxy()->Control_DoMouseWheel(other, &p, 0, 1);
    // Clearing the log after this drops the entry for the focus and whatever the first wheel
    // wrote, so the expectation covers just the wheels sent while P has the focus.
    param->SetFocus();
    log.clear();
    proxy()->Control_DoMouseWheel(other, &p, 0, -1);
    // The horizontal amount comes first, then the vertical one. With both non-zero, two calls
    // arrive in that order: hwheel(2), then wheel(1).
    proxy()->Control_DoMouseWheel(noMouse, &p, 2, 1);
    proxy()->Control_DoMouseWheel(button, &p, 0, 1);
    // Less than one unit does nothing.
    proxy()->Control_DoMouseWheel(button, &p, 0, 0);
    dialog.CloseDialog(1);
  });
  EXPECT_EQ(log, (Log{"P.wheel(-1)", "P.hwheel(2)", "P.wheel(1)", "B.wheel(1)"}));
}

// Escape, key code 53, is first offered to the dialog as a key. The cancel then asks beforeCancel
// with false and, once that is allowed, again with true; both have to agree before the dialog
// closes with false.
TEST_F(Proxy, EscapeCancelsAskingTwiceAndReturnConfirms) {
  dialog.log = &log;
  bool result = RunModal(&dialog, [&] {
    CUIPoint m = At(0, 0);
    proxy()->Dialog_DoKeyDown(&dialog, &m, KEY_ESCAPE);
  });
  EXPECT_FALSE(result);
  EXPECT_EQ(log, (Log{"dialog.keyDown(53)", "beforeCancel(false)", "beforeCancel(true)"}));
  // Closing leaves the dialog's screen rectangle in static members, so it can still be read after
  // the window is gone.
  EXPECT_TRUE(CGenericDialog::m_hasLastScreenRect);
  EXPECT_GT(RectWidth(CGenericDialog::m_lastScreenRect), 0);

  CTestDialog second;
  EXPECT_TRUE(RunModal(&second, [&] {
    CUIPoint m = At(0, 0);
    proxy()->Dialog_DoKeyDown(&second, &m, KEY_RETURN);
  }));
}

TEST_F(Proxy, ACancelRefusedByEitherQuestionKeepsTheDialogOpen) {
  for (bool refuseClosing : {false, true}) {
    CTestDialog d;
    int asked = 0;
    d.beforeCancel = [&](bool closing) {
      ++asked;
      // True allows the cancel. With refuseClosing false, the first question (closing false) is
      // refused and asked stays at 1. With refuseClosing true, the first passes, the second is
      // refused and asked is 2.
      return closing != refuseClosing;
    };
    bool result = RunModal(&d, [&] {
      d.DoCancel();
      // A result of 0 means that the dialog has not been decided yet, so its loop goes on until
      // the CloseDialog(1) that follows.
      EXPECT_EQ(d.GetDialogResult(), 0);
      d.CloseDialog(1);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(asked, refuseClosing ? 2 : 1);
  }
}

// Three states of the same key: used by the focused control, blocked by an open list, and free to
// confirm. The first two must leave the result at 0; the last one ends the loop with true, without
// a CloseDialog call.
TEST_F(Proxy, ReturnDoesNotConfirmWhenHandledOrAListIsOpen) {
  CRecordingControl* focus = nullptr;
  CRecordingControl* hidden = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    focus = AddRecorder(d, "F", MakeCDRect(0, 0, 20, 50));
    hidden = AddRecorder(d, "H", MakeCDRect(30, 0, 50, 50));
  };
  bool result = RunModal(&dialog, [&] {
    CUIPoint m = At(300, 300);  // over no control
    focus->SetFocus();
    focus->keyDownHandled = true;
    proxy()->Dialog_DoKeyDown(&dialog, &m, KEY_RETURN);
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    focus->keyDownHandled = false;
    // While a list is registered as open, neither Return nor Escape may decide the dialog. It has
    // to be unregistered again below, or the final Return would not confirm.
    dialog.SetOpenDropDown(focus);
    proxy()->Dialog_DoKeyDown(&dialog, &m, KEY_RETURN);
    proxy()->Dialog_DoKeyDown(&dialog, &m, KEY_ESCAPE);
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    dialog.SetOpenDropDown(nullptr);
    // A hidden focus control gets no keys; the dialog handles them.
    hidden->SetFocus();
    hidden->ShowControl(false);
    // Removes the entries of the focus changes and of the earlier keys. The log staying empty then
    // shows that the hidden control did not receive the Return.
    log.clear();
    proxy()->Dialog_DoKeyDown(&dialog, &m, KEY_RETURN);
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(log, (Log{}));
}

TEST_F(Proxy, TheCloseBoxCancelsWithoutAsking) {
  dialog.log = &log;
  bool cancelled = false;
  dialog.onCancel = [&] { cancelled = true; };
  bool result = RunModal(&dialog, [&] {
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    // gdk_event_free releases the window held by the event, so the event needs a reference of its
    // own. Without it the dialog's window would lose one reference too many.
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(dialog.GetWindowHandle()))));
    gtk_main_do_event(event);
    gdk_event_free(event);
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(dialog.GetDialogResult(), 0);
  // Unlike Escape, this path does not call beforeCancel, which would have been logged. The cancel
  // callback still runs, and the modal result is false.
  EXPECT_EQ(log, (Log{}));
}

TEST_F(Proxy, HoldingOptionSwitchesResetModeOnTheModifierEvent) {
  RunModal(&dialog, [&] {
    CUIPoint m = At(0, 0);
    // The modifier event carries no key, so the dialog has to look up the state of Option itself.
    // The state must therefore be noted before the event is sent, both for the press and for the
    // release.
    CKeyState::NoteKey(KEY_OPTION, true);
    proxy()->Dialog_DoKeyModifier(&dialog, &m);
    EXPECT_EQ(dialog.resetMode, 1);
    CKeyState::NoteKey(KEY_OPTION, false);
    proxy()->Dialog_DoKeyModifier(&dialog, &m);
    EXPECT_EQ(dialog.resetMode, 0);
    dialog.CloseDialog(1);
  });
}

// Text fields act on the release of a key. Tab moves in the order in which the boxes were added,
// wraps at the ends, and skips boxes that are disabled or hidden.
TEST_F(Proxy, TextFieldKeysConfirmCancelAndMoveTheFocus) {
  CTestTextBox *first = nullptr, *second = nullptr, *third = nullptr, *disabled = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    first = static_cast<CTestTextBox*>(d->AddElementSafe(new CTestTextBox(d)));
    disabled = static_cast<CTestTextBox*>(d->AddElementSafe(new CTestTextBox(d)));
    second = static_cast<CTestTextBox*>(d->AddElementSafe(new CTestTextBox(d)));
    third = static_cast<CTestTextBox*>(d->AddElementSafe(new CTestTextBox(d)));
    disabled->EnableControl(false);
  };
  bool result = RunModal(&dialog, [&] {
    // From the last box Tab wraps round to the first; from the first it passes over the disabled
    // box to the second.
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(third, KEY_TAB));
    EXPECT_EQ(dialog.GetStoredFocusControl(), first);
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(first, KEY_TAB));
    EXPECT_EQ(dialog.GetStoredFocusControl(), second);
    CKeyState::NoteKey(KEY_SHIFT, true);
    // The search starts at the control passed in, not at the one with the stored focus: the focus
    // is on the second box here, yet going back from the first wraps to the third.
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(first, KEY_TAB));
    EXPECT_EQ(dialog.GetStoredFocusControl(), third);
    CKeyState::NoteKey(KEY_SHIFT, false);
    second->ShowControl(false);
    EXPECT_EQ(GetNextVisibleEditBox(first), third);
    // Key code 0 is an ordinary letter, so the call reports it as not handled. Tab, Return and
    // Escape report true.
    EXPECT_FALSE(proxy()->Control_DoTextKeyUp(first, 0));
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(first, KEY_RETURN));
  });
  EXPECT_TRUE(result);
  CTestDialog lone;
  CTestTextBox* only = nullptr;
  lone.declare = [&](CTestDialog* d) { only = static_cast<CTestTextBox*>(d->AddElementSafe(new CTestTextBox(d))); };
  EXPECT_FALSE(RunModal(&lone, [&] {
    // A single box has no neighbour, so the search gives null instead of the box itself. Tab still
    // counts as handled, and Escape then cancels the dialog.
    EXPECT_EQ(GetNextVisibleEditBox(only), nullptr);
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(only, KEY_TAB));
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(only, KEY_ESCAPE));
  }));
}

// Return arrives twice, as a press that the control may use and as a release that confirms. A
// press that was used has to suppress the confirmation of its own release and of no later one.
TEST_F(Proxy, AReturnThatAControlUsedDoesNotAlsoConfirmOnItsRelease) {
  CTestTextBox* box = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    box = static_cast<CTestTextBox*>(d->AddElementSafe(new CTestTextBox(d, &log)));
    box->consumeKeys = true;
  };
  bool result = RunModal(&dialog, [&] {
    GtkWidget* entry = GTK_WIDGET(box->GetControlHandle());
    gtk_widget_grab_focus(entry);
    GdkEvent* press = gdk_event_new(GDK_KEY_PRESS);
    press->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(entry)));
    press->key.keyval = GDK_KEY_Return;
    gboolean handled = FALSE;
    // Emitting the signal on the entry runs its handlers at once, without the display being
    // involved. The handlers' answer is stored in handled and must be true, because the box used
    // the key.
    g_signal_emit_by_name(entry, "key-press-event", press, &handled);
    gdk_event_free(press);
    EXPECT_TRUE(handled);
    EXPECT_TRUE(proxy()->Control_DoTextKeyUp(box, KEY_RETURN));
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    // The next Return, not used by the control, confirms on its release.
    box->consumeKeys = false;
    // Just a release is sent here, which is why the log holds a single key down, code 36. It
    // confirms because the first release already spent the suppression.
    proxy()->Control_DoTextKeyUp(box, KEY_RETURN);
  });
  EXPECT_TRUE(result);
  EXPECT_EQ(log, (Log{"text.keyDown(36)"}));
}

// The count follows the modal dialogs that are running: 1, 2, back to 1, and 0 at the end. The
// inner dialog must reuse the outer one's proxy, and its closing may not destroy it, since the
// outer loop still needs it.
TEST_F(Proxy, NestedModalDialogsShareOneProxy) {
  CCommonUIProxy* outerProxy = nullptr;
  bool innerResult = true;
  bool outerResult = RunModal(&dialog, [&] {
    EXPECT_EQ(CCocoaUI::count, 1);
    outerProxy = proxy();
    CTestDialog inner;
    bool activatedOff = false;
    // Opening the inner dialog has to tell the outer one that it is no longer active. The flag is
    // read after the inner loop has returned.
    dialog.onActivate = [&](bool active) {
      if (!active) activatedOff = true;
    };
    innerResult = RunModal(
        &inner,
        [&] {
          EXPECT_EQ(CCocoaUI::count, 2);
          EXPECT_EQ(proxy(), outerProxy);
          EXPECT_EQ(CGenericDialog::GetTopModalDialog(), &inner);
          inner.DoCancel();
        },
        &dialog);
    EXPECT_TRUE(activatedOff);
    EXPECT_EQ(CCocoaUI::count, 1);
    EXPECT_EQ(proxy(), outerProxy);
    EXPECT_EQ(CGenericDialog::GetTopModalDialog(), &dialog);
    dialog.DoOK();
  });
  EXPECT_TRUE(outerResult);
  EXPECT_FALSE(innerResult);
  EXPECT_EQ(CCocoaUI::count, 0);
  EXPECT_EQ(CCocoaUI::proxy, nullptr);
}

// Closes its dialog on its fifth tick.
class CountingTimer : public CTimer {
 public:
  explicit CountingTimer(CGenericDialog* dialog) : m_dialog(dialog) {}
  int ticks = 0;
  void OnTimer() override {
    // The comparison is for equality, so a late sixth tick would not close the dialog a second
    // time. It would still be counted and fail the test's check for exactly five.
    if (++ticks == 5) m_dialog->CloseDialog(1);
  }

 private:
  CGenericDialog* m_dialog;
};

TEST_F(Proxy, TimersFireInsideModalLoops) {
  CountingTimer timer(&dialog);
  // Closed by the timer, not by the watchdog: five ticks came while the
  // dialog's loop ran.
  EXPECT_TRUE(RunModal(&dialog, [&] { timer.StartTimer(10); }));
  timer.StopTimer();
  EXPECT_EQ(timer.ticks, 5);
}

// Answers the next message box with a response.
void AnswerAlert(int response) {
  // The response is kept on the heap because this function returns long before the timer finds a
  // box. The timer deletes it right after answering.
  auto* answer = new int(response);
  g_timeout_add(
      30,
      [](gpointer data) -> gboolean {
        GtkWidget* box = nullptr;
        // The list belongs to the caller but the windows in it do not, so the list alone is freed.
        // As long as no visible message box is found, the timer keeps running and looks again.
        GList* windows = gtk_window_list_toplevels();
        for (GList* l = windows; l; l = l->next)
          if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) box = GTK_WIDGET(l->data);
        g_list_free(windows);
        if (!box) return G_SOURCE_CONTINUE;
        int* r = static_cast<int*>(data);
        gtk_dialog_response(GTK_DIALOG(box), *r);
        delete r;
        return G_SOURCE_REMOVE;
      },
      answer);
}

// Each answer is queued before its box opens, because the box call returns only after it has been
// answered. OK gives true; Cancel and closing the box's window both give false.
TEST_F(Proxy, MessageAndQuestionBoxesRunNestedAndReturnTheAnswer) {
  RunModal(&dialog, [&] {
    AnswerAlert(GTK_RESPONSE_OK);
    EXPECT_TRUE(QuestionBox(UI_TEXT("Delete the preset?")));
    AnswerAlert(GTK_RESPONSE_CANCEL);
    EXPECT_FALSE(QuestionBox(UI_TEXT("Delete the preset?")));
    AnswerAlert(GTK_RESPONSE_DELETE_EVENT);
    EXPECT_FALSE(QuestionBox(UI_TEXT("Delete the preset?")));
    AnswerAlert(GTK_RESPONSE_OK);
    MessageBox(UI_TEXT("Done."));
    // The dialog's loop is still running.
    EXPECT_EQ(dialog.GetDialogResult(), 0);
    dialog.CloseDialog(1);
  });
}

TEST_F(Proxy, PointersToADeletedControlAreCleared) {
  CRecordingControl* a = nullptr;
  dialog.declare = [&](CTestDialog* d) { a = AddRecorder(d, "A", MakeCDRect(10, 10, 30, 60)); };
  RunModal(&dialog, [&] {
    CUIPoint in = At(20, 20);
    proxy()->Dialog_DoMouseMove(&dialog, &in);
    a->SetFocus();
    // Tracking is started directly instead of by a press, so no down or track is logged. The
    // control is now hot, focused and tracking at once, and deleting it has to clear the three
    // pointers together.
    a->StartTracking();
    ASSERT_EQ(dialog.GetHotControl(), a);
    EXPECT_TRUE(dialog.DeleteElement(0));
    EXPECT_EQ(dialog.GetHotControl(), nullptr);
    EXPECT_EQ(dialog.GetStoredFocusControl(), nullptr);
    EXPECT_EQ(dialog.GetTrackControl(), nullptr);
    // The deleted control is used here as an address to look up and is not dereferenced.
    EXPECT_FALSE(dialog.GetControlRegistry()->Contains(a));
    // The next move has nobody to leave.
    proxy()->Dialog_DoMouseMove(&dialog, &in);
    dialog.CloseDialog(1);
  });
  // Deletion sends neither a leave nor a blur: the log ends with the focus that was set before it.
  EXPECT_EQ(log, (Log{"A.cursor", "A.enter", "A.move", "A.focus"}));
}

TEST_F(Proxy, ThePointerFindsTheChildBeforeItsGroupAndDrawsReportTheScreen) {
  CGenericButton* button = nullptr;
  CFilterParamGroup* group = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    group = d->AddGroup(UI_TEXT("Group"));
    button = static_cast<CGenericButton*>(group->AddElementSafe(new CGenericButton(group, UI_TEXT("Go"))));
    CDRect g = MakeCDRect(0, 0, 100, 200), b = MakeCDRect(40, 20, 63, 110);
    group->SetRect(&g);
    button->SetRect(&b);
  };
  RunModal(&dialog, [&] {
    // Points are given as vertical, then horizontal. (50, 30) lies within the button's 40 to 63 by
    // 20 to 110. (80, 150) is below the button but still inside the group of 100 by 200.
    CDPoint onButton = MakeCDPoint(50, 30), onGroup = MakeCDPoint(80, 150);
    EXPECT_EQ(dialog.GetControlUnderMouse(&onButton), button);
    EXPECT_EQ(dialog.GetControlUnderMouse(&onGroup), group);
    // The dialog is the last entry of the registry, behind its controls, so a search from the
    // front meets a control before the dialog that contains it.
    EXPECT_EQ(dialog.GetControlRegistry()->GetControl(dialog.GetControlRegistry()->GetControlCount() - 1), &dialog);
    // The screen number stays 0 until the button has been drawn, so the loop has to run first.
    RunUntil([&] { return button->GetScreenNumber() != 0; });
    EXPECT_EQ(button->GetScreenNumber(), 1u);
    dialog.CloseDialog(1);
  });
}

// The menu commands receive a null pointer and find their dialog through gApplication, so the
// global and the main window have to be set before the dialog runs.
TEST_F(Proxy, MenuCommandsActOnTheRunningApplicationsMainDialog) {
  FakeApplication app;
  gApplication = &app;
  app.SetMainWindow(&dialog);
  bool cancelled = false;
  dialog.onCancel = [&] { cancelled = true; };
  dialog.log = &log;
  bool result = RunModal(&dialog, [&] {
    RunUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog.GetWindowHandle())); });
    RunUntil([&] { return gtk_window_is_active(GTK_WINDOW(dialog.GetWindowHandle())); }, 500);
    // Whether the window becomes active depends on the display, and the wait above may run out.
    // The item's state is therefore compared with the actual activation instead of with true.
    EXPECT_EQ(proxy()->Dialog_DoMenuValidateItem(nullptr),
              static_cast<bool>(gtk_window_is_active(GTK_WINDOW(dialog.GetWindowHandle()))));
    proxy()->Dialog_DoMenuAbout(nullptr);
    proxy()->Dialog_DoMenuPreferences(nullptr);
    // Quit is the main dialog's close box: cancelled, without asking.
    proxy()->Dialog_DoMenuQuit(nullptr);
  });
  EXPECT_FALSE(result);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(log, (Log{}));
  // The application is a local object, so the global pointer must be cleared before the test ends,
  // or later tests would reach a destroyed object.
  app.SetMainWindow(nullptr);
  gApplication = nullptr;
  // Without a main dialog the menu item is off and Quit does nothing.
  EXPECT_FALSE(CMacImplCommonUIProxy().Dialog_DoMenuValidateItem(nullptr));
  CMacImplCommonUIProxy().Dialog_DoMenuQuit(nullptr);
}

// Command-comma (Control-comma) asks the running application for its
// Preferences while its main dialog is the active window, also from a text
// field; from another window it does nothing.
TEST_F(Proxy, ControlCommaOpensThePreferencesOfTheMainDialog) {
  struct Application : FakeApplication {
    int shown = 0;
    void ShowPreferences() override { ++shown; }
  } app;
  gApplication = &app;
  app.SetMainWindow(&dialog);
  CTextBox* field = nullptr;
  dialog.declare = [&](CTestDialog* d) {
    field = static_cast<CTextBox*>(d->AddElementSafe(new CTextBox(d, UI_TEXT(""))));
    CDRect r = MakeCDRect(10, 10, 32, 200);
    field->SetRect(&r);
  };
  RunModal(&dialog, [&] {
    GtkWidget* window = GTK_WIDGET(dialog.GetWindowHandle());
    RunUntil([&] { return gtk_widget_get_mapped(window); });
    HoldFocus(window);
    // The shortcut counts only in the active window, so activation is asserted before any key is
    // sent. Without it the count of 2 would fail for the wrong reason.
    ASSERT_TRUE(RunUntil([&] { return gtk_window_is_active(GTK_WINDOW(window)); }));
    for (bool inField : {false, true}) {
      if (inField) field->SetFocus();
      SendKey(window, GDK_KEY_Control_L, true);
      SendKey(window, GDK_KEY_comma, true, GDK_CONTROL_MASK);
      SendKey(window, GDK_KEY_comma, false, GDK_CONTROL_MASK);
      // GDK reports the modifiers as they were just before an event, so the release of Control
      // still carries the Control mask.
      SendKey(window, GDK_KEY_Control_L, false, GDK_CONTROL_MASK);
    }
    EXPECT_EQ(app.shown, 2);
    // The comma must be taken as a shortcut before the entry sees it; otherwise it would be typed
    // into the field.
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(field->GetControlHandle())), "");
    // Another dialog is the main one: nothing.
    app.SetMainWindow(nullptr);
    SendKey(window, GDK_KEY_comma, true, GDK_CONTROL_MASK);
    EXPECT_EQ(app.shown, 2);
    dialog.CloseDialog(1);
  });
  gApplication = nullptr;
}

TEST(ProxyPoints, TruncateTowardZeroAndWrapAt16Bits) {
  struct Case {
    double x, y;
    int h, v;
  };
  // The fraction is cut off, not floored: -2.7 gives -2 and -0.5 gives 0. Then the low 16 bits are
  // read as signed: 70000 - 65536 = 4464, 65536 gives 0, 32768 gives -32768 and -32769 gives
  // 32767.
  for (Case c : {Case{3.9, -2.7, 3, -2}, Case{-0.5, 0.5, 0, 0}, Case{70000, 65536, 4464, 0},
                 Case{-32769, 32768, 32767, -32768}}) {
    CUIPoint p{c.x, c.y};
    CDPoint r = CMacImplCommonUIProxy::GetCDPoint(&p);
    EXPECT_EQ(r.h, c.h) << c.x;
    EXPECT_EQ(r.v, c.v) << c.y;
  }
}

// The window classes may live in another library and call the proxy only
// through its table: each slot must be the operation of its number.
class SlotRecorder : public CCommonUIProxy {
 public:
  std::vector<std::string> calls;
  // The order of these overrides does not matter: an override takes the slot of the base class
  // method it replaces. It is the order in CCommonUIProxy that the test fixes.
  bool Dialog_IsModeless(void*) override { return Rec("Dialog_IsModeless"); }
  void Dialog_DoResize(void*, int, int) override { Rec("Dialog_DoResize"); }
  void Dialog_DoActivate(void*, bool) override { Rec("Dialog_DoActivate"); }
  void Dialog_DoKeyModifier(void*, const CUIPoint*) override { Rec("Dialog_DoKeyModifier"); }
  void Dialog_DoMouseMove(void*, const CUIPoint*) override { Rec("Dialog_DoMouseMove"); }
  void Dialog_DoKeyDown(void*, const CUIPoint*, int) override { Rec("Dialog_DoKeyDown"); }
  void Dialog_DoKeyUp(void*, const CUIPoint*, int) override { Rec("Dialog_DoKeyUp"); }
  bool Dialog_DoMenuValidateItem(void*) override { return Rec("Dialog_DoMenuValidateItem"); }
  void Dialog_DoMenuAbout(void*) override { Rec("Dialog_DoMenuAbout"); }
  void Dialog_DoMenuPreferences(void*) override { Rec("Dialog_DoMenuPreferences"); }
  void Dialog_DoMenuQuit(void*) override { Rec("Dialog_DoMenuQuit"); }
  void Control_DoDraw(void*) override { Rec("Control_DoDraw"); }
  void Control_DoMouseDown(void*, const CUIPoint*, int) override { Rec("Control_DoMouseDown"); }
  void Control_DoMouseUp(void*, const CUIPoint*) override { Rec("Control_DoMouseUp"); }
  void Control_DoMouseTrack(void*, const CUIPoint*) override { Rec("Control_DoMouseTrack"); }
  void Control_DoRMouseDown(void*, const CUIPoint*) override { Rec("Control_DoRMouseDown"); }
  void Control_DoMouseWheel(void*, const CUIPoint*, int, int) override { Rec("Control_DoMouseWheel"); }
  bool Control_DoTextKeyUp(void*, int) override { return Rec("Control_DoTextKeyUp"); }

 private:
  // Returns true so that the overrides with a bool result can record and answer in one expression.
  bool Rec(const char* name) {
    calls.push_back(name);
    return true;
  }
};

TEST(ProxyContract, EighteenSlotsInTheirOrder) {
  SlotRecorder recorder;
  CCommonUIProxy* proxy = &recorder;
  // Relies on the platform's C++ ABI: the object starts with the pointer to its table, and a
  // method takes the object as a hidden first argument. A virtual method or destructor declared
  // ahead of the others in the base class would shift the slots and break callers built against
  // this order.
  void** table = *reinterpret_cast<void***>(proxy);
  CUIPoint p{0, 0};
  using P = CCommonUIProxy*;
  reinterpret_cast<bool (*)(P, void*)>(table[0])(proxy, nullptr);
  reinterpret_cast<void (*)(P, void*, int, int)>(table[1])(proxy, nullptr, 1, 2);
  reinterpret_cast<void (*)(P, void*, bool)>(table[2])(proxy, nullptr, true);
  // Slots are grouped in a loop where their signatures are the same. The cast has to match the
  // real parameters exactly, as the compiler cannot check a call made through the table.
  for (int slot : {3, 4}) reinterpret_cast<void (*)(P, void*, const CUIPoint*)>(table[slot])(proxy, nullptr, &p);
  for (int slot : {5, 6}) reinterpret_cast<void (*)(P, void*, const CUIPoint*, int)>(table[slot])(proxy, nullptr, &p, 1);
  reinterpret_cast<bool (*)(P, void*)>(table[7])(proxy, nullptr);
  for (int slot : {8, 9, 10, 11}) reinterpret_cast<void (*)(P, void*)>(table[slot])(proxy, nullptr);
  reinterpret_cast<void (*)(P, void*, const CUIPoint*, int)>(table[12])(proxy, nullptr, &p, 1);
  for (int slot : {13, 14, 15}) reinterpret_cast<void (*)(P, void*, const CUIPoint*)>(table[slot])(proxy, nullptr, &p);
  reinterpret_cast<void (*)(P, void*, const CUIPoint*, int, int)>(table[16])(proxy, nullptr, &p, 1, 1);
  reinterpret_cast<bool (*)(P, void*, int)>(table[17])(proxy, nullptr, 1);
  // The names must come out in slot order, 0 to 17, so two swapped methods show up even when they
  // share a signature.
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"Dialog_IsModeless", "Dialog_DoResize", "Dialog_DoActivate",
                                      "Dialog_DoKeyModifier", "Dialog_DoMouseMove", "Dialog_DoKeyDown",
                                      "Dialog_DoKeyUp", "Dialog_DoMenuValidateItem", "Dialog_DoMenuAbout",
                                      "Dialog_DoMenuPreferences", "Dialog_DoMenuQuit", "Control_DoDraw",
                                      "Control_DoMouseDown", "Control_DoMouseUp", "Control_DoMouseTrack",
                                      "Control_DoRMouseDown", "Control_DoMouseWheel", "Control_DoTextKeyUp"}));
}

TEST(Registry, GrowsPastFiveHundredTwelveControls) {
  CTestDialog dialog;
  std::vector<CGenericContainer*> groups;
  dialog.declare = [&](CTestDialog* d) {
    for (int g = 0; g < 20; ++g) {
      auto* group = static_cast<CGenericContainer*>(d->AddElementSafe(new CGenericContainer(d, nullptr)));
      for (int i = 0; i < 30; ++i) group->AddElementSafe(new CGenericControl(group, nullptr));
      groups.push_back(group);
    }
  };
  // Init alone declares and registers the controls; no window is opened, so this test needs no
  // display.
  dialog.Init();
  // Each of the 20 groups counts itself and its 30 children, 31 entries, which makes 620; the
  // dialog is one more. The valid indexes are therefore 0 to 620, with the dialog at 620, and 621
  // gives null instead of reading past the end.
  EXPECT_EQ(dialog.GetControlRegistry()->GetControlCount(), 20 * 31 + 1);
  EXPECT_EQ(dialog.GetControlRegistry()->GetControl(620), &dialog);
  EXPECT_EQ(dialog.GetControlRegistry()->GetControl(621), nullptr);
}

}  // namespace
