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
 * The manifest is a key file with one group:
 *
 *     [Plug-in]
 *     Name=Zephyra                 the name users and actions call it by
 *     Kind=filter                  filter (entry PluginMain) or automation
 *                                  (entry AutoPluginMain); filter when absent
 *     Modes=rgb8;rgb16;grey8;grey16;lab8;lab16
 *                                  the image modes a filter accepts; the host
 *                                  refuses to run it on any other
 *     Event=20aaaca7-3fdf-4855-9bfe-93aa9e773cc0
 *                                  the string identifier of the filter's
 *                                  event in the action system (optional)
 *     Library=Zephyra.so           the code inside Contents/ (optional; the
 *                                  bundle's name + ".so" when absent)
 *
 * The host looks for bundles in its plug-ins folders and their sub-folders,
 * loads a plug-in's library the first time it is used (with its symbols
 * kept local to it) and keeps it loaded until the host exits.
 *
 * The file location of a plug-in is the absolute path of its bundle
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
