// Files shipped inside the plug-in bundle: <Name>.plugin/Contents/Resources/.
//
// The bundle folder is found from the plug-in's own code (the shared object
// lies in <Name>.plugin/Contents/); a host or a test may set it explicitly.
#pragma once

#include <cairo.h>

#include <string>

#include "core/FrameworkNamespace.h"

TARVELLO_NS_BEGIN

class CPluginBundle {
 public:
  // The bundle folder, or "" when the code is not inside a bundle and no
  // folder was set.
  static std::string GetPath();
  // Overrides the folder found from the code ("" returns to that).
  static void SetPath(const std::string& bundlePath);
  // <bundle>/Contents/Resources/<name>, or "" without a bundle.
  static std::string GetResourcePath(const char* name);
  // The folder that holds the bundle, or "" without a bundle.
  static std::string GetParentFolder();
};

// The bundle folder (what the other resource functions read from), or ""
// when the plug-in's location is unknown.
std::string LoadPluginBundle();

// The PNG resource of that name as an image surface that the caller releases
// with cairo_surface_destroy; null when the bundle or the resource is missing
// or the file is not a PNG image. Decoded images are cached per path.
cairo_surface_t* GetBundleImage(const char* name);

// Forgets every cached image (tests replace bundle files).
void ClearBundleImageCache();

TARVELLO_NS_END
