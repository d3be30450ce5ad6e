/*
 * ActionTypes.h - the vocabulary of the host's action system.
 *
 * An action step is an event (a filter run, a duplicate, a select, ...) with
 * a descriptor: an ordered set of entries, each a key, a type and a value.
 * Descriptors are built and read through the action-descriptor suite; objects
 * of the document (layers, documents) are named by references built with the
 * action-reference suite; events are played and observed with the
 * action-control suite.
 *
 * Descriptors and references are host objects: a plug-in makes them, hands
 * them to the host and frees them again. Nothing of them survives the call in
 * which they were made unless the plug-in keeps them on purpose.
 */
#ifndef TVSDK_ACTION_TYPES_H
#define TVSDK_ACTION_TYPES_H

#include "tvsdk/HostTypes.h"

TVSDK_EXTERN_C_BEGIN

typedef struct HostActionDescriptorOpaque* HostActionDescriptor;
typedef struct HostActionReferenceOpaque* HostActionReference;

/* Types of descriptor entries (HostActionDescriptorSuite::GetType). */
#define kHostTypeInteger HOST_FOURCC('l', 'o', 'n', 'g')     /* int32_t */
#define kHostTypeFloat HOST_FOURCC('d', 'o', 'u', 'b')       /* double */
#define kHostTypeUnitFloat HOST_FOURCC('u', 'n', 'f', 'l')   /* double with a unit */
#define kHostTypeBoolean HOST_FOURCC('b', 'o', 'o', 'l')
#define kHostTypeText HOST_FOURCC('T', 'E', 'X', 'T')        /* UTF-8 */
#define kHostTypeEnumerated HOST_FOURCC('e', 'n', 'u', 'm')  /* enumeration type + value */
#define kHostTypeRawData HOST_FOURCC('r', 'a', 'w', 'd')     /* bytes */
#define kHostTypeObject HOST_FOURCC('o', 'b', 'j', 'c')      /* class + descriptor */
#define kHostTypeReference HOST_FOURCC('r', 'e', 'f', 'r')   /* reference */

/* Units of unit floats. */
#define kHostUnitPercent HOST_FOURCC('#', 'P', 'r', 'c')
#define kHostUnitPixels HOST_FOURCC('#', 'P', 'x', 'l')
#define kHostUnitNone HOST_FOURCC('#', 'N', 'n', 'e')

/* Classes of document objects. */
#define kHostClassLayer HOST_FOURCC('L', 'y', 'r', ' ')
#define kHostClassDocument HOST_FOURCC('D', 'c', 'm', 'n')

/* The "ordinal, target" enumeration: the current layer or document. */
#define kHostEnumOrdinal HOST_FOURCC('O', 'r', 'd', 'n')
#define kHostEnumTarget HOST_FOURCC('T', 'r', 'g', 't')

/* Built-in events and their keys. */
#define kHostEventDuplicate HOST_FOURCC('D', 'p', 'l', 'c')  /* string id "duplicate" */
#define kHostEventSet HOST_FOURCC('s', 'e', 't', 'd')        /* string id "set" */
#define kHostEventSelect HOST_FOURCC('s', 'l', 'c', 't')     /* string id "select" */
#define kHostEventDelete HOST_FOURCC('D', 'l', 't', ' ')     /* string id "delete" */
#define kHostKeyNull HOST_FOURCC('n', 'u', 'l', 'l')         /* the target reference */
#define kHostKeyTo HOST_FOURCC('T', ' ', ' ', ' ')
#define kHostKeyName HOST_FOURCC('N', 'm', ' ', ' ')
#define kHostKeyVersion HOST_FOURCC('V', 'r', 's', 'n')
#define kHostKeyOpacity HOST_FOURCC('O', 'p', 'c', 't')
#define kHostKeyItemIndex HOST_FOURCC('I', 't', 'm', 'I')
/* In the result of a play that failed: why, as UTF-8 text for the user. */
#define kHostKeyFailureText HOST_FOURCC('F', 'l', 'T', 'x')

/* Event class that matches every event (HostActionControlSuite::AddNotify). */
#define kHostEventClassAll HOST_FOURCC('A', 'l', 'l', ' ')

/* How an event is played, and how a filter is told to run
 * (HostDescriptorParameters::playInfo, HostActionControlSuite::Play). */
#define kHostPlayDefault 0     /* no preference; the plug-in runs without a dialog */
#define kHostPlayShowDialog 1  /* show the plug-in's dialog, preloaded with the descriptor */
#define kHostPlaySilent 2      /* run with the descriptor's settings, no dialog */

/* How the host should replay a recorded step
 * (HostDescriptorParameters::recordInfo, set by the plug-in). */
#define kHostRecordDialogOptional 0  /* silent unless the user asks for the dialog */
#define kHostRecordDialogRequired 1  /* always show the dialog on replay */
#define kHostRecordDialogNone 2      /* the step has no dialog */

TVSDK_EXTERN_C_END

#endif /* TVSDK_ACTION_TYPES_H */
