// The installer's window content: three pages in one view (the plug-ins to
// install, the hosts to install them in, and a summary with the Install
// button), the banner above them, and the actions of their buttons.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "HostsListController.h"
#include "InstallerBanner.h"
#include "InstallerPrompts.h"
#include "PluginsListController.h"

namespace installer {

// What one run of the installer works with.
struct InstallerSetup {
  // The folder the product folders and "Common" lie in.
  std::string sourceFolder;
  // The folder of the hosts' paths files.
  std::string preferencesFolder;
  // The "defaultPlugin" setting: a product folder name, or "".
  std::string defaultPlugin;
  // Links to the product folders, or copies of them.
  InstallMethod method = InstallMethod::Link;
};

class InstallerViewController {
 public:
  enum class Page { Plugins, Hosts, Results };

  // prompts: the alerts and the folder chooser (not owned; the standard
  // ones when null).
  InstallerViewController(InstallerSetup setup, InstallerPrompts* prompts = nullptr);
  ~InstallerViewController();
  InstallerViewController(const InstallerViewController&) = delete;
  InstallerViewController& operator=(const InstallerViewController&) = delete;

  // The view to put into the window.
  GtkWidget* view() const { return root_; }

  // Fills both tables and the page texts and shows the first page.
  void awakeFromNib();

  // The buttons' actions.
  void nextPluginsList();
  void backHostsList();
  void nextHostsList();
  void backResultsView();
  void install();
  void Cancel();
  void addRow();
  void deleteSelectedRow();

  Page currentPage() const { return page_; }
  // An install is running: the window must stay open until it ends.
  bool installing() const { return installing_; }
  const InstallerSetup& setup() const { return setup_; }
  // The last install's outcome (empty before the first).
  const InstallOutcome* lastOutcome() const { return outcome_.get(); }

  // Called when the installer is done: installed, or cancelled.
  std::function<void()> onQuit;

  // The two table controllers.
  PluginsListController plc;
  HostsListController hlc;

  // The widgets, under the names the actions use.
  GtkWidget* mainViewObject = nullptr;
  GtkWidget* pluginsSubView = nullptr;
  GtkWidget* hostsSubView = nullptr;
  GtkWidget* resultsSubView = nullptr;
  GtkWidget* pluginsViewTitle = nullptr;
  GtkWidget* pluginsViewLabel = nullptr;
  GtkWidget* hostsViewTitle = nullptr;
  GtkWidget* hostsViewLabel = nullptr;
  GtkWidget* resultsViewTitle = nullptr;
  GtkWidget* resultsViewLabel = nullptr;
  GtkWidget* consoleTextView = nullptr;
  GtkWidget* consoleScrollView = nullptr;
  GtkWidget* installBtn = nullptr;
  GtkWidget* nextPluginsBtn = nullptr;
  GtkWidget* nextHostsBtn = nullptr;
  GtkWidget* backHostsListBtn = nullptr;
  GtkWidget* backResultsBtn = nullptr;
  GtkWidget* addHostBtn = nullptr;
  GtkWidget* removeHostBtn = nullptr;
  GtkWidget* pluginsTable = nullptr;
  GtkWidget* idTableView = nullptr;
  GtkListStore* pluginsStore = nullptr;
  GtkListStore* hostsStore = nullptr;
  InstallerBanner banner;

 private:
  void build();
  GtkWidget* buildPluginsPage();
  GtkWidget* buildHostsPage();
  GtkWidget* buildResultsPage();
  GtkWidget* newPage(GtkWidget** title, GtkWidget** label, GtkWidget* content, GtkWidget* cancel, GtkWidget* back,
                     GtkWidget* forward);
  void showPage(Page page);
  void reloadPlugins();
  void reloadHosts();
  void updateRemoveButton();
  GtkWindow* parentWindow() const;
  void quit();

  static void OnClicked(GtkButton* button, gpointer self);
  static void OnToggled(GtkCellRendererToggle* cell, gchar* path, gpointer self);
  static void OnHostEdited(GtkCellRendererText* cell, gchar* path, gchar* text, gpointer self);
  static void OnHostSelectionChanged(GtkTreeSelection* selection, gpointer self);

  InstallerSetup setup_;
  InstallerPrompts standardPrompts_;
  InstallerPrompts* prompts_;
  GtkWidget* root_ = nullptr;
  GtkWidget* installStatus_ = nullptr;
  GtkWidget* installSpinner_ = nullptr;
  Page page_ = Page::Plugins;
  bool installing_ = false;
  std::unique_ptr<InstallOutcome> outcome_;
};

}  // namespace installer
