/*
 * DescriptorParameters.h - settings a filter receives from and gives back to
 * the host's action system.
 *
 * The filter record carries a HostDescriptorParameters record on every call.
 *
 * On entry to Start:
 *   playInfo    kHostPlayShowDialog: the user wants the dialog (an interactive
 *               run, or a replay with the dialog); kHostPlaySilent: run with
 *               the descriptor's settings without a dialog; kHostPlayDefault:
 *               no preference.
 *   descriptor  the recorded settings of the step being replayed, or null.
 *               Read it with HostActionDescriptorSuite::HandleToDescriptor
 *               (which copies it) or with the read procedures below.
 *
 * On return from Start:
 *   descriptor  the settings to record for this run (made with
 *               HostActionDescriptorSuite::AsHandle), or null for none. The
 *               host takes the handle over. A plug-in that replaces the handle
 *               it was given disposes of the old one with the handle procs;
 *               the host also reclaims any it left behind.
 *   recordInfo  how the recorded step wants to be replayed (kHostRecord...).
 *
 * The read and write procedures are the older, entry-by-entry form of the
 * same descriptor; new plug-ins use the action-descriptor suite.
 */
#ifndef TVSDK_DESCRIPTOR_PARAMETERS_H
#define TVSDK_DESCRIPTOR_PARAMETERS_H

#include "tvsdk/ActionTypes.h"
#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

typedef struct HostReadDescriptorOpaque* HostReadDescriptorRef;
typedef struct HostWriteDescriptorOpaque* HostWriteDescriptorRef;

/* Entry-by-entry reading. openReadDescriptorProc takes the descriptor handle
 * and a zero-terminated array of the keys the plug-in understands (advisory:
 * every entry is delivered, in the descriptor's order). getKeyProc returns 0
 * when no entry is left; otherwise it fills key and type, and the matching
 * get procedure reads that entry's value. A getter of the wrong type gives
 * kHostErrNoSuchKey. closeReadDescriptorProc ends the read and returns 0. */
typedef struct HostReadDescriptorProcs {
  int16_t version;   /* kHostReadDescriptorProcsVersion */
  int16_t numProcs;  /* kHostReadDescriptorProcsCount */
  HostReadDescriptorRef (*openReadDescriptorProc)(HostHandle descriptor, const HostKeyID* keyArray);
  int16_t (*closeReadDescriptorProc)(HostReadDescriptorRef reader);
  HostBool (*getKeyProc)(HostReadDescriptorRef reader, HostKeyID* key, HostTypeID* type, int32_t* flags);
  int16_t (*getIntegerProc)(HostReadDescriptorRef reader, int32_t* value);
  int16_t (*getFloatProc)(HostReadDescriptorRef reader, double* value);
  int16_t (*getUnitFloatProc)(HostReadDescriptorRef reader, HostTypeID* unit, double* value);
  int16_t (*getBooleanProc)(HostReadDescriptorRef reader, HostBool* value);
  int16_t (*getEnumeratedProc)(HostReadDescriptorRef reader, HostTypeID* enumType, HostTypeID* value);
  /* UTF-8 text, NUL-terminated, cut to bufferSize - 1 bytes. */
  int16_t (*getTextProc)(HostReadDescriptorRef reader, char* buffer, int32_t bufferSize);
} HostReadDescriptorProcs;

#define kHostReadDescriptorProcsVersion 1
#define kHostReadDescriptorProcsCount 9

/* Entry-by-entry writing: open, put entries, close into a descriptor handle
 * (which the plug-in stores in HostDescriptorParameters::descriptor). */
typedef struct HostWriteDescriptorProcs {
  int16_t version;   /* kHostWriteDescriptorProcsVersion */
  int16_t numProcs;  /* kHostWriteDescriptorProcsCount */
  HostWriteDescriptorRef (*openWriteDescriptorProc)(void);
  int16_t (*closeWriteDescriptorProc)(HostWriteDescriptorRef writer, HostHandle* descriptor);
  int16_t (*putIntegerProc)(HostWriteDescriptorRef writer, HostKeyID key, int32_t value);
  int16_t (*putFloatProc)(HostWriteDescriptorRef writer, HostKeyID key, double value);
  int16_t (*putUnitFloatProc)(HostWriteDescriptorRef writer, HostKeyID key, HostTypeID unit, double value);
  int16_t (*putBooleanProc)(HostWriteDescriptorRef writer, HostKeyID key, HostBool value);
  int16_t (*putEnumeratedProc)(HostWriteDescriptorRef writer, HostKeyID key, HostTypeID enumType, HostTypeID value);
  int16_t (*putTextProc)(HostWriteDescriptorRef writer, HostKeyID key, const char* text);
} HostWriteDescriptorProcs;

#define kHostWriteDescriptorProcsVersion 1
#define kHostWriteDescriptorProcsCount 8

typedef struct HostDescriptorParameters {
  int16_t descriptorParametersVersion;  /* kHostDescriptorParametersVersion */
  int16_t playInfo;                     /* kHostPlay... */
  int16_t recordInfo;                   /* kHostRecord... */
  HostHandle descriptor;
  const HostWriteDescriptorProcs* writeDescriptorProcs;
  const HostReadDescriptorProcs* readDescriptorProcs;
} HostDescriptorParameters;

#define kHostDescriptorParametersVersion 1

TVSDK_EXTERN_C_END

#endif /* TVSDK_DESCRIPTOR_PARAMETERS_H */
