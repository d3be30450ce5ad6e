// One row of the installer's two tables. A host row names a host and its
// plug-ins folder; a product row uses the same fields for the product's
// display name, the name of its folder beside the installer and the name of
// the bundle an older version installed straight into the maker folder.
#pragma once

#include <string>

namespace installer {

struct tableDataObject {
  // Host rows: the host's name, or "other" for a folder the user added.
  // Product rows: the display name.
  std::string hostName;
  // Host rows: the host's plug-ins folder. Product rows: the product's
  // folder name.
  std::string hostFullPath;
  // Product rows: the old bundle to remove from the maker folder, or "".
  std::string pluginOldPath;

  bool operator==(const tableDataObject&) const = default;
};

}  // namespace installer
