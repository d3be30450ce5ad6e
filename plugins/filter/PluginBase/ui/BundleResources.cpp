/*
 * Locates the plug-in's bundle folder, builds resource paths below it and loads PNG resources
 * through a process-wide cache. Every path starts from GetPath, so a folder set by SetPath moves
 * all later lookups, images included, because the cache is keyed by full path.
 */
#include "ui/BundleResources.h"

#include "core/PluginMain.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>

TARVELLO_NS_BEGIN

namespace {

std::string& OverridePath() {
  static std::string path;
  return path;
}

// The bundle that holds this shared object: .../<Name>.plugin/Contents/<Name>.so.
std::string BundleOfThisCode() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&BundleOfThisCode), &info) || !info.dli_fname) return std::string();
  std::error_code ec;
  // Symbolic links are resolved first, so the folder checks below see the real location of the
  // shared object.
  std::filesystem::path so = std::filesystem::weakly_canonical(info.dli_fname, ec);
  if (ec) return std::string();
  std::filesystem::path contents = so.parent_path();
  if (contents.filename() != "Contents") return std::string();
  std::filesystem::path bundle = contents.parent_path();
  if (bundle.extension() != ".plugin") return std::string();
  return bundle.string();
}

std::map<std::string, cairo_surface_t*>& ImageCache() {
  static std::map<std::string, cairo_surface_t*> cache;
  return cache;
}

}  // namespace

std::string CPluginBundle::GetPath() {
  // The explicit folder wins over the host's path, which wins over the folder derived from the
  // code.
  if (!OverridePath().empty()) return OverridePath();
  // The location the host reported for the running call.
  if (gPlugInFSRef.path[0] != 0) return std::string(gPlugInFSRef.path);
  // Worked out once, on the first call that gets this far; an empty result is kept too.
  static const std::string fromCode = BundleOfThisCode();
  return fromCode;
}

void CPluginBundle::SetPath(const std::string& bundlePath) { OverridePath() = bundlePath; }

std::string CPluginBundle::GetResourcePath(const char* name) {
  std::string bundle = GetPath();
  if (bundle.empty() || !name || !*name) return std::string();
  return bundle + "/Contents/Resources/" + name;
}

std::string CPluginBundle::GetParentFolder() {
  std::string bundle = GetPath();
  if (bundle.empty()) return std::string();
  return std::filesystem::path(bundle).parent_path().string();
}

std::string LoadPluginBundle() { return CPluginBundle::GetPath(); }

cairo_surface_t* GetBundleImage(const char* name) {
  std::string path = CPluginBundle::GetResourcePath(name);
  if (path.empty()) return nullptr;
  auto& cache = ImageCache();
  auto it = cache.find(path);
  // A null entry records an earlier failure, so the file is not tried again until the cache is
  // cleared.
  if (it != cache.end()) return it->second ? cairo_surface_reference(it->second) : nullptr;
  cairo_surface_t* image = nullptr;
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) {
    image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(image);
      image = nullptr;
    }
  }
  // The cache keeps the reference from loading and the caller gets one of its own, so destroying
  // the returned surface leaves the cached image intact.
  cache[path] = image;
  return image ? cairo_surface_reference(image) : nullptr;
}

// Drops only the cache's references; surfaces that callers still hold stay valid.
void ClearBundleImageCache() {
  for (auto& entry : ImageCache())
    if (entry.second) cairo_surface_destroy(entry.second);
  ImageCache().clear();
}

TARVELLO_NS_END
