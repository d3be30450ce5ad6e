#include "core/PluginMain.h"

#include <cstring>
#include <memory>

#include "core/Application.h"
#include "core/ApplicationFunction.h"
#include "core/HostResult.h"
#include "core/HostSuites.h"
#include "core/ImagePSDataProvider.h"
#include "core/PSPluginApplication.h"
#include "core/ProductIdentity.h"
#include "engine/ColorTables.h"
#include "tvsdk/HostErrors.h"

TARVELLO_NS_BEGIN

namespace {

// The film-grain product also needs the colour work buffers.
constexpr bool kColorTablesWithBuffers = TARVELLO_PRODUCT == TARVELLO_PRODUCT_GRAIN;

void ReadHostProperties() {
  // Set on every call: a host that does not answer (or refuses the suite)
  // draws at one pixel per point, whatever an earlier call was told.
  gHDPIAware = false;
  const HostPropertySuite* property = sPSProperty.Get();
  intptr_t hdpi = 0;
  HostHandle complex = nullptr;
  gHDPIAware = property->getPropertyProc &&
               property->getPropertyProc(kHostPropertySignature, kHostPropertyHighResolution, 0, &hdpi, &complex) == 0 &&
               hdpi != 0;
  gUseCarbon = false;

  const HostPluginsSuite* plugins = sSPPlugins.Get();
  HostFileSpec spec{};
  if (plugins->GetPluginFileSpecification && plugins->GetPluginFileSpecification(gPlugInRef, &spec) == 0)
    std::memcpy(&gPlugInFSRef, &spec, sizeof(spec));
}

// Creates the application and its product object and initialises them;
// the application owns the product object once Init has stored it.
void CreateApplication() {
  gApplication = new CPSPluginApplication();
  CApplicationFunction* function = NewApplicationFunction(gApplication);
  try {
    gApplication->Init(function);
  } catch (...) {
    if (gApplication->GetFunction() != function) delete function;
    throw;
  }
}

void DeleteApplication() {
  CApplication* application = gApplication;
  gApplication = nullptr;
  delete application;
}

void DoStart() {
  if (gFilterRecord->progressProc) gFilterRecord->progressProc(0, 100);
  const HostPropertySuite* property = sPSProperty.Get();
  if (property->setPropertyProc)
    property->setPropertyProc(kHostPropertySignature, kHostPropertyWatchSuspension, 0, 1, nullptr);

  CreateLAB2YCrCbCTables(kColorTablesWithBuffers);
  try {
    CreateApplication();
    if (!gApplication->Run()) *gResult = kHostErrUserCancelled;
  } catch (...) {
    DeleteLAB2YCrCbCTables();
    throw;
  }
  DeleteLAB2YCrCbCTables();
}

// About shows the About dialog. The about record carries no image: the
// application is built without a data provider, so no pixel is read and no
// profile is built.
void DoAbout() {
  CreateApplication();
  gApplication->About();
}

void Dispatch(int16_t selector) {
  switch (selector) {
    case kFilterSelectorAbout:
      DoAbout();
      break;
    case kFilterSelectorPrepare:
      gFilterRecord->bufferSpace = 0;
      gFilterRecord->maxSpace = 0;
      break;
    case kFilterSelectorStart:
      DoStart();
      break;
    case kFilterSelectorContinue:
      CImagePSDataProvider::ClearRequests(gFilterRecord);
      break;
    case kFilterSelectorParameters:
    case kFilterSelectorFinish:
    default:
      break;
  }
}

}  // namespace

// The body of the exported entry point: nothing thrown inside a call
// escapes to the host; the failure reaches it as the call's result code.
void RunPluginMain(int16_t selector, void* record, int16_t* result) {
  const bool about = selector == kFilterSelectorAbout;
  gFilterRecord = about ? nullptr : static_cast<HostFilterRecord*>(record);
  gAboutRecord = about ? static_cast<HostAboutRecord*>(record) : nullptr;
  gResult = result;
  sSPBasic = nullptr;
  gPlugInRef = nullptr;
  std::memset(&gPlugInFSRef, 0, sizeof(gPlugInFSRef));

  int16_t failure = 0;
  if (record) {
    if (about) {
      sSPBasic = gAboutRecord->basicSuite;
      gPlugInRef = gAboutRecord->plugInRef;
    } else {
      sSPBasic = gFilterRecord->basicSuite;
      gPlugInRef = gFilterRecord->plugInRef;
    }
    try {
      ReadHostProperties();
      Dispatch(selector);
    } catch (...) {
      failure = HostResultFromCurrentException();
    }
  } else if (selector >= kFilterSelectorAbout && selector <= kFilterSelectorFinish) {
    failure = kHostErrParam;  // a call without its record
  }

  if (gApplication) {
    // A failure inside the run: the colour tables are already freed.
    try {
      DeleteApplication();
    } catch (...) {
      if (!failure) failure = HostResultFromCurrentException();
    }
  }
  ReleaseAllSuites();
  if (failure && result) *result = failure;
  sSPBasic = nullptr;
}

TARVELLO_NS_END

extern "C" HOST_PLUGIN_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result) {
  (void)data;
  TARVELLO_NS::RunPluginMain(selector, record, result);
}
