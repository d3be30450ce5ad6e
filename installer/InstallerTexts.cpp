/*
 * Builds the wording that depends on what is being installed. A non-empty singleProduct names that
 * product in the sentence; an empty one selects the general plug-in wording, and the summary then
 * lists the chosen plug-ins. The functions only join strings, except that the build-folder note
 * first looks at the disk.
 */
#include "InstallerTexts.h"

#include "InstallerPlaces.h"

namespace installer {

std::string HostsPageTitle(const std::string& singleProduct) {
  if (!singleProduct.empty()) return " Choose the host(s) in which to install the " + singleProduct;
  return " Choose the host(s) in which to install the plug-in(s) ";
}

std::string HostsPageLabel(const std::string& singleProduct) {
  if (!singleProduct.empty()) return " Installer will install the " + singleProduct + " in the following host(s).";
  return " Installer will install plug-in(s) in the following host(s).";
}

std::string SummaryPageLabel(const std::string& singleProduct) {
  if (!singleProduct.empty()) return " Installer will install the " + singleProduct + " for the selected host(s). ";
  return " Installer will install the specified plug-in(s) for the selected host(s). ";
}

std::string SummaryText(const std::string& singleProduct, const std::vector<tableDataObject>& plugins,
                        const std::vector<tableDataObject>& hosts) {
  std::string s = "By clicking \"Install\"";
  if (!singleProduct.empty()) {
    s += " button you will install the " + singleProduct + " ";
  } else {
    s += plugins.size() == 1 ? " button you will install the following plugin: "
                             : " button you will install the following plugins: ";
    s += "\n";
    // Plug-ins and hosts share one row type, so a plug-in's display name sits in hostName.
    for (const tableDataObject& p : plugins) s += "    " + p.hostName + "\n";
  }
  s += hosts.size() > 1 ? "for the following hosts: \n" : "for the following host: \n";
  for (const tableDataObject& h : hosts) s += "    " + h.hostName + "\n";
  return s;
}

// The text has no full stop, so the caller can set it into a sentence of its own. Copies do not
// depend on the build folder afterwards, so the warning about links is left out for them.
std::string BuildTreeNote(const std::string& sourceFolder, bool copies) {
  if (!IsInBuildTree(sourceFolder)) return "";
  std::string note = "the products are installed from the build folder '" + sourceFolder + "'";
  if (!copies)
    note +=
        ": the links made point into it, and the hosts lose the plug-ins when the build is cleaned or deleted "
        "(make install installs them where links last; --copy copies them)";
  return note;
}

}  // namespace installer
