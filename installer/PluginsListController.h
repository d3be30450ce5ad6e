// The products the installer offers: the product table, which of its
// folders lie beside the installer, and which rows the user has ticked.
// With a default product set the installer offers that product alone.
#pragma once

#include <string>
#include <vector>

#include "tableDataObject.h"

namespace installer {

class PluginsListController {
 public:
  // sourceFolder: the folder the product folders lie in.
  explicit PluginsListController(std::string sourceFolder);

  // Fills the product table and shows, ticked, every candidate whose folder
  // exists beside the installer. defaultPlugin is the "defaultPlugin"
  // setting ("" when unset).
  void initTable(const std::string& defaultPlugin);

  // Single-product test: when defaultPlugin names one of the product
  // folders, that product becomes the only candidate.
  bool checkDefaultPlugin(const std::string& defaultPlugin);

  const std::string& sourceFolder() const { return sourceFolder_; }
  // The rows shown, in table order.
  const std::vector<tableDataObject>& rows() const { return myArray; }
  bool isTicked(size_t row) const { return row < arrayForCheckboxValue.size() && arrayForCheckboxValue[row]; }
  // Stores a check box's new state and rebuilds pluginsForInstall().
  void setTicked(size_t row, bool ticked);
  // The ticked rows, in table order.
  const std::vector<tableDataObject>& pluginsForInstall() const { return pluginsForInstall_; }
  // The single product's folder name, or "" in the normal flow.
  const std::string& defaultPluginName() const { return defaultPluginName_; }
  bool singleProduct() const { return !defaultPluginName_.empty(); }
  // The display name of the one product a single-product installer
  // installs ("" when its folder is missing).
  std::string singleProductDisplayName() const;

  // The row shown whose short name, display name or folder name is `name`,
  // letter case ignored; null when none is.
  const tableDataObject* findShown(const std::string& name) const;
  // Every name by which the rows shown can be named, for suggestions.
  std::vector<std::string> shownNames() const;

  // The product table: display name, folder name and old bundle of every
  // product, in table order.
  static const std::vector<tableDataObject>& ProductTable();
  // A product's short name: its display name without " Plug-in"
  // ("Zephyra", "Lustrova", "Kestrix").
  static std::string ShortName(const tableDataObject& product);

 private:
  void rebuildPluginsForInstall();

  std::string sourceFolder_;
  // The candidate rows, the rows shown and their check boxes.
  std::vector<tableDataObject> pluginsObj;
  std::vector<tableDataObject> myArray;
  std::vector<bool> arrayForCheckboxValue;
  std::vector<tableDataObject> pluginsForInstall_;
  std::string defaultPluginName_;
};

}  // namespace installer
