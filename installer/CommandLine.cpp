/*
 * Turns the program's arguments into a mode and a setup, and carries out the listing and the
 * install without a window. ParseCommandLine comes first, and its error and mode decide what may
 * follow. SetupFor then settles the folders, the default product and the method, and
 * ListProductsAndHosts or InstallFromCommandLine works from that setup and returns an exit code.
 * The constant texts at the top feed UsageText and ManPageText, so a change there reaches both.
 * Listings go to standard output, errors and notes to standard error.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "DidYouMean.h"
#include "HelpFormatting.h"
#include "InstallerPlaces.h"
#include "InstallerTexts.h"

namespace installer {

namespace {

using plughost::HelpTerm;

struct OptionSpec {
  const char* name;   // without the leading dashes
  const char* value;  // the value's name in the help, or nullptr for a switch
  const char* help;
};

// ParseCommandLine compares option names in its own chain of branches and reads this table only to
// suggest a name for a mistyped option. A row added here without a branch there would appear in
// the help and still be refused as unknown.
const OptionSpec kOptions[] = {
    {"list", nullptr,
     "show the products the installer offers, the folder it installs them from, and the hosts found; install "
     "nothing"},
    {"install", "[PRODUCT...]",
     "install the products named, by short name (Zephyra, Lustrova, Kestrix), display name or folder name, in any "
     "letter case; every product offered when none is named"},
    {"host", "DIR",
     "install into this plug-ins folder (may be repeated; default: the hosts whose paths files are in ~/.config)"},
    {"copy", nullptr,
     "copy the products into the hosts' folders instead of linking them, so that they no longer need the folder "
     "they were installed from"},
    {"source", "DIR",
     "install the product folders that lie in DIR (default: <prefix>/lib/tarvello/Installer for an installer in "
     "<prefix>/bin, else the installer's own folder)"},
    {"default-plugin", "FOLDER", "offer this product alone (as the defaultPlugin setting)"},
    {"help", nullptr, "show this help"},
};

const char* const kUsages[] = {
    "[--default-plugin FOLDER] [--source DIR] [--copy]",
    "--list [--default-plugin FOLDER] [--source DIR]",
    "--install [PRODUCT...] [--host DIR]... [--source DIR] [--copy]",
};

// The line breaks are part of the text, because UsageText prints it as it stands.
const char* const kDescription =
    "Installs the Tarvello plug-ins into the hosts' plug-ins folders: a folder\n"
    "\"Tarvello\" inside each host's plug-ins folder gets a link to each chosen\n"
    "product's folder and to the shared \"Common\" folder (with --copy, a copy of\n"
    "them), and older versions found there are removed. Without --list or\n"
    "--install it opens the installer's window.\n"
    "\n"
    "An installed installer (make install) installs the products installed with\n"
    "it, from <prefix>/lib/tarvello/Installer, so the hosts keep working when the\n"
    "build folder is cleaned or deleted; run from a build folder it says that its\n"
    "links point into it. Administrator rights are asked for (through pkexec)\n"
    "only when a folder to change is not yours to write.\n";

// The numbers repeat kExitOK, kExitInstallFailed and kExitUsage as text, so they have to change
// together with those constants.
const HelpTerm kExitCodes[] = {
    {"0", "installed"},
    {"1", "the install failed or was not authorised"},
    {"2", "a bad command line, or nothing to install"},
};

// Used by the manual page alone; UsageText does not print it.
const HelpTerm kFiles[] = {
    {"<prefix>/lib/tarvello/Installer",
     "the product folders and Common of an installed installer (<prefix>/bin/tarvello-installer), links to the "
     "bundles in <prefix>/lib/tarvello/Plug-ins"},
    {"$XDG_CONFIG_HOME/plughost Paths",
     "the plug-ins folder of plughost (default ~/.config/plughost Paths), written by plughost; each host's paths "
     "file names its plug-ins folder"},
    {"$XDG_CONFIG_HOME/Tarvello/Installer.ini",
     "defaultPlugin= in the group [Installer] makes the installer offer that product alone; an Installer.ini "
     "beside the product folders does the same"},
};

const char* kEnvironmentText = "the folder of the hosts' paths files and of Installer.ini (default ~/.config)";

void Error(const std::string& text) { std::fprintf(stderr, "tarvello-installer: error: %s\n", text.c_str()); }
void Note(const std::string& text) { std::fprintf(stderr, "tarvello-installer: %s\n", text.c_str()); }

// The row "host" with the value "DIR" gives "  --host DIR"; the switch "copy" gives "  --copy".
std::string OptionHead(const OptionSpec& o) {
  return std::string("  --") + o.name + (o.value ? std::string(" ") + o.value : "");
}

}  // namespace

std::string UsageText() {
  std::string text;
  // The text is empty only on the first pass, so the first form gets "usage: " and the later ones
  // seven spaces, the same width, which lines up the program names.
  for (const char* usage : kUsages)
    text += std::string(text.empty() ? "usage: " : "       ") + "tarvello-installer " + usage + "\n";
  text += "\n" + std::string(kDescription) + "\noptions:\n";
  for (const OptionSpec& o : kOptions) text += plughost::HelpLine(OptionHead(o), o.help, 28);
  text += "\nexit codes:\n";
  for (const HelpTerm& t : kExitCodes) text += plughost::TermLine(t, 5);
  return text;
}

std::string ManPageText(const std::string& version) {
  using plughost::Roff;
  // Wording fixed in this function carries its roff escapes already, while the version and the
  // table texts are passed through plughost's roff helpers.
  std::string m = ".TH TARVELLO\\-INSTALLER 1 \"\" \"tarvello\\-installer " + Roff(version) + "\" \"User Commands\"\n";
  m += ".SH NAME\ntarvello\\-installer \\- install the Tarvello plug-ins into the hosts' plug\\-ins folders\n";
  m += ".SH SYNOPSIS\n";
  for (const char* usage : kUsages) m += ".B tarvello\\-installer\n" + Roff(usage) + "\n.br\n";
  m += ".SH DESCRIPTION\n" + plughost::RoffParagraphs(kDescription);
  m += ".SH OPTIONS\n";
  for (const OptionSpec& o : kOptions) {
    // .BI sets its arguments in bold and italic by turns and joins them without a space. The
    // quotes therefore enclose a trailing space after the option name, so that "--host" and "DIR"
    // stay apart.
    if (o.value)
      m += ".TP\n.BI \"\\-\\-" + Roff(o.name) + " \" " + Roff(o.value) + "\n";
    else
      m += ".TP\n.B \\-\\-" + Roff(o.name) + "\n";
    m += Roff(o.help) + "\n";
  }
  m += ".SH EXIT STATUS\n" + plughost::RoffTerms(kExitCodes, std::size(kExitCodes));
  const HelpTerm environment[] = {{"XDG_CONFIG_HOME", kEnvironmentText}};
  m += ".SH ENVIRONMENT\n" + plughost::RoffTerms(environment, std::size(environment));
  m += ".SH FILES\n" + plughost::RoffTerms(kFiles, std::size(kFiles));
  m += ".SH SEE ALSO\n.BR plughost (1)\n";
  return m;
}

// Options may come in any order, but a product name counts only after --install: "--install
// Zephyra --copy" is accepted, while "Zephyra --install" ends with "unexpected argument
// 'Zephyra'". A caller has to look at error before it uses the other fields.
CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  bool listing = false, installing = false;
  // Takes the next argument as the option's value and moves the loop's own index past it, which is
  // why i is a reference. When no argument is left it sets the error and returns an empty string,
  // which still lands in the option's field.
  auto value = [&](int& i, const char* option) -> std::string {
    if (i + 1 >= argc) {
      line.error = std::string(option) + " needs a value";
      return "";
    }
    return argv[++i];
  };
  // The loop ends at the first error, so a later argument cannot overwrite its message.
  for (int i = 1; i < argc && line.error.empty(); ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h")
      line.mode = CommandLine::Mode::Help;
    else if (a == "--list")
      listing = true;
    else if (a == "--install")
      installing = true;
    else if (a == "--copy")
      line.copy = true;
    else if (a == "--host")
      line.hosts.push_back(value(i, "--host"));
    else if (a == "--source")
      line.source = value(i, "--source");
    else if (a == "--default-plugin") {
      line.defaultPlugin = value(i, "--default-plugin");
      // Recorded apart from the value, so that an empty name given on purpose still overrides the
      // settings in SetupFor.
      line.defaultPluginGiven = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone "-" does not get here; it is treated as a plain word. The names get their dashes
      // back because they are compared with the argument as it was typed.
      std::vector<std::string> names;
      for (const OptionSpec& o : kOptions) names.push_back(std::string("--") + o.name);
      line.error = "unknown option " + a + plughost::DidYouMean(a, names);
    } else if (installing)
      line.products.push_back(a);
    else
      line.error = "unexpected argument '" + a + "'";
  }
  // Help skips the checks of combinations below, so "--help --list --install" is no error. An
  // error met in the loop is still returned along with the Help mode.
  if (!line.error.empty() || line.mode == CommandLine::Mode::Help) return line;
  // Checked after the loop, so the order in which the options were given does not matter. With
  // neither command and no --host, the mode stays Window.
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
  // The path has to be absolute: it becomes part of the link targets, and a relative target would
  // be looked up from the maker folder that holds the link. An empty --source counts as not given.
  s.sourceFolder = line.source.empty() ? DefaultSourceFolder() : AbsolutePath(line.source);
  s.preferencesFolder = UserPreferencesFolder();
  // The settings are looked up with both folders, so those must be filled in before this.
  s.defaultPlugin =
      line.defaultPluginGiven ? line.defaultPlugin : DefaultPluginSetting(s.preferencesFolder, s.sourceFolder);
  s.method = line.copy ? InstallMethod::Copy : InstallMethod::Link;
  return s;
}

// Changes nothing on disk, and returns success even when no product or host was found.
int ListProductsAndHosts(const InstallerSetup& setup) {
  PluginsListController plc(setup.sourceFolder);
  plc.initTable(setup.defaultPlugin);
  HostsListController hlc;
  hlc.initTable(setup.preferencesFolder);
  const std::string buildTree = BuildTreeNote(setup.sourceFolder, setup.method == InstallMethod::Copy);
  if (!buildTree.empty()) Note(buildTree);
  std::printf("products in '%s':\n", setup.sourceFolder.c_str());
  // In a product row hostFullPath is the folder's name inside the source folder, while in a host
  // row it is the path of the plug-ins folder. A tab separates the two fields for scripts.
  for (const tableDataObject& p : plc.rows()) std::printf("  %s\t%s\n", p.hostFullPath.c_str(), p.hostName.c_str());
  if (plc.singleProduct()) std::printf("single product: %s\n", plc.defaultPluginName().c_str());
  std::printf("hosts:\n");
  for (const tableDataObject& h : hlc.rows()) std::printf("  %s\t%s\n", h.hostName.c_str(), h.hostFullPath.c_str());
  return kExitOK;
}

// Names and folders from the command line are all checked before Install runs, so one mistyped
// product or --host folder ends with kExitUsage and no change made.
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
    const tableDataObject* found = plc.findShown(name);
    if (!found) {
      Error("the product '" + name + "' is not in '" + setup.sourceFolder + "'" +
            plughost::DidYouMean(name, plc.shownNames()) + " (see --list)");
      return kExitUsage;
    }
    // One product can be named twice, say by its short name and its folder name. It must enter the
    // list once: PlanInstall removes old entries before it adds the new ones, so with --copy a
    // second cp would find the first copy and put another inside it.
    bool twice = false;
    for (const tableDataObject& p : products) twice = twice || p == *found;
    if (!twice) products.push_back(*found);
  }

  HostsListController hlc;
  // Folders given with --host replace the hosts found in the preferences folder; they are not
  // added to them.
  if (line.hosts.empty()) {
    hlc.initTable(setup.preferencesFolder);
    if (hlc.rows().empty()) {
      Error("no host was found in '" + setup.preferencesFolder + "'; name a plug-ins folder with --host DIR");
      return kExitUsage;
    }
  }
  for (const std::string& h : line.hosts) {
    // The absolute path is checked and stored, while the message below quotes the folder as the
    // user typed it.
    const std::string folder = AbsolutePath(h);
    if (!IsUsableFolder(folder)) {
      Error("the plug-ins folder '" + h + "' is not an existing folder");
      return kExitUsage;
    }
    hlc.addRow(folder);
  }

  const std::string buildTree = BuildTreeNote(setup.sourceFolder, setup.method == InstallMethod::Copy);
  if (!buildTree.empty()) Note(buildTree);
  const InstallOutcome o = hlc.Install(setup.sourceFolder, products, setup.method);
  // Notes are shown on success too, because an install can succeed with some rows or products left
  // out.
  for (const std::string& n : o.notes) Note(n);
  if (!o.succeeded()) {
    Error(o.message);
    if (!o.output.empty()) std::fprintf(stderr, "%s\n", o.output.c_str());
    // An install that had nothing to do counts as a usage error (2); refused rights, a missing
    // pkexec and a failed command all give 1.
    return o.result == InstallOutcome::Result::NothingToInstall ? kExitUsage : kExitInstallFailed;
  }
  const char* verb = setup.method == InstallMethod::Copy ? "copied" : "installed";
  for (const tableDataObject& h : hlc.rows()) {
    const std::string dest = JoinPath(h.hostFullPath, kMakerFolderName);
    // Rows the plan left out (their notes said why) got nothing.
    if (!IsUsableFolder(h.hostFullPath) || IsSymbolicLink(dest)) continue;
    for (const tableDataObject& p : products) std::printf("%s %s into '%s'\n", verb, p.hostName.c_str(), dest.c_str());
  }
  return kExitOK;
}

}  // namespace installer
