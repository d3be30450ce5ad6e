// Holders of the host suites the framework uses.
//
// A holder acquires its suite through the basic suite of the running host
// call on first use and keeps it until ReleaseAllSuites, which the entry
// point calls at the end of every call, so every acquisition is balanced by
// a release within the call. A holder without a basic suite to ask raises
// CHostError('Parm'); a suite the host refuses raises the host's code.
#pragma once

#include <cstdint>

#include "core/FrameworkNamespace.h"
#include "tvsdk/ActionDescriptorSuite.h"
#include "tvsdk/BasicSuite.h"
#include "tvsdk/ColorSpaceSuite.h"
#include "tvsdk/PluginsSuite.h"
#include "tvsdk/PropertySuite.h"

TARVELLO_NS_BEGIN

class CHostSuiteHolder {
 public:
  CHostSuiteHolder(const char* name, int32_t version);
  ~CHostSuiteHolder();
  CHostSuiteHolder(const CHostSuiteHolder&) = delete;
  CHostSuiteHolder& operator=(const CHostSuiteHolder&) = delete;

  const char* GetName() const { return m_Name; }
  int32_t GetVersion() const { return m_Version; }
  // The code of the last failed acquisition, 0 after a success.
  HostStatus GetError() const { return m_Error; }
  bool IsHeld() const { return m_Suite != nullptr; }

  // The suite, acquired now when not held yet; throws on failure.
  const void* Acquire();
  // Like Acquire, but null (with the error kept) instead of throwing.
  const void* TryAcquire();
  // Gives the suite back through the basic suite when one is present.
  void Release();

 private:
  const char* m_Name;
  int32_t m_Version;
  const void* m_Suite = nullptr;
  HostStatus m_Error = 0;
};

template <class Suite>
class THostSuite : public CHostSuiteHolder {
 public:
  using CHostSuiteHolder::CHostSuiteHolder;
  const Suite* operator->() { return static_cast<const Suite*>(Acquire()); }
  const Suite* Get() { return static_cast<const Suite*>(Acquire()); }
  const Suite* TryGet() { return static_cast<const Suite*>(TryAcquire()); }
};

// The basic suite of the running host call (set by the entry point).
extern const HostBasicSuite* sSPBasic;

extern THostSuite<HostPropertySuite> sPSProperty;
extern THostSuite<HostActionDescriptorSuite> sPSActionDescriptor;
extern THostSuite<HostColorSpaceSuite> sPSColor;
extern THostSuite<HostPluginsSuite> sSPPlugins;

// Releases every held suite.
void ReleaseAllSuites();

TARVELLO_NS_END
