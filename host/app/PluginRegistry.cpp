/*
 * Finds plug-in bundles, reads their manifests and loads their libraries on demand. A scan walks
 * the given folders in order and turns each bundle into a Plugin, or into a broken entry that
 * keeps the reason. It opens no library; load does that later and looks up the entry point for the
 * manifest's kind. Lookups run through the plug-ins in the order they were found, so the earlier
 * one wins where several match.
 */
#include "PluginRegistry.h"

#include <dlfcn.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "HostFailure.h"
#include "LetterCase.h"
#include "Terminal.h"

namespace plughost {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGroup = "Plug-in";
// The given folder is depth 0, so bundles are still found in folders four levels below it.
constexpr int kMaxScanDepth = 4;

// "Blur.plugin" gives "Blur"; a name that is nothing but the suffix is kept, so the result doesn't
// become empty.
std::string BundleName(const std::string& path) {
  std::string f = fs::path(path).filename().string();
  const std::string suffix = ".plugin";
  if (f.size() > suffix.size() && f.compare(f.size() - suffix.size(), suffix.size(), suffix) == 0)
    f.resize(f.size() - suffix.size());
  return f;
}

// The depth suffix is optional and case doesn't matter: "RGB16" is RGB at 16 bits, while "grey"
// and "grey8" both mean 8 bits. When the name is unknown, mode is left unset.
bool ParseMode(std::string s, ColorMode& mode, int& depth) {
  s = Lower(s);
  depth = 8;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "16") == 0) {
    depth = 16;
    s.resize(s.size() - 2);
  } else if (s.size() > 1 && s.back() == '8') {
    s.pop_back();
  }
  if (s == "grey" || s == "gray") mode = ColorMode::Grey;
  else if (s == "rgb") mode = ColorMode::RGB;
  else if (s == "lab") mode = ColorMode::Lab;
  else return false;
  return true;
}

}  // namespace

std::string ModeSpelling(ColorMode mode, int depth) {
  const char* m = mode == ColorMode::Grey ? "grey" : mode == ColorMode::RGB ? "rgb" : "lab";
  return std::string(m) + std::to_string(depth);
}

Manifest ReadManifest(const std::string& path, const std::string& bundleName) {
  // Only builds the exception. The key file is not freed automatically, so each path that throws
  // has to free kf first.
  auto fail = [&](const std::string& why) -> HostFailure {
    return HostFailure(kExitPluginLoad, "the plug-in manifest '" + path + "' " + why);
  };
  GKeyFile* kf = g_key_file_new();
  GError* err = nullptr;
  if (!g_key_file_load_from_file(kf, path.c_str(), G_KEY_FILE_NONE, &err)) {
    std::string why = err ? err->message : "cannot be read";
    g_clear_error(&err);
    g_key_file_free(kf);
    throw fail("cannot be read: " + why);
  }
  // A missing key and an empty value both give "", and a required key is refused in either case.
  auto str = [&](const char* key, bool required) -> std::string {
    gchar* v = g_key_file_get_string(kf, kGroup, key, nullptr);
    std::string s = v ? v : "";
    g_free(v);
    if (required && s.empty()) {
      g_key_file_free(kf);
      throw fail(std::string("has no ") + key + " in its [" + kGroup + "] group");
    }
    return s;
  };
  Manifest m;
  m.name = str("Name", true);
  std::string kind = Lower(str("Kind", false));
  if (kind.empty() || kind == "filter") m.kind = PluginKind::Filter;
  else if (kind == "automation") m.kind = PluginKind::Automation;
  else {
    g_key_file_free(kf);
    throw fail("has an unknown Kind '" + kind + "' (filter or automation)");
  }
  m.eventID = str("Event", false);
  m.library = str("Library", false);
  if (m.library.empty()) m.library = bundleName + ".so";
  // The name is joined to the bundle's Contents folder later, so it has to be a single file name.
  if (m.library.find('/') != std::string::npos || m.library == "." || m.library == "..") {
    g_key_file_free(kf);
    throw fail("names a Library outside its bundle");
  }
  m.userGuide = str("UserGuide", false);
  if (m.userGuide.find('/') != std::string::npos || m.userGuide == "." || m.userGuide == "..") {
    g_key_file_free(kf);
    throw fail("names a UserGuide outside the bundle's folder");
  }
  auto number = [&](const char* key, double max) {
    const std::string text = str(key, false);
    if (text.empty()) return 0.0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // Rejects text with no number, text after the number such as "12px", and values out of range.
    // The range test is written as a negation so that NaN, which fails every comparison, is
    // refused too.
    if (end == text.c_str() || *end || !(v >= 0 && v <= max)) {
      g_key_file_free(kf);
      throw fail("has an invalid " + std::string(key) + " '" + text + "'");
    }
    return v;
  };
  // The limit is the largest int32_t, so the cast cannot overflow; a fraction is cut off. A
  // missing key gives 0.
  m.maxImageSide = static_cast<int32_t>(number("MaxImageSide", 2147483647.0));
  m.memoryPerPixel = number("MemoryPerPixel", 1e6);
  gsize n = 0;
  gchar** modes = g_key_file_get_string_list(kf, kGroup, "Modes", &n, nullptr);
  std::string badMode;
  // The list is null when the key is missing, and the loop is then skipped.
  for (gsize i = 0; modes && i < n; ++i) {
    std::string s = modes[i];
    // For an entry of blanks only, the first call erases everything, and the second wraps round to
    // position 0 and leaves it empty.
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    if (s.empty()) continue;
    ColorMode cm;
    int depth;
    if (!ParseMode(s, cm, depth)) {
      // Remembered instead of thrown here, so that the list and the key file are freed first.
      badMode = s;
      break;
    }
    m.modes.emplace_back(cm, depth);
  }
  g_strfreev(modes);
  g_key_file_free(kf);
  if (!badMode.empty()) throw fail("lists an unknown mode '" + badMode + "' (grey8, grey16, rgb8, rgb16, lab8, lab16)");
  // An automation plug-in may leave Modes out.
  if (m.kind == PluginKind::Filter && m.modes.empty()) throw fail("lists no Modes");
  return m;
}

// ---------------------------------------------------------------- Plugin

Plugin::Plugin(Manifest manifest, std::string bundlePath)
    : manifest_(std::move(manifest)), bundlePath_(std::move(bundlePath)) {}

std::string Plugin::libraryPath() const { return (fs::path(bundlePath_) / "Contents" / manifest_.library).string(); }

// Mode and depth must match as a pair: listing rgb8 does not cover rgb16.
bool Plugin::accepts(ColorMode mode, int depth) const {
  return std::find(manifest_.modes.begin(), manifest_.modes.end(), std::make_pair(mode, depth)) != manifest_.modes.end();
}

std::string Plugin::acceptedModes() const {
  std::string s;
  for (const auto& [mode, depth] : manifest_.modes) {
    if (!s.empty()) s += ", ";
    s += ModeSpelling(mode, depth);
  }
  return s;
}

void Plugin::attachEntry(HostFilterEntryProc entry) { filterEntry_ = entry; }
void Plugin::attachAutomationEntry(HostAutomationEntryProc entry) { automationEntry_ = entry; }

void Plugin::load() {
  if (loaded()) return;
  std::string lib = libraryPath();
  std::error_code ec;
  if (!fs::is_regular_file(lib, ec))
    throw HostFailure(kExitPluginLoad, "cannot load the plug-in '" + name() + "': its library '" + lib + "' is missing");
  // Clears any older error, so that the message read after dlopen belongs to this call.
  dlerror();
  // RTLD_NOW makes missing functions fail here instead of in the middle of a run, and RTLD_LOCAL
  // keeps the library's symbols from being used to resolve those of libraries loaded later.
  void* h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    throw HostFailure(kExitPluginLoad, "cannot load the plug-in '" + name() + "': " + (e ? e : "unknown loader error"));
  }
  const char* entryName = manifest_.kind == PluginKind::Filter ? kHostFilterEntryName : kHostAutomationEntryName;
  void* sym = dlsym(h, entryName);
  if (!sym) {
    // The library stays mapped: unloading code that may have started threads
    // or registered handlers in its initialisers is not safe.
    throw HostFailure(kExitPluginLoad,
                      "cannot load the plug-in '" + name() + "': its library exports no " + entryName);
  }
  // Stored only once the entry point is known, so a failed load leaves the plug-in without a
  // handle.
  handle_ = h;
  if (manifest_.kind == PluginKind::Filter)
    filterEntry_ = reinterpret_cast<HostFilterEntryProc>(sym);
  else
    automationEntry_ = reinterpret_cast<HostAutomationEntryProc>(sym);
  Terminal::trace("loaded " + lib);
}

namespace {

// An exported `const wchar_t*` global of the library, as UTF-8.
std::string ExportedText(void* handle, const char* symbol) {
  // On Linux a null handle would make dlsym search the whole program instead of one library.
  if (!handle) return "";
  // dlsym gives the address of the variable, so the text pointer has to be read through it.
  auto* slot = static_cast<const wchar_t* const*>(dlsym(handle, symbol));
  if (!slot || !*slot) return "";
  std::string text;
  // The size limit stops the loop if the text is very long or has no end. It is tested before each
  // character, so the result may run a few bytes past 256.
  for (const wchar_t* c = *slot; *c && text.size() < 256; ++c) {
    char buf[6];
    const gint n = g_unichar_to_utf8(static_cast<gunichar>(*c), buf);
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace

Plugin::ProductNames Plugin::productNames() const {
  return {ExportedText(handle_, "ZephyraName"), ExportedText(handle_, "ZephyraPrefName"),
          ExportedText(handle_, "VersionName")};
}

// -------------------------------------------------------- PluginRegistry

void PluginRegistry::scan(const std::vector<std::string>& folders) {
  // Shared by all folders of one scan, so a folder listed twice or reached through a link is read
  // once.
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  for (const std::string& f : folders) {
    if (f.empty()) continue;
    std::error_code ec;
    if (!fs::is_directory(f, ec)) {
      Terminal::trace("plug-ins folder '" + f + "' does not exist");
      continue;
    }
    Terminal::trace("looking for plug-ins in '" + f + "'");
    scanFolder(f, 0, seen);
  }
}

void PluginRegistry::scanFolder(const std::string& folder, int depth,
                                std::vector<std::pair<uint64_t, uint64_t>>& seen) {
  struct stat st;
  // stat follows links, so a link and its target have the same device and inode.
  if (stat(folder.c_str(), &st) != 0) return;
  auto id = std::make_pair(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
  if (std::find(seen.begin(), seen.end(), id) != seen.end()) return;  // a link loop, or seen already
  seen.push_back(id);
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
       it.increment(ec))
    entries.push_back(it->path());
  // Directory order is arbitrary; sorting makes it repeatable which of two plug-ins with the same
  // name is kept.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    std::error_code e2;
    if (!fs::is_directory(p, e2)) continue;  // follows links
    // A bundle is not searched for further bundles, and folders whose names start with a dot are
    // skipped.
    if (p.extension() == ".plugin")
      addBundle(p.string());
    else if (depth < kMaxScanDepth && p.filename().string()[0] != '.')
      scanFolder(p.string(), depth + 1, seen);
  }
}

void PluginRegistry::addBundle(const std::string& path) {
  std::string name = BundleName(path);
  std::string manifest = (fs::path(path) / "Contents" / "manifest.ini").string();
  try {
    Manifest m = ReadManifest(manifest, name);
    // find also matches bundle names, so a plug-in named like an earlier bundle's folder is
    // ignored as well.
    if (Plugin* existing = find(m.name)) {
      Terminal::trace("ignoring '" + path + "': a plug-in named '" + m.name + "' was found first in '" +
                      existing->bundlePath() + "'");
      return;
    }
    Terminal::trace("found plug-in '" + m.name + "' in '" + path + "'");
    plugins_.push_back(std::make_unique<Plugin>(std::move(m), path));
  } catch (const HostFailure& f) {
    // One unusable bundle doesn't stop the scan; its reason is kept for findBroken.
    Terminal::trace(std::string("ignoring '") + path + "': " + f.what());
    broken_.push_back({path, f.what()});
  }
}

Plugin* PluginRegistry::find(const std::string& name) const {
  // A plug-in's own name goes before any bundle name, hence two passes. "blur" finds the plug-in
  // "Soft" in Blur.plugin only if no plug-in is itself named Blur.
  std::string n = Lower(name);
  for (const auto& p : plugins_)
    if (Lower(p->name()) == n) return p.get();
  for (const auto& p : plugins_)
    if (Lower(BundleName(p->bundlePath())) == n) return p.get();
  return nullptr;
}

Plugin* PluginRegistry::findByEvent(const std::string& eventID) const {
  // Plug-ins without an Event have an empty ID, and an empty search would match the first of them.
  if (eventID.empty()) return nullptr;
  for (const auto& p : plugins_)
    if (p->manifest().eventID == eventID) return p.get();
  return nullptr;
}

Plugin* PluginRegistry::fromRef(HostPluginRef ref) const {
  // The reference is only compared, so an unknown one gives null.
  for (const auto& p : plugins_)
    if (p->ref() == ref) return p.get();
  return nullptr;
}

// A broken bundle may have no readable name, so it is found by its folder's name.
const BrokenBundle* PluginRegistry::findBroken(const std::string& name) const {
  std::string n = Lower(name);
  for (const auto& b : broken_)
    if (Lower(BundleName(b.path)) == n) return &b;
  return nullptr;
}

// Doesn't check for a duplicate name. The returned pointer stays valid as the list grows, because
// the list holds pointers to the plug-ins.
Plugin* PluginRegistry::add(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return plugins_.back().get();
}

}  // namespace plughost
