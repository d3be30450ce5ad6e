/*
 * HostErrors.h - result codes of the plug-in interface.
 *
 * 16-bit codes (negative) are what the filter entry point writes to its result
 * and what the filter record's callbacks return. Suite functions return 32-bit
 * HostStatus values: either one of the 16-bit codes or a four-character code.
 *
 * A plug-in that ends a call with a result other than 0 tells the host the
 * call failed; kHostErrUserCancelled means the user cancelled and is not
 * reported as an error.
 */
#ifndef TVSDK_HOST_ERRORS_H
#define TVSDK_HOST_ERRORS_H

#include "tvsdk/HostTypes.h"

/* Success. */
#define kHostNoError ((int16_t)0)

/* The user cancelled the operation (a dialog, or a long run). */
#define kHostErrUserCancelled ((int16_t)-128)

/* A parameter was out of range, a pointer was null, or a request was
 * inconsistent with the image (a rectangle outside the filter area, a plane
 * that does not exist). */
#define kHostErrParam ((int16_t)-50)

/* The host could not allocate the memory a request needs. */
#define kHostErrMemoryFull ((int16_t)-108)

/* A required parameter is missing (for example, a null output pointer). */
#define kHostErrMissingParameter ((int16_t)-1715)

/* A descriptor entry asked for does not exist, or has another type. */
#define kHostErrNoSuchKey ((int16_t)-1716)

/* A property the host does not know, or cannot set. */
#define kHostErrUnknownProperty ((int16_t)-1717)

/* The image mode, depth or the operation is not supported by the host. */
#define kHostErrUnsupported ((int16_t)-1718)

/* A buffer handed to the host is too small for the result. */
#define kHostErrBufferTooSmall ((int16_t)-1719)

/* A handle, descriptor or reference that the host did not make, or that was
 * already freed. */
#define kHostErrBadObject ((int16_t)-1720)

/* A suite the host does not provide under that name and version. The caller
 * receives no suite pointer. */
#define kHostErrUnknownSuite ((HostStatus)HOST_FOURCC('S', 'u', 'N', 'a'))

/* A suite was released more often than it was acquired. */
#define kHostErrSuiteNotHeld ((HostStatus)HOST_FOURCC('S', 'u', 'N', 'h'))

/* Raised by plug-in code that needs the basic suite when the host gave none. */
#define kHostErrNoBasicSuite ((HostStatus)HOST_FOURCC('P', 'a', 'r', 'm'))

/* An event the host does not know how to play, or an automation request the
 * host does not support. */
#define kHostErrUnknownEvent ((HostStatus)HOST_FOURCC('E', 'v', 'N', 'k'))

#endif /* TVSDK_HOST_ERRORS_H */
