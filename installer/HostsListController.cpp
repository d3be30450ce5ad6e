#include "HostsListController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "InstallerPlaces.h"

namespace installer {

bool getBufferData(const char* data, size_t length, tableDataObject& row) {
  // Fewer than two bytes hold no folder.
  if (!data || length < 2) return false;
  size_t start = 1;
  int nuls = 0;
  for (size_t i = length + 1; i-- > 0;) {
    if (data[i] == '\0' && ++nuls == 2) {
      start = i + 1;
      break;
    }
  }
  // The folder's bytes are kept as they are: folder names on this system
  // are bytes, and many are not ASCII.
  std::string folder(data + start, strnlen(data + start, length + 1 - start));
  if (folder.empty()) return false;
  row.hostFullPath = folder;
  return true;
}

bool ReadFile(const std::string& path, tableDataObject& row) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Unable to open file %s\n", path.c_str());
    return false;
  }
  try {
    std::string buffer((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      std::fprintf(stderr, "Unable to open file %s\n", path.c_str());
      return false;
    }
    const size_t length = buffer.size();
    buffer.push_back('\0');
    return getBufferData(buffer.data(), length, row);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "Memory error!\n");
    return false;
  }
}

const std::vector<std::string>& HostsListController::hostNames() {
  // plughost, the host program of this system, keeps its plug-ins folder
  // in "plughost Paths".
  static const std::vector<std::string> names = {"plughost"};
  return names;
}

void HostsListController::initTable(const std::string& preferencesFolder) {
  nsMutaryOfDataObject.clear();
  if (preferencesFolder.empty()) return;
  for (const std::string& host : hostNames()) {
    const std::string file = HostPathsFile(preferencesFolder, host);
    if (!PathExists(file)) continue;
    tableDataObject row{host, "", ""};
    if (!ReadFile(file, row)) {
      std::fprintf(stderr, "tarvello-installer: '%s' names no plug-ins folder; %s is not listed\n", file.c_str(),
                   host.c_str());
      continue;
    }
    nsMutaryOfDataObject.push_back(row);
  }
}

void HostsListController::addRow(const std::string& folder) {
  if (folder.empty()) return;
  nsMutaryOfDataObject.push_back({"other", folder.back() == '/' ? folder : folder + "/", ""});
}

void HostsListController::deleteSelectedRow(int row) {
  if (row < 0 || static_cast<size_t>(row) >= nsMutaryOfDataObject.size()) return;
  nsMutaryOfDataObject.erase(nsMutaryOfDataObject.begin() + row);
}

void HostsListController::setCell(size_t row, const std::string& column, const std::string& value) {
  if (row >= nsMutaryOfDataObject.size()) return;
  if (column == "Collumn1")
    nsMutaryOfDataObject[row].hostName = value;
  else if (column == "Collumn2")
    nsMutaryOfDataObject[row].hostFullPath = value;
}

InstallPlan HostsListController::PlanInstall(const std::string& sourceFolder,
                                             const std::vector<tableDataObject>& plugins, InstallMethod method) const {
  InstallPlan plan;
  InstallCommand& cmd = plan.command;
  const bool sourceUsable = IsUsableFolder(sourceFolder);
  auto missing = [&](const std::string& what) {
    LogToSystem("FILE WAS REPLACED OR REMOVED");
    const std::string note = "'" + what + "' is missing from '" + sourceFolder + "'; it is not installed.";
    if (std::find(plan.notes.begin(), plan.notes.end(), note) == plan.notes.end()) plan.notes.push_back(note);
  };
  // A product folder or "Common" into the maker folder entered.
  auto put = [&](const std::string& source, const std::string& name) {
    if (method == InstallMethod::Copy)
      cmd.CopyEntry(source, name);
    else
      cmd.LinkEntry(source, name);
  };
  std::vector<std::string> linked;
  bool commonLinked = false;

  for (const tableDataObject& host : nsMutaryOfDataObject) {
    // A row must name an existing folder by its absolute path: anything
    // else would put the maker folder wherever the command happens to run.
    if (!IsUsableFolder(host.hostFullPath)) {
      plan.notes.push_back("The plug-ins folder '" + host.hostFullPath + "' of " + host.hostName +
                           " is not an existing folder; nothing is installed there.");
      continue;
    }
    const std::string folder = WithoutTrailingSeparators(host.hostFullPath);
    const std::string dest = JoinPath(folder, kMakerFolderName);
    // The maker folder must be a folder of the plug-ins folder: through a
    // link the removals and links would land in whatever folder it points
    // to. The command checks this again itself, with its own rights.
    if (IsSymbolicLink(dest)) {
      plan.notes.push_back(LinkedMakerFolderText(dest));
      continue;
    }
    // A maker folder that is the shipped folder (or holds it, or lies in
    // it) would have its own products removed to link them to themselves.
    if (sourceUsable && FoldersOverlap(dest, sourceFolder)) {
      plan.notes.push_back("The folder '" + dest + "' of " + host.hostName +
                           " is the installer's own folder or holds it; nothing is installed there.");
      continue;
    }
    // The maker folder is made inside the command, so that a plug-ins
    // folder only an administrator may change gets it too.
    cmd.ChangesFolder(IsUsableFolder(dest) ? dest : folder);
    cmd.EnterMakerFolder(folder, kMakerFolderName);

    std::vector<const tableDataObject*> present;
    for (const tableDataObject& p : plugins) {
      // The installed version and an older bundle go only when there is a
      // new version to put in their place.
      if (!sourceUsable || !PathExists(JoinPath(sourceFolder, p.hostFullPath))) continue;
      cmd.RemoveEntry(p.hostFullPath);
      if (!p.pluginOldPath.empty()) cmd.RemoveEntry(p.pluginOldPath);
      present.push_back(&p);
    }
    for (const tableDataObject& p : plugins) {
      if (std::find(present.begin(), present.end(), &p) == present.end()) {
        missing(p.hostFullPath);
        continue;
      }
      put(JoinPath(sourceFolder, p.hostFullPath), p.hostFullPath);
      cmd.MarkNeeded();
      if (std::find(linked.begin(), linked.end(), p.hostFullPath) == linked.end()) linked.push_back(p.hostFullPath);
    }

    const std::string common = JoinPath(sourceFolder, kCommonFolderName);
    if (sourceUsable && PathExists(common)) {
      cmd.RemoveEntry(kCommonFolderName);
      put(common, kCommonFolderName);
      cmd.RemoveEntry(kConsoleBundleName);
      cmd.MarkNeeded();
      commonLinked = true;
    } else {
      missing(kCommonFolderName);
    }
  }

  // The console lives in "Common" now: a copy an older package left inside
  // a product folder goes, once "Common" (and the console with it) is
  // installed by this same command. These pieces come last, so a failure
  // before them leaves the shipped folder as it was.
  if (commonLinked) {
    for (const std::string& folder : linked) {
      const std::string product = JoinPath(sourceFolder, folder);
      const std::string console = JoinPath(product, kConsoleBundleName);
      if (!EntryExists(console)) continue;
      cmd.ChangesFolder(product);
      cmd.Remove(console);
    }
  }
  return plan;
}

InstallOutcome HostsListController::Install(const std::string& sourceFolder,
                                            const std::vector<tableDataObject>& plugins, InstallMethod method) const {
  InstallPlan plan = PlanInstall(sourceFolder, plugins, method);
  InstallOutcome outcome = RunInstallCommand(plan.command, NeedsAdministratorRights(plan.command));
  outcome.notes = plan.notes;
  return outcome;
}

}  // namespace installer
