// The texts the installer shows: the page titles and labels, the summary of
// what an install will do, and the alerts.
#pragma once

#include <string>
#include <vector>

#include "tableDataObject.h"

namespace installer {

inline constexpr const char* kNoPluginSelected = "No Plug-in is selected. Please select a Plug-in to install.";
inline constexpr const char* kNoHostSelected = "No Host is selected. Please select a Host.";
inline constexpr const char* kConfirmCancel = "Are you sure want to terminate the installation";

// The plug-ins page (the normal flow only). Its texts begin with a blank
// as those of the other pages do, so that all pages line up.
inline constexpr const char* kPluginsPageTitle = " Choose the plug-in(s) to install";
inline constexpr const char* kPluginsPageLabel =
    " These plug-ins lie beside the installer. Untick the ones you do not want to install.";

// The hosts and summary pages. singleProduct is the display name of the one
// product a single-product installer installs, or "" in the normal flow.
std::string HostsPageTitle(const std::string& singleProduct);
std::string HostsPageLabel(const std::string& singleProduct);
std::string SummaryPageLabel(const std::string& singleProduct);

// What the install will do: the products, then the hosts, one per line.
std::string SummaryText(const std::string& singleProduct, const std::vector<tableDataObject>& plugins,
                        const std::vector<tableDataObject>& hosts);

// What installing from a build folder means for the hosts: "the products
// are installed from the build folder '...'" and, for links, that they
// break with the build; "" when the folder is not in a build tree.
std::string BuildTreeNote(const std::string& sourceFolder, bool copies);

}  // namespace installer
