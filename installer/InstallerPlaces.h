// Where the installer finds what it installs and where it installs it: the
// folder it is shipped in (the product folders and "Common" lie beside the
// program), the user's preferences folder with the hosts' paths files and
// the installer's own settings, and the maker folder inside a host's
// plug-ins folder.
#pragma once

#include <string>

namespace installer {

// The window and alert title.
inline constexpr const char* kInstallerTitle = "Tarvello Plug-in Installer";
// The folder made inside each host's plug-ins folder.
inline constexpr const char* kMakerFolderName = "Tarvello";
// The shared folder beside the product folders.
inline constexpr const char* kCommonFolderName = "Common";
// The automation console's bundle, shipped in "Common"; older packages
// shipped it inside each product folder or installed it into the maker
// folder itself.
inline constexpr const char* kConsoleBundleName = "TarvelloPluginConsole.plugin";

// The folder that holds the running installer program ("" when the system
// cannot tell).
std::string InstallerFolder();

// The shipped folder of an installed installer: for <prefix>/bin, the
// folder <prefix>/lib/tarvello/Installer that `make install` fills with the
// product folders (links to the bundles in <prefix>/lib/tarvello/Plug-ins);
// "" when there is none.
std::string InstalledSourceFolder(const std::string& programFolder);

// Where the products lie by default: the installed shipped folder of an
// installed installer, otherwise the program's own folder (the build's
// Installer folder, or a folder the installer is shipped in).
std::string DefaultSourceFolder();

// Whether the folder lies in a build tree (its parent holds the build's
// CMakeCache.txt): links made to it break when the build is cleaned or
// deleted.
bool IsInBuildTree(const std::string& folder);

// folder + "/" + name, with exactly one separator between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// The path without separators at its end ("/" stays "/").
std::string WithoutTrailingSeparators(const std::string& path);

// An absolute path to an existing folder (links followed).
bool IsUsableFolder(const std::string& path);
// Something exists at the path, following links (a dangling link does not
// count).
bool PathExists(const std::string& path);
// Something exists at the path itself, a dangling link included.
bool EntryExists(const std::string& path);
// The entry at the path is a symbolic link (dangling or not).
bool IsSymbolicLink(const std::string& path);

// Whether one of the two folders is the other or lies inside it, links
// resolved (false when either does not exist).
bool FoldersOverlap(const std::string& a, const std::string& b);

// The path made absolute against the working folder, "." and ".."
// components resolved by name ("" stays "").
std::string AbsolutePath(const std::string& path);

// The preferences folder of the person at the console: when the installer
// runs as root for someone else (sudo, pkexec), that user's; otherwise
// $XDG_CONFIG_HOME, else ~/.config.
std::string UserPreferencesFolder();

// A host's paths file: the preferences folder, then the host name followed
// by " Paths".
std::string HostPathsFile(const std::string& preferencesFolder, const std::string& hostName);

// The "defaultPlugin" setting: the key defaultPlugin of the group
// [Installer] in <preferences>/Tarvello/Installer.ini, else in
// Installer.ini beside the product folders (how a single-product package
// names its product); "" when neither sets it.
std::string DefaultPluginSetting(const std::string& preferencesFolder, const std::string& sourceFolder);

}  // namespace installer
