// The installer's window under the tests' virtual display: its three pages
// and their texts (screenshots of each are written beside the tests), the
// alerts that keep a page, the single-product flow, the tables' edits, and
// installs from the window that succeed or fail.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "InstallerTestSupport.h"
#include "InstallerTexts.h"
#include "Tarvello_Plug_in_InstallerAppDelegate.h"

namespace installer {
namespace {

using namespace installer_test;

// Answers the installer's alerts and folder chooser, and remembers them.
class RecordingPrompts : public InstallerPrompts {
 public:
  // The three lists grow together, so one index reads the kind, message and detail of the same
  // alert. Nothing is shown and nothing waits, so a click that raises an alert runs straight
  // through.
  void Inform(GtkWindow*, Kind kind, const std::string& message, const std::string& detail) override {
    kinds.push_back(kind);
    messages.push_back(message);
    details.push_back(detail);
  }
  bool Ask(GtkWindow*, const std::string& question, const std::string& yes, const std::string& no) override {
    // Question and both button texts become one string, such as "Quit [Yes/No]", so a single
    // comparison checks all three.
    questions.push_back(question + " [" + yes + "/" + no + "]");
    return answer;
  }
  std::string ChooseFolder(GtkWindow*) override { return folder; }

  std::vector<Kind> kinds;
  std::vector<std::string> messages, details, questions;
  // Questions are answered No unless a test sets this, so a window under test stays open by
  // default.
  bool answer = false;
  // Left empty, it stands for a chooser that the user cancelled.
  std::string folder;
};

// Handles what is already waiting and returns; with FALSE an iteration doesn't block, so a timer
// that is not yet due is not waited for.
void Flush() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

std::string LabelText(GtkWidget* label) { return gtk_label_get_text(GTK_LABEL(label)); }

// A null parent makes GTK count the top-level rows, which in a list store is every row.
int Rows(GtkListStore* store) { return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr); }

std::string TextOf(GtkWidget* textView) {
  GtkTextBuffer* b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(textView));
  GtkTextIter s, e;
  gtk_text_buffer_get_bounds(b, &s, &e);
  // GTK hands over a newly allocated string here, so it is copied into text before g_free; FALSE
  // leaves out text hidden by tags.
  gchar* t = gtk_text_buffer_get_text(b, &s, &e, FALSE);
  std::string text = t;
  g_free(t);
  return text;
}

// Table headers live in windows of their own that drawing the window into an
// image leaves out: they are drawn over it where they are on screen.
void DrawTableHeaders(GtkWidget* widget, GtkWidget* window, cairo_t* cr) {
  // Drawable means visible and mapped, so tables on stack pages not being shown are passed over
  // and their headers don't land on the current page.
  if (GTK_IS_TREE_VIEW(widget) && gtk_widget_is_drawable(widget) &&
      gtk_tree_view_get_headers_visible(GTK_TREE_VIEW(widget))) {
    const int n = static_cast<int>(gtk_tree_view_get_n_columns(GTK_TREE_VIEW(widget)));
    for (int i = 0; i < n; ++i) {
      GtkWidget* button = gtk_tree_view_column_get_button(gtk_tree_view_get_column(GTK_TREE_VIEW(widget), i));
      int x = 0, y = 0;
      if (!button || !gtk_widget_translate_coordinates(button, window, 0, 0, &x, &y)) continue;
      // Save and restore keep each header's offset to itself; without them the translations would
      // add up and the second header would be drawn too far along.
      cairo_save(cr);
      cairo_translate(cr, x, y);
      gtk_widget_draw(button, cr);
      cairo_restore(cr);
    }
  }
  if (GTK_IS_CONTAINER(widget)) {
    // The list belongs to the caller but the widgets in it to the container, so only the list is
    // freed.
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* c = children; c; c = c->next) DrawTableHeaders(GTK_WIDGET(c->data), window, cr);
    g_list_free(children);
  }
}

// A macro rather than a function, because ASSERT_TRUE returns only from the function it is written
// in. In SetUp that fatal failure also makes googletest skip the test's body.
#define REQUIRE_DISPLAY() ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"

class InstallerWindow : public testing::Test {
 protected:
  // Lays out two products with Common and one host, but opens no window: a test can still change
  // the folders or setup before it calls Open.
  void SetUp() override {
    REQUIRE_DISPLAY();
    setup.sourceFolder = t.path("Tarvello Plug-ins");
    setup.preferencesFolder = t.path("config");
    MakeShippedFolder(setup.sourceFolder, {"Zephyra 5 Plug-in", "Kestrix 2 Plug-in"}, true);
    MakeFolder(t.path("plughost/Plug-ins"));
    WriteHostPathsFile(setup.preferencesFolder, "plughost", t.path("plughost/Plug-ins/"));
  }

  // The window goes first, then the events its destruction left behind are handled, so that they
  // don't run during the next test.
  void TearDown() override {
    app.reset();
    Flush();
  }

  // The returned reference points into app and ends with it: after app.reset() a test must use the
  // result of a new Open. Tests that open twice reset first, since make_unique would otherwise
  // build the second delegate while the first still exists.
  InstallerViewController& Open(const std::string& defaultPlugin = "") {
    setup.defaultPlugin = defaultPlugin;
    app = std::make_unique<Tarvello_Plug_in_InstallerAppDelegate>(setup, &prompts);
    app->applicationDidFinishLaunching();
    // Mapping takes some turns of the main loop. The iterations don't block, so the deadline is
    // checked about every millisecond even when no event comes; after ten seconds the wait ends
    // without a failure of its own.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gtk_widget_get_mapped(GTK_WIDGET(app->window)) && std::chrono::steady_clock::now() < until) {
      gtk_main_iteration_do(FALSE);
      g_usleep(1000);
    }
    Flush();
    return *app->hlc;
  }

  // The delegate can outlive its window: after a finished install or a confirmed cancel, app is
  // still set while its window is null.
  bool WindowOpen() const { return app && app->window; }

  // The clicked handlers have run by the time gtk_button_clicked returns; the flush then lets the
  // resizing and redrawing they caused take place.
  void Click(GtkWidget* button) {
    gtk_button_clicked(GTK_BUTTON(button));
    Flush();
  }

  // The window as drawn, saved under name in the tests' folder; checks
  // that the banner and the page were drawn.
  void Screenshot(const std::string& name) {
    GtkWidget* w = GTK_WIDGET(app->window);
    gtk_container_check_resize(GTK_CONTAINER(w));
    Flush();
    const int width = gtk_widget_get_allocated_width(w), height = gtk_widget_get_allocated_height(w);
    // Both size checks come before the surface is created, because a failed ASSERT leaves the
    // function at once and would skip the cleanup below.
    ASSERT_GT(width, 500);
    ASSERT_GT(height, 400);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    gtk_widget_draw(w, cr);
    DrawTableHeaders(w, w, cr);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, or drawing still pending could
    // be missing from them.
    cairo_surface_flush(s);
    const unsigned char* px = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    // ARGB32 takes four bytes a pixel, and on a little-endian machine the first three are blue,
    // green and red. With a stride of 2400, pixel (10, 2) starts at byte 2 * 2400 + 10 * 4 = 4840.
    auto grey = [&](int x, int y) {
      const unsigned char* p = px + y * stride + x * 4;
      return (p[0] + p[1] + p[2]) / 3;
    };
    EXPECT_LT(grey(width / 2, 4), 80) << "the dark banner across the top";
    EXPECT_GT(grey(width / 2, height - 30), 150) << "a light page below";
    // A relative name ends up in the directory the test program runs in.
    cairo_surface_write_to_png(s, name.c_str());
    cairo_surface_destroy(s);
  }

  // Members are destroyed in reverse order, so app goes before the prompts it points to, and the
  // temporary tree goes last.
  TempTree t;
  InstallerSetup setup;
  RecordingPrompts prompts;
  std::unique_ptr<Tarvello_Plug_in_InstallerAppDelegate> app;
};

TEST_F(InstallerWindow, ThreePagesWithNextAndBack) {
  InstallerViewController& vc = Open();
  EXPECT_STREQ(gtk_window_get_title(app->window), "Tarvello Plug-in Installer");
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Plugins);
  EXPECT_EQ(gtk_stack_get_visible_child(GTK_STACK(vc.mainViewObject)), vc.pluginsSubView);
  // The shipped folder holds three folders, but Common is not offered as a product, which leaves
  // two rows.
  EXPECT_EQ(Rows(vc.pluginsStore), 2);
  EXPECT_EQ(vc.plc.pluginsForInstall().size(), 2u);
  EXPECT_TRUE(gtk_widget_has_default(vc.nextPluginsBtn)) << "Return presses Next";
  EXPECT_EQ(vc.banner.currentStep(), 0);
  Screenshot("installer-plugins.png");

  Click(vc.nextPluginsBtn);
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Hosts);
  EXPECT_EQ(gtk_stack_get_visible_child(GTK_STACK(vc.mainViewObject)), vc.hostsSubView);
  EXPECT_EQ(LabelText(vc.hostsViewTitle), " Choose the host(s) in which to install the plug-in(s) ");
  EXPECT_EQ(LabelText(vc.hostsViewLabel), " Installer will install plug-in(s) in the following host(s).");
  EXPECT_TRUE(gtk_widget_get_visible(vc.backHostsListBtn));
  // The single row comes from the paths file written in SetUp.
  EXPECT_EQ(Rows(vc.hostsStore), 1);
  EXPECT_TRUE(gtk_widget_has_default(vc.nextHostsBtn));
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(vc.idTableView))), 0)
      << "no host row is selected until the user selects one";
  Screenshot("installer-hosts.png");

  Click(vc.nextHostsBtn);
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Results);
  EXPECT_EQ(LabelText(vc.resultsViewLabel),
            " Installer will install the specified plug-in(s) for the selected host(s). ");
  // The expected text is built from the window's own lists, so this checks that the page shows the
  // summary of the current choices; other tests spell out the wording.
  EXPECT_EQ(TextOf(vc.consoleTextView), SummaryText("", vc.plc.pluginsForInstall(), vc.hlc.rows()));
  EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(vc.consoleTextView)));
  EXPECT_TRUE(gtk_widget_has_default(vc.installBtn));
  EXPECT_EQ(vc.banner.currentStep(), 2);
  Screenshot("installer-summary.png");

  Click(vc.backResultsBtn);
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Hosts);
  Click(vc.backHostsListBtn);
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Plugins);
  EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(InstallerWindow, WithoutAProductOrAHostNextSaysSoAndKeepsThePage) {
  // Replaces the folder from SetUp by one with only Common in it, so that no product is found.
  std::filesystem::remove_all(setup.sourceFolder);
  MakeShippedFolder(setup.sourceFolder, {}, true);
  InstallerViewController& vc = Open();
  EXPECT_EQ(Rows(vc.pluginsStore), 0);
  Click(vc.nextPluginsBtn);
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Plugins);
  ASSERT_EQ(prompts.messages, (std::vector<std::string>{kNoPluginSelected}));
  app.reset();

  MakeShippedFolder(setup.sourceFolder, {"Zephyra 5 Plug-in"}, true);
  std::filesystem::remove(t.path("config/plughost Paths"));
  // The prompts outlive the first window; without clearing, its alert would still be in the list
  // compared at the end.
  prompts.messages.clear();
  InstallerViewController& again = Open();
  Click(again.nextPluginsBtn);
  EXPECT_EQ(Rows(again.hostsStore), 0);
  Click(again.nextHostsBtn);
  EXPECT_EQ(again.currentPage(), InstallerViewController::Page::Hosts);
  EXPECT_EQ(prompts.messages, (std::vector<std::string>{kNoHostSelected}));
}

TEST_F(InstallerWindow, ASingleProductInstallerStartsOnTheHostsPageWithoutBack) {
  // Adds a third product beside the two from SetUp, so the single entry checked at the end shows
  // that the others were left out.
  MakeShippedFolder(setup.sourceFolder, {"Lustrova 2 Plug-in"}, true);
  InstallerViewController& vc = Open("Lustrova 2 Plug-in");
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Hosts);
  EXPECT_FALSE(gtk_widget_get_visible(vc.backHostsListBtn));
  EXPECT_EQ(LabelText(vc.hostsViewTitle), " Choose the host(s) in which to install the Lustrova Plug-in");
  EXPECT_EQ(LabelText(vc.hostsViewLabel), " Installer will install the Lustrova Plug-in in the following host(s).");
  EXPECT_EQ(LabelText(vc.resultsViewLabel), " Installer will install the Lustrova Plug-in for the selected host(s). ");
  // The Hosts page is the first step here, so the banner starts at 0 although the page is the
  // second one in the full flow.
  EXPECT_EQ(vc.banner.currentStep(), 0);
  Screenshot("installer-single-product.png");
  Click(vc.nextHostsBtn);
  EXPECT_EQ(TextOf(vc.consoleTextView),
            "By clicking \"Install\" button you will install the Lustrova Plug-in for the following host: \n"
            "    plughost\n");
  ASSERT_EQ(vc.plc.pluginsForInstall().size(), 1u);
  // In a product's row hostFullPath holds the shipped folder's name, version number included,
  // while the texts show "Lustrova Plug-in".
  EXPECT_EQ(vc.plc.pluginsForInstall()[0].hostFullPath, "Lustrova 2 Plug-in");
}

TEST_F(InstallerWindow, UntickingAProductAndAddingAndRemovingHosts) {
  InstallerViewController& vc = Open();
  GtkTreeViewColumn* tickColumn = gtk_tree_view_get_column(GTK_TREE_VIEW(vc.pluginsTable), 0);
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(tickColumn));
  ASSERT_TRUE(cells && GTK_IS_CELL_RENDERER_TOGGLE(cells->data));
  // Emits what a click on the tick box would; "1" is the tree path of the second row, Kestrix, so
  // Zephyra is the one left.
  g_signal_emit_by_name(cells->data, "toggled", "1");
  g_list_free(cells);
  ASSERT_EQ(vc.plc.pluginsForInstall().size(), 1u);
  EXPECT_EQ(vc.plc.pluginsForInstall()[0].hostName, "Zephyra Plug-in");
  GtkTreeIter it;
  gboolean ticked = TRUE;
  ASSERT_TRUE(gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(vc.pluginsStore), &it, nullptr, 1));
  gtk_tree_model_get(GTK_TREE_MODEL(vc.pluginsStore), &it, 0, &ticked, -1);
  EXPECT_FALSE(ticked);

  Click(vc.nextPluginsBtn);
  prompts.folder = t.path("other host");
  MakeFolder(prompts.folder);
  Click(vc.addHostBtn);
  ASSERT_EQ(vc.hlc.rows().size(), 2u);
  // The folder "other host" is listed under the short name "other", and its path gains a closing
  // slash.
  EXPECT_EQ(vc.hlc.rows()[1], (tableDataObject{"other", t.path("other host/"), ""}));
  EXPECT_EQ(Rows(vc.hostsStore), 2);
  prompts.folder.clear();
  Click(vc.addHostBtn);
  EXPECT_EQ(vc.hlc.rows().size(), 2u) << "the chooser was cancelled";

  EXPECT_FALSE(gtk_widget_get_sensitive(vc.removeHostBtn)) << "no row selected";
  GtkTreePath* first = gtk_tree_path_new_from_string("0");
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(GTK_TREE_VIEW(vc.idTableView)), first);
  gtk_tree_path_free(first);
  EXPECT_TRUE(gtk_widget_get_sensitive(vc.removeHostBtn));
  // Removes row 0, plughost, so the added host moves up to index 0.
  Click(vc.removeHostBtn);
  ASSERT_EQ(vc.hlc.rows().size(), 1u);
  EXPECT_EQ(vc.hlc.rows()[0].hostName, "other");

  Click(vc.nextHostsBtn);
  EXPECT_EQ(TextOf(vc.consoleTextView),
            "By clicking \"Install\" button you will install the following plugin: \n    Zephyra Plug-in\n"
            "for the following host: \n    other\n");
}

TEST_F(InstallerWindow, AnInstallThatSucceedsSaysSoAndQuits) {
  InstallerViewController& vc = Open();
  Click(vc.nextPluginsBtn);
  Click(vc.nextHostsBtn);
  Click(vc.installBtn);
  ASSERT_EQ(prompts.messages, (std::vector<std::string>{"The plug-ins were installed."}));
  EXPECT_EQ(prompts.kinds[0], InstallerPrompts::Kind::Information);
  // Only the window is gone; app still holds the controllers, so reading vc below is valid.
  EXPECT_FALSE(WindowOpen());
  const std::string dest = t.path("plughost/Plug-ins/Tarvello");
  // Each product folder is linked as a whole, and Common is linked too although no row offered it.
  EXPECT_EQ(LinkTarget(dest + "/Zephyra 5 Plug-in"), setup.sourceFolder + "/Zephyra 5 Plug-in");
  EXPECT_EQ(LinkTarget(dest + "/Kestrix 2 Plug-in"), setup.sourceFolder + "/Kestrix 2 Plug-in");
  EXPECT_EQ(LinkTarget(dest + "/Common"), setup.sourceFolder + "/Common");
  ASSERT_NE(vc.lastOutcome(), nullptr);
  EXPECT_TRUE(vc.lastOutcome()->succeeded());
}

// From a build folder the summary says that the links point into it; a
// window opened with --copy copies.
TEST_F(InstallerWindow, TheSummarySaysWhenTheProductsComeFromABuildFolderAndCopiesWhenAsked) {
  // A CMakeCache.txt in the folder above the shipped one is what makes this tree count as a build
  // folder.
  WriteFile(t.path("build/CMakeCache.txt"), "# a build tree\n");
  setup.sourceFolder = t.path("build/Installer");
  MakeShippedFolder(setup.sourceFolder, {"Zephyra 5 Plug-in"}, true);
  InstallerViewController& vc = Open();
  Click(vc.nextPluginsBtn);
  Click(vc.nextHostsBtn);
  EXPECT_NE(TextOf(vc.consoleTextView)
                .find("\nNote: the products are installed from the build folder '" + setup.sourceFolder +
                      "': the links made point into it"),
            std::string::npos)
      << TextOf(vc.consoleTextView);
  Screenshot("installer-summary-build-folder.png");
  app.reset();
  Flush();

  // Set between the two windows, because setup is handed over when Open creates the delegate.
  setup.method = InstallMethod::Copy;
  InstallerViewController& copying = Open();
  Click(copying.nextPluginsBtn);
  Click(copying.nextHostsBtn);
  // The full stop right after the closing quote matters: the text for links goes on with a colon
  // there, so it can't match.
  EXPECT_NE(TextOf(copying.consoleTextView).find("from the build folder '" + setup.sourceFolder + "'.\n"),
            std::string::npos)
      << "copies do not point into it";
  Click(copying.installBtn);
  EXPECT_EQ(prompts.messages.back(), "The plug-ins were installed.");
  const std::string dest = t.path("plughost/Plug-ins/Tarvello");
  EXPECT_FALSE(IsLink(dest + "/Zephyra 5 Plug-in"));
  // This check alone would also pass through a link; together with the one above it shows real
  // copied files.
  EXPECT_TRUE(std::filesystem::is_regular_file(dest + "/Zephyra 5 Plug-in/Zephyra.plugin/Contents/manifest.ini"));
}

TEST_F(InstallerWindow, AnInstallThatFailsIsShownAndTheSummaryStays) {
  // A plain file where the Tarvello folder has to be made stops mkdir even for root, whom a
  // read-only folder would not stop.
  WriteFile(t.path("plughost/Plug-ins/Tarvello"), "in the way");
  InstallerViewController& vc = Open();
  Click(vc.nextPluginsBtn);
  Click(vc.nextHostsBtn);
  Click(vc.installBtn);
  ASSERT_EQ(prompts.kinds, (std::vector<InstallerPrompts::Kind>{InstallerPrompts::Kind::Error}));
  EXPECT_NE(prompts.messages[0].find("The installation failed"), std::string::npos);
  EXPECT_NE(prompts.details[0].find("mkdir"), std::string::npos) << prompts.details[0];
  EXPECT_TRUE(WindowOpen());
  EXPECT_EQ(vc.currentPage(), InstallerViewController::Page::Results);
  // The page still takes input after the failure, so the user can go back or try again.
  EXPECT_TRUE(gtk_widget_get_sensitive(vc.mainViewObject));
  ASSERT_NE(vc.lastOutcome(), nullptr);
  EXPECT_FALSE(vc.lastOutcome()->succeeded());
}

TEST_F(InstallerWindow, CancelAsksFirst) {
  InstallerViewController& vc = Open();
  GtkWidget* cancel = nullptr;
  // The Cancel button is the first in the page's button row.
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(vc.nextPluginsBtn)));
  // The label is compared with its underscore, since GTK returns it as set, mnemonic mark
  // included.
  for (GList* c = children; c; c = c->next)
    if (GTK_IS_BUTTON(c->data) && std::string(gtk_button_get_label(GTK_BUTTON(c->data))) == "_Cancel")
      cancel = GTK_WIDGET(c->data);
  g_list_free(children);
  ASSERT_NE(cancel, nullptr);
  Click(cancel);
  EXPECT_EQ(prompts.questions, (std::vector<std::string>{"Are you sure want to terminate the installation [Yes/No]"}));
  EXPECT_TRUE(WindowOpen()) << "No keeps the installer open";
  prompts.answer = true;
  Click(cancel);
  EXPECT_FALSE(WindowOpen());
}

// The alerts themselves: real dialogs, answered by a timer.
struct AlertSeen {
  std::string title, text;
  std::vector<std::string> buttons;
  int respondWith = GTK_RESPONSE_NONE;
  bool seen = false;
};

// Runs from the main loop while Ask or Inform waits for its dialog, so the timer has to be added
// before that call. Until a visible message dialog turns up it asks to be called again; after
// answering one it removes itself.
gboolean AnswerAlert(gpointer data) {
  auto* a = static_cast<AlertSeen*>(data);
  GList* tops = gtk_window_list_toplevels();
  for (GList* w = tops; w; w = w->next) {
    if (!GTK_IS_MESSAGE_DIALOG(w->data) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
    GtkDialog* d = GTK_DIALOG(w->data);
    a->title = gtk_window_get_title(GTK_WINDOW(d));
    gchar* text = nullptr;
    g_object_get(d, "text", &text, nullptr);
    a->text = text ? text : "";
    g_free(text);
    // The order of this list, not the dialog's layout, decides the order of the recorded labels:
    // No comes before Yes.
    for (int response : {GTK_RESPONSE_NO, GTK_RESPONSE_YES, GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL}) {
      GtkWidget* b = gtk_dialog_get_widget_for_response(d, response);
      if (b && GTK_IS_BUTTON(b)) a->buttons.push_back(gtk_button_get_label(GTK_BUTTON(b)));
    }
    a->seen = true;
    // Everything is copied from the dialog before this, as the response lets the waiting call go
    // on and close it; the loop then stops at the first dialog.
    gtk_dialog_response(d, a->respondWith);
    break;
  }
  g_list_free(tops);
  return a->seen ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(InstallerAlerts, TitledWithTheInstallersNameAndWithTheirOwnButtons) {
  REQUIRE_DISPLAY();
  InstallerPrompts standard;
  AlertSeen question;
  question.respondWith = GTK_RESPONSE_YES;
  g_timeout_add(20, AnswerAlert, &question);
  EXPECT_TRUE(standard.Ask(nullptr, kConfirmCancel, "Yes", "No"));
  EXPECT_EQ(question.title, "Tarvello Plug-in Installer");
  EXPECT_EQ(question.text, kConfirmCancel);
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"No", "Yes"}));

  // Each alert gets a fresh record and a timer of its own, because the earlier timer ended with
  // its answer.
  AlertSeen no;
  no.respondWith = GTK_RESPONSE_NO;
  g_timeout_add(20, AnswerAlert, &no);
  EXPECT_FALSE(standard.Ask(nullptr, kConfirmCancel, "Yes", "No"));

  AlertSeen alert;
  alert.respondWith = GTK_RESPONSE_OK;
  g_timeout_add(20, AnswerAlert, &alert);
  // Inform returns nothing, so what the timer recorded is the only evidence of the alert.
  standard.Inform(nullptr, InstallerPrompts::Kind::Warning, kNoPluginSelected, "");
  EXPECT_EQ(alert.title, "Tarvello Plug-in Installer");
  EXPECT_EQ(alert.text, kNoPluginSelected);
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"ok"}));
}

}  // namespace
}  // namespace installer
