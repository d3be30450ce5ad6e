/*
 * ActionReferenceSuite.h - naming layers and documents.
 *
 * A reference is a chain of parts, innermost first: "the current layer",
 * "layer 2 of document 1". Each Put appends one part naming an object of a
 * class by one form:
 *
 *   form                    Put                 meaning
 *   kHostFormEnumerated     PutEnumerated       kHostEnumOrdinal/kHostEnumTarget:
 *                                               the current layer or document
 *   kHostFormIndex          PutIndex            by position (below)
 *   kHostFormName           PutName             by name (first match)
 *   kHostFormIdentifier     PutIdentifier       by the host's identifier
 *
 * Positions: layers are counted from 0 at the bottom of the document's layer
 * stack; documents from 1 in the order they were opened. (The kHostKeyItemIndex
 * value a layer's properties report is its position + 1, and a document's
 * equals its position.)
 *
 * A reference made with Make is freed with Free. GetContainer gives a new
 * reference holding the parts after the first, or kHostErrNoSuchKey when the
 * first part is the last.
 */
#ifndef TVSDK_ACTION_REFERENCE_SUITE_H
#define TVSDK_ACTION_REFERENCE_SUITE_H

#include "tvsdk/ActionTypes.h"
#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

#define kHostActionReferenceSuiteName "ActionReference Suite"
#define kHostActionReferenceSuiteVersion 2

#define kHostFormEnumerated HOST_FOURCC('f', 'E', 'n', 'm')
#define kHostFormIndex HOST_FOURCC('f', 'I', 'd', 'x')
#define kHostFormName HOST_FOURCC('f', 'N', 'a', 'm')
#define kHostFormIdentifier HOST_FOURCC('f', 'I', 'd', 'n')

typedef struct HostActionReferenceSuite {
  HostStatus (*Make)(HostActionReference* reference);
  HostStatus (*Free)(HostActionReference reference);

  HostStatus (*PutEnumerated)(HostActionReference reference, HostTypeID classID, HostTypeID enumType, HostTypeID value);
  HostStatus (*PutIndex)(HostActionReference reference, HostTypeID classID, uint32_t index);
  HostStatus (*PutName)(HostActionReference reference, HostTypeID classID, const char* name);
  HostStatus (*PutIdentifier)(HostActionReference reference, HostTypeID classID, uint32_t identifier);

  /* The first part of the reference. */
  HostStatus (*GetForm)(HostActionReference reference, HostTypeID* form);
  HostStatus (*GetDesiredClass)(HostActionReference reference, HostTypeID* classID);
  HostStatus (*GetEnumerated)(HostActionReference reference, HostTypeID* enumType, HostTypeID* value);
  HostStatus (*GetIndex)(HostActionReference reference, uint32_t* index);
  HostStatus (*GetName)(HostActionReference reference, char* buffer, uint32_t bufferSize);
  HostStatus (*GetIdentifier)(HostActionReference reference, uint32_t* identifier);
  HostStatus (*GetContainer)(HostActionReference reference, HostActionReference* container);
} HostActionReferenceSuite;

TVSDK_EXTERN_C_END

#endif /* TVSDK_ACTION_REFERENCE_SUITE_H */
