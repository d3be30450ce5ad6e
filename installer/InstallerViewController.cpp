/*
 * Runs the installer's window content: a banner above a stack of three pages for plug-ins, hosts
 * and the summary. The constructor builds the widgets empty; awakeFromNib then fills the lists and
 * texts and shows the first page. The rows live in plc and hlc, the GTK stores are copies for
 * display, and a row's index must be the same in both. Button clicks arrive in OnClicked, which
 * moves between pages, edits the hosts or starts the install. A successful install or a confirmed
 * Cancel ends in the onQuit callback.
 */
#include "InstallerViewController.h"

#include "InstallerPlaces.h"
#include "InstallerTexts.h"

namespace installer {

namespace {

// Begins with a blank, as the page texts beside it do.
constexpr const char* kResultsPageTitle = " Ready to install";
// Object data key for a column's id. The hosts' cell renderers carry it so that OnHostEdited can
// tell which column was changed.
constexpr const char* kColumnKey = "installer-column";

// The order must match the types given to gtk_list_store_new for the same table; the last entry
// serves as the column count.
enum PluginColumns { kPluginTicked, kPluginName, kPluginFolder, kPluginColumnCount };
enum HostColumns { kHostName, kHostFolder, kHostColumnCount };

// The text is escaped before it goes into the markup: a product name with "&" or "<" would
// otherwise make the markup invalid.
void SetTitle(GtkWidget* label, const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  gchar* markup = g_strdup_printf("<span size='x-large' weight='bold'>%s</span>", escaped);
  gtk_label_set_markup(GTK_LABEL(label), markup);
  g_free(markup);
  g_free(escaped);
}

GtkWidget* NewLeftLabel() {
  GtkWidget* l = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(l), 0);
  gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
  // Caps the natural width, so a long text wraps instead of widening the window.
  gtk_label_set_max_width_chars(GTK_LABEL(l), 70);
  return l;
}

GtkWidget* NewFramedScroller(GtkWidget* child) {
  GtkWidget* s = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(s), GTK_SHADOW_IN);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(s), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_widget_set_vexpand(s, TRUE);
  gtk_container_add(GTK_CONTAINER(s), child);
  return s;
}

GtkWidget* NewButton(const char* text, bool suggested = false) {
  GtkWidget* b = gtk_button_new_with_mnemonic(text);
  gtk_widget_set_size_request(b, 96, -1);
  if (suggested) gtk_style_context_add_class(gtk_widget_get_style_context(b), GTK_STYLE_CLASS_SUGGESTED_ACTION);
  // Needed by showPage, which makes a page's forward button the window's default.
  gtk_widget_set_can_default(b, TRUE);
  return b;
}

// Puts line breaks between lines and none at the end: "a" and "b" give "a", a break, then "b".
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += (s.empty() ? "" : "\n") + l;
  return s;
}

}  // namespace

InstallerViewController::InstallerViewController(InstallerSetup setup, InstallerPrompts* prompts)
    : plc(setup.sourceFolder), setup_(std::move(setup)), prompts_(prompts ? prompts : &standardPrompts_) {
  build();
}

InstallerViewController::~InstallerViewController() {
  // The view leaves its window with this object: nothing in it can call
  // back into a controller that is gone.
  if (root_) {
    // Destroying takes the view out of its parent; the unref then gives back the reference that
    // build() took.
    gtk_widget_destroy(root_);
    g_object_unref(root_);
  }
  // The table holds its own reference to the store; this drops the one received when the store was
  // created.
  if (pluginsStore) g_object_unref(pluginsStore);
  if (hostsStore) g_object_unref(hostsStore);
}

// Builds the frame the three pages share and hands the title and label back through the pointers.
// back may be null for a page with nothing before it. The cancel button is not remembered
// anywhere, which is why OnClicked recognises it by elimination.
GtkWidget* InstallerViewController::newPage(GtkWidget** title, GtkWidget** label, GtkWidget* content, GtkWidget* cancel,
                                            GtkWidget* back, GtkWidget* forward) {
  GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* body = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
  g_object_set(body, "margin-start", 28, "margin-end", 28, "margin-top", 22, "margin-bottom", 18, nullptr);
  *title = NewLeftLabel();
  *label = NewLeftLabel();
  gtk_style_context_add_class(gtk_widget_get_style_context(*label), GTK_STYLE_CLASS_DIM_LABEL);
  gtk_widget_set_margin_bottom(*label, 10);
  gtk_box_pack_start(GTK_BOX(body), *title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), *label, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(body), content, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(page), body, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(page), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), FALSE, FALSE, 0);

  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  g_object_set(bar, "margin-start", 16, "margin-end", 16, "margin-top", 12, "margin-bottom", 12, nullptr);
  gtk_box_pack_start(GTK_BOX(bar), cancel, FALSE, FALSE, 0);
  // Packing from the end puts the first widget outermost, so forward sits at the far right with
  // back to its left.
  gtk_box_pack_end(GTK_BOX(bar), forward, FALSE, FALSE, 0);
  if (back) gtk_box_pack_end(GTK_BOX(bar), back, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(page), bar, FALSE, FALSE, 0);
  for (GtkWidget* b : {cancel, back, forward})
    if (b) g_signal_connect(b, "clicked", G_CALLBACK(OnClicked), this);
  return page;
}

GtkWidget* InstallerViewController::buildPluginsPage() {
  pluginsStore = gtk_list_store_new(kPluginColumnCount, G_TYPE_BOOLEAN, G_TYPE_STRING, G_TYPE_STRING);
  pluginsTable = gtk_tree_view_new_with_model(GTK_TREE_MODEL(pluginsStore));
  gtk_widget_set_name(pluginsTable, "pluginsTable");
  // A check list: the boxes are the choice, rows are not selected.
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(pluginsTable), FALSE);
  gtk_tree_selection_set_mode(gtk_tree_view_get_selection(GTK_TREE_VIEW(pluginsTable)), GTK_SELECTION_NONE);
  // The renderer does not change the model when clicked; it only emits "toggled", and OnToggled
  // does the rest.
  GtkCellRenderer* tick = gtk_cell_renderer_toggle_new();
  gtk_cell_renderer_toggle_set_activatable(GTK_CELL_RENDERER_TOGGLE(tick), TRUE);
  g_object_set(tick, "xpad", 10, "ypad", 6, nullptr);
  g_signal_connect(tick, "toggled", G_CALLBACK(OnToggled), this);
  GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes("", tick, "active", kPluginTicked, nullptr);
  g_object_set_data_full(G_OBJECT(c), kColumnKey, g_strdup("checkbox"), g_free);
  gtk_tree_view_append_column(GTK_TREE_VIEW(pluginsTable), c);

  GtkCellRenderer* name = gtk_cell_renderer_text_new();
  g_object_set(name, "ypad", 6, nullptr);
  c = gtk_tree_view_column_new_with_attributes("Plug-in", name, "text", kPluginName, nullptr);
  gtk_tree_view_column_set_expand(c, TRUE);
  g_object_set_data_full(G_OBJECT(c), kColumnKey, g_strdup("pluginName"), g_free);
  gtk_tree_view_append_column(GTK_TREE_VIEW(pluginsTable), c);

  GtkCellRenderer* folder = gtk_cell_renderer_text_new();
  GdkRGBA grey = {0.45, 0.47, 0.50, 1};
  // The colour is copied into the renderer, so passing the address of a local is fine.
  g_object_set(folder, "ypad", 6, "xpad", 12, "foreground-rgba", &grey, nullptr);
  c = gtk_tree_view_column_new_with_attributes("Folder", folder, "text", kPluginFolder, nullptr);
  gtk_tree_view_append_column(GTK_TREE_VIEW(pluginsTable), c);

  nextPluginsBtn = NewButton("_Next", true);
  return newPage(&pluginsViewTitle, &pluginsViewLabel, NewFramedScroller(pluginsTable), NewButton("_Cancel"), nullptr,
                 nextPluginsBtn);
}

GtkWidget* InstallerViewController::buildHostsPage() {
  hostsStore = gtk_list_store_new(kHostColumnCount, G_TYPE_STRING, G_TYPE_STRING);
  idTableView = gtk_tree_view_new_with_model(GTK_TREE_MODEL(hostsStore));
  gtk_widget_set_name(idTableView, "idTableView");
  // The id strings are a contract: OnHostEdited compares against "Collumn2" and passes the id on
  // to hlc.setCell. Change the spelling in all those places or in none.
  const struct {
    const char* id;
    const char* title;
    int column;
  } columns[] = {{"Collumn1", "Host", kHostName}, {"Collumn2", "Plug-ins folder", kHostFolder}};
  for (const auto& col : columns) {
    GtkCellRenderer* r = gtk_cell_renderer_text_new();
    // Shortening in the middle keeps both the start of a long path and its last folder in view.
    g_object_set(r, "editable", TRUE, "ypad", 6, "xpad", 8, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
    // The id goes on the renderer rather than the column because the "edited" signal hands over
    // the renderer.
    g_object_set_data_full(G_OBJECT(r), kColumnKey, g_strdup(col.id), g_free);
    g_signal_connect(r, "edited", G_CALLBACK(OnHostEdited), this);
    GtkTreeViewColumn* c = gtk_tree_view_column_new_with_attributes(col.title, r, "text", col.column, nullptr);
    gtk_tree_view_column_set_resizable(c, TRUE);
    if (col.column == kHostName)
      gtk_tree_view_column_set_min_width(c, 150);
    else
      gtk_tree_view_column_set_expand(c, TRUE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(idTableView), c);
  }
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(idTableView));
  // Remove depends on there being a selected row, so its state is refreshed whenever the selection
  // changes.
  g_signal_connect(sel, "changed", G_CALLBACK(OnHostSelectionChanged), this);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_pack_start(GTK_BOX(content), NewFramedScroller(idTableView), TRUE, TRUE, 0);
  GtkWidget* rowButtons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  addHostBtn = gtk_button_new_with_mnemonic("_Add Folder…");
  removeHostBtn = gtk_button_new_with_mnemonic("_Remove");
  gtk_box_pack_start(GTK_BOX(rowButtons), addHostBtn, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(rowButtons), removeHostBtn, FALSE, FALSE, 0);
  GtkWidget* hint = gtk_label_new("Select a row, then click its host or folder to edit it.");
  gtk_style_context_add_class(gtk_widget_get_style_context(hint), GTK_STYLE_CLASS_DIM_LABEL);
  gtk_box_pack_end(GTK_BOX(rowButtons), hint, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), rowButtons, FALSE, FALSE, 0);
  g_signal_connect(addHostBtn, "clicked", G_CALLBACK(OnClicked), this);
  g_signal_connect(removeHostBtn, "clicked", G_CALLBACK(OnClicked), this);

  backHostsListBtn = NewButton("_Back");
  nextHostsBtn = NewButton("_Next", true);
  return newPage(&hostsViewTitle, &hostsViewLabel, content, NewButton("_Cancel"), backHostsListBtn, nextHostsBtn);
}

GtkWidget* InstallerViewController::buildResultsPage() {
  consoleTextView = gtk_text_view_new();
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(consoleTextView), 12);
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(consoleTextView), 12);
  gtk_text_view_set_top_margin(GTK_TEXT_VIEW(consoleTextView), 10);
  gtk_text_view_set_bottom_margin(GTK_TEXT_VIEW(consoleTextView), 10);
  gtk_text_view_set_pixels_below_lines(GTK_TEXT_VIEW(consoleTextView), 3);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(consoleTextView), GTK_WRAP_WORD_CHAR);
  consoleScrollView = NewFramedScroller(consoleTextView);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_pack_start(GTK_BOX(content), consoleScrollView, TRUE, TRUE, 0);
  installStatus_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  installSpinner_ = gtk_spinner_new();
  gtk_box_pack_start(GTK_BOX(installStatus_), installSpinner_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(installStatus_), gtk_label_new("Installing…"), FALSE, FALSE, 0);
  // Keeps the row out of the gtk_widget_show_all in build(), so it starts hidden.
  gtk_widget_set_no_show_all(installStatus_, TRUE);
  gtk_box_pack_start(GTK_BOX(content), installStatus_, FALSE, FALSE, 0);

  backResultsBtn = NewButton("_Back");
  installBtn = NewButton("_Install", true);
  return newPage(&resultsViewTitle, &resultsViewLabel, content, NewButton("_Cancel"), backResultsBtn, installBtn);
}

void InstallerViewController::build() {
  root_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The controller becomes an owner of the view, so root_ stays valid even when it is in no window
  // or its window goes first.
  g_object_ref_sink(root_);
  gtk_box_pack_start(GTK_BOX(root_), banner.widget(), FALSE, FALSE, 0);
  mainViewObject = gtk_stack_new();
  gtk_stack_set_transition_type(GTK_STACK(mainViewObject), GTK_STACK_TRANSITION_TYPE_NONE);
  pluginsSubView = buildPluginsPage();
  hostsSubView = buildHostsPage();
  resultsSubView = buildResultsPage();
  gtk_stack_add_named(GTK_STACK(mainViewObject), pluginsSubView, "plugins");
  gtk_stack_add_named(GTK_STACK(mainViewObject), hostsSubView, "hosts");
  gtk_stack_add_named(GTK_STACK(mainViewObject), resultsSubView, "results");
  gtk_box_pack_start(GTK_BOX(root_), mainViewObject, TRUE, TRUE, 0);
  // The pages must be visible before showPage runs, because a stack does not switch to a hidden
  // child.
  gtk_widget_show_all(root_);
}

// The constructor does not call this; whoever owns the controller must do so once before the view
// is used. The plug-in list is set up first, since the titles, the hosts page's Back button and
// the starting page all follow from its single-product answer.
void InstallerViewController::awakeFromNib() {
  plc.initTable(setup_.defaultPlugin);
  const std::string single = plc.singleProductDisplayName();
  SetTitle(pluginsViewTitle, kPluginsPageTitle);
  gtk_label_set_text(GTK_LABEL(pluginsViewLabel), kPluginsPageLabel);
  SetTitle(hostsViewTitle, HostsPageTitle(single));
  gtk_label_set_text(GTK_LABEL(hostsViewLabel), HostsPageLabel(single).c_str());
  SetTitle(resultsViewTitle, kResultsPageTitle);
  gtk_label_set_text(GTK_LABEL(resultsViewLabel), SummaryPageLabel(single).c_str());
  // A single-product install skips the plug-ins page, so there is nothing to go back to. This has
  // to follow build(), whose gtk_widget_show_all would show the button again.
  gtk_widget_set_visible(backHostsListBtn, single.empty());
  hlc.initTable(setup_.preferencesFolder);
  reloadPlugins();
  reloadHosts();
  showPage(single.empty() ? Page::Plugins : Page::Hosts);
}

// Refills the store in the order of plc.rows(); OnToggled relies on that to use a table row as an
// index.
void InstallerViewController::reloadPlugins() {
  gtk_list_store_clear(pluginsStore);
  for (size_t i = 0; i < plc.rows().size(); ++i) {
    const tableDataObject& r = plc.rows()[i];
    // The first -1 appends the row, and the last one ends the list of column and value pairs.
    gtk_list_store_insert_with_values(pluginsStore, nullptr, -1, kPluginTicked, plc.isTicked(i), kPluginName,
                                      r.hostName.c_str(), kPluginFolder, r.hostFullPath.c_str(), -1);
  }
}

void InstallerViewController::reloadHosts() {
  // Emptying the store also drops the selection, so after a change the user has to pick a row
  // again.
  gtk_list_store_clear(hostsStore);
  for (const tableDataObject& r : hlc.rows()) {
    // Folder names may hold bytes that are not UTF-8: shown readably, kept
    // as they are in the row.
    gchar* shown = g_filename_display_name(r.hostFullPath.c_str());
    // GTK text must be UTF-8, so the store gets the readable form. The store must not be read back
    // as a path; hlc keeps the real one.
    gtk_list_store_insert_with_values(hostsStore, nullptr, -1, kHostName, r.hostName.c_str(), kHostFolder, shown, -1);
    g_free(shown);
  }
  updateRemoveButton();
}

void InstallerViewController::updateRemoveButton() {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(idTableView));
  gtk_widget_set_sensitive(removeHostBtn, gtk_tree_selection_count_selected_rows(sel) > 0);
}

// Switches the stack, the banner and the default button together; page changes go through here so
// that the three agree.
void InstallerViewController::showPage(Page page) {
  page_ = page;
  GtkWidget* child = page == Page::Plugins ? pluginsSubView : page == Page::Hosts ? hostsSubView : resultsSubView;
  gtk_stack_set_visible_child(GTK_STACK(mainViewObject), child);
  const bool single = plc.singleProduct();
  std::vector<std::string> steps =
      single ? std::vector<std::string>{"Hosts", "Install"} : std::vector<std::string>{"Plug-ins", "Hosts", "Install"};
  // Relies on the Page values counting 0, 1, 2 in page order. The hosts page is step 1 in the
  // normal flow and 1 - 1 = 0 in the single-product flow, which has no plug-ins step.
  const int index = static_cast<int>(page) - (single ? 1 : 0);
  // The plug-ins page in a single-product flow would give -1, so it is clamped to the first step.
  banner.setSteps(std::move(steps), index < 0 ? 0 : index);
  // Return presses the page's forward button, which has the focus (so no
  // table row is selected just because the table took it).
  GtkWidget* forward = page == Page::Plugins ? nextPluginsBtn : page == Page::Hosts ? nextHostsBtn : installBtn;
  // Default and focus belong to a window. When the view is not yet packed into one, both calls are
  // skipped, and that page gets neither until it is shown again.
  if (gtk_widget_is_toplevel(gtk_widget_get_toplevel(forward))) {
    gtk_widget_grab_default(forward);
    gtk_widget_grab_focus(forward);
  }
  // A table that took the focus on its way selects its first row; a row
  // is selected only by the user.
  if (page == Page::Hosts) gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(GTK_TREE_VIEW(idTableView)));
  updateRemoveButton();
}

GtkWindow* InstallerViewController::parentWindow() const {
  GtkWidget* top = gtk_widget_get_toplevel(root_);
  // gtk_widget_get_toplevel returns the topmost widget even when that is no window; prompts then
  // run without a parent.
  return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

// The controller closes nothing itself: ending the program is up to the callback, and without one
// this does nothing.
void InstallerViewController::quit() {
  if (onQuit) onQuit();
}

void InstallerViewController::nextPluginsList() {
  // Refuses to go on with nothing ticked, so the summary and the install have at least one plug-in
  // to work with.
  if (plc.pluginsForInstall().empty()) {
    prompts_->Inform(parentWindow(), InstallerPrompts::Kind::Warning, kNoPluginSelected, "");
    return;
  }
  showPage(Page::Hosts);
}

void InstallerViewController::backHostsList() { showPage(Page::Plugins); }

void InstallerViewController::backResultsView() { showPage(Page::Hosts); }

void InstallerViewController::nextHostsList() {
  // The rows themselves are the choice of hosts, whether selected in the table or not; only an
  // empty list stops the user here.
  if (hlc.rows().empty()) {
    prompts_->Inform(parentWindow(), InstallerPrompts::Kind::Warning, kNoHostSelected, "");
    return;
  }
  GtkTextBuffer* text = gtk_text_view_get_buffer(GTK_TEXT_VIEW(consoleTextView));
  gtk_text_buffer_set_text(text, "", -1);
  // Built anew on every passage from the hosts page, so changes made after going back appear in
  // the summary.
  std::string summary = SummaryText(plc.singleProductDisplayName(), plc.pluginsForInstall(), hlc.rows());
  // Copying and linking carry different risks when the source is a build folder; the note comes
  // back empty when it is not one.
  const std::string buildTree = BuildTreeNote(setup_.sourceFolder, setup_.method == InstallMethod::Copy);
  if (!buildTree.empty()) summary += "\nNote: " + buildTree + ".\n";
  gtk_text_buffer_set_text(text, summary.c_str(), -1);
  gtk_text_view_set_editable(GTK_TEXT_VIEW(consoleTextView), FALSE);
  gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(consoleTextView), FALSE);
  showPage(Page::Results);
}

void InstallerViewController::install() {
  // Turns away a second request that arrives while an install is still under way.
  if (installing_) return;
  installing_ = true;
  // Disables the whole stack, Cancel and Back included, so the rows cannot be edited under the
  // running install. The banner lies outside the stack.
  gtk_widget_set_sensitive(mainViewObject, FALSE);
  gtk_widget_show_all(installStatus_);
  gtk_spinner_start(GTK_SPINNER(installSpinner_));
  // The result is kept in a member and replaced by the next attempt, so the last outcome remains
  // available after this method returns.
  outcome_ =
      std::make_unique<InstallOutcome>(hlc.Install(setup_.sourceFolder, plc.pluginsForInstall(), setup_.method));
  installing_ = false;
  gtk_spinner_stop(GTK_SPINNER(installSpinner_));
  gtk_widget_hide(installStatus_);
  gtk_widget_set_sensitive(mainViewObject, TRUE);

  const InstallOutcome& o = *outcome_;
  std::vector<std::string> detail;
  // The raw output helps explain a failure and is left out on success; notes are shown in both
  // cases.
  if (!o.succeeded() && !o.output.empty()) detail.push_back(o.output);
  for (const std::string& n : o.notes) detail.push_back(n);
  if (o.succeeded()) {
    // Notes turn a success into a warning, so that they are not overlooked, but the installer
    // still finishes.
    prompts_->Inform(parentWindow(),
                     o.notes.empty() ? InstallerPrompts::Kind::Information : InstallerPrompts::Kind::Warning, o.message,
                     Joined(detail));
    // Comes after the message has been dismissed and is the last thing done here, so the callback
    // may end the installer.
    quit();
    return;
  }
  // A failed install is said as such; the summary stays, so the user can
  // go back, change the hosts and try again, or cancel.
  prompts_->Inform(parentWindow(), InstallerPrompts::Kind::Error, o.message, Joined(detail));
}

void InstallerViewController::Cancel() {
  // Any answer but yes leaves the page and its choices as they were.
  if (prompts_->Ask(parentWindow(), kConfirmCancel, "Yes", "No")) quit();
}

void InstallerViewController::addRow() {
  const std::string folder = prompts_->ChooseFolder(parentWindow());
  // An empty name means the chooser was cancelled, so the list stays untouched.
  if (folder.empty()) return;
  hlc.addRow(folder);
  reloadHosts();
}

void InstallerViewController::deleteSelectedRow() {
  GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(idTableView));
  GtkTreeModel* model = nullptr;
  GtkTreeIter it;
  // Remove is disabled without a selection; this check also covers a call that arrives anyway.
  if (!gtk_tree_selection_get_selected(sel, &model, &it)) return;
  GtkTreePath* path = gtk_tree_model_get_path(model, &it);
  // The store is a flat list, so the path has one index and it is the row number. The array
  // belongs to the path and must be read before the path is freed.
  const int row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  // hlc changes first and the table is then refilled from it; removing the row from the store
  // alone would let the two drift apart.
  hlc.deleteSelectedRow(row);
  reloadHosts();
}

// One handler serves all the buttons and tells them apart by pointer. Whatever matches none is
// taken for a page's Cancel, so a new button needs a branch of its own here or it will ask to
// quit.
void InstallerViewController::OnClicked(GtkButton* button, gpointer self) {
  auto* vc = static_cast<InstallerViewController*>(self);
  GtkWidget* b = GTK_WIDGET(button);
  if (b == vc->nextPluginsBtn)
    vc->nextPluginsList();
  else if (b == vc->backHostsListBtn)
    vc->backHostsList();
  else if (b == vc->nextHostsBtn)
    vc->nextHostsList();
  else if (b == vc->backResultsBtn)
    vc->backResultsView();
  else if (b == vc->installBtn)
    vc->install();
  else if (b == vc->addHostBtn)
    vc->addRow();
  else if (b == vc->removeHostBtn)
    vc->deleteSelectedRow();
  else
    vc->Cancel();
}

void InstallerViewController::OnToggled(GtkCellRendererToggle*, gchar* path, gpointer self) {
  auto* vc = static_cast<InstallerViewController*>(self);
  // The signal gives the row as text: "2" means the third plug-in. Text that is no path yields
  // null and becomes row -1, which the range check turns away.
  GtkTreePath* p = gtk_tree_path_new_from_string(path);
  const int row = p ? gtk_tree_path_get_indices(p)[0] : -1;
  if (p) gtk_tree_path_free(p);
  if (row < 0 || static_cast<size_t>(row) >= vc->plc.rows().size()) return;
  vc->plc.setTicked(static_cast<size_t>(row), !vc->plc.isTicked(static_cast<size_t>(row)));
  GtkTreeIter it;
  // The box is set from what plc now reports, not from the assumed new value, so the table shows
  // the state the install will use.
  if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(vc->pluginsStore), &it, nullptr, row))
    gtk_list_store_set(vc->pluginsStore, &it, kPluginTicked, vc->plc.isTicked(static_cast<size_t>(row)), -1);
}

// Takes an edit of either host column to hlc and refills the table from there. The renderer does
// not write the new text into the store by itself.
void InstallerViewController::OnHostEdited(GtkCellRendererText* cell, gchar* path, gchar* text, gpointer self) {
  auto* vc = static_cast<InstallerViewController*>(self);
  const char* column = static_cast<const char*>(g_object_get_data(G_OBJECT(cell), kColumnKey));
  GtkTreePath* p = gtk_tree_path_new_from_string(path);
  const int row = p ? gtk_tree_path_get_indices(p)[0] : -1;
  if (p) gtk_tree_path_free(p);
  // Without a valid row or a column id there is no telling which cell was meant, so the edit is
  // dropped.
  if (row < 0 || !column) return;
  std::string value = text ? text : "";
  if (std::string(column) == "Collumn2") {
    // A typed folder is stored as the system spells file names.
    gchar* name = g_filename_from_utf8(value.c_str(), -1, nullptr, nullptr, nullptr);
    // When the text cannot be converted, it is kept as typed instead of being lost.
    if (name) value = name;
    g_free(name);
  }
  vc->hlc.setCell(static_cast<size_t>(row), column, value);
  // A full refill shows what hlc actually holds after the edit, with the folder in its readable
  // form again.
  vc->reloadHosts();
}

void InstallerViewController::OnHostSelectionChanged(GtkTreeSelection*, gpointer self) {
  // Also runs when code changes the selection, for example when showPage clears it.
  static_cast<InstallerViewController*>(self)->updateRemoveButton();
}

}  // namespace installer
