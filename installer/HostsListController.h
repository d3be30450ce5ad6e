// The hosts the installer installs into: one row per known host whose
// paths file names its plug-ins folder, and the folders the user adds. The
// install itself (Install) links the chosen products and "Common" into a
// maker folder inside each row's plug-ins folder.
#pragma once

#include <string>
#include <vector>

#include "InstallCommand.h"
#include "tableDataObject.h"

namespace installer {

// Reads a host paths file into the row's plug-ins folder (hostFullPath).
// False when the file cannot be read (a line on standard error says so).
bool ReadFile(const std::string& path, tableDataObject& row);
// The plug-ins folder in a paths file's bytes: data holds length bytes and
// a NUL after them. The folder is the text after the second NUL counted
// from the end (that added one included) up to the next NUL; with fewer
// than two NULs it starts at the second byte. False when there is none.
bool getBufferData(const char* data, size_t length, tableDataObject& row);

// How the products reach a host's maker folder: as links to the folders
// they are installed from, or as copies that no longer need them.
enum class InstallMethod { Link, Copy };

// The changes of one install, and what was left out of it.
struct InstallPlan {
  InstallCommand command;
  std::vector<std::string> notes;
};

class HostsListController {
 public:
  // Fills the table from the hosts' paths files in the preferences folder.
  void initTable(const std::string& preferencesFolder);

  // The host rows, in table order.
  const std::vector<tableDataObject>& rows() const { return nsMutaryOfDataObject; }
  // A folder the user chose: a row named "other".
  void addRow(const std::string& folder);
  // Removes the row (nothing when it is out of range).
  void deleteSelectedRow(int row);
  // A cell edit: column "Collumn1" is the host name, "Collumn2" the folder.
  void setCell(size_t row, const std::string& column, const std::string& value);

  // The changes that install the products (rows of the product table)
  // from sourceFolder into every host row.
  InstallPlan PlanInstall(const std::string& sourceFolder, const std::vector<tableDataObject>& plugins,
                          InstallMethod method = InstallMethod::Link) const;
  // Plans and runs the install, with administrator rights only when some
  // folder it changes is not the user's.
  InstallOutcome Install(const std::string& sourceFolder, const std::vector<tableDataObject>& plugins,
                         InstallMethod method = InstallMethod::Link) const;

  // The hosts known by name, in the order they are listed.
  static const std::vector<std::string>& hostNames();

 private:
  std::vector<tableDataObject> nsMutaryOfDataObject;
};

}  // namespace installer
