// The filter dialog while it is open: the action handler every button and
// context-menu item reaches, the keyboard shortcuts, the preview update
// after each change (the undo step, and the image view asked to filter
// again when the change concerns filtering), undo and redo, moving between
// preview tabs, Cancel turned into Reset while Option is held, and the
// mode queries products override.
#include <algorithm>
#include <cctype>
#include <vector>

#include "core/Application.h"
#include "core/History.h"
#include "core/Session.h"
#include "ui/FilterCheckbox.h"
#include "ui/FilterSlider.h"
#include "ui/GenericButton.h"
#include "ui/MessageBox.h"
#include "ui/Translator.h"
#include "ui/ValueHolder.h"
#include "workbench/FilterActions.h"
#include "workbench/FilterDialog.h"
#include "workbench/FilterDialogSteps.h"
#include "workbench/PresetDropDown.h"
#include "workbench/SaveParameterDialog.h"
#include "core/Preset.h"
#include "workbench/ImageView.h"
#include "workbench/PreviewTabBar.h"
#include "workbench/UndoRedoDropDown.h"

// Turns user commands into changes of the session's current values and carries each change on to
// the history and the image view. Value edits, tab switches, history moves and Reset all end in
// PostUpdatePreview, which applies the change at once and leaves the undo list's refresh to a
// timer. The decision rests on m_lastValues, the values the preview last saw: ApplyChange compares
// the current values with it, records the differences as one undo entry and then moves it forward.
// Code that must not create an undo step therefore refills m_lastValues first, as AfterHistoryMove
// does. Bracketing takes another path and writes into the stored previews and their own histories.
TARVELLO_NS_BEGIN

namespace {

// The previews and step of a slider menu's bracketing item.
struct SliderSeries {
  // Both ends belong to the range.
  int first, last;
  int previews;
  int stepUnit;  // step = stepUnit x (action - first + 1)
};
// The ranges must not overlap, as the first match wins. Action 40048 falls in the second row: 5
// previews and a step of 5 x (40048 - 40047 + 1) = 10. Action 40071 gives 7 previews and a step of
// 2 x 2 = 4.
constexpr SliderSeries kSliderSeries[] = {
    {40041, 40046, 3, 5}, {40047, 40050, 5, 5}, {40051, 40053, 7, 5},
    {40061, 40065, 3, 2}, {40066, 40069, 5, 2}, {40070, 40072, 7, 2},
};

// The zooms of the fixed-zoom items.
struct FixedZoom {
  int action;
  // In percent, as the image view counts it.
  float zoom;
};
constexpr FixedZoom kFixedZooms[] = {{ACTION_ZOOM_10, 10},   {ACTION_ZOOM_25, 25},   {ACTION_ZOOM_50, 50},
                                     {ACTION_ZOOM_100, 100}, {ACTION_ZOOM_200, 200}, {ACTION_ZOOM_400, 400},
                                     {ACTION_ZOOM_800, 800}};

// Recent bracketing requests kept for the slider menus.
constexpr int kRecentBracketings = 5;

// The zoom limits in percent for the Zoom In and Zoom Out actions. IsViewMenuItemEnabled spells
// out the same two numbers, so a change here has to be made there too.
constexpr float kMinZoom = 10;
constexpr float kMaxZoom = 800;

}  // namespace

// ---------------------------------------------------------------- actions

void CGenericFilterDlg::OnAction(CGenericControl* source, CDPoint* point, int action) {
  // The two tables are searched before the switch, and a match ends the handling even when there
  // is no image view to zoom.
  for (const FixedZoom& z : kFixedZooms)
    if (action == z.action) {
      if (m_imageView) m_imageView->ZoomTo(z.zoom, point);
      return;
    }
  for (const SliderSeries& s : kSliderSeries)
    if (action >= s.first && action <= s.last) {
      // The series needs to know which value the menu belongs to, and only the source control can
      // tell. A null source, or a control that holds no value, makes the item do nothing.
      auto* holder = dynamic_cast<CValueHolder*>(source);
      if (holder && holder->GetValue())
        DoBracketing(holder->GetValue()->GetValueKey(), s.previews, s.stepUnit * (action - s.first + 1), false,
                     m_replacePreviews);
      return;
    }
  switch (action) {
    case ACTION_UNDO:
      DoUndo();
      break;
    case ACTION_FAST_PREVIEW:
    case ACTION_ACCURATE:
      // With no value changed, ApplyChange still has the image view filter again, and passes it
      // whether m_previewMode is 1.
      PostUpdatePreview(0, true, true);
      break;
    case ACTION_SAVE_SETTINGS:
      SaveSettings();
      break;
    case ACTION_REDO:
      DoRedo();
      break;
    case ACTION_FULL_WINDOW:
    case ACTION_SPLIT_HORIZONTALLY:
    case ACTION_SPLIT_VERTICALLY:
      // The split mode is the distance from ACTION_FULL_WINDOW, so the three action ids must stay
      // consecutive and in this order: full window 0, horizontal 1, vertical 2.
      // IsViewMenuItemChecked relies on the same arithmetic.
      SetSplitMode(action - ACTION_FULL_WINDOW);
      break;
    case ACTION_BRACKETING:
      ShowPreviewThumbs();
      break;
    case ACTION_ABOUT:
      OnAbout();
      break;
    case ACTION_HELP:
      OnHelp();
      break;
    case ACTION_ADD_PREVIEW:
      // The limit is tested here as well as through the button's state, because the keyboard
      // shortcut reaches this case without the button.
      if (m_previewTabBar && m_previewTabBar->GetTabCount() < CPreviewTabBar::kMaxTabs) {
        m_previewTabBar->AddNew();
        m_previewTabBar->RedrawControl(true, false);
        ProcessControls(true);
      }
      break;
    case ACTION_CLOSE_PREVIEW:
      if (m_previewTabBar) {
        m_previewTabBar->Delete(true);
        m_previewTabBar->RedrawControl(true, false);
        ProcessControls(true);
      }
      break;
    case ACTION_CLOSE_OTHER_PREVIEWS:
      if (m_previewTabBar) {
        m_previewTabBar->DeleteOthers();
        m_previewTabBar->RedrawControl(true, false);
        ProcessControls(true);
      }
      break;
    case 40011:
    case 40012:
    case 40013:
    case 40014:
    case 40015: {
      // Index 0 is the newest request, since DoBracketing puts a remembered one in front. An item
      // past the end of the list is ignored: with two requests kept, 40013 gives index 2 and does
      // nothing. Running a request again passes false for remember, so the order of the list stays
      // as it is.
      const int index = action - 40011;
      if (index < m_recentBracketings.GetCount()) {
        CParameterBracketing* b = m_recentBracketings.Get(index);
        DoBracketing(b->m_valueKey, b->m_previews, b->m_step, false, m_replacePreviews);
      }
      break;
    }
    case 40025:
      m_recentBracketings.Clear();
      ProcessControls(true);
      break;
    case ACTION_BEST_FIT:
      if (m_imageView) m_imageView->ZoomTo(m_imageView->GetBestFitZoom(), point);
      break;
    case ACTION_ZOOM_IN:
      if (m_imageView && m_imageView->GetZoom() < kMaxZoom) m_imageView->ZoomIn(point);
      break;
    case ACTION_ZOOM_OUT:
      if (m_imageView && m_imageView->GetZoom() > kMinZoom) m_imageView->ZoomOut(point);
      break;
    case ACTION_SET_TO_ZERO:
    case ACTION_INCREASE_BY_10:
    case ACTION_DECREASE_BY_10: {
      // These three items act on the slider whose menu was opened; any other source is ignored.
      auto* slider = dynamic_cast<CFilterTrackBar*>(source);
      if (!slider) break;
      SetPreviewFocus();
      if (action == ACTION_SET_TO_ZERO)
        slider->ResetValue();
      else
        slider->ChangeValueBy(action == ACTION_INCREASE_BY_10 ? 10 : -10);
      slider->UpdateControl();
      slider->SetFocus();
      // A reset keeps the dialog's present update step, while a change by 10 uses the slider's
      // own. ApplyChange stores the step passed here as the dialog's new one.
      PostUpdatePreview(action == ACTION_SET_TO_ZERO ? GetDialogUpdateStep() : slider->GetDialogUpdateStep(), false,
                        true);
      break;
    }
    case ACTION_FIRST_PREVIEW:
      FirstPreviewTab();
      break;
    case ACTION_LAST_PREVIEW:
      LastPreviewTab();
      break;
    case ACTION_PREVIOUS_PREVIEW:
      PrevPreviewTab();
      break;
    case ACTION_NEXT_PREVIEW:
      NextPreviewTab();
      break;
    default:
      break;
  }
}

// Stores the mode before anything is refreshed, then updates all three toggles before redrawing
// the first, so that no redraw shows two modes at once. A toggle the dialog does not have is null
// and is skipped.
void CGenericFilterDlg::SetSplitMode(int mode) {
  m_previewSplitMode = mode;
  for (int i = 0; i < 3; ++i)
    if (CImageCheckbox* box = GetSplitToggle(i)) box->UpdateControl();
  for (int i = 0; i < 3; ++i)
    if (CImageCheckbox* box = GetSplitToggle(i)) box->RedrawControl(true, false);
  if (m_imageView) {
    m_imageView->SetSplitMode(mode);
    m_imageView->RedrawImageControls();
  }
}

// Controls enabled again also take the states the product's rules give them
// (Add Preview at the tab limit, for one).
void CGenericFilterDlg::EnableElements(bool enable) {
  CGenericDialog::EnableElements(enable);
  if (enable) ProcessControls(true);
}

void CGenericFilterDlg::OnModeChange() {
  ReAllign();
  SetPreviewFocus();
}

// ------------------------------------------------------------------ keys

bool CGenericFilterDlg::ProcessKeyDown(bool command, bool shift, bool option, int character) {
  // True means the key was used. Any key with Shift is left to the caller, so Command+Shift+Z is
  // not a redo here.
  if (shift) return false;
  // Letters are compared in lower case so that Caps Lock makes no difference; the punctuation keys
  // below use the character as it came.
  const int letter = std::tolower(character);
  if (command && !option) {
    switch (letter) {
      case 'z':
        DoUndo();
        return true;
      case 'y':
        DoRedo();
        return true;
      case 'n':
        // Going through OnAction keeps the tab limit and a product's own override of the action in
        // force for the shortcut too.
        OnAction(nullptr, nullptr, ACTION_ADD_PREVIEW);
        return true;
      case 's':
        OnAction(nullptr, nullptr, ACTION_SAVE_SETTINGS);
        return true;
      default:
        break;
    }
  }
  if (command && option) {
    switch (letter) {
      case 'f':
        OnAction(nullptr, nullptr, ACTION_FULL_WINDOW);
        return true;
      case 'h':
        OnAction(nullptr, nullptr, ACTION_SPLIT_HORIZONTALLY);
        return true;
      case 'v':
        OnAction(nullptr, nullptr, ACTION_SPLIT_VERTICALLY);
        return true;
      default:
        break;
    }
  }
  if (command && !option && (character == '=' || character == '+')) {
    if (m_imageView) m_imageView->ZoomIn(nullptr);
    return true;
  }
  if (command && !option && character == '-') {
    if (m_imageView) m_imageView->ZoomOut(nullptr);
    return true;
  }
  if (command && character == '0') {
    // Command+0 shows the best fit, and Option added to it gives 100 %. The Option switch above
    // has no case for the digit, so the key gets this far.
    if (m_imageView) m_imageView->ZoomTo(option ? 100 : m_imageView->GetBestFitZoom(), nullptr);
    return true;
  }
  // These keys count as used even when the selection cannot move, for instance at the last tab.
  if (option && !command) {
    switch (character) {
      case ',':
        FirstPreviewTab();
        return true;
      case '.':
        LastPreviewTab();
        return true;
      case '[':
        PrevPreviewTab();
        return true;
      case ']':
        NextPreviewTab();
        return true;
      default:
        break;
    }
  }
  return false;
}

// -------------------------------------------------------- preview update

void CGenericFilterDlg::PostUpdatePreview(int step, bool redraw, bool process) {
  // The values, the history and the filtering are brought up to date before the timer is
  // scheduled, so the refresh finds the new history entry. The timer is made at the first change
  // and belongs to the dialog.
  ApplyChange(step, redraw, process);
  if (!m_refreshTimer) m_refreshTimer = std::make_unique<CRefreshAfterChangesTimer>(this);
  m_refreshTimer->Schedule(redraw);
}

// Called when the timer decides that a burst of changes is over; without an undo list there is
// nothing to do here.
void CGenericFilterDlg::RefreshAfterChanges() {
  if (!m_undoRedoDropDown) return;
  m_undoRedoDropDown->Reload();
  m_undoRedoDropDown->RedrawControl(true, false);
  m_undoRedoDropDown->Refresh();
}

// Works in a fixed order: the controls' rules, copying to other previews and history entries, a
// snapshot of the values, the comparison with m_lastValues, the undo entry, the request to filter,
// and last the new m_lastValues. Before the dialog is declared, or without current values, it does
// nothing.
void CGenericFilterDlg::ApplyChange(int step, bool redraw, bool process) {
  if (!IsDialogDeclared()) return;
  CApplication* application = GetDialogApplication();
  CValueList* current = Current();
  if (!application || !current) return;
  SetDialogUpdateStep(step);
  // Runs before the snapshot, so a value that the rules adjust becomes part of the same undo step.
  if (process) ProcessControls(true);

  CSession* session = application->GetSession();
  // The behaviours are bit flags and a value may have both. They are applied to every flagged
  // value on each call, changed or not, and before the new entry is added.
  for (CValue& value : current->GetValues()) {
    const int behaviour = value.GetValueBehaviour();
    if (behaviour & VB_CopyToAllPreviews) ApplyValueToAllPreviews(value.GetValueKey());
    if (behaviour & VB_ApplyToAllHistory) session->GetHistory()->ApplyValueToHistory(value.GetValueKey());
  }
  if (redraw && m_imageView) m_imageView->RedrawControl(true, false);
  UpdatePreview(true);

  CValueDataList values;
  values.FillFrom(current);
  // Filtering is skipped in just one case: outside a preview switch, with earlier values to
  // compare, something changed but none of it carries VB_PreviewChangeCheck. When nothing changed
  // at all the filter still runs, which undo and the preview mode items depend on.
  bool refilter = false;
  bool changed = false;
  // Values that differ because of a switch between previews are no edit, so they make no undo
  // entry.
  if (!IsPreviewSwitching()) {
    CHistoryEntry entry;
    // While m_lastValues is still empty the loop finds nothing, so the first call records no step.
    for (CValueData& old : m_lastValues.GetValues()) {
      CValueData* now = values.GetByKey(old.GetValueKey());
      // Values are matched by key; one that is no longer in the current list is passed over.
      if (!now || now->EqualsTo(&old)) continue;
      changed = true;
      CValue* definition = current->GetByKey(old.GetValueKey());
      if (!definition) continue;
      if (definition->CheckValueBehaviour(VB_History)) {
        // The change holds the new value and is given the old one beside it: a slider moved from
        // 20 to 35 is stored as 35 with the old value 20.
        CHistoryValueData change(*now);
        change.SetOldValue(old.GetInt());
        change.SetName(definition->GetValueName());
        CValue* parent = current->GetByKey(definition->GetValueParentKey());
        // A value without a parent gets an empty parent name.
        change.SetParentName(parent ? parent->GetValueName() : L"");
        entry.changes.push_back(change);
      }
      if (definition->CheckValueBehaviour(VB_PreviewChangeCheck)) refilter = true;
    }
    // All differences found in one call share one entry, so a single undo takes them back
    // together. The entry also holds the complete set of values after the change.
    if (!entry.changes.empty()) {
      entry.values = values;
      session->GetHistory()->AddToHistory(&entry);
    }
  }
  // Values that do not take part in filtering change no pixel.
  if (m_imageView && (m_lastValues.GetValues().empty() || IsPreviewSwitching() || refilter || !changed))
    m_imageView->OnFilterParamChanged(&values, m_previewMode == 1, false);
  // Moved forward on every call that gets this far, even when no entry was made. Otherwise the
  // next edit would also record the differences left by a preview switch.
  m_lastValues.FillFrom(current);
}

void CGenericFilterDlg::UpdatePreview(bool) {
  InitProfile();
  if (m_previewTabBar) m_previewTabBar->Update();
}

// Writes straight into the session's stored previews, found through the id of each tab, and adds
// no history entry. Tabs without a stored preview, and previews without the key, are skipped.
void CGenericFilterDlg::ApplyValueToAllPreviews(long key) {
  CValueList* current = Current();
  CValue* value = current ? current->GetByKey(key) : nullptr;
  CApplication* application = GetDialogApplication();
  if (!value || !m_previewTabBar || !application) return;
  CSession* session = application->GetSession();
  for (int i = 0; i < m_previewTabBar->GetElementsCount(); ++i) {
    CPreviewTab* tab = m_previewTabBar->GetPreviewTab(i);
    CPreview* preview = tab ? session->FindPreview(tab->GetPreviewId()) : nullptr;
    if (CValueData* stored = preview ? preview->GetByKey(key) : nullptr) stored->CopyDataFrom(value);
  }
}

// ------------------------------------------------------------------ undo

bool CGenericFilterDlg::CanUndo() {
  CApplication* application = GetDialogApplication();
  return application && application->GetSession()->GetHistory()->CanUndo();
}

bool CGenericFilterDlg::CanRedo() {
  CApplication* application = GetDialogApplication();
  return application && application->GetSession()->GetHistory()->CanRedo();
}

// Called after the history has already changed the current values. Because m_lastValues is
// refilled first, ApplyChange sees no difference: it records no new step, yet still has the image
// filtered, as it does whenever nothing changed. Without the refill each undo would be added to
// the history as an edit. The controls are processed here, so the last argument is false.
void CGenericFilterDlg::AfterHistoryMove() {
  ProcessControls(true);
  // The state reached is no new step.
  if (CValueList* current = Current()) m_lastValues.FillFrom(current);
  PostUpdatePreview(GetDialogUpdateStep(), true, false);
}

void CGenericFilterDlg::DoUndo() {
  CApplication* application = GetDialogApplication();
  if (!application || !CanUndo()) return;
  // The controls and the preview follow only when the history reports that it moved.
  if (application->GetSession()->GetHistory()->UndoHistory(1)) AfterHistoryMove();
}

void CGenericFilterDlg::DoRedo() {
  CApplication* application = GetDialogApplication();
  if (!application || !CanRedo()) return;
  if (application->GetSession()->GetHistory()->RedoHistory(1)) AfterHistoryMove();
}

void CGenericFilterDlg::GoToHistory(int index) {
  CApplication* application = GetDialogApplication();
  if (!application) return;
  if (application->GetSession()->GetHistory()->DoHistory(index)) AfterHistoryMove();
}

// ----------------------------------------------------------- preview tabs

void CGenericFilterDlg::SelectPreviewTab(int index) {
  // Callers must have checked that m_previewTabBar is not null.
  SetChanging(false);
  m_previewTabBar->SelectTab(index);
  m_previewTabBar->Update();
  m_previewTabBar->RedrawControl(true, false);
  PostUpdatePreview(GetDialogUpdateStep(), true, true);
}

void CGenericFilterDlg::NextPreviewTab() {
  if (!m_previewTabBar) return;
  const int i = m_previewTabBar->GetSelectIndex(), n = m_previewTabBar->GetElementsCount();
  // Stops at the last tab and does not wrap round. With no tab selected the index is -1, so the
  // first tab is chosen.
  if (i < n - 1) SelectPreviewTab(i + 1);
}

void CGenericFilterDlg::PrevPreviewTab() {
  if (!m_previewTabBar) return;
  const int i = m_previewTabBar->GetSelectIndex();
  if (i >= 1) SelectPreviewTab(i - 1);
}

void CGenericFilterDlg::FirstPreviewTab() {
  if (!m_previewTabBar) return;
  if (m_previewTabBar->GetSelectIndex() != 0) SelectPreviewTab(0);
}

void CGenericFilterDlg::LastPreviewTab() {
  if (!m_previewTabBar) return;
  const int i = m_previewTabBar->GetSelectIndex(), n = m_previewTabBar->GetElementsCount();
  if (i < n - 1) SelectPreviewTab(n - 1);
}

// ------------------------------------------------------------- bracketing

std::unique_ptr<CBracketingDialog> CGenericFilterDlg::NewBracketingDialog() {
  // The caller owns the dialog. ShowPreviewThumbs treats a null result like a cancelled dialog.
  return std::make_unique<CBracketingDialog>(GetDialogApplication());
}

void CGenericFilterDlg::ShowPreviewThumbs() {
  CApplication* application = GetDialogApplication();
  if (!application) return;
  std::unique_ptr<CBracketingDialog> dialog = NewBracketingDialog();
  const bool confirmed = dialog && dialog->DoModal(this, TRANSLATOR::_ParameterBracketing, false);
  // The dialog is destroyed before the series is made, so it is gone when DoBracketing shows a
  // message. Its choices are read from the preferences, not from the dialog.
  dialog.reset();
  if (!confirmed) return;
  CPreferences* preferences = application->GetPreferences();
  // Kept in the member because the slider menus and the recent requests use the same choice later
  // without opening the dialog.
  m_replacePreviews = preferences->GetPrefParam(kBracketingReplaceKey);
  DoBracketing(preferences->GetPrefParam(kBracketingParameterKey), preferences->GetPrefParam(kBracketingPreviewsKey),
               preferences->GetPrefParam(kBracketingStepKey), false, m_replacePreviews);
}

// The selected tab is the first of the series and the tabs added after it are the rest. Each
// stored preview gets one value of the series, then the tab at the series' centre is selected.
// With no tab added it stops after a message. If the key is unknown, the tabs are still made but
// no value is changed.
void CGenericFilterDlg::DoBracketing(long key, int previews, int step, bool remember, int replace) {
  CApplication* application = GetDialogApplication();
  if (!m_previewTabBar || !application) return;
  CSession* session = application->GetSession();
  // Closing the other tabs first makes room below the tab limit for the new ones.
  if (replace == 1) m_previewTabBar->DeleteOthers();
  const int made = m_previewTabBar->Bracketing(previews);
  if (made == 0) {
    MessageBox(TRANSLATOR::_You_have_reached_the_maximum_number_of_previews, true);
    return;
  }
  if (made < previews - 1) MessageBox(TRANSLATOR::_Not_all_previews_were_created, false);

  // The series is fitted to the tabs that exist, not to the number asked for. If 5 previews were
  // asked for and only 2 tabs could be added, a message appears and the series has 3 values.
  const int total = made + 1;
  int selected = m_previewTabBar->GetSelectIndex();
  if (CValue* value = Current() ? Current()->GetByKey(key) : nullptr) {
    const CBracketingSeries series = MakeBracketingSeries(value->GetInt(), value->GetMinValue(), value->GetMaxValue(),
                                                          value->GetValueStep(), step, total);
    // Deselecting stores the values on screen into the selected tab.
    m_previewTabBar->SelectTab(-1);
    CValue* parent = Current()->GetByKey(value->GetValueParentKey());
    for (int i = 0; i < total; ++i) {
      CPreviewTab* tab = m_previewTabBar->GetPreviewTab(selected + i);
      if (!tab) continue;
      tab->SetBracketKey1(key);
      tab->SetBracketKey2(0);
      CPreview* preview = session->FindPreview(tab->GetPreviewId());
      CValueData* stored = preview ? preview->GetByKey(key) : nullptr;
      // A preview that already has its value gets no history entry, so its undo list shows no
      // empty step.
      if (!stored || stored->GetInt() == series.values[static_cast<size_t>(i)]) continue;
      const int previous = stored->GetInt();
      stored->SetInt(series.values[static_cast<size_t>(i)]);
      if (value->CheckValueBehaviour(VB_History)) {
        CHistoryEntry entry;
        CHistoryValueData change(*stored);
        change.SetOldValue(previous);
        change.SetName(value->GetValueName());
        change.SetParentName(parent ? parent->GetValueName() : L"");
        entry.changes.push_back(change);
        // Taken after SetInt, so the entry holds the preview's new values. It goes into this
        // preview's own history, whereas ApplyChange uses the session's.
        entry.values = *preview;
        preview->GetHistory()->AddToHistory(&entry);
      }
    }
    // The centre is an index within the series: with the first tab at 1 and a centre of 2, tab 3
    // is selected. This has to follow the loop, so that the tab is selected with its new value
    // already stored.
    selected += series.centre;
    m_previewTabBar->SelectTab(selected);
  }
  if (remember) {
    CParameterBracketing request;
    request.m_valueKey = key;
    // The number of previews actually made, which may be lower than the number asked for.
    request.m_previews = total;
    request.m_step = step;
    // The new request counts as one of the five. With five already kept, count is 5 and the loop
    // copies the first four, so the oldest drops out; with two kept, count is 3 and both stay.
    const int count = std::min(m_recentBracketings.GetCount() + 1, kRecentBracketings);
    // The requests are copied by value because Clear empties the list they come from.
    std::vector<CParameterBracketing> kept{request};
    for (int i = 0; i + 1 < count; ++i) kept.push_back(*m_recentBracketings.Get(i));
    m_recentBracketings.Clear();
    for (const CParameterBracketing& b : kept) m_recentBracketings.Add(&b);
  }
  if (CPreviewTab* tab = m_previewTabBar->GetPreviewTab(m_previewTabBar->GetSelectIndex())) {
    tab->SetBracketKey1(key);
    tab->SetBracketKey2(0);
  }
  m_previewTabBar->Update();
  m_previewTabBar->RedrawControl(true, false);
  ProcessControls(true);
}

void CGenericFilterDlg::DoDuoBracketing(long key1, long key2, int previews, int) {
  if (!m_previewTabBar) return;
  m_previewTabBar->Bracketing(previews);
  if (CPreviewTab* tab = m_previewTabBar->GetPreviewTab(m_previewTabBar->GetSelectIndex())) {
    tab->SetBracketKey1(key1);
    tab->SetBracketKey2(key2);
  }
  m_previewTabBar->Update();
  m_previewTabBar->RedrawControl(true, false);
  ProcessControls(true);
}

// ------------------------------------------------------------ reset mode

void CGenericFilterDlg::StartResetMode() {
  // A repeated call, as from a key held down, does not redraw the button again.
  if (m_resetMode) return;
  m_resetMode = true;
  if (CGenericControl* cancel = GetCancelButton()) {
    cancel->SetText(TRANSLATOR::_Reset);
    cancel->RedrawControl(true, false);
  }
}

void CGenericFilterDlg::StopResetMode() {
  if (!m_resetMode) return;
  m_resetMode = false;
  if (CGenericControl* cancel = GetCancelButton()) {
    cancel->SetText(TRANSLATOR::_Cancel);
    cancel->RedrawControl(true, false);
  }
}

bool CGenericFilterDlg::OnBeforeCancel(bool force) {
  // A forced cancel closes the dialog even in reset mode. Returning true lets it close, false
  // keeps it open.
  if (!m_resetMode || force) {
    CGenericDialog::OnBeforeCancel(force);
    CloseDropDowns();
    return true;
  }
  // Reset: back to the values the dialog opened with, as one undo step.
  CApplication* application = GetDialogApplication();
  if (application) {
    CSession* session = application->GetSession();
    // A value with no counterpart among the initial ones keeps its present state.
    for (CValue& value : session->GetCurrent()->GetValues())
      if (CValueData* initial = session->GetInitial()->GetByKey(value.GetValueKey())) value.CopyDataFrom(initial);
  }
  // m_lastValues still holds the values from before the reset, and that is what makes ApplyChange
  // record the reset as an undo step. Refilling it here, as AfterHistoryMove does, would lose that
  // step.
  PostUpdatePreview(0, false, true);
  SetPreviewFocus();
  // While the key is still held the button goes on reading Reset, and another click resets again.
  if (!IsAltPressed()) StopResetMode();
  return false;
}

// ------------------------------------------------------------------ modes

void CGenericFilterDlg::StartTempPanMode() {
  // The flag is set before the cursor, as a product's SetModeCursor can ask the mode queries which
  // cursor to show.
  m_tempPanMode = true;
  SetModeCursor();
}

void CGenericFilterDlg::EndTempPanMode() { m_tempPanMode = false; }

void CGenericFilterDlg::StartTempZoomInMode() {
  m_tempZoomInMode = true;
  SetModeCursor();
}

void CGenericFilterDlg::StartTempZoomOutMode() {
  m_tempZoomOutMode = true;
  SetModeCursor();
}

void CGenericFilterDlg::EndTempZoomMode() {
  // Both starts share this one end, so both flags are cleared whichever was set.
  m_tempZoomInMode = false;
  m_tempZoomOutMode = false;
  SetModeCursor();
}

// ------------------------------------------------------- shared commands

bool CGenericFilterDlg::IsViewMenuItemEnabled(int action) {
  // Without an image view 100 stands in, which leaves both zoom items enabled.
  const float zoom = m_imageView ? m_imageView->GetZoom() : 100;
  if (action == ACTION_ZOOM_OUT) return zoom > 10;
  if (action == ACTION_ZOOM_IN) return zoom < 800;
  return true;
}

bool CGenericFilterDlg::IsViewMenuItemChecked(int action) {
  switch (action) {
    case ACTION_FULL_WINDOW:
    case ACTION_SPLIT_HORIZONTALLY:
    case ACTION_SPLIT_VERTICALLY:
      return m_previewSplitMode == action - ACTION_FULL_WINDOW;
    default:
      break;
  }
  if (!m_imageView) return false;
  // The comparisons are exact, so a zoom of 99.5 checks no fixed item. When the best fit happens
  // to be 100, both that item and Best Fit are checked.
  const float zoom = m_imageView->GetZoom();
  switch (action) {
    case ACTION_ZOOM_25:
      return zoom == 25;
    case ACTION_ZOOM_50:
      return zoom == 50;
    case ACTION_ZOOM_100:
      return zoom == 100;
    case ACTION_ZOOM_200:
      return zoom == 200;
    case ACTION_ZOOM_400:
      return zoom == 400;
    case ACTION_ZOOM_800:
      return zoom == 800;
    case ACTION_BEST_FIT:
      return zoom == m_imageView->GetBestFitZoom();
    case ACTION_ZOOM_10:
      return zoom == 10;
    default:
      return false;
  }
}

void CGenericFilterDlg::SaveSettings() {
  CApplication* application = GetDialogApplication();
  if (!application) return;
  CSaveParameterDialog dialog(application);
  CTreeItem* item = m_presetDropDown && m_presetDropDown->GetTree() ? m_presetDropDown->GetTree()->GetSelection() : nullptr;
  // The data pointer of an item in this tree must be null or point to a CPreset, as the cast does
  // not check it. An item without data opens the dialog with nothing filled in.
  if (item && item->data) {
    auto* preset = static_cast<CPreset*>(item->data);
    dialog.SetInitialName(preset->GetName());
    if (!preset->IsPredefined()) {
      dialog.SetInitialGroup(preset->GetGroupName());
      dialog.SetInitialNotes(preset->GetDescription());
    }
  }
  // The dialog comes first in the condition, so it opens even when there is no preset list; the
  // list is reloaded only after the user confirms.
  if (dialog.DoModal(this, TRANSLATOR::_SaveSettings, false) && m_presetDropDown) m_presetDropDown->Reload();
}

TARVELLO_NS_END
