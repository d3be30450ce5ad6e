#include "CommandLine.h"

#include <cstdio>
#include <cstring>

#include "InstallerPlaces.h"

namespace installer {

namespace {

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void Error(const std::string& text) { std::fprintf(stderr, "tarvello-installer: error: %s\n", text.c_str()); }
void Note(const std::string& text) { std::fprintf(stderr, "tarvello-installer: %s\n", text.c_str()); }

}  // namespace

const char* UsageText() {
  return "usage: tarvello-installer [--default-plugin FOLDER] [--source DIR]\n"
         "       tarvello-installer --list [--default-plugin FOLDER] [--source DIR]\n"
         "       tarvello-installer --install [PRODUCT...] [--host DIR]... [--source DIR]\n"
         "\n"
         "Links the Tarvello plug-ins that lie beside the installer, and their shared\n"
         "\"Common\" folder, into a \"Tarvello\" folder inside each host's plug-ins folder.\n"
         "Without --list or --install it opens the installer's window.\n"
         "\n"
         "  --list                 the products beside the installer and the hosts found\n"
         "  --install [PRODUCT...] install the products named by folder or display name\n"
         "                         (every product beside the installer when none is named)\n"
         "  --host DIR             a host's plug-ins folder (may be repeated; default: the\n"
         "                         hosts whose paths files are in ~/.config)\n"
         "  --source DIR           the folder holding the product folders (default: the\n"
         "                         installer's own folder)\n"
         "  --default-plugin FOLDER  offer this product alone (as the defaultPlugin setting)\n"
         "  --help                 this text\n"
         "\n"
         "Administrator rights are asked for (through pkexec) only when a folder to\n"
         "change is not yours to write.\n"
         "Exit codes: 0 installed, 1 the install failed or was not authorised,\n"
         "2 a bad command line or nothing to install.\n";
}

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool listing = false, installing = false;
  auto value = [&](int& i, const char* option) -> std::string {
    if (i + 1 >= argc) {
      line.error = std::string(option) + " needs a value";
      return "";
    }
    return argv[++i];
  };
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h")
      line.mode = CommandLine::Mode::Help;
    else if (a == "--list")
      listing = true;
    else if (a == "--install")
      installing = true;
    else if (a == "--host")
      line.hosts.push_back(value(i, "--host"));
    else if (a == "--source")
      line.source = value(i, "--source");
    else if (a == "--default-plugin") {
      line.defaultPlugin = value(i, "--default-plugin");
      line.defaultPluginGiven = true;
    } else if (a.size() > 1 && a[0] == '-')
      line.error = "unknown option " + a;
    else if (installing)
      line.products.push_back(a);
    else
      line.error = "unexpected argument '" + a + "'";
  }
  if (!line.error.empty() || line.mode == CommandLine::Mode::Help) return line;
  if (listing && installing)
    line.error = "--list and --install cannot be combined";
  else if (listing)
    line.mode = CommandLine::Mode::List;
  else if (installing)
    line.mode = CommandLine::Mode::Install;
  else if (!line.hosts.empty())
    line.error = "--host needs --install";
  return line;
}

InstallerSetup SetupFor(const CommandLine& line) {
  InstallerSetup s;
  s.sourceFolder = line.source.empty() ? InstallerFolder() : AbsolutePath(line.source);
  s.preferencesFolder = UserPreferencesFolder();
  s.defaultPlugin =
      line.defaultPluginGiven ? line.defaultPlugin : DefaultPluginSetting(s.preferencesFolder, s.sourceFolder);
  return s;
}

int ListProductsAndHosts(const InstallerSetup& setup) {
  PluginsListController plc(setup.sourceFolder);
  plc.initTable(setup.defaultPlugin);
  HostsListController hlc;
  hlc.initTable(setup.preferencesFolder);
  std::printf("products in '%s':\n", setup.sourceFolder.c_str());
  for (const tableDataObject& p : plc.rows()) std::printf("  %s\t%s\n", p.hostFullPath.c_str(), p.hostName.c_str());
  if (plc.singleProduct()) std::printf("single product: %s\n", plc.defaultPluginName().c_str());
  std::printf("hosts:\n");
  for (const tableDataObject& h : hlc.rows()) std::printf("  %s\t%s\n", h.hostName.c_str(), h.hostFullPath.c_str());
  return kExitOK;
}

int InstallFromCommandLine(const InstallerSetup& setup, const CommandLine& line) {
  PluginsListController plc(setup.sourceFolder);
  plc.initTable(setup.defaultPlugin);
  std::vector<tableDataObject> products;
  if (line.products.empty()) {
    products = plc.pluginsForInstall();
    if (products.empty()) {
      Error("no product lies in '" + setup.sourceFolder + "'");
      return kExitUsage;
    }
  }
  for (const std::string& name : line.products) {
    const tableDataObject* found = nullptr;
    for (const tableDataObject& p : plc.rows())
      if (AsciiLower(p.hostFullPath) == AsciiLower(name) || AsciiLower(p.hostName) == AsciiLower(name)) found = &p;
    if (!found) {
      Error("the product '" + name + "' is not in '" + setup.sourceFolder + "' (see --list)");
      return kExitUsage;
    }
    bool twice = false;
    for (const tableDataObject& p : products) twice = twice || p == *found;
    if (!twice) products.push_back(*found);
  }

  HostsListController hlc;
  if (line.hosts.empty()) {
    hlc.initTable(setup.preferencesFolder);
    if (hlc.rows().empty()) {
      Error("no host was found in '" + setup.preferencesFolder + "'; name a plug-ins folder with --host DIR");
      return kExitUsage;
    }
  }
  for (const std::string& h : line.hosts) {
    const std::string folder = AbsolutePath(h);
    if (!IsUsableFolder(folder)) {
      Error("the plug-ins folder '" + h + "' is not an existing folder");
      return kExitUsage;
    }
    hlc.addRow(folder);
  }

  const InstallOutcome o = hlc.Install(setup.sourceFolder, products);
  for (const std::string& n : o.notes) Note(n);
  if (!o.succeeded()) {
    Error(o.message);
    if (!o.output.empty()) std::fprintf(stderr, "%s\n", o.output.c_str());
    return o.result == InstallOutcome::Result::NothingToInstall ? kExitUsage : kExitInstallFailed;
  }
  for (const tableDataObject& h : hlc.rows()) {
    if (!IsUsableFolder(h.hostFullPath)) continue;
    for (const tableDataObject& p : products)
      std::printf("installed %s into '%s'\n", p.hostName.c_str(), JoinPath(h.hostFullPath, kMakerFolderName).c_str());
  }
  return kExitOK;
}

}  // namespace installer
