/*
 * ActionControlSuite.h - playing events and listening to them.
 *
 * Events are named two ways: a 32-bit type identifier, used in calls, and a
 * string identifier, used in files and manifests. Built-in events have fixed
 * type identifiers (kHostEventDuplicate "duplicate", kHostEventSet "set",
 * kHostEventSelect "select", kHostEventDelete "delete"); a filter's event is
 * the string identifier its manifest declares (for example
 * "20aaaca7-3fdf-4855-9bfe-93aa9e773cc0"), for which the host hands out a
 * type identifier that stays the same for the life of the process.
 *
 * The built-in events and their descriptors (kHostKeyNull names the object
 * the event acts on, by a reference; see ActionReferenceSuite.h):
 *
 *   event      kHostKeyNull   further keys              what it does
 *   duplicate  a layer        kHostKeyTo: its own        copies the layer (pixels,
 *                             document (the default),    transparency, opacity)
 *                             kHostKeyVersion,           directly above it and makes
 *                             kHostKeyName: text         the copy the current layer
 *   duplicate  a document     kHostKeyName: text         copies the document with all
 *                                                        its layers as a new document,
 *                                                        which becomes current
 *   set        a layer        kHostKeyTo: object of      sets the layer's opacity (unit
 *                             kHostClassLayer holding    float in kHostUnitPercent,
 *                             kHostKeyOpacity and/or     0..100) and/or name
 *                             kHostKeyName
 *   select     a layer or                                makes it the current layer
 *              a document                                (of its document) or document
 *   delete     a layer or                                removes the layer (not a
 *              a document                                document's last one) or closes
 *                                                        the document
 *
 * A copy without a name, or with an empty one, is named "<name> copy"; a
 * document opened from a file is named after the file. A reference that
 * names nothing, a value out of range or a key of the wrong
 * type fails with kHostErrParam and changes nothing; duplicating a layer into
 * another document fails with kHostErrUnsupported. The result descriptor of
 * duplicate holds the copy's kHostKeyItemIndex.
 *
 * Play runs one event on the current document: a filter event runs the filter
 * with the given descriptor (or none) and the given play option; built-in
 * events act on the layers and documents named by their references. It
 * returns 0 on success, kHostErrUserCancelled when the user cancelled, or an
 * error. *result receives a descriptor describing the outcome (for a filter,
 * the settings it recorded; for a play that failed, why, as the text
 * kHostKeyFailureText), which the caller frees; it may be null.
 *
 * Get reads the properties of the object a reference names into a new
 * descriptor (for layers and documents: kHostKeyItemIndex, kHostKeyName, ...).
 *
 * Listeners: after every event that completes successfully (one the user ran,
 * a replayed step, or one a plug-in played, listeners' own plays included) the
 * host calls every listener registered for that event's type identifier or
 * for kHostEventClassAll, with the event, the descriptor that describes the
 * event (for a filter, the settings it recorded in that run), options 0 and
 * the listener's data. Listeners run on the host's main thread and may call
 * Play themselves. A cancelled or failed event notifies nobody.
 */
#ifndef TVSDK_ACTION_CONTROL_SUITE_H
#define TVSDK_ACTION_CONTROL_SUITE_H

#include "tvsdk/ActionTypes.h"
#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostActionControlSuiteName "ActionControl Suite"
#define kHostActionControlSuiteVersion 2

typedef void (*HostNotifyProc)(HostTypeID event, HostActionDescriptor descriptor, int32_t options, void* data);

typedef struct HostActionControlSuite {
  /* options: kHostPlayShowDialog or kHostPlaySilent. */
  HostStatus (*Play)(HostActionDescriptor* result, HostTypeID event, HostActionDescriptor descriptor, int32_t options);
  HostStatus (*Get)(HostActionDescriptor* result, HostActionReference reference);

  HostStatus (*StringIDToTypeID)(const char* stringID, HostTypeID* typeID);
  /* The string identifier, NUL-terminated; kHostErrBufferTooSmall when it
   * does not fit, kHostErrUnknownEvent for a type identifier never handed out. */
  HostStatus (*TypeIDToStringID)(HostTypeID typeID, char* buffer, uint32_t bufferSize);

  /* One listener per plug-in and event class; adding it again replaces it. */
  HostStatus (*AddNotify)(HostPluginRef plugin, HostTypeID eventClass, HostNotifyProc proc, void* data);
  /* kHostErrParam when the plug-in has no listener for that class. */
  HostStatus (*RemoveNotify)(HostPluginRef plugin, HostTypeID eventClass);
} HostActionControlSuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_ACTION_CONTROL_SUITE_H */
