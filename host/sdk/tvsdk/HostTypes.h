/*
 * HostTypes.h - basic types shared by every part of the plug-in interface.
 *
 * The interface is plain C so that plug-ins can be written in C or C++.
 * Every structure is laid out by the platform's C compiler (x86-64 System V
 * ABI); a plug-in must be compiled with the same headers as the host.
 *
 * Conventions used throughout:
 *  - Coordinates are signed 32-bit pixels; rectangles exclude right and bottom.
 *  - Four-character codes are 32-bit unsigned integers whose bytes, from the
 *    most significant, are the four characters ('pdRw' == HOST_FOURCC('p','d','R','w')).
 *  - Functions of suites return HostStatus (0 on success). Callbacks in the
 *    filter record return a 16-bit code, because the filter entry point hands
 *    its result back to the host as 16 bits.
 *  - Text is UTF-8 unless a function says otherwise.
 */
#ifndef TVSDK_HOST_TYPES_H
#define TVSDK_HOST_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define TVSDK_EXTERN_C_BEGIN extern "C" {
#define TVSDK_EXTERN_C_END }
#else
#define TVSDK_EXTERN_C_BEGIN
#define TVSDK_EXTERN_C_END
#endif

/* Marks the symbols a plug-in library exports to the host (entry points and
 * the product globals); everything else should stay hidden. */
#define HOST_PLUGIN_EXPORT __attribute__((visibility("default")))

/* Four-character code from its characters, first character most significant. */
#define HOST_FOURCC(a, b, c, d)                                             \
  ((uint32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
              ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

TVSDK_EXTERN_C_BEGIN

typedef uint8_t HostBool;       /* 0 false, 1 true */
typedef int32_t HostStatus;     /* 0 success, otherwise a code of HostErrors.h */
typedef int32_t HostFixed;      /* 16.16 fixed point: 65536 is 1.0 */
typedef uint32_t HostKeyID;     /* key of a descriptor entry (four-character code) */
typedef uint32_t HostTypeID;    /* type, class, unit or event identifier */

#define HOST_FIXED_ONE ((HostFixed)65536)

/* A rectangle of pixels: left and top inclusive, right and bottom exclusive.
 * A rectangle with right <= left or bottom <= top is empty. */
typedef struct HostRect32 {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} HostRect32;

typedef struct HostPoint32 {
  int32_t h;  /* horizontal: column */
  int32_t v;  /* vertical: row */
} HostPoint32;

/* Identifies one loaded plug-in to the host. Opaque to plug-ins. */
typedef struct HostPluginOpaque* HostPluginRef;

/* A block of memory owned by the host, reached through HostHandleProcs
 * (HandleProcs.h). Descriptors travel between host and plug-in as handles. */
typedef struct HostHandleOpaque* HostHandle;

TVSDK_EXTERN_C_END

#endif /* TVSDK_HOST_TYPES_H */
