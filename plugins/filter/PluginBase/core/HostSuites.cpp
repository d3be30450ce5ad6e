/*
 * Acquires host suites on demand and gives them all back together. Each holder registers itself in
 * a shared list when constructed, asks sSPBasic for its suite on first use and caches the pointer;
 * ReleaseAllSuites walks the list. sSPBasic must be set before a suite is first used and stay
 * valid until the release.
 */
#include "core/HostSuites.h"

#include <algorithm>
#include <vector>

#include "core/HostResult.h"
#include "tvsdk/HostErrors.h"

TARVELLO_NS_BEGIN

namespace {
// Every holder, in construction order. Holders are statics of the bundle, so
// the list lives as long as the bundle stays loaded.
std::vector<CHostSuiteHolder*>& Holders() {
  // Being built on first use, the list exists before the first holder finishes construction, and
  // so outlives the static holders, whose destructors still erase from it.
  static std::vector<CHostSuiteHolder*> holders;
  return holders;
}
}  // namespace

const HostBasicSuite* sSPBasic = nullptr;

THostSuite<HostPropertySuite> sPSProperty(kHostPropertySuiteName, kHostPropertySuiteVersion);
THostSuite<HostActionDescriptorSuite> sPSActionDescriptor(kHostActionDescriptorSuiteName,
                                                          kHostActionDescriptorSuiteVersion);
THostSuite<HostColorSpaceSuite> sPSColor(kHostColorSpaceSuiteName, kHostColorSpaceSuiteVersion);
THostSuite<HostPluginsSuite> sSPPlugins(kHostPluginsSuiteName, kHostPluginsSuiteVersion);

CHostSuiteHolder::CHostSuiteHolder(const char* name, int32_t version) : m_Name(name), m_Version(version) {
  Holders().push_back(this);
}

CHostSuiteHolder::~CHostSuiteHolder() {
  auto& holders = Holders();
  holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

const void* CHostSuiteHolder::TryAcquire() {
  if (m_Suite) return m_Suite;
  if (!sSPBasic || !sSPBasic->AcquireSuite) {
    m_Error = static_cast<HostStatus>(kHostErrNoBasicSuite);
    return nullptr;
  }
  const void* suite = nullptr;
  const HostStatus status = sSPBasic->AcquireSuite(m_Name, m_Version, &suite);
  if (status != 0 || !suite) {
    // Success without a suite is given an error code too, so Acquire never throws 0.
    m_Error = status != 0 ? status : static_cast<HostStatus>(kHostErrUnknownSuite);
    return nullptr;
  }
  m_Error = 0;
  m_Suite = suite;
  return m_Suite;
}

const void* CHostSuiteHolder::Acquire() {
  const void* suite = TryAcquire();
  if (!suite) throw CHostError(m_Error);
  return suite;
}

void CHostSuiteHolder::Release() {
  if (m_Suite && sSPBasic && sSPBasic->ReleaseSuite) sSPBasic->ReleaseSuite(m_Name, m_Version);
  // The pointer is dropped even when no basic suite is present, so the next use acquires afresh.
  m_Suite = nullptr;
}

void ReleaseAllSuites() {
  for (CHostSuiteHolder* holder : Holders()) holder->Release();
}

TARVELLO_NS_END
