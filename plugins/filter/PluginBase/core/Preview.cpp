/*
 * Draws identifiers from the shared generator; the shift leaves 0 to 32767.
 */
#include "core/Preview.h"

#include "core/RandomGenerator.h"

TARVELLO_NS_BEGIN

CPreview::CPreview() { SetId(CRandomGenerator::Shared().Next() >> 16); }

TARVELLO_NS_END
