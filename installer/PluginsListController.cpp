/*
 * Decides which products are on offer and which of them are ticked, starting from a fixed table.
 * initTable chooses the candidate rows, keeps those whose folder exists in the source folder and
 * ticks them; setTicked then changes one tick at a time. Both end in rebuildPluginsForInstall, so
 * the list of ticked rows follows the check boxes. The rows shown and their ticks lie in two
 * parallel vectors matched by index, so they must grow and be cleared together.
 */
#include "PluginsListController.h"

#include <cstdio>

#include "LetterCase.h"

#include "InstallerPlaces.h"

namespace installer {

PluginsListController::PluginsListController(std::string sourceFolder) : sourceFolder_(std::move(sourceFolder)) {}

const std::vector<tableDataObject>& PluginsListController::ProductTable() {
  static const std::vector<tableDataObject> table = {
      {"Zephyra Plug-in", "Zephyra 5 Plug-in", "Zephyra.plugin"},
      {"Zephyra Professional Plug-in", "Zephyra 4 Plug-in", "Zephyra.plugin"},
      {"Zephyra Standard Plug-in", "Zephyra Standard 4 Plug-in", "ZephyraStandard.plugin"},
      {"Lustrova Plug-in", "Lustrova 2 Plug-in", "Lustrova.plugin"},
      {"Kestrix Plug-in", "Kestrix 2 Plug-in", "Kestrix.plugin"},
  };
  return table;
}

std::string PluginsListController::ShortName(const tableDataObject& product) {
  static const std::string suffix = " Plug-in";
  const std::string& n = product.hostName;
  // The name must be longer than the suffix, so a name that is nothing but " Plug-in" stays whole
  // instead of becoming empty. "Kestrix Plug-in" has 15 characters and loses 8, which leaves
  // "Kestrix".
  if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
    return n.substr(0, n.size() - suffix.size());
  return n;
}

// The result points into myArray, so it is good only until the next initTable. The first match in
// table order wins.
const tableDataObject* PluginsListController::findShown(const std::string& name) const {
  const std::string wanted = plughost::Lower(name);
  for (const tableDataObject& p : myArray)
    for (const std::string& n : {ShortName(p), p.hostName, p.hostFullPath})
      if (plughost::Lower(n) == wanted) return &p;
  return nullptr;
}

std::vector<std::string> PluginsListController::shownNames() const {
  std::vector<std::string> names;
  for (const tableDataObject& p : myArray) {
    names.push_back(ShortName(p));
    names.push_back(p.hostName);
    names.push_back(p.hostFullPath);
  }
  return names;
}

bool PluginsListController::checkDefaultPlugin(const std::string& defaultPlugin) {
  // Cleared before the search, so a call that matches nothing leaves no earlier product set.
  defaultPluginName_.clear();
  if (defaultPlugin.empty()) return false;
  for (const tableDataObject& row : ProductTable()) {
    if (row.hostFullPath == defaultPlugin) {
      defaultPluginName_ = defaultPlugin;
      pluginsObj = {row};
      return true;
    }
  }
  return false;
}

void PluginsListController::initTable(const std::string& defaultPlugin) {
  pluginsObj.clear();
  myArray.clear();
  arrayForCheckboxValue.clear();
  if (checkDefaultPlugin(defaultPlugin) && !PathExists(JoinPath(sourceFolder_, defaultPluginName_))) {
    // A single-product installer without its product's folder has nothing
    // to offer: the normal flow shows what does lie beside it.
    std::fprintf(stderr,
                 "tarvello-installer: the default product folder '%s' is not in '%s'; offering every product there\n",
                 defaultPluginName_.c_str(), sourceFolder_.c_str());
    defaultPluginName_.clear();
  }
  // Also reached when the default product's folder is missing; the full table then replaces the
  // single row checkDefaultPlugin stored.
  if (defaultPluginName_.empty()) pluginsObj = ProductTable();
  for (const tableDataObject& row : pluginsObj) {
    // With an empty source folder no row is shown.
    if (!sourceFolder_.empty() && PathExists(JoinPath(sourceFolder_, row.hostFullPath))) {
      myArray.push_back(row);
      arrayForCheckboxValue.push_back(true);
    }
  }
  rebuildPluginsForInstall();
}

void PluginsListController::setTicked(size_t row, bool ticked) {
  if (row >= arrayForCheckboxValue.size()) return;
  arrayForCheckboxValue[row] = ticked;
  rebuildPluginsForInstall();
}

void PluginsListController::rebuildPluginsForInstall() {
  pluginsForInstall_.clear();
  for (size_t i = 0; i < myArray.size(); ++i)
    if (arrayForCheckboxValue[i]) pluginsForInstall_.push_back(myArray[i]);
}

std::string PluginsListController::singleProductDisplayName() const {
  if (!singleProduct() || myArray.empty()) return "";
  return myArray.front().hostName;
}

}  // namespace installer
