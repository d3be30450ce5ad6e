/*
 * PluginsSuite.h - what the host knows about a loaded plug-in.
 *
 * A plug-in is delivered as a bundle folder:
 *
 *     <Name>.plugin/
 *       Contents/
 *         manifest.ini      what the host reads before loading (name, kind,
 *                           accepted image modes, event identifier)
 *         <Name>.so         the code
 *         Resources/        the plug-in's own files
 *
 * The file specification of a plug-in is the absolute path of its bundle
 * folder (".../<Name>.plugin", without a trailing slash). A plug-in finds its
 * resources from there.
 */
#ifndef TVSDK_PLUGINS_SUITE_H
#define TVSDK_PLUGINS_SUITE_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostPluginsSuiteName "Plug-ins Suite"
#define kHostPluginsSuiteVersion 4

#define kHostFileSpecPathSize 4096

/* A file or folder: an absolute UTF-8 path, NUL-terminated. */
typedef struct HostFileSpec {
  char path[kHostFileSpecPathSize];
} HostFileSpec;

typedef struct HostPluginsSuite {
  /* The bundle folder of the plug-in. kHostErrParam for an unknown reference
   * or a null spec; kHostErrBufferTooSmall when the path does not fit. */
  HostStatus (*GetPluginFileSpecification)(HostPluginRef plugin, HostFileSpec* spec);

  /* The name the plug-in's manifest declares, owned by the host and valid
   * while the plug-in is loaded. */
  HostStatus (*GetPluginName)(HostPluginRef plugin, const char** name);
} HostPluginsSuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_PLUGINS_SUITE_H */
