/*
 * PropertySuite.h - host properties a plug-in may read or change.
 *
 * A property is addressed by a signature, a key and an index. The host
 * answers these, all with signature kHostPropertySignature and index 0:
 *
 *  key                            get                         set
 *  kHostPropertyHighResolution    1 when the host draws on a  -
 *   ('HDPI')                      high-resolution display,
 *                                 else 0
 *  kHostPropertyWatchSuspension   current level               the level (0 or more):
 *   ('wtch')                                                  while above 0 the host
 *                                                             shows no busy cursor
 *
 * Every other property gives kHostErrUnknownProperty. Properties are simple
 * (an intptr_t); no property of this host has a complex (handle) value, so
 * complexProperty must be null when setting and is set to null when getting.
 *
 * The same function table is reached from the filter record
 * (HostFilterRecord::propertyProcs) and through the basic suite under
 * kHostPropertySuiteName.
 */
#ifndef TVSDK_PROPERTY_SUITE_H
#define TVSDK_PROPERTY_SUITE_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostPropertySuiteName "Property Suite"
#define kHostPropertySuiteVersion 1

#define kHostPropertySignature HOST_FOURCC('8', 'B', 'I', 'M')
#define kHostPropertyHighResolution HOST_FOURCC('H', 'D', 'P', 'I')
#define kHostPropertyWatchSuspension HOST_FOURCC('w', 't', 'c', 'h')

typedef struct HostPropertySuite {
  int16_t version;   /* kHostPropertySuiteVersion */
  int16_t numProcs;  /* 2 */

  int16_t (*getPropertyProc)(uint32_t signature, uint32_t key, int32_t index,
                             intptr_t* simpleProperty, HostHandle* complexProperty);

  int16_t (*setPropertyProc)(uint32_t signature, uint32_t key, int32_t index,
                             intptr_t simpleProperty, HostHandle complexProperty);
} HostPropertySuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_PROPERTY_SUITE_H */
