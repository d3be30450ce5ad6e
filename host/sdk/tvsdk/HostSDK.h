/*
 * HostSDK.h - the whole plug-in interface in one include.
 *
 *   HostTypes.h              basic types, rectangles, four-character codes
 *   HostErrors.h             result codes
 *   FilterEntry.h            filter entry point, selectors, about record
 *   FilterRecord.h           the filter record, image modes, padding
 *   DescriptorParameters.h   action recording and replay of a filter
 *   HandleProcs.h            host memory blocks
 *   PixelMap.h               pixels drawn by the host
 *   BasicSuite.h             acquiring and releasing suites
 *   PropertySuite.h          host properties
 *   PluginsSuite.h           the plug-in's own bundle
 *   ColorSpaceSuite.h        RGB, HSL and Lab conversion
 *   ActionTypes.h            descriptor, reference and event vocabulary
 *   ActionDescriptorSuite.h  building and reading descriptors
 *   ActionReferenceSuite.h   naming layers and documents
 *   ActionControlSuite.h     playing and observing events
 *   AutomationEntry.h        automation entry point
 */
#ifndef TVSDK_HOST_SDK_H
#define TVSDK_HOST_SDK_H

#include "tvsdk/HostTypes.h"
#include "tvsdk/HostErrors.h"
#include "tvsdk/FilterEntry.h"
#include "tvsdk/FilterRecord.h"
#include "tvsdk/DescriptorParameters.h"
#include "tvsdk/HandleProcs.h"
#include "tvsdk/PixelMap.h"
#include "tvsdk/BasicSuite.h"
#include "tvsdk/PropertySuite.h"
#include "tvsdk/PluginsSuite.h"
#include "tvsdk/ColorSpaceSuite.h"
#include "tvsdk/ActionTypes.h"
#include "tvsdk/ActionDescriptorSuite.h"
#include "tvsdk/ActionReferenceSuite.h"
#include "tvsdk/ActionControlSuite.h"
#include "tvsdk/AutomationEntry.h"

#endif /* TVSDK_HOST_SDK_H */
