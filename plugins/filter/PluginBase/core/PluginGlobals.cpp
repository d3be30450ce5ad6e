/*
 * Defines the per-call state that RunPluginMain refreshes, and two helpers that check the pointers
 * for null before reading through them.
 */
#include "core/PluginMain.h"

TARVELLO_NS_BEGIN

HostFilterRecord* gFilterRecord = nullptr;
HostAboutRecord* gAboutRecord = nullptr;
int16_t* gResult = nullptr;
HostPluginRef gPlugInRef = nullptr;
HostFileSpec gPlugInFSRef{};
bool gHDPIAware = false;
bool gUseCarbon = false;
CApplication* gApplication = nullptr;

bool IsLABMode() {
  return gFilterRecord && (gFilterRecord->imageMode == kHostModeLab || gFilterRecord->imageMode == kHostModeLab16);
}

void ReportHostResult(int16_t code) {
  // The first nonzero code stays; later ones are dropped.
  if (gResult && code != 0 && *gResult == 0) *gResult = code;
}

TARVELLO_NS_END
