/*
 * HandleProcs.h - host-owned memory blocks.
 *
 * A handle is a resizable block of memory that the host allocates and owns.
 * Descriptors travel between host and plug-in as handles (see
 * DescriptorParameters.h and ActionDescriptorSuite.h); their contents are the
 * host's own serialised form and are read only through the suites.
 *
 * The host frees every handle it made for a plug-in call that is still alive
 * when the call ends, except the descriptor handle it takes back from the
 * descriptor parameters.
 */
#ifndef TVSDK_HANDLE_PROCS_H
#define TVSDK_HANDLE_PROCS_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

typedef struct HostHandleProcs {
  int16_t version;   /* kHostHandleProcsVersion */
  int16_t numProcs;  /* number of function pointers that follow */

  /* A new handle of size bytes (zero-filled), or null when memory is short. */
  HostHandle (*newProc)(int32_t size);

  /* Frees a handle. Null is ignored. */
  void (*disposeProc)(HostHandle handle);

  /* Size in bytes; 0 for null or unknown handles. */
  int32_t (*getSizeProc)(HostHandle handle);

  /* Resizes, keeping the leading contents; new bytes are zero. */
  int16_t (*setSizeProc)(HostHandle handle, int32_t newSize);

  /* The address of the contents, valid until unlockProc or a resize. */
  void* (*lockProc)(HostHandle handle);

  void (*unlockProc)(HostHandle handle);
} HostHandleProcs;

#define kHostHandleProcsVersion 1
#define kHostHandleProcsCount 6

TVSDK_EXTERN_C_END

#endif /* TVSDK_HANDLE_PROCS_H */
