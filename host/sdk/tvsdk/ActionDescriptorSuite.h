/*
 * ActionDescriptorSuite.h - building and reading descriptors.
 *
 * A descriptor is an ordered list of entries; each key appears at most once.
 * Putting a key that exists replaces its value in place (the entry keeps its
 * position); a new key is appended. Getters fail with kHostErrNoSuchKey when
 * the key is absent or holds another type.
 *
 * Ownership: Make, HandleToDescriptor and GetObject give the caller a new
 * descriptor that it frees with Free. Put functions copy what they are given
 * (descriptors and references included); the caller still frees its own.
 * AsHandle makes a new host handle holding a copy of the descriptor.
 *
 * A null descriptor or output pointer gives kHostErrParam; a descriptor the
 * host did not make, or one already freed, gives kHostErrBadObject.
 */
#ifndef TVSDK_ACTION_DESCRIPTOR_SUITE_H
#define TVSDK_ACTION_DESCRIPTOR_SUITE_H

#include "tvsdk/ActionTypes.h"
#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostActionDescriptorSuiteName "ActionDescriptor Suite"
#define kHostActionDescriptorSuiteVersion 2

typedef struct HostActionDescriptorSuite {
  HostStatus (*Make)(HostActionDescriptor* descriptor);
  HostStatus (*Free)(HostActionDescriptor descriptor);

  /* Conversion to and from the handle form used by descriptor parameters.
   * HandleToDescriptor fails with kHostErrParam when the handle does not hold
   * a descriptor. */
  HostStatus (*HandleToDescriptor)(HostHandle handle, HostActionDescriptor* descriptor);
  HostStatus (*AsHandle)(HostActionDescriptor descriptor, HostHandle* handle);

  HostStatus (*GetCount)(HostActionDescriptor descriptor, uint32_t* count);
  /* The key of the entry at index (0 first), in the descriptor's order. */
  HostStatus (*GetKey)(HostActionDescriptor descriptor, uint32_t index, HostKeyID* key);
  HostStatus (*HasKey)(HostActionDescriptor descriptor, HostKeyID key, HostBool* hasKey);
  HostStatus (*GetType)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID* type);
  HostStatus (*Erase)(HostActionDescriptor descriptor, HostKeyID key);
  HostStatus (*Clear)(HostActionDescriptor descriptor);

  HostStatus (*PutInteger)(HostActionDescriptor descriptor, HostKeyID key, int32_t value);
  HostStatus (*GetInteger)(HostActionDescriptor descriptor, HostKeyID key, int32_t* value);

  HostStatus (*PutFloat)(HostActionDescriptor descriptor, HostKeyID key, double value);
  HostStatus (*GetFloat)(HostActionDescriptor descriptor, HostKeyID key, double* value);

  HostStatus (*PutUnitFloat)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID unit, double value);
  HostStatus (*GetUnitFloat)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID* unit, double* value);

  HostStatus (*PutBoolean)(HostActionDescriptor descriptor, HostKeyID key, HostBool value);
  HostStatus (*GetBoolean)(HostActionDescriptor descriptor, HostKeyID key, HostBool* value);

  /* UTF-8 text. GetStringLength gives the length in bytes without the
   * terminator; GetString copies it NUL-terminated and fails with
   * kHostErrBufferTooSmall (copying nothing) when bufferSize is not larger
   * than the length. */
  HostStatus (*PutString)(HostActionDescriptor descriptor, HostKeyID key, const char* text);
  HostStatus (*GetStringLength)(HostActionDescriptor descriptor, HostKeyID key, uint32_t* length);
  HostStatus (*GetString)(HostActionDescriptor descriptor, HostKeyID key, char* buffer, uint32_t bufferSize);

  HostStatus (*PutEnumerated)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID enumType, HostTypeID value);
  HostStatus (*GetEnumerated)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID* enumType, HostTypeID* value);

  /* Raw bytes (length 0 allowed). GetData copies exactly the entry's length
   * and fails with kHostErrBufferTooSmall when bufferSize is smaller. */
  HostStatus (*PutData)(HostActionDescriptor descriptor, HostKeyID key, int32_t length, const void* data);
  HostStatus (*GetDataLength)(HostActionDescriptor descriptor, HostKeyID key, int32_t* length);
  HostStatus (*GetData)(HostActionDescriptor descriptor, HostKeyID key, void* buffer, int32_t bufferSize);

  /* A nested descriptor of a class (for example a layer's properties). */
  HostStatus (*PutObject)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID classID, HostActionDescriptor value);
  HostStatus (*GetObject)(HostActionDescriptor descriptor, HostKeyID key, HostTypeID* classID, HostActionDescriptor* value);

  HostStatus (*PutReference)(HostActionDescriptor descriptor, HostKeyID key, HostActionReference reference);
  HostStatus (*GetReference)(HostActionDescriptor descriptor, HostKeyID key, HostActionReference* reference);
} HostActionDescriptorSuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_ACTION_DESCRIPTOR_SUITE_H */
