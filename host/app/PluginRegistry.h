// Plug-in bundles: finding them in the plug-ins folders, reading their
// manifests, and loading their code.
//
// A bundle is a folder <Name>.plugin with Contents/manifest.ini (a key file,
// group [Plug-in]) and the library Contents/<Name>.so. The host reads the
// manifest without loading anything; the library is opened (RTLD_LOCAL) the
// first time the plug-in is used and stays loaded for the life of the process.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Document.h"
#include "tvsdk/AutomationEntry.h"
#include "tvsdk/FilterEntry.h"

namespace plughost {

enum class PluginKind { Filter, Automation };

struct Manifest {
  std::string name;
  PluginKind kind = PluginKind::Filter;
  std::vector<std::pair<ColorMode, int>> modes;  // accepted modes and depths
  std::string eventID;                           // may be empty
  std::string library;                           // file name inside Contents/
  std::string userGuide;                         // file name beside the bundle, or ""
  // What the filter says about the images it takes, so that the host can
  // weigh a run before it reads the image (MemoryBudget.h): the largest
  // width and height it filters (MaxImageSide; 0: any), and its working
  // memory in bytes per pixel of an 8-bit RGB image (MemoryPerPixel).
  int32_t maxImageSide = 0;
  double memoryPerPixel = 0;
};

// Parses a manifest file. Throws HostFailure(kExitPluginLoad) naming the fault.
Manifest ReadManifest(const std::string& path, const std::string& bundleName);

// "rgb8", "grey16", ... as manifests and messages spell them.
std::string ModeSpelling(ColorMode mode, int depth);

class Plugin {
 public:
  Plugin(Manifest manifest, std::string bundlePath);

  const Manifest& manifest() const { return manifest_; }
  const std::string& name() const { return manifest_.name; }
  const std::string& bundlePath() const { return bundlePath_; }
  std::string libraryPath() const;
  bool accepts(ColorMode mode, int depth) const;
  std::string acceptedModes() const;

  // Gives the plug-in an entry point linked into the host program instead of
  // a library of its own (built-in plug-ins and the host's tests).
  void attachEntry(HostFilterEntryProc entry);
  void attachAutomationEntry(HostAutomationEntryProc entry);

  // Opens the library and finds the entry point of its kind.
  // Throws HostFailure(kExitPluginLoad) with the loader's reason.
  void load();
  bool loaded() const { return handle_ != nullptr || filterEntry_ != nullptr || automationEntry_ != nullptr; }
  HostFilterEntryProc filterEntry() const { return filterEntry_; }
  HostAutomationEntryProc automationEntry() const { return automationEntry_; }
  // The product identity a loaded filter exports beside its entry point
  // (ZephyraName, ZephyraPrefName, VersionName): its name, the short name
  // of its settings folder and its version; "" for what it does not export.
  struct ProductNames {
    std::string name, settingsName, version;
  };
  ProductNames productNames() const;

  // The per-plug-in slot passed as PluginMain's data argument.
  intptr_t* dataSlot() { return &data_; }

  HostPluginRef ref() { return reinterpret_cast<HostPluginRef>(this); }

 private:
  Manifest manifest_;
  std::string bundlePath_;
  void* handle_ = nullptr;
  HostFilterEntryProc filterEntry_ = nullptr;
  HostAutomationEntryProc automationEntry_ = nullptr;
  intptr_t data_ = 0;
};

struct BrokenBundle {
  std::string path;
  std::string reason;
};

class PluginRegistry {
 public:
  // Looks for bundles in each folder in turn (and in sub-folders, following
  // links, a few levels deep). A name found again later is ignored.
  void scan(const std::vector<std::string>& folders);

  const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }
  const std::vector<BrokenBundle>& broken() const { return broken_; }

  // By manifest name or bundle folder name, ignoring case.
  Plugin* find(const std::string& name) const;
  Plugin* findByEvent(const std::string& eventID) const;
  Plugin* fromRef(HostPluginRef ref) const;
  // The reason a bundle of that name could not be used, if there is one.
  const BrokenBundle* findBroken(const std::string& name) const;

  // Adds a plug-in directly (tests).
  Plugin* add(std::unique_ptr<Plugin> plugin);

 private:
  void scanFolder(const std::string& folder, int depth, std::vector<std::pair<uint64_t, uint64_t>>& seen);
  void addBundle(const std::string& path);

  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<BrokenBundle> broken_;
};

}  // namespace plughost
