// The host entry point and the per-call globals the framework reads.
//
// The host calls PluginMain with a selector for every step of a filter run.
// At the start of every call the entry point stores the call's records, the
// basic suite, the plug-in reference, the bundle's location and the host's
// high-resolution flag; at the end it releases every suite acquired during
// the call. All real work happens in Start, which builds the host-bound
// application around the product object, runs it and deletes it again.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "tvsdk/FilterEntry.h"
#include "tvsdk/FilterRecord.h"
#include "tvsdk/PluginsSuite.h"

TARVELLO_NS_BEGIN

class CApplication;
class CApplicationFunction;

// The filter record of the running call; null for About, whose record has
// none of the filter record's fields (gAboutRecord holds it instead).
extern HostFilterRecord* gFilterRecord;
extern HostAboutRecord* gAboutRecord;
// The host's result code of the running call.
extern int16_t* gResult;
extern HostPluginRef gPlugInRef;
// The plug-in bundle's location, refreshed on every call (empty path when
// the host could not tell it).
extern HostFileSpec gPlugInFSRef;
extern bool gHDPIAware;
extern bool gUseCarbon;
// The application of the running Start or About call; null otherwise.
extern CApplication* gApplication;

// True when the running filter record's image mode is Lab (8 or 16 bits).
bool IsLABMode();

// Every product supplies its product object here; the entry point creates it
// with the application as its argument and hands it to the application.
CApplicationFunction* NewApplicationFunction(CApplication* application);

// Writes a code to the host's result of the running call, unless the call
// already reports a failure.
void ReportHostResult(int16_t code);

TARVELLO_NS_END
